// The setup program's screens. Each block is one menu: its drawing steps (the
// first is the menu's anchor), its header, its entries in the order the bar
// walks them, and the steps that run when it is left. Positions are 0-based
// screen columns and rows (boxes: 1-based), as on a 25-row screen; the tall
// shift of a box moves its menu down on a 50-row screen. Help numbers count
// from the header's help base; the texts are in ui/screen_texts.cpp.
//
// The engine steps to some items by number (the change checks after a
// menu, the exit flow): the blocks keep them on their numbers.
#include <vector>

#include "setup/menu_items.h"
#include "setup/menu_table_parts.h"

namespace {

using namespace menu;

void AddBaseMenus(std::vector<MenuItem>& t) {
  // Menus 0 to 2: the screen, the logo, the main menu.
  t.push_back(Picture(0, 0, 0, 0, 0, ClearTo(0)));  // 1
  t.push_back(Picture(1, 1, 6, 14, 16));            // 2
  t.push_back(Box(2, 2, 3, 3, 72, 10, 7));          // 3
  t.push_back(Header(kOpenMenu, 28, 40, 14));       // 4: Esc opens the exit flow
  t.push_back(OpenMenuEntry(3, {5, 6, 11}, 0));     // 5 User Editor
  t.push_back(OpenMenuEntry(4, {5, 7, 11}, 1));     // 6 User Global
  t.push_back(OpenMenuEntry(5, {5, 8, 11}, 2));     // 7 User Sorter
  t.push_back(OpenMenuEntry(6, {5, 10, 11}, 3, ClearTo(0)));  // 8 Setup (user editor layout)
  t.push_back(OpenMenuEntry(8, {20, 6, 15}, 4));       // 9 Lastcallers
  t.push_back(OpenMenuEntry(9, {20, 7, 15}, 5));       // 10 User Statistics
  t.push_back(OpenMenuEntry(10, {20, 8, 15}, 6));      // 11 File Statistics
  t.push_back(OpenMenuEntry(11, {20, 10, 15}, 7, ClearTo(0)));  // 12 Setup (statistics)
  t.push_back(OpenMenuEntry(13, {41, 6, 13}, 8));      // 13 Level Manager
  t.push_back(OpenMenuEntry(14, {41, 7, 13}, 9));      // 14 Messages
  t.push_back(OpenMenuEntry(15, {41, 8, 13}, 10));     // 15 Event
  t.push_back(OpenMenuEntry(16, {61, 6, 11}, 11));     // 16 Directories
  t.push_back(Entry(kAutoConfig, {61, 7, 11}, 12));    // 17 Auto Config
  t.push_back(OpenMenuEntry(18, {61, 10, 11}, 13));    // 18 Setup (menu style)

  // Menu 3: the user editor's list.
  t.push_back(Picture(3, 3, 0, 1));           // 19
  t.push_back(Step(kBuildUserIndex));         // 20
  t.push_back(Header(kSkip, 2, 1, 1));        // 21
  t.push_back(Entry(kUserList, {0, 0, 0}, 0, 20, 1));  // 22: edits in menu 20, its redraw base
  t.push_back(Step(kQuitIfUserMode));         // 23
  t.push_back(BackStep(1));                   // 24
}

constexpr int kLastcallersSlot = 42;

void AddLastcallers(std::vector<MenuItem>& t) {
  t.push_back(Box(8, 8, 6, 4, 65, 18));
  t.push_back(Header(kBack, 1, 78, 21));
  t.push_back(CheckBox({8, 8, 12}, kBindOptionBits, 4, 0));
  t.push_back(CheckBox({8, 9, 12}, kBindOptionBits, 5, 1));
  t.push_back(CheckBox({8, 10, 12}, kBindOptionBits, 6, 2));
  t.push_back(CheckBox({8, 11, 12}, kBindOptionBits, 7, 3));
  t.push_back(Entry(kEditLayout, {8, 13, 12}, 4, 30, kLastcallersSlot, ClearTo(0x0F)));
  t.push_back(TextLike(kTextField, {8, 15, 7}, kBindLocalConnect, 0, 8, 5));
  for (int group = 0; group < 3; ++group)
    t.push_back(NumberField(kWordField, {8, 17 + group, 10}, kBindGroupLevels, group,
                            {.digits = 5, .editColour = 0x0F}, 6));
  for (int flag = 0; flag < 9; ++flag)
    t.push_back(CheckBox({32, 8 + flag, 14}, kBindOptionBits, 32 + flag, 7));
  for (int text = 0; text < 3; ++text)
    t.push_back(TextLike(kPathField, {48, 13 + text, 4}, kBindLogEventTexts, text, 12, 8));
}

MenuItem Subject(int row, int element) {
  return TextLike(kTextField, {3, row, 9}, kBindMessageSubjects, element, 50, 2);
}
MenuItem MessageArea(int row, int element) {
  return NumberField(kWordField, {3, row, 14}, kBindMessageAreas, element, {.digits = 4, .range = 1}, 3);
}

void AddMessages(std::vector<MenuItem>& t) {
  t.push_back(Box(14, 14, 1, 2, 78, 22, 16));
  t.push_back(Header(kBack, 1, 112, 12));
  t.push_back(ChoiceButton({3, 3, 12}, kBindChoices, 3, 1, 0));
  t.push_back(ChoiceButton({3, 4, 12}, kBindChoices, 3, 2, 1));
  // Level up and level down share the level change's area.
  t.push_back(Subject(7, 0));
  t.push_back(Subject(8, 1));
  t.push_back(MessageArea(9, 0));
  t.push_back(Subject(12, 2));
  t.push_back(MessageArea(13, 2));
  t.push_back(Subject(16, 3));
  t.push_back(MessageArea(17, 3));
  t.push_back(TextLike(kPathField, {3, 18, 8}, kBindSystemPaths, 4, 66, 4));
  t.push_back(Subject(21, 4));
  t.push_back(MessageArea(22, 4));
}

void AddEvent(std::vector<MenuItem>& t) {
  t.push_back(Box(15, 15, 10, 4, 50, 13, 10));
  t.push_back(Header(kBack, 1, 117, 7));
  const int rows[] = {5, 6, 8, 9, 11, 13, 14};
  for (int i = 0; i < 7; ++i) t.push_back(CheckBox({12, rows[i], 26}, kBindOptionBits, 20 + i, i));
}

void AddDirectories(std::vector<MenuItem>& t) {
  t.push_back(Box(16, 16, 1, 5, 79, 9, 10));
  t.push_back(Step(kDropUserIndex, 10));  // the item before the header carries the tall shift
  t.push_back(Header(kSkip, 6, 127, 5));  // Esc: read the system files again, then back
  const int rows[] = {6, 7, 8, 9, 11};
  const int elements[] = {0, 1, 2, 3, 5};
  for (int i = 0; i < 5; ++i)
    t.push_back(TextLike(kPathField, {3, rows[i], 8}, kBindSystemPaths, elements[i], 66, i));
  t.push_back(Step(kReadSystem));  // 201
  t.push_back(BackStep(1));        // 202
}

void AddExitFlow(std::vector<MenuItem>& t) {
  // Menu 28.
  t.push_back(Picture(28, 3, 20, 7));
  t.push_back(IfChangedStep(kConfigRecord, 29));  // 340
  t.push_back(Step(kQuit));                       // 341
  // Menu 29.
  t.push_back(Box(29, 29, 20, 7, 24, 4));
  t.push_back(Header(kBack, 1, 197, 2, true));
  t.push_back(Entry(kSaveAndQuit, {22, 8, 3}, 0));
  t.push_back(Entry(kQuit, {36, 8, 2}, 1));
}

std::vector<MenuItem> BuildTable() {
  std::vector<MenuItem> t;
  t.push_back(MenuItem{});  // there is no item 0
  AddBaseMenus(t);          // 1..24
  AddGlobalChangeMenus(t);  // 25..66 menus 4 and 5
  AddUserEditorLayoutMenu(t);  // 67..75 menu 6
  AddLastcallers(t);        // 76..98
  AddStatisticsMenus(t);    // 99..165 menus 9, 10 and 11
  AddLevelManagerMenu(t);   // 166..169 menu 13
  AddMessages(t);           // 170..183
  AddEvent(t);              // 184..192
  AddDirectories(t);        // 193..202
  AddMenuStyleMenu(t);      // 203..220 menu 18
  AddUserEditorMenus(t);    // 221..296 menus 20 to 23
  AddLevelRuleMenu(t);      // 297..314 menu 24
  AddStatisticsLayoutEditor(t);  // 315..334 menu 25
  AddLayoutSaveQuestion(t);      // 335..338 menu 26
  AddExitFlow(t);           // 339..345
  AddLastcallersLayoutEditor(t);  // 346..364 menu 30
  AddBinDialog(t);                // 365..367 menu 31
  AddLayoutLegends(t);            // 368..373 menus 40 to 42
  return t;
}

}  // namespace

std::span<const MenuItem> MenuTable() {
  static const std::vector<MenuItem> table = BuildTable();
  return table;
}
