#include "setup/level_list.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/file_access.h"
#include "core/helpers.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "levels/level_merge.h"
#include "setup/level_store.h"
#include "setup/notice_box.h"
#include "ui/screen.h"

namespace {

constexpr uint8_t kEnter = 13, kEsc = 27;
constexpr uint8_t kScanUp = 0x48, kScanDown = 0x50, kScanIns = 0x52, kScanDel = 0x53;
constexpr uint8_t kHasLimits = kRuleHasLimits, kMarkedForDeletion = kRuleMarkedForDeletion;
constexpr int kFirstRow = 10, kShownRows = 10;
constexpr int kRowFrom = 1, kRowWidth = 78;
constexpr uint32_t kLimitsRecordSize = 80;

struct RuleSet {
  LevelRule slots[kMaxLevelRules] = {};
  int count = 0;
  bool loaded = false;
  // The file as it was read, and for each slot the rule it came from (-1: added).
  LevelRule asLoaded[kMaxLevelRules] = {};
  int loadedCount = 0;
  int origin[kMaxLevelRules] = {};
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

// True when loaded; false when the rule file could not be opened (reported).
bool LoadRules() {
  Rules = RuleSet{};
  DosFile file;
  if (!OpenFileOrReport(file, ProgramBasePath + "lvl", sizeof(LevelRule), os::kModeDenyNone, kOpenOrCreate))
    return false;
  // A short last record is not a rule.
  Rules.count = static_cast<int>(ReadRecords(file, Rules.slots, kMaxLevelRules));
  CloseFile(file);
  std::copy(Rules.slots, Rules.slots + Rules.count, Rules.asLoaded);
  Rules.loadedCount = Rules.count;
  for (int i = 0; i < Rules.count; ++i) Rules.origin[i] = i;
  Rules.loaded = true;
  return true;
}

// A missing limits.ra is reported when the rules are read, not again on
// every return from the form.
void MarkLimits(bool reportMissing) {
  for (int i = 0; i < Rules.count; ++i) Rules.slots[i].ruleFlags &= static_cast<uint8_t>(~kHasLimits);
  const std::string path = SystemDir + "limits.ra";
  if (!reportMissing && !FileExists(path)) return;
  DosFile limits;
  if (!OpenFileOrReport(limits, path, kLimitsRecordSize, os::kModeDenyNone, kOpenExisting)) return;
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
}

// A new rule with all fields 0 in the next free slot; false when all are taken.
bool AddRule() {
  if (Rules.count >= kMaxLevelRules) return false;
  Rules.slots[Rules.count] = LevelRule{};
  Rules.origin[Rules.count] = -1;
  Place.editedSlot = Rules.count++;
  return true;
}

std::vector<EditedRule> EditedRules() {
  std::vector<EditedRule> mine;
  for (int i = 0; i < Rules.count; ++i)
    mine.push_back({Rules.slots[i], Rules.origin[i], (Rules.slots[i].ruleFlags & kMarkedForDeletion) != 0});
  return mine;
}

std::string RuleName(int loaded) { return "Level " + std::to_string(Rules.asLoaded[loaded].level); }

// The sysop's answer to a conflict on loaded rule `loaded`: mine counts the
// stored rule as seen (or, with it gone, makes ours a new one); theirs takes
// the stored rule over ours (or lets ours go with it).
void SettleRule(int loaded, bool mine, std::span<const LevelRule> stored) {
  const std::span<const LevelRule> asLoaded(Rules.asLoaded, static_cast<size_t>(Rules.loadedCount));
  int j = StoredRuleOf(asLoaded, loaded, stored);
  for (int i = 0; i < Rules.count; ++i) {
    if (Rules.origin[i] != loaded) continue;
    if (mine && j >= 0) Rules.asLoaded[loaded] = stored[static_cast<size_t>(j)];
    else if (mine) Rules.origin[i] = -1;
    else if (j >= 0) Rules.slots[i] = stored[static_cast<size_t>(j)];
    else Rules.slots[i].ruleFlags |= kMarkedForDeletion;
  }
}

enum class SaveEnd { kWritten, kNotWritten, kStay };

// The rules saved, the sysop asked about conflicts. A rule file that cannot
// be written keeps the former one and the rules stay.
SaveEnd SaveRulesAsked() {
  for (;;) {
    const std::span<const LevelRule> asLoaded(Rules.asLoaded, static_cast<size_t>(Rules.loadedCount));
    std::vector<EditedRule> mine = EditedRules();
    RuleSaveResult result = StoreLevelRules(asLoaded, mine);
    switch (result.outcome) {
      case RuleSave::kStored:
        Rules.loaded = false;
        Place = ListPlace{};
        return SaveEnd::kWritten;
      case RuleSave::kNotWritten: return SaveEnd::kNotWritten;
      case RuleSave::kTooMany:
        ShowNoticeBox(cp437::FromUtf8("Mit den Regeln eines anderen Setups wären es " + std::to_string(result.count) +
                                     " Levelregeln, mehr als " + std::to_string(kMaxLevelRules) +
                                     ". Nichts gespeichert: bitte Regeln löschen."));
        return SaveEnd::kStay;
      case RuleSave::kConflict: break;
    }
    std::vector<std::string> names;
    for (int loaded : result.conflicts) names.push_back(RuleName(loaded));
    ConflictAnswer answer =
        AskConflict("Ein anderes Setup hat die Levelregeln gespeichert, seit dieses sie geladen hat."_cp, names);
    if (answer == ConflictAnswer::kBack) return SaveEnd::kStay;
    for (int loaded : result.conflicts) SettleRule(loaded, answer == ConflictAnswer::kMine, result.stored);
  }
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
    KeyEvent key = ReadKeyUnderBar(kRowFrom, kFirstRow + Place.row, kRowWidth, bar);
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

LevelListEnd RunLevelList() {
  MenuStepDirection = 0;
  const bool firstVisit = !Rules.loaded;
  if (firstVisit && !LoadRules()) return LevelListEnd::kLeave;
  View view = BuildView();
  MarkLimits(firstVisit);
  if (Rules.count == 0) {
    AddRule();
    view = BuildView();
    PlaceSelection(view);
    return LevelListEnd::kEdit;
  }
  PlaceSelection(view);
  // A conflict answered with Esc, or too many rules, keeps the list open
  // with the sysop's work.
  for (;;) {
    if (KeyLoop(view) == Outcome::kOpen) {
      Place.editedSlot = view.slots[Selected()];
      return LevelListEnd::kEdit;
    }
    if (SaveRulesAsked() != SaveEnd::kStay) break;
    view = BuildView();
    PlaceSelection(view);
  }
  return LevelListEnd::kLeave;
}
