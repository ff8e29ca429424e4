// The menu style screen driven through the engine: what it shows of the
// style in the configuration, and "Default" putting the style back.
#include "setup/engine_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/cp437.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "setup/menu_engine.h"
#include "support/fake_os.h"
#include "support/screen_cells.h"
#include "ui/screen.h"

namespace {

using namespace screentest;

using engine_test::kEnter;
using engine_test::kSpace;

using engine_test::EntryBound, engine_test::EntryOfKind;
// The main menu's entry is found by its bar position: column 61, row 10 is where the menu table
// puts the entry that opens menu 18. If that row moves, this position must follow.
const int kMainMenuHeader = engine_test::HeaderOf(2), kMainMenuEntry = engine_test::EntryAt(2, 61, 10);
// The colour patterns are kColourField entries as well, so the kind alone does not single out the
// bar field; LabelsStandUnderTheirBars checks that the entry found carries the label "Bar:".
const int kStyleHeader = engine_test::HeaderOf(18), kBarField = EntryOfKind(18, kColourField),
          kDateFormat = EntryOfKind(18, kCheckBox), kDefault = EntryOfKind(18, kDefaultStyle);
// A marker has a text and a colours member, so its elements step by two: marker 1 starts at
// element 2. A pattern is a single string and steps by one.
int Marker(int n) { return EntryBound(18, kColourLineField, kBindTitleMarkers, 2 * n); }
int Pattern(int n) { return EntryBound(18, kColourField, kBindColourPatterns, n); }

os::Cell CellAt(int row, int column) { return Screen[row * kScreenColumns + column]; }

// Gives each cell of the 6 by 10 window its own attribute, from 0x20 at row 0, column 0 to 0x79 at
// row 5, column 9, so a cell shown in the wrong place is noticed. This holds while columns stay
// below 16.
uint8_t SampleColour(int row, int column) { return static_cast<uint8_t>(0x20 + row * 16 + column); }

// A style unlike the defaults in every field the screen shows.
void UseOwnStyle() {
  const auto top = "╔════════╗"_cp, mid = "║ ░░░░░░ ║"_cp, bottom = "╚════════╝"_cp;
  for (int row = 0; row < 6; ++row) {
    ColouredLine<10>& line = Config.FrameTemplate[row];
    std::string text = row == 0 ? std::string(top) : row == 5 ? std::string(bottom) : std::string(mid);
    line.text.assign(text);
    std::string colours;
    for (int c = 0; c < 10; ++c) colours += static_cast<char>(SampleColour(row, c));
    line.colours.assign(colours);
  }
  Config.TitleMarkers[0].text.assign("<["_cp);
  Config.TitleMarkers[0].colours.assign("\x4E\x4A");
  Config.TitleMarkers[1].text.assign("]>"_cp);
  Config.TitleMarkers[1].colours.assign("\x4B\x4C");
  // No attribute occurs twice in the four patterns, so a swapped pattern or a shifted cell shows
  // up in the comparison.
  const char* patterns[] = {"\x71\x72\x73\x74\x75\x76\x77\x78", "\x21\x22\x23\x24\x25\x26\x27\x28",
                            "\x31\x32\x33\x34\x35\x36\x37\x38", "\x61\x62\x63\x64\x65\x66\x67\x68"};
  for (int p = 0; p < 4; ++p) Config.ColourPatterns[p].assign(patterns[p]);
  Config.BarColours[2].assign("\x2E");
}

struct MenuStyleTest : ::testing::Test {
  ScopedFakeOs fake;
  // The tests share global state such as Config, Engine and Screen, so it is reset first. The
  // layout defaults must be in place before a test body runs, because the "Default" test takes its
  // reference copy from Config.
  void SetUp() override {
    ResetProcessState();
    ResetScreenState();
    ScreenLayoutDefaults();
    ProgramBasePath = "C:\\TAVIK\\TAVIK!RA.";
    fake->MakeDirectories("TAVIK");
  }
  bool Type(std::initializer_list<os::KeyPress> keys) { return engine_test::Type(fake.fake, keys); }
  // Goes through the main menu as a user would. The box is painted on opening, so a test that
  // wants its own style must put it into Config before this call.
  void OpenStyleScreen() {
    StartMenuEngine(0);
    engine_test::Select(kMainMenuHeader, kMainMenuEntry);
    ASSERT_TRUE(Type({kEnter, kSpace}));
    ASSERT_EQ(Engine.stack[Engine.depth], AnchorOf(18));
  }
  void Run(int entry, os::KeyPress key) {
    engine_test::Select(kStyleHeader, entry);
    ASSERT_TRUE(Type({key}));
  }
};

TEST_F(MenuStyleTest, LabelsStandUnderTheirBars) {
  OpenStyleScreen();
  EXPECT_EQ(RowText(1, 8, 1), "┌");
  EXPECT_EQ(RowText(19, 58, 1), "┘");
  std::string top = RowText(1, 8, 50);
  EXPECT_NE(top.find("Color─&─Layout─setup"), std::string::npos) << "the box edge between the words: " << top;
  EXPECT_EQ(RowText(3, 11, 7), "Window:");
  EXPECT_EQ(RowText(6, 24, 15), "Color patterns:");
  struct Case {
    int entry;
    const char* label;
  } cases[] = {
      {kBarField, "Bar:"},     {Marker(0), "Left border  :"}, {Marker(1), "Right border :"},
      {Pattern(0), "Title :"}, {Pattern(1), "Topic :"},       {Pattern(2), "Text  :"},
      {Pattern(3), "Help  :"}, {kDefault, "Default"},
  };
  for (const Case& c : cases) {
    // The label is read at the entry's own bar position, so moving an entry in the table needs no
    // change here.
    const MenuItem& item = Engine.items[static_cast<size_t>(c.entry)];
    EXPECT_EQ(RowText(item.y, item.x, static_cast<int>(std::string(c.label).size())), c.label) << "entry " << c.entry;
  }
  const MenuItem& date = Engine.items[kDateFormat];
  // A check box has its mark in front, so the label starts two columns to the right of the bar.
  EXPECT_EQ(RowText(date.y, date.x + 2, 20), "Date format DD.MM.YY");
  EXPECT_EQ(RowText(24, 0, 26), "Edit line of sample window");
}

TEST_F(MenuStyleTest, SampleWindowShowsTheFrameTemplateAndTheBoxIsDrawnInIt) {
  UseOwnStyle();
  OpenStyleScreen();
  for (int row = 0; row < 6; ++row) {
    for (int c = 0; c < 10; ++c) {
      // The template's first cell stands at screen row 5, column 11, its last at row 10, column
      // 20.
      os::Cell cell = CellAt(5 + row, 11 + c);
      EXPECT_EQ(cell.character, static_cast<uint8_t>(Config.FrameTemplate[row].text.chars[c])) << row << "," << c;
      EXPECT_EQ(cell.attribute, SampleColour(row, c)) << row << "," << c;
    }
  }
  EXPECT_EQ(RowText(1, 8, 1), "╔");
  // The screen's own box takes its corners from the same template: the top left from cell 0,0 in
  // 0x20, the bottom right from cell 5,9 in 0x79.
  EXPECT_EQ(CellAt(1, 8).attribute, SampleColour(0, 0));
  EXPECT_EQ(RowText(19, 58, 1), "╝");
  EXPECT_EQ(CellAt(19, 58).attribute, SampleColour(5, 9));
  EXPECT_NE(RowText(1, 8, 50).find("<["), std::string::npos) << RowText(1, 8, 50);
}

TEST_F(MenuStyleTest, MarkersPatternsAndBarColourAreShown) {
  UseOwnStyle();
  OpenStyleScreen();
  // Markers one column right of their bars, each character in its colour.
  EXPECT_EQ(RowText(3, 40, 2), "<[");
  EXPECT_EQ(CellAt(3, 40).attribute, 0x4E);
  EXPECT_EQ(CellAt(3, 41).attribute, 0x4A);
  EXPECT_EQ(RowText(4, 40, 2), "]>");
  EXPECT_EQ(CellAt(4, 41).attribute, 0x4C);
  // A pattern is a row of blocks in its colours.
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(RowText(8 + p, 33, 8), "■■■■■■■■") << "pattern " << p;
    for (int c = 0; c < 8; ++c)
      EXPECT_EQ(CellAt(8 + p, 33 + c).attribute, static_cast<uint8_t>(Config.ColourPatterns[p].chars[c]))
          << "pattern " << p << " cell " << c;
  }
  EXPECT_EQ(RowText(12, 16, 1), "■");
  EXPECT_EQ(CellAt(12, 16).attribute, 0x2E);
}

TEST_F(MenuStyleTest, DefaultPutsTheStyleBackAndRedrawsThisBoxInIt) {
  // Copied before UseOwnStyle overwrites Config, otherwise the comparisons below would measure the
  // own style against itself.
  SetupConfig defaults = Config;
  UseOwnStyle();
  // Two settings outside the style, given values of their own that must survive the reset.
  Config.OptionBits[0] = 0xA5;
  Config.RecentDays = 7;
  OpenStyleScreen();
  // Shows that the own style was on screen first; without it the default corners checked later
  // would prove nothing.
  ASSERT_EQ(RowText(1, 8, 1), "╔");
  Run(kDefault, kEnter);
  EXPECT_EQ(Engine.stack[Engine.depth], AnchorOf(18)) << "the screen stays open";
  EXPECT_EQ(std::memcmp(Config.FrameTemplate, defaults.FrameTemplate, sizeof defaults.FrameTemplate), 0);
  EXPECT_EQ(std::memcmp(Config.TitleMarkers, defaults.TitleMarkers, sizeof defaults.TitleMarkers), 0);
  EXPECT_EQ(std::memcmp(Config.ColourPatterns, defaults.ColourPatterns, sizeof defaults.ColourPatterns), 0);
  EXPECT_EQ(std::memcmp(&Config.BarColours[2], &defaults.BarColours[2], sizeof defaults.BarColours[2]), 0);
  EXPECT_EQ(Config.OptionBits[0], 0xA5) << "only the style is reset";
  EXPECT_EQ(Config.RecentDays, 7);

  // This very box in the default frame and colours, the sample window too.
  EXPECT_EQ(RowText(1, 8, 1), "┌");
  EXPECT_EQ(CellAt(1, 8).attribute, 0x1F);
  EXPECT_EQ(RowText(19, 58, 1), "┘");
  EXPECT_EQ(RowText(10, 8, 1), "│");
  EXPECT_EQ(CellAt(10, 8).attribute, 0x1F);
  EXPECT_EQ(RowText(1, 8, 50).find("<["), std::string::npos) << RowText(1, 8, 50);
  EXPECT_EQ(RowText(5, 11, 10), "┌────────┐");
  EXPECT_EQ(RowText(10, 11, 10), "└────────┘");
  EXPECT_EQ(CellAt(10, 11).attribute, 0x1F);
}

TEST_F(MenuStyleTest, DateFormatCheckBoxTogglesItsBit) {
  OpenStyleScreen();
  // Two presses go there and back, so the check works whatever the starting value: from off, the
  // mark reads √ and then ·.
  const bool before = Option(3);
  for (bool expected : {!before, before}) {
    Run(kDateFormat, kEnter);
    EXPECT_EQ(Option(3), expected);
    EXPECT_EQ(RowText(13, 25, 1), expected ? "√" : "·");
  }
  EXPECT_EQ(RowText(24, 0, 32), "Date format MM-DD-YY or DD.MM.YY");
}

}  // namespace
