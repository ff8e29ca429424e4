// The menu table is put together from blocks, one per screen or group of
// screens, with a MenuBuilder: it numbers the items, counts a header's
// entries, resolves jumps by name and hands out the screen texts a row
// brings (its label on the box, its help line).
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/setup_config.h"
#include "setup/field_bindings.h"
#include "setup/menu_items.h"
#include "setup/web_settings_edit.h"
#include "userbase/user_record.h"
#include "ui/screen_text_builder.h"

struct BuiltTable {
  std::vector<MenuItem> items;      // item n is element n
  std::vector<std::string> labels;  // per item: the label its row drew ("" for none)
  std::vector<int> startItems;
  int landmarks[static_cast<int>(Landmark::kCount)] = {};
  std::vector<std::string> faults;  // what the builder could not resolve; none in a good table
};

class MenuBuilder {
 public:
  MenuBuilder();
  // A drawing step, a menu's header, or (after a header) an entry without a
  // help line (a list that runs its own keys).
  void push_back(const MenuItem& item);
  // A step after a menu's entries: the header's entries end before it.
  void Then(const MenuItem& step);
  // An entry as its row: its label is drawn on the open box at the bar (a
  // mark's label two cells on, after the mark), its help line is `help`.
  // Both code page 437.
  void Row(MenuItem entry, std::string_view label, std::string_view help);
  // The last item added is a box whose text the builder writes: the title,
  // the labels of its rows and those given with Label.
  void BoxText(std::string_view title, screen_texts::TitleBlanks blanks);
  // A label of the open box that is no entry's: a heading, a unit.
  void Label(int x, int y, std::string_view text);
  // Names the last item; JumpTo makes the last item's jump (a skip, Esc of
  // a skipping header, the answer after a stored one) go to the item named.
  void Name(const std::string& name);
  void JumpTo(const std::string& name);
  void Mark(Landmark landmark);
  // The last item is on the menu stack when the setup starts.
  void OpenAtStart();
  BuiltTable Finish();

 private:
  MenuItem& Last();
  void EndEntries();
  void CloseBoxText();
  int HelpText(std::string_view help);

  BuiltTable table_;
  int header_ = 0;     // the header whose entries are being added
  int tallShift_ = 0;  // the shift of the menu being added
  int box_ = 0;        // the box whose text is being written
  std::string boxTitle_;
  screen_texts::BoxContent content_{};
  std::map<std::string, int> names_;
  std::vector<std::pair<int, std::string>> jumps_;
  std::map<std::string, int> helpTexts_;
};

// The binding of a member of the settings or of the edited user: no number
// to add anywhere for a new one.
template <typename Record, typename Member>
Binding BindMember(BoundRecord record, const Record& instance, const Member& member) {
  auto at = reinterpret_cast<const uint8_t*>(&member) - reinterpret_cast<const uint8_t*>(&instance);
  return static_cast<Binding>(RegisterBinding({record, static_cast<size_t>(at), sizeof(Member)}));
}
template <typename Member>
Binding Bind(Member SetupConfig::*member) {
  return BindMember(BoundRecord::kConfig, Config, Config.*member);
}
template <typename Member>
Binding Bind(Member UserRecord::*member) {
  return BindMember(BoundRecord::kUser, CurrentUser, CurrentUser.*member);
}
template <typename Member>
Binding Bind(Member WebSettingsEdit::*member) {
  return BindMember(BoundRecord::kWebSettings, WebEdit, WebEdit.*member);
}

// The help lines of the questions drawn in the exit dialog's box (ui's
// text 29): leaving the program, a changed user, a changed layout.
inline constexpr std::string_view kSaveHelp = "Save and exit", kLeaveHelp = "Exit without saving";

// Menus 4 (the global user change) and 5 (the user sorter).
void AddGlobalChangeMenus(MenuBuilder& t);
// Menus 20 (the user edit screen), 21 (the password question), 22 (the new
// password) and 23 (saving a user).
void AddUserEditorMenus(MenuBuilder& t);
// Menus 9 (the user statistics), 10 (the file statistics) and 11 (the
// statistics setup).
void AddStatisticsMenus(MenuBuilder& t);
// Menu 18 (the menu style).
void AddMenuStyleMenu(MenuBuilder& t);
// Menu 13 (the level manager's list) and menu 24 (a level rule).
void AddLevelManagerMenu(MenuBuilder& t);
void AddLevelRuleMenu(MenuBuilder& t);
// Menu 6 (the user editor's list layout), menu 25 (a statistics layout),
// menu 26 (saving a layout), menu 30 (the last-callers layout), menu 31 (a
// BIN file as layout) and menus 40 to 42 (the statistics legends).
void AddUserEditorLayoutMenu(MenuBuilder& t);
void AddStatisticsLayoutEditor(MenuBuilder& t);
void AddLayoutSaveQuestion(MenuBuilder& t);
void AddLastcallersLayoutEditor(MenuBuilder& t);
void AddBinDialog(MenuBuilder& t);
void AddLayoutLegends(MenuBuilder& t);
