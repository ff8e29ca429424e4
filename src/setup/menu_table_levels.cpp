// Menus 13 and 24: the level manager's list and the form of one level rule.
#include <cstddef>

#include "core/cp437.h"
#include "levels/level_rules.h"
#include "setup/menu_table_parts.h"

namespace {

using namespace menu;
using screen_texts::TitleBlanks;

// A field of the rule being edited (binding 49); the element counts in the
// field's own size.
MenuItem RuleNumber(ItemKind kind, Bar bar, size_t offset, int digits, int range = 0, bool dashForZero = true) {
  // Turns a byte offset in the rule into an element number: a word at offset 6 is element 3. The
  // offset must be a multiple of the size, and the kind must match the member's width, or the
  // field would land on another member.
  const size_t size = kind == kByteField ? 1 : kind == kWordField ? 2 : 4;
  return NumberField(kind, bar, kBindLevelRule, static_cast<int>(offset / size),
                     {.digits = digits, .range = range, .dashForZero = dashForZero});
}
// Five digits hold the largest word, 65535, and the three of Byte hold 255. Both show zero as a
// dash.
MenuItem Word(Bar bar, size_t offset) { return RuleNumber(kWordField, bar, offset, 5); }
MenuItem Byte(Bar bar, size_t offset) { return RuleNumber(kByteField, bar, offset, 3); }

constexpr int kDaysRange = 2;  // to 30

}  // namespace

void AddLevelManagerMenu(MenuBuilder& t) {
  t.push_back(Box(13, 0, 1, 3, 79, 19));
  t.BoxText("Level Manager", TitleBlanks::kHard);
  t.Label(3, 4, "Ins: neuer Level   Del: löschen an/aus   Enter: bearbeiten   Esc: speichern"_cp);
  t.Label(16, 7, "[Zeitspanne]"_cp);
  t.Label(41, 7, "[Absolut]"_cp);
  t.Label(74, 7, "Del-"_cp);
  // The list's column heads.
  const int columns[] = {3, 9, 16, 20, 25, 30, 35, 41, 47, 53, 59, 65, 74};
  const char* const heads[] = {"Level", "Kosten", "Tage", "Calls", "Msgs", "Files", "KB",
                               "Credit", "Calls", "Messis", "Files", "KB", "Tage"};
  // Columns and heads are paired by index, 13 of each. "Calls", "Files" and "KB" appear twice,
  // once under "[Zeitspanne]" and once under "[Absolut]"; the last "Tage" completes the "Del-" one
  // row above.
  for (int i = 0; i < 13; ++i) t.Label(columns[i], 8, heads[i]);
  t.push_back(Step(kDropUserIndex));
  t.push_back(Header(kBack, 1));
  // Added without Row, so it has neither label nor help text, and its bar has no width.
  t.push_back(Entry(kLevelList, {0, 0, 0}, 0, 24));  // a rule in menu 24
}

void AddLevelRuleMenu(MenuBuilder& t) {
  t.push_back(Box(24, 0, 2, 5, 77, 15, 17));
  t.BoxText("Level Verwaltung", TitleBlanks::kHard);
  t.Label(4, 10, "[Level Update]"_cp);
  t.Label(46, 10, "[Downgrade]"_cp);
  t.Label(63, 10, "[User löschen]"_cp);
  t.Label(10, 11, "Tagen"_cp);
  t.Label(26, 11, "[Absolut]"_cp);
  t.Label(61, 13, "%"_cp);
  t.push_back(Header(kBack, 1));
  // Does not use Word, because that would show level 0 as a dash; here zero is to appear as a
  // number.
  t.Row(RuleNumber(kWordField, {10, 6, 7}, offsetof(LevelRule, level), 5, 0, false), "Level :"_cp,
        "User Level"_cp);
  t.Row(Word({4, 7, 13}, offsetof(LevelRule, oldLevel)), "Alter Level :"_cp, "Level, den der User vorher hatte"_cp);
  t.Row(Word({9, 8, 8}, offsetof(LevelRule, cost)), "Kosten :"_cp, "Kosten an Credits für den User"_cp);
  // The days between "In" and "Tagen".
  t.Row(RuleNumber(kByteField, {4, 11, 2}, offsetof(LevelRule, windowDays), 2, kDaysRange), "In"_cp,
        "Zeitspanne, in der der User eine Anforderung erfüllen muß"_cp);
  const auto window = "Leistung des Users für den neuen Level [Arbeit pro Zeit :-)]"_cp;
  // The three counts for the time span are single bytes, so they end at 255, while their absolute
  // counterparts on the right are words.
  t.Row(Byte({6, 12, 7}, offsetof(LevelRule, windowCalls)), "Calls :"_cp, window);
  t.Row(Byte({5, 13, 8}, offsetof(LevelRule, windowMsgs)), "Messis :"_cp, window);
  t.Row(Byte({6, 14, 7}, offsetof(LevelRule, windowFiles)), "Files :"_cp, window);
  t.Row(Word({9, 15, 4}, offsetof(LevelRule, windowKilobytes)), "KB :"_cp, window);
  const auto absolute = "Arbeit des Users für den neuen Level"_cp;
  t.Row(Word({26, 12, 9}, offsetof(LevelRule, absCredits)), "Credits :"_cp, absolute);
  t.Row(Word({28, 13, 7}, offsetof(LevelRule, absCalls)), "Calls :"_cp, absolute);
  t.Row(Word({27, 14, 8}, offsetof(LevelRule, absMsgs)), "Messis :"_cp, absolute);
  t.Row(Word({28, 15, 7}, offsetof(LevelRule, absFiles)), "Files :"_cp, absolute);
  // The one four-byte field of the form: its element is the offset divided by 4, and eight digits
  // allow up to 99999999, against five digits for the kilobytes of the time span.
  t.Row(RuleNumber(kLongField, {31, 16, 4}, offsetof(LevelRule, absKilobytes), 8), "KB :"_cp, absolute);
  t.Row(Word({46, 12, 11}, offsetof(LevelRule, downLevel)), "Auf Level :"_cp,
        "Level, auf den ein User herabgesetzt werden kann"_cp);
  // Two digits keep the percentage at 99 or below, and zero is shown as a number. The percent sign
  // behind the field is a label of the box, so it has to move along with this row.
  t.Row(RuleNumber(kByteField, {46, 13, 11}, offsetof(LevelRule, hysteresis), 2, 0, false), "Hysterese :"_cp,
        "Bei weniger als x prozent der Anforderungen wird der User abgradiert"_cp);
  t.Row(Word({63, 12, 6}, offsetof(LevelRule, deleteDays)), "Tage :"_cp,
        "Nach x Tagen werden User mit diesem Level gelöscht"_cp);
}
