// Menus 9, 10 and 11: "User Statistics", "File Statistics" and the statistics setup.
#include "setup/menu_table_parts.h"

namespace {

using namespace menu;

// The layout editors' legends: user lists, file lists, area lists.
constexpr int kUserLegend = 40, kFileLegend = 41, kAreaLegend = 42;

// A statistics entry opens the layout of its slot on a cleared screen.
MenuItem Layout(Bar bar, int legend, int slot, int help) {
  return Entry(kEditLayout, bar, help, legend, slot, ClearTo(0x0F));
}

void AddUserStatistics(MenuBuilder& t) {
  t.push_back(Box(9, 9, 2, 3, 78, 21, 12));
  t.push_back(Header(kBack, 1, 87));
  // Left column: the all-time lists, then the lists over the last days.
  const int leftRows[] = {4, 5, 6, 7, 8, 9, 10, 12, 13, 14};
  const int leftSlots[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 19};
  for (int i = 0; i < 10; ++i) t.push_back(Layout({4, leftRows[i], 21}, kUserLegend, leftSlots[i], 0));
  for (int i = 0; i < 6; ++i) t.push_back(Layout({4, 17 + i, 20}, kUserLegend, 20 + i, 0));
  t.push_back(NumberField(kByteField, {27, 19, 11}, Bind(&SetupConfig::RecentDays), 0,
                          {.digits = 2, .range = 2, .dashForZero = true}, 1));
  // Middle column: the lists from the bottom.
  for (int i = 0; i < 7; ++i) t.push_back(Layout({30, 4 + i, 23}, kUserLegend, 9 + i, 0));
  t.push_back(Layout({30, 12, 23}, kUserLegend, 16, 0));
  t.push_back(Layout({30, 13, 23}, kUserLegend, 17, 0));
  t.push_back(Layout({30, 14, 21}, kUserLegend, 18, 0));
  t.push_back(CheckBox({57, 6, 14}, Bind(&SetupConfig::OptionBits), 14, 2));
  // The statistics' flag filter is the third condition of the binding.
  for (int group = 0; group < 4; ++group)
    t.push_back(TextLike(kFlagFilterField, {57, 10 + group, 1}, kBindFlagConditions, 16 + group, 8, 3));
}

void AddFileStatistics(MenuBuilder& t) {
  t.push_back(Box(10, 10, 2, 3, 75, 15, 12));
  t.push_back(Header(kBack, 1, 92));
  for (int i = 0; i < 3; ++i) t.push_back(Layout({4, 6 + i, 26}, kFileLegend, 28 + i, 0));
  for (int i = 0; i < 4; ++i) t.push_back(Layout({4, 12 + i, 26}, kAreaLegend, 34 + i, 0));
  t.push_back(CheckBox({32, 4, 26}, Bind(&SetupConfig::OptionBits), 15, 1));
  t.push_back(Layout({32, 7, 26}, kFileLegend, 32, 0));
  t.push_back(Layout({32, 8, 26}, kFileLegend, 33, 0));
  for (int i = 0; i < 4; ++i) t.push_back(Layout({32, 12 + i, 26}, kAreaLegend, 38 + i, 0));
  // The sample user: flags in bytes 0 to 3 of the binding, the level in word 2.
  t.push_back(NumberField(kWordField, {61, 6, 6}, kBindSampleUser, 2, {.digits = 5}, 2));
  for (int group = 0; group < 4; ++group)
    t.push_back(TextLike(kFlagsField, {61, 8 + group, 2}, kBindSampleUser, group, 8, 2));
  t.push_back(CheckBox({61, 13, 8}, Bind(&SetupConfig::OptionBits), 16, 3));
}

void AddStatisticsSetup(MenuBuilder& t) {
  t.push_back(Box(11, 11, 0, 1, 81, 18));
  t.push_back(Picture(11, 26, 0, 20));  // the colour legend
  t.push_back(Header(kBack, 1, 97));
  for (int format = 0; format < 3; ++format)
    t.push_back(CheckBox({1, 4 + format, 8}, Bind(&SetupConfig::OptionBits), 8 + format, 0));
  t.push_back(CheckBox({1, 7, 8}, Bind(&SetupConfig::OptionBits), 11, 1));
  // Video preparation is the third byte of the choices.
  for (int choice = 0; choice < 3; ++choice)
    t.push_back(ChoiceButton({1, 11 + choice, 18}, kBindChoices, 2, choice, 2 + choice));
  t.push_back(TextLike(kColourLineField, {0, 16, 79}, kBindEnterPrompt, 0, 79, 5));
}

}  // namespace

void AddStatisticsMenus(MenuBuilder& t) {
  AddUserStatistics(t);  // items
  AddFileStatistics(t);  // items
  AddStatisticsSetup(t);  // items
}
