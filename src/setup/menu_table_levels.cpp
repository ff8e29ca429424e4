// Menus 13 and 24: the level manager's list and the form of one level rule.
#include <cstddef>

#include "levels/level_rules.h"
#include "setup/menu_table_parts.h"

namespace {

using namespace menu;

// A field of the rule being edited (binding 49); the element counts in the
// field's own size.
MenuItem RuleNumber(ItemKind kind, Bar bar, size_t offset, int digits, int help, int range = 0,
                    bool dashForZero = true) {
  const size_t size = kind == kByteField ? 1 : kind == kWordField ? 2 : 4;
  return NumberField(kind, bar, kBindLevelRule, static_cast<int>(offset / size),
                     {.digits = digits, .range = range, .dashForZero = dashForZero}, help);
}
MenuItem Word(Bar bar, size_t offset, int help) { return RuleNumber(kWordField, bar, offset, 5, help); }
MenuItem Byte(Bar bar, size_t offset, int help) { return RuleNumber(kByteField, bar, offset, 3, help); }

constexpr int kDaysRange = 2;  // to 30

}  // namespace

void AddLevelManagerMenu(MenuBuilder& t) {
  t.push_back(Box(13, 13, 1, 3, 79, 19));
  t.push_back(Step(kDropUserIndex));
  t.push_back(Header(kBack, 1, 0));
  t.push_back(Entry(kLevelList, {0, 0, 0}, 0, 24));  // a rule in menu 24
}

void AddLevelRuleMenu(MenuBuilder& t) {
  t.push_back(Box(24, 24, 2, 5, 77, 15, 17));
  t.push_back(Header(kBack, 1, 177));
  t.push_back(RuleNumber(kWordField, {10, 6, 7}, offsetof(LevelRule, level), 5, 0, 0, false));
  t.push_back(Word({4, 7, 13}, offsetof(LevelRule, oldLevel), 1));
  t.push_back(Word({9, 8, 8}, offsetof(LevelRule, cost), 2));
  // The days between "In" and "Tagen".
  t.push_back(RuleNumber(kByteField, {4, 11, 2}, offsetof(LevelRule, windowDays), 2, 3, kDaysRange));
  t.push_back(Byte({6, 12, 7}, offsetof(LevelRule, windowCalls), 4));
  t.push_back(Byte({5, 13, 8}, offsetof(LevelRule, windowMsgs), 4));
  t.push_back(Byte({6, 14, 7}, offsetof(LevelRule, windowFiles), 4));
  t.push_back(Word({9, 15, 4}, offsetof(LevelRule, windowKilobytes), 4));
  t.push_back(Word({26, 12, 9}, offsetof(LevelRule, absCredits), 5));
  t.push_back(Word({28, 13, 7}, offsetof(LevelRule, absCalls), 5));
  t.push_back(Word({27, 14, 8}, offsetof(LevelRule, absMsgs), 5));
  t.push_back(Word({28, 15, 7}, offsetof(LevelRule, absFiles), 5));
  t.push_back(RuleNumber(kLongField, {31, 16, 4}, offsetof(LevelRule, absKilobytes), 8, 5));
  t.push_back(Word({46, 12, 11}, offsetof(LevelRule, downLevel), 6));
  t.push_back(RuleNumber(kByteField, {46, 13, 11}, offsetof(LevelRule, hysteresis), 2, 7, 0, false));
  t.push_back(Word({63, 12, 6}, offsetof(LevelRule, deleteDays), 8));
}
