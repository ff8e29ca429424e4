// The layout editors: menu 6 (the user editor's list), menus 40 to 42 (the
// legends of the statistics lists) leading to menu 25 (a statistics layout),
// menu 30 (the last-callers layout), menu 26 (saving a layout) and menu 31
// (a BIN file as layout).
#include <initializer_list>
#include <string_view>

#include "core/cp437.h"
#include "setup/menu_table_parts.h"

namespace {

using namespace menu;
using screen_texts::TitleBlanks;

constexpr int kLayoutLines = 12, kLayoutLineLength = 79;

// The twelve lines of a layout, one per screen row from the top.
void AddLayoutLines(MenuBuilder& t, std::string_view help) {
  for (int line = 0; line < kLayoutLines; ++line)
    t.Row(TextLike(kColourLineField, {1, line, kLayoutLineLength}, kBindLayoutLines, 2 * line, kLayoutLineLength),
          "", help);
}

// The user list's placeholders, in columns from row 10 down.
void AddPlaceholderColumn(MenuBuilder& t, int x, std::initializer_list<const char*> texts) {
  int y = 10;
  for (const char* text : texts) t.Label(x, y++, text);
}

}  // namespace

void AddUserEditorLayoutMenu(MenuBuilder& t) {
  t.push_back(Box(6, 0, 0, 1, 81, 18));
  t.BoxText("User Editor Color & Layout Setup", TitleBlanks::kHard);
  AddPlaceholderColumn(t, 15, {"%P : Position", "%N : Name", "%H : Handle", "%G : Group", "%l : Level"});
  AddPlaceholderColumn(t, 30, {"%C : Calls", "%u : Uploads", "%U : Uploads KB", "%d : Downloads",
                               "%D : Downloads KB", "%M : Messages", "%c : Credits"});
  AddPlaceholderColumn(t, 49, {"%A : Age", "%B : Birthdate", "%T : Days", "%m : Month", "%F : Firstdate",
                               "%L : Lastdate"});
  AddPlaceholderColumn(t, 67, {"%E : Del"});
  t.push_back(Picture(6, 26, 0, 20));  // the colour legend
  t.push_back(Step(kDropUserIndex));  // the list is built anew from the new template
  t.push_back(Header(kBack, 1));
  const char* const lines[] = {"First Title line", "Second Title line", "User list"};
  for (int line = 0; line < 3; ++line)
    t.Row(TextLike(kColourLineField, {0, 5 + line, 80}, kBindEditorLines, 2 * line, 80), "", lines[line]);
  t.Row(TextLike(kColourField, {0, 10, 6}, kBindBarColours, 0, 1), "Bar 1:"_cp, "Bar of selected line"_cp);
  t.Row(TextLike(kColourField, {0, 11, 6}, kBindBarColours, 1, 1), "Bar 2:"_cp, "Bar of selected column"_cp);
}

void AddStatisticsLayoutEditor(MenuBuilder& t) {
  t.push_back(Picture(25, 25, 0, 13));
  t.push_back(Picture(25, 26, 0, 20));
  // Its labels are the picture's (ui/screen_texts_layouts.cpp).
  t.push_back(Header(kSkip, 0));  // Esc goes to the change check
  t.JumpTo("the statistics layout's change check");
  AddLayoutLines(t, "Edit Layout"_cp);
  t.Row(NumberField(kByteField, {0, 13, 8}, kBindLayoutLength, 0,
                    {.digits = 2, .range = 2, .dashForZero = true, .editColour = 0x0F}),
        "", "Number of users to be listed in the statistic"_cp);
  t.Row(TextLike(kTextField, {0, 14, 8}, kBindLayoutName, 0, 8), "", "Name of statistic without extension"_cp);
  t.Row(Entry(kOpenMenu, {0, 16, 8}, 0, 31, 1), "", "Use a BIN file as layout"_cp);  // as redraw base
  t.Then(IfChangedStep(kLayoutRecord, 26));
  t.Name("the statistics layout's change check");
  t.Then(BackStep(1, true));
}

void AddLayoutSaveQuestion(MenuBuilder& t) {
  t.push_back(Box(26, 29, 10, 3, 24, 4));
  // Esc: back to the editor, which repaints itself over the question.
  t.push_back(Header(kBack, 1, true));
  t.Row(Entry(kStoreLayout, {12, 4, 3}, 0), "", kSaveHelp);  // YES: stored, then on to NO
  t.JumpTo("NO of the layout's save question");
  // NO, and YES after storing: out of the editor with everything repainted.
  t.Row(Entry(kBack, {26, 4, 2}, 0, 2, 1), "", kLeaveHelp);
  t.Name("NO of the layout's save question");
}

void AddLastcallersLayoutEditor(MenuBuilder& t) {
  t.push_back(Picture(30, 30, 0, 13));
  t.push_back(Picture(30, 26, 0, 20));
  t.push_back(Header(kSkip, 0));
  t.JumpTo("the last-callers layout's change check");
  AddLayoutLines(t, "Layout selber machen"_cp);
  t.Row(TextLike(kTextField, {0, 13, 5}, kBindLayoutName, 0, 7), "",
        "Name ohne Erweiterung [0-2 oder b werden ergänzt]"_cp);
  t.Row(Entry(kOpenMenu, {0, 15, 8}, 0, 31, 1), "", "Eine BIN-Datei als Layout verwenden"_cp);  // Load BIN
  t.Then(IfChangedStep(kLayoutRecord, 26));
  t.Name("the last-callers layout's change check");
  t.Then(BackStep(1, true));
}

void AddBinDialog(MenuBuilder& t) {
  t.push_back(Box(31, 0, 5, 3, 70, 5));
  t.BoxText("Binary File to load", TitleBlanks::kHard);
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
