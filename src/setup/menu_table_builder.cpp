/*
 * Collects menu items and their screen texts, one call at a time, into a single table whose real
 * items start at number 1. A header's entry count is settled when the next header, drawing step or
 * Then arrives, a box's text when another menu or box text begins. Name, JumpTo, Mark and
 * OpenAtStart refer to the item added last. Finish closes what is still open and resolves the
 * names, so a jump may lead forward; mistakes gather in a fault list instead of stopping the
 * build.
 */
#include "setup/menu_table_parts.h"

#include <utility>

#include "setup/field_bindings.h"
#include "ui/screen.h"

namespace {

bool IsDrawing(int kind) { return kind == kBox || kind == kPicture; }
bool IsToggle(int kind) { return kind == kCheckBox || kind == kTriStateBox || kind == kChoiceButton; }
int CurrentItem(const BuiltTable& table) { return static_cast<int>(table.items.size()) - 1; }

}  // namespace

MenuBuilder::MenuBuilder() {
  table_.items.push_back(MenuItem{});  // there is no item 0
  table_.labels.emplace_back();
}

MenuItem& MenuBuilder::Last() { return table_.items.back(); }

// Must run before the next item is added, or that item would be counted too: with the header at
// item 10 and the last entry at 14 the size is 4. The size is a uint8_t, so a menu can have at
// most 255 entries. A header_ of 0 means no menu is open, which works because item 0 is only a
// placeholder.
void MenuBuilder::EndEntries() {
  if (header_ == 0) return;
  table_.items[static_cast<size_t>(header_)].size = static_cast<uint8_t>(CurrentItem(table_) - header_);
  header_ = 0;
}

void MenuBuilder::push_back(const MenuItem& item) {
  MenuItem added = item;
  if (IsDrawing(item.kind)) {
    EndEntries();
    // A new menu's anchor: its shift is the menu's on a tall screen.
    const MenuItem& last = table_.items.back();
    // A drawing step right after another with the same param continues that menu, as the colour
    // legend does after the box of menu 6: the box text stays open and the anchor's shift stays in
    // force for the header.
    if (CurrentItem(table_) == 0 || !IsDrawing(last.kind) || last.param != item.param) {
      CloseBoxText();
      tallShift_ = item.tallShift;
    }
  } else if (item.kind == kHeader) {
    EndEntries();
    added.tallShift = static_cast<uint8_t>(tallShift_);
  }
  table_.items.push_back(added);
  table_.labels.emplace_back();
  if (added.kind == kHeader) header_ = CurrentItem(table_);
}

void MenuBuilder::Then(const MenuItem& step) {
  EndEntries();
  push_back(step);
}

int MenuBuilder::HelpText(std::string_view help) {
  // Equal help texts share one screen text: "Zeige Flag" serves nine check boxes but is added
  // once.
  std::string encoded = screen_texts::Help(help);
  auto known = helpTexts_.find(encoded);
  if (known != helpTexts_.end()) return known->second;
  int index = AddScreenText(encoded);
  helpTexts_.emplace(std::move(encoded), index);
  return index;
}

void MenuBuilder::Row(MenuItem entry, std::string_view label, std::string_view help) {
  if (header_ == 0) table_.faults.push_back("a row outside a menu's entries: " + std::string(label));
  if (box_ == 0 && !label.empty()) table_.faults.push_back("a label without a box: " + std::string(label));
  push_back(entry);
  Last().help = static_cast<uint16_t>(HelpText(help));
  table_.labels.back() = std::string(label);
  // A toggle's label leaves two columns for the mark: "Locale" with its bar at column 8 is drawn
  // from column 10.
  if (!label.empty()) content_.labels.emplace_back(IsToggle(entry.kind) ? entry.x + 2 : entry.x, entry.y, label);
}

void MenuBuilder::BoxText(std::string_view title, screen_texts::TitleBlanks blanks) {
  CloseBoxText();
  box_ = CurrentItem(table_);
  boxTitle_ = std::string(title);
  content_ = screen_texts::BoxContent{Last().x, Last().y, boxTitle_, blanks, {}};
}

void MenuBuilder::Label(int x, int y, std::string_view text) {
  if (box_ == 0) table_.faults.push_back("a label without a box: " + std::string(text));
  content_.labels.emplace_back(x, y, text);
}

void MenuBuilder::CloseBoxText() {
  if (box_ == 0) return;
  table_.items[static_cast<size_t>(box_)].text = static_cast<uint16_t>(AddScreenText(EncodeBox(content_)));
  box_ = 0;
  content_ = {};
}

void MenuBuilder::Name(const std::string& name) {
  if (!names_.emplace(name, CurrentItem(table_)).second) table_.faults.push_back("named twice: " + name);
}

void MenuBuilder::JumpTo(const std::string& name) { jumps_.emplace_back(CurrentItem(table_), name); }

void MenuBuilder::Mark(Landmark landmark) { table_.landmarks[static_cast<int>(landmark)] = CurrentItem(table_); }

void MenuBuilder::OpenAtStart() { table_.startItems.push_back(CurrentItem(table_)); }

BuiltTable MenuBuilder::Finish() {
  EndEntries();
  CloseBoxText();
  // An unknown name is noted and skipped, so one run reports all the unresolved jumps.
  for (const auto& [item, name] : jumps_) {
    auto target = names_.find(name);
    if (target == names_.end()) {
      table_.faults.push_back("no item named " + name);
      continue;
    }
    table_.items[static_cast<size_t>(item)].jump = static_cast<uint16_t>(target->second);
  }
  for (int landmark : table_.landmarks)
    if (landmark == 0) table_.faults.push_back("a landmark without its item");
  if (RegisteredBindingsOverflowed()) table_.faults.push_back("more bound members than a menu item can name");
  return std::move(table_);
}
