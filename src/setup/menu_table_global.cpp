// Menus 4 and 5: "User Global" and "User Sorter".
#include "setup/menu_table_parts.h"

namespace {

using namespace menu;

// The attribute bits of the global change in the order of the screen's rows
// from row 9 down (bits 0 to 7 are `attribute`, 8 to 15 `attribute2`).
constexpr int kAttributeRowBits[] = {0, 1, 2, 3, 9, 4, 5, 6, 7, 8, 10, 11, 12};

// Sort key kinds of the two groups that form the primary choice.
constexpr int kPlainOrders[] = {0, 1, 2, 3};
constexpr int kPrimaryOrders[] = {4, 5, 13, 14, 12};
constexpr int kSecondaryOrders[] = {1, 2, 3};

void AddGlobalChange(MenuBuilder& t) {
  t.push_back(Box(4, 4, 13, 3, 45, 21, 8));
  t.push_back(Header(kBack, 1, 58));
  t.push_back(NumberField(kWordField, {15, 4, 10}, kBindGlobalLevels, 0, {.digits = 5}, 0));
  t.push_back(NumberField(kWordField, {37, 4, 8}, kBindGlobalLevels, 1, {.digits = 5}, 1));
  for (int group = 0; group < 4; ++group)
    t.push_back(TextLike(kFlagFilterField, {15, 5 + group, 1}, kBindFlagConditions, group, 8, 2));
  t.push_back(NumberField(kWordField, {15, 10, 9}, kBindGlobalLevels, 2, {.digits = 5, .dashForZero = true}, 3));
  // The new flags are the second condition of the binding, 8 bytes on.
  for (int group = 0; group < 4; ++group)
    t.push_back(TextLike(kFlagFilterField, {15, 11 + group, 1}, kBindFlagConditions, 8 + group, 8, 4));
  t.push_back(Entry(kGlobalChange, {15, 21, 19}, 5));
  for (int row = 0; row < 13; ++row)
    t.push_back(TriStateBox({37, 9 + row, 18}, kBindGlobalAttributes, kAttributeRowBits[row], 4));
}

void AddSorter(MenuBuilder& t) {
  t.push_back(Box(5, 5, 20, 5, 38, 18, 10));
  t.push_back(Header(kBack, 1, 65));
  for (int i = 0; i < 4; ++i) t.push_back(ChoiceButton({27, 8 + i, 12}, kBindChoices, 0, kPlainOrders[i], 0));
  for (int i = 0; i < 5; ++i) t.push_back(ChoiceButton({22, 15 + i, 12}, kBindChoices, 0, kPrimaryOrders[i], 1));
  t.push_back(Entry(kSortUsers, {26, 21, 12}, 2));
  for (int i = 0; i < 3; ++i)
    t.push_back(ChoiceButton({36, 15 + i, 10}, kBindChoices, 1, kSecondaryOrders[i], 3));
}

}  // namespace

void AddGlobalChangeMenus(MenuBuilder& t) {
  AddGlobalChange(t);  // items
  AddSorter(t);  // items
}
