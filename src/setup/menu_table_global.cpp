// Menus 4 and 5: "User Global" and "User Sorter".
#include "core/cp437.h"
#include "setup/menu_table_parts.h"

namespace {

using namespace menu;
using screen_texts::TitleBlanks;

// The attribute bits of the global change in the order of the screen's rows
// from row 9 down (bits 0 to 7 are `attribute`, 8 to 15 `attribute2`).
constexpr int kAttributeRowBits[] = {0, 1, 2, 3, 9, 4, 5, 6, 7, 8, 10, 11, 12};

// Sort key kinds of the two groups that form the primary choice.
constexpr int kPlainOrders[] = {0, 1, 2, 3};
// Runs parallel to kPrimaryOrderNames, in screen order and not by value: "1st Call" is 13,
// "Birthday" is 12. A change to one list needs the same change in the other.
constexpr int kPrimaryOrders[] = {4, 5, 13, 14, 12};
constexpr int kSecondaryOrders[] = {1, 2, 3};

constexpr const char* kAttributeRowNames[] = {
    "Deleted", "Clear Screen", "More Prompt", "Ansi Graphic", "Avatar Graphic", "No Kill", "Free Leech",
    "Full Screen Edit", "Quiet Mode", "Hot Keys", "Full Screen View", "Hidden", "Page Priority"};
constexpr const char* kFlagGroups[] = {"A", "B", "C", "D"};
constexpr const char* kPlainOrderNames[] = {"Don't Sort", "Name", "Handle", "Location"};
constexpr const char* kPrimaryOrderNames[] = {"Level", "Callz", "1st Call", "Last Call", "Birthday"};
constexpr const char* kSecondaryOrderNames[] = {"Name", "Handle", "Location"};

void AddGlobalChange(MenuBuilder& t) {
  t.push_back(Box(4, 0, 13, 3, 45, 21, 8));
  t.BoxText("Global Usereditor", TitleBlanks::kHard);
  t.push_back(Header(kBack, 1));
  t.Row(NumberField(kWordField, {15, 4, 10}, kBindGlobalLevels, 0, {.digits = 5}), "from level"_cp,
        "Minimum level of users to change"_cp);
  t.Row(NumberField(kWordField, {37, 4, 8}, kBindGlobalLevels, 1, {.digits = 5}), "to level"_cp,
        "Maximum level of users to change"_cp);
  for (int group = 0; group < 4; ++group)
    t.Row(TextLike(kFlagFilterField, {15, 5 + group, 1}, kBindFlagConditions, group, 8), kFlagGroups[group],
          "flag settings of users to change [- ignore] [X flag is set] [O flag is reset]"_cp);
  // Zero appears as a dash here, unlike in the two level limits above, where it is shown as a
  // number.
  t.Row(NumberField(kWordField, {15, 10, 9}, kBindGlobalLevels, 2, {.digits = 5, .dashForZero = true}),
        "new level"_cp, "New security level of users to change"_cp);
  // The new flags are the second condition of the binding, 8 bytes on.
  const auto newFlags = "New flag settings [- dont't change]"_cp;
  // Group "C", for instance, uses element 2 as a condition in the upper rows and element 10 for
  // its new setting here.
  for (int group = 0; group < 4; ++group)
    t.Row(TextLike(kFlagFilterField, {15, 11 + group, 1}, kBindFlagConditions, 8 + group, 8), kFlagGroups[group],
          newFlags);
  t.Row(Entry(kGlobalChange, {15, 21, 19}, 0), "change user globally"_cp, "Change users now!"_cp);
  // Row, bit and name go by the same index: row 4 is "Avatar Graphic" at screen row 13 and uses
  // bit 9, which is bit 1 of attribute2. The 13 must match the length of both arrays.
  for (int row = 0; row < 13; ++row)
    t.Row(TriStateBox({37, 9 + row, 18}, kBindGlobalAttributes, kAttributeRowBits[row]), kAttributeRowNames[row],
          newFlags);
}

void AddSorter(MenuBuilder& t) {
  t.push_back(Box(5, 0, 20, 5, 38, 18, 10));
  t.BoxText("User Sorter", TitleBlanks::kHard);
  t.Label(27, 6, "Sorting method:"_cp);
  t.Label(22, 13, "primary"_cp);
  t.Label(36, 13, "secondary"_cp);
  t.push_back(Header(kBack, 1));
  // These four and the five primary buttons below all write choice 0, so they act as one group of
  // nine: picking "Don't Sort" takes back a primary order, and the other way round.
  for (int i = 0; i < 4; ++i)
    t.Row(ChoiceButton({27, 8 + i, 12}, kBindChoices, 0, kPlainOrders[i]), kPlainOrderNames[i],
          "select sorting method"_cp);
  for (int i = 0; i < 5; ++i)
    t.Row(ChoiceButton({22, 15 + i, 12}, kBindChoices, 0, kPrimaryOrders[i]), kPrimaryOrderNames[i],
          "select primary sorting method"_cp);
  // Stands between the two groups because the bar walks the entries in table order: after
  // "Birthday" comes the sort entry, then the secondary column.
  t.Row(Entry(kSortUsers, {26, 21, 12}, 0), "Sort Now !"_cp, "sort users now !"_cp);
  // Choice 1 is separate from choice 0, so the secondary order can be picked without touching the
  // primary one, though both use the same numbers for name, handle and location.
  for (int i = 0; i < 3; ++i)
    t.Row(ChoiceButton({36, 15 + i, 10}, kBindChoices, 1, kSecondaryOrders[i]), kSecondaryOrderNames[i],
          "select secondary sorting method"_cp);
}

}  // namespace

void AddGlobalChangeMenus(MenuBuilder& t) {
  AddGlobalChange(t);  // items
  AddSorter(t);  // items
}
