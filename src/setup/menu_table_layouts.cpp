// The layout editors: menu 6 (the user editor's list), menus 40 to 42 (the
// legends of the statistics lists) leading to menu 25 (a statistics layout),
// menu 30 (the last-callers layout), menu 26 (saving a layout) and menu 31
// (a BIN file as layout).
#include "setup/menu_table_parts.h"

namespace {

using namespace menu;

constexpr int kLayoutLines = 12, kLayoutLineLength = 79;

// The twelve lines of a layout, one per screen row from the top.
void AddLayoutLines(MenuBuilder& t) {
  for (int line = 0; line < kLayoutLines; ++line)
    t.push_back(TextLike(kColourLineField, {1, line, kLayoutLineLength}, kBindLayoutLines, 2 * line,
                         kLayoutLineLength, 0));
}

}  // namespace

void AddUserEditorLayoutMenu(MenuBuilder& t) {
  t.push_back(Box(6, 6, 0, 1, 81, 18));
  t.push_back(Picture(6, 26, 0, 20));  // the colour legend
  t.push_back(Step(kDropUserIndex));  // the list is built anew from the new template
  t.push_back(Header(kBack, 1, 72));
  for (int line = 0; line < 3; ++line)
    t.push_back(TextLike(kColourLineField, {0, 5 + line, 80}, kBindEditorLines, 2 * line, 80, line));
  t.push_back(TextLike(kColourField, {0, 10, 6}, kBindBarColours, 0, 1, 3));
  t.push_back(TextLike(kColourField, {0, 11, 6}, kBindBarColours, 1, 1, 4));
}

void AddStatisticsLayoutEditor(MenuBuilder& t) {
  t.push_back(Picture(25, 25, 0, 13));
  t.push_back(Picture(25, 26, 0, 20));
  t.push_back(Header(kSkip, 0, 192));  // Esc goes to the change check
  t.JumpTo("the statistics layout's change check");
  AddLayoutLines(t);
  t.push_back(NumberField(kByteField, {0, 13, 8}, kBindLayoutLength, 0,
                          {.digits = 2, .range = 2, .dashForZero = true, .editColour = 0x0F}, 1));
  t.push_back(TextLike(kTextField, {0, 14, 8}, kBindLayoutName, 0, 8, 2));
  t.push_back(Entry(kOpenMenu, {0, 16, 8}, 3, 31, 1));  // Load BIN, as redraw base
  t.Then(IfChangedStep(kLayoutRecord, 26));
  t.Name("the statistics layout's change check");
  t.Then(BackStep(1, true));
}

void AddLayoutSaveQuestion(MenuBuilder& t) {
  t.push_back(Box(26, 29, 10, 3, 24, 4));
  // Esc: back to the editor, which repaints itself over the question.
  t.push_back(Header(kBack, 1, 197, true));
  t.push_back(Entry(kStoreLayout, {12, 4, 3}, 0));  // YES: stored, then on to NO
  t.JumpTo("NO of the layout's save question");
  // NO, and YES after storing: out of the editor with everything repainted.
  t.push_back(Entry(kBack, {26, 4, 2}, 1, 2, 1));
  t.Name("NO of the layout's save question");
}

void AddLastcallersLayoutEditor(MenuBuilder& t) {
  t.push_back(Picture(30, 30, 0, 13));
  t.push_back(Picture(30, 26, 0, 20));
  t.push_back(Header(kSkip, 0, 202));
  t.JumpTo("the last-callers layout's change check");
  AddLayoutLines(t);
  t.push_back(TextLike(kTextField, {0, 13, 5}, kBindLayoutName, 0, 7, 1));
  t.push_back(Entry(kOpenMenu, {0, 15, 8}, 2, 31, 1));  // Load BIN
  t.Then(IfChangedStep(kLayoutRecord, 26));
  t.Name("the last-callers layout's change check");
  t.Then(BackStep(1, true));
}

void AddBinDialog(MenuBuilder& t) {
  t.push_back(Box(31, 31, 5, 3, 70, 5));
  // The file name, 66 characters at column 6, row 4, edited in 1Fh.
  t.push_back(TextLike(kLoadBin, {6, 4, 0}, Binding{}, 0, 66, 0, 0x1F));
  t.Then(BackStep(1, true));
}

void AddLayoutLegends(MenuBuilder& t) {
  t.push_back(Picture(40, 23, 20, 12));  // user lists
  t.push_back(GotoMenuStep(25));
  t.push_back(Picture(41, 19, 25, 13));  // file lists
  t.push_back(GotoMenuStep(25));
  t.push_back(Picture(42, 27, 25, 13));  // area lists
  t.push_back(GotoMenuStep(25));
}
