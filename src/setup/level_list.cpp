#include "setup/level_list.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/file_access.h"
#include "core/helpers.h"
#include "core/replace_file.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "setup/menu_engine.h"
#include "ui/screen.h"

namespace {

constexpr uint8_t kEnter = 13, kEsc = 27;
constexpr uint8_t kScanUp = 0x48, kScanDown = 0x50, kScanIns = 0x52, kScanDel = 0x53;
constexpr uint8_t kHasLimits = 0x01, kMarkedForDeletion = 0x02;
constexpr int kRuleFormMenu = 24;
constexpr int kFirstRow = 10, kShownRows = 10;
constexpr int kRowFrom = 1, kRowWidth = 78;
constexpr uint32_t kLimitsRecordSize = 80;

struct RuleSet {
  LevelRule slots[kMaxLevelRules] = {};
  int count = 0;
  bool loaded = false;
};
RuleSet Rules;

// Where the list stood: the first rule shown, the bar's row on screen and the
// slot opened last, so that the list comes back to that rule.
struct ListPlace {
  int top = 0;
  int row = 0;
  int editedSlot = -1;
};
ListPlace Place;

// Slots by level, higher first, equal levels in slot order.
struct View {
  int slots[kMaxLevelRules] = {};
  int count = 0;
};

View BuildView() {
  View view;
  view.count = Rules.count;
  for (int i = 0; i < view.count; ++i) view.slots[i] = i;
  std::stable_sort(view.slots, view.slots + view.count,
                   [](int a, int b) { return Rules.slots[a].level > Rules.slots[b].level; });
  return view;
}

int Selected() { return Place.top + Place.row; }

// True when the rule file could not be opened (reported).
bool LoadRules() {
  Rules = RuleSet{};
  DosFile file;
  if (OpenFileChecked(file, ProgramBasePath + "lvl", sizeof(LevelRule), os::kModeDenyNone, kOpenOrCreate))
    return true;
  // A short last record is not a rule.
  Rules.count = static_cast<int>(ReadRecords(file, Rules.slots, kMaxLevelRules));
  CloseFile(file);
  Rules.loaded = true;
  return false;
}

// A missing limits.ra is reported when the rules are read, not again on
// every return from the form.
void MarkLimits(bool reportMissing) {
  for (int i = 0; i < Rules.count; ++i) Rules.slots[i].ruleFlags &= static_cast<uint8_t>(~kHasLimits);
  const std::string path = SystemDir + "limits.ra";
  if (!reportMissing && !FileExists(path)) return;
  DosFile limits;
  if (OpenFileChecked(limits, path, kLimitsRecordSize, os::kModeDenyNone, kOpenExisting)) return;
  uint8_t record[kLimitsRecordSize];
  for (uint32_t n = FileSizeRecords(limits); n > 0; --n) {
    ReadRecord(limits, record);
    uint16_t level = GetWordElement(record, 0);
    for (int i = 0; i < Rules.count; ++i)
      if (Rules.slots[i].level == level) Rules.slots[i].ruleFlags |= kHasLimits;
  }
  CloseFile(limits);
}

// The bar back on the rule opened last, on its former row where the list allows.
void PlaceSelection(const View& view) {
  int position = -1;
  for (int i = 0; i < view.count; ++i)
    if (view.slots[i] == Place.editedSlot) position = i;
  if (position < 0) {
    Place.top = Place.row = 0;
    return;
  }
  int rows = std::min(kShownRows, view.count);
  Place.row = std::clamp(Place.row, 0, rows - 1);
  Place.top = std::clamp(position - Place.row, 0, view.count - rows);
  Place.row = position - Place.top;
}

void Put(std::string& line, int column, const std::string& text) {
  line.replace(static_cast<size_t>(column - kRowFrom), text.size(), text);
}

std::string RuleLine(const LevelRule& r) {
  std::string line(kRowWidth, ' ');
  if (r.ruleFlags & kHasLimits) line[0] = '\x10';
  Put(line, 3, FormatNumber(r.level, 5));
  Put(line, 9, FormatNumber(r.cost, 25));
  Put(line, 16, FormatNumber(r.windowDays, 22));
  Put(line, 20, FormatNumber(r.windowCalls, 23));
  Put(line, 25, FormatNumber(r.windowMsgs, 23));
  Put(line, 30, FormatNumber(r.windowFiles, 23));
  Put(line, 35, FormatNumber(r.windowKilobytes, 25));
  Put(line, 41, FormatNumber(r.absCredits, 25));
  Put(line, 47, FormatNumber(r.absCalls, 25));
  Put(line, 53, FormatNumber(r.absMsgs, 25));
  Put(line, 59, FormatNumber(r.absFiles, 25));
  // Eight places, as the form takes them; seven would cut the leading digits.
  Put(line, 64, FormatNumber(static_cast<int32_t>(std::min<uint32_t>(r.absKilobytes, 99999999)), 28));
  Put(line, 74, FormatNumber(r.deleteDays, 23));
  if (r.ruleFlags & kMarkedForDeletion) line[kRowWidth - 1] = '\xFE';
  return line;
}

void DrawRows(const View& view) {
  for (int i = 0; i < kShownRows; ++i) {
    int position = Place.top + i;
    std::string line = position < view.count ? RuleLine(Rules.slots[view.slots[position]])
                                             : std::string(kRowWidth, ' ');
    WriteChars(line, kRowFrom, kFirstRow + i);
  }
  PresentScreen();
}

// A new rule with all fields 0 in the next free slot; false when all are taken.
bool AddRule() {
  if (Rules.count >= kMaxLevelRules) return false;
  Rules.slots[Rules.count] = LevelRule{};
  Place.editedSlot = Rules.count++;
  return true;
}

void OpenForm(int slot) {
  Place.editedSlot = slot;
  Engine.buffer = menu::OpenMenuStep(kRuleFormMenu);
}

// The whole file in the view's order, rules marked for deletion left out. A
// rule file that cannot be written keeps the former one and the rules stay.
void SaveRules() {
  View view = BuildView();
  ReplacementFile replacement;
  if (OpenReplacement(replacement, ProgramBasePath + "lvl")) return;
  for (int i = 0; i < view.count; ++i) {
    const LevelRule& rule = Rules.slots[view.slots[i]];
    if (!(rule.ruleFlags & kMarkedForDeletion)) WriteBytes(replacement.file, &rule, sizeof rule);
  }
  if (CommitReplacement(replacement)) return;
  Rules.loaded = false;
  Place = ListPlace{};
}

void Escape(int header) {
  Engine.buffer = EscapeStepOf(header);
  Engine.current = header;
}

enum class Outcome { kGoOn, kOpen, kLeave };

Outcome HandleKey(View& view, const KeyEvent& key) {
  if (key.character == kEnter) return Outcome::kOpen;
  if (key.character == kEsc) return Outcome::kLeave;
  if (key.character != 0) return Outcome::kGoOn;
  int rows = std::min(kShownRows, view.count);
  switch (key.scan) {
    case kScanUp:
      if (Place.row > 0) --Place.row;
      else if (Place.top > 0) --Place.top;
      break;
    case kScanDown:
      if (Selected() + 1 >= view.count) break;
      if (Place.row < rows - 1) ++Place.row;
      else ++Place.top;
      break;
    case kScanIns:
      if (!AddRule()) break;
      view = BuildView();
      PlaceSelection(view);
      return Outcome::kOpen;
    case kScanDel:
      Rules.slots[view.slots[Selected()]].ruleFlags ^= kMarkedForDeletion;
      break;
    default:
      break;
  }
  return Outcome::kGoOn;
}

Outcome KeyLoop(View& view) {
  const uint8_t bar = static_cast<uint8_t>(Config.BarColours[2].chars[0]);
  for (;;) {
    DrawRows(view);
    const int row = kFirstRow + Place.row;
    os::Cell saved[kRowWidth];
    for (int c = 0; c < kRowWidth; ++c) saved[c] = Screen[row * kScreenColumns + kRowFrom + c];
    PaintBar(kRowFrom, row, kRowWidth, bar);
    KeyEvent key = ReadKeyEvent();
    for (int c = 0; c < kRowWidth; ++c) Screen[row * kScreenColumns + kRowFrom + c].attribute = saved[c].attribute;
    Outcome outcome = HandleKey(view, key);
    if (outcome != Outcome::kGoOn) return outcome;
  }
}

}  // namespace

LevelRule* EditedLevelRule() { return &Rules.slots[std::clamp(Place.editedSlot, 0, kMaxLevelRules - 1)]; }

void ForgetLevelRules() {
  Rules = RuleSet{};
  Place = ListPlace{};
}

void RunLevelList(int header) {
  MenuStepDirection = 0;
  const bool firstVisit = !Rules.loaded;
  if (firstVisit && LoadRules()) {
    Escape(header);
    return;
  }
  View view = BuildView();
  MarkLimits(firstVisit);
  if (Rules.count == 0) {
    AddRule();
    view = BuildView();
    PlaceSelection(view);
    OpenForm(Place.editedSlot);
    return;
  }
  PlaceSelection(view);
  if (KeyLoop(view) == Outcome::kOpen) {
    OpenForm(view.slots[Selected()]);
    return;
  }
  SaveRules();
  Escape(header);
}
