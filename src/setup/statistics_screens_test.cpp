// The user and file statistics screens and the statistics setup, driven
// through the menu engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "setup/engine_test_support.h"
#include "setup/field_kinds.h"
#include "setup/menu_engine.h"
#include "setup/menu_items.h"
#include "support/fake_os.h"
#include "support/screen_cells.h"
#include "ui/screen.h"

namespace {

using namespace screentest;

using engine_test::kEnter;
using engine_test::kSpace;

using engine_test::EntryOfKind, engine_test::HeaderOf;
// The items are looked up by menu number and field kind, not by a fixed index, so entries moved
// within the table do not break the tests. Menu 9 is the user statistics screen, menu 11 the
// statistics setup.
const int kUserStatsHeader = HeaderOf(9), kRecentDays = EntryOfKind(9, kByteField);
const int kSetupHeader = HeaderOf(11), kPromptLine = EntryOfKind(11, kColourLineField);
// `group` counts from 0: 3 is group D, whose flags stand in row 13 and in element 3 of the
// filter's arrays.
int UserFilter(int group) { return EntryOfKind(9, kFlagFilterField, group); }
// `choice` is also the value stored in Config.VideoPreparation: 0 "None", 1 "Clear screen", 2
// "Home cursor", standing in rows 11 to 13.
int VideoChoice(int choice) { return EntryOfKind(11, kChoiceButton, choice); }
const int kUserStatisticsEntry = engine_test::EntryLabelled(2, "User Statistics"),
          kStatisticsSetupEntry = engine_test::EntryAt(2, 20, 10);

const MenuItem& ItemAt(int n) { return Engine.items[static_cast<size_t>(n)]; }

// Starts each test at the main menu on a fake system of its own. A test sets the Config values it
// needs first, then opens a screen, so that the values are drawn from them; Type queues the keys
// and runs the engine, and the checks read the screen and Config afterwards.
struct StatisticsScreensTest : ::testing::Test {
  ScopedFakeOs scoped;
  void SetUp() override { engine_test::StartAtMainMenu(scoped.fake); }
  bool Type(std::initializer_list<os::KeyPress> keys) { return engine_test::Type(scoped.fake, keys); }
  // Opens a screen from its main-menu entry; a Space on an entry that does
  // not take it lets the engine take up the header and show the values.
  void Open(int mainMenuEntry, int header, int restOn) {
    // `restOn` has to be an entry that ignores Space, since the choices of menu 11 take it as a
    // pick. A failed ASSERT leaves only this helper; the calling test goes on.
    engine_test::Select(HeaderOf(2), mainMenuEntry);
    ASSERT_TRUE(Type({kEnter}));
    engine_test::Select(header, restOn);
    ASSERT_TRUE(Type({kSpace}));
    ASSERT_EQ(Engine.header, header);
  }
};

// Where each entry of the three screens stands: its bar at (x, y), its
// label from `labelColumn` (after the mark of a check box or choice), and
// the cells its value takes.
struct EntryPlace {
  // Columns and rows count from 0. A choice at x 1 has its mark in column 1 and its label from
  // column 3.
  int x, y, labelColumn;
  const char* label;  // its start, in UTF-8; empty: none to check
  // A valueColumn of -1 means that the entry shows no value; the test then stops after the label.
  int valueColumn = -1, valueWidth = 0;
};
// tallShift is the number of rows the box moves down on the tall screen. rightBorder is the first
// column a value must not reach: the frame's edge, or 80 where the whole width is free.
struct ScreenPlaces {
  int menu, tallShift, rightBorder;
  std::vector<EntryPlace> entries;
};
// The entries stand in the order of the menu table, because entry n is compared with the item at
// header + 1 + n. An entry added to or moved in one of these menus has to be added or moved here
// at the same place.
const ScreenPlaces kScreens[] = {
    {9, 12, 79, {
         {4, 4, 4, "Beste Anrufer"},
         {4, 5, 4, "Beste Uploader"},
         {4, 6, 4, "Beste Uploaders KB"},
         {4, 7, 4, "Beste Downloader"},
         {4, 8, 4, "Beste Downloader KB"},
         {4, 9, 4, "Beste Messischreiber"},
         {4, 10, 4, "Meiste Credits"},
         {4, 12, 4, "Älteste User"},
         {4, 13, 4, "Treueste User"},
         {4, 14, 4, "Geburtstagskinder"},
         {4, 17, 4, "Beste Anrufer"},
         {4, 18, 4, "Beste Uploader"},
         {4, 19, 4, "Beste Uploaders KB"},
         {4, 20, 4, "Beste Downloader"},
         {4, 21, 4, "Beste Downloader KB"},
         {4, 22, 4, "Beste Messischreiber"},
         {27, 19, 27, "der letzten", 39, 2},
         {30, 4, 30, "Telerechnung-Sparer"},
         {30, 5, 30, "Upload-Lamer"},
         {30, 6, 30, "Upload-Lamer KB"},
         {30, 7, 30, "Download-Lamer"},
         {30, 8, 30, "Download-Lamer KB"},
         {30, 9, 30, "Faulste Messischreiber"},
         {30, 10, 30, "Wenigste Credits"},
         {30, 12, 30, "Jüngste User"},
         {30, 13, 30, "Neuuser"},
         {30, 14, 30, "Karteileichen der Box"},
         {57, 6, 59, "Versteckte", 57, 1},
         {57, 10, 57, "A", 59, 8},
         {57, 11, 57, "B", 59, 8},
         {57, 12, 57, "C", 59, 8},
         {57, 13, 57, "D", 59, 8},
     }},
    {10, 12, 76, {
         {4, 6, 4, "Meistgesaugte Files"},
         {4, 7, 4, "Neueste Files"},
         {4, 8, 4, "Größte Files"},
         {4, 12, 4, "Größte Bretter [Files]"},
         {4, 13, 4, "Größte Bretter [KB]"},
         {4, 14, 4, "Meiste Downloads [Files]"},
         {4, 15, 4, "Meiste Downloads [KB]"},
         {32, 4, 34, "Erweiterung rechts", 32, 1},
         {32, 7, 32, "Älteste Files"},
         {32, 8, 32, "Kleinste Files"},
         {32, 12, 32, "Kleinste Bretter [Files]"},
         {32, 13, 32, "Kleinste Bretter [KB]"},
         {32, 14, 32, "Wenigste Downloads [File"},
         {32, 15, 32, "Wenigste Downloads [KB]"},
         {61, 6, 61, "Level:", 68, 5},
         {61, 8, 61, "A:", 64, 8},
         {61, 9, 61, "B:", 64, 8},
         {61, 10, 61, "C:", 64, 8},
         {61, 11, 61, "D:", 64, 8},
         {61, 13, 63, "CD-Rom", 61, 1},
     }},
    {11, 0, 80, {
         {1, 4, 3, "Ascii", 1, 1},
         {1, 5, 3, "Ansi", 1, 1},
         {1, 6, 3, "Avatar", 1, 1},
         {1, 7, 3, "Rip", 1, 1},
         {1, 11, 3, "None", 1, 1},
         {1, 12, 3, "Clear screen", 1, 1},
         {1, 13, 3, "Home cursor", 1, 1},
         {0, 16, 0, "", 0, 79},
     }},
};

// On both screen heights every entry stands where it always stood, its label
// under its bar, and the cells its value takes are free and inside the box.
TEST_F(StatisticsScreensTest, LabelsStandUnderTheirBarsAndValuesFit) {
  for (bool tall : {false, true}) {
    for (const ScreenPlaces& places : kScreens) {
      SCOPED_TRACE("menu " + std::to_string(places.menu) + (tall ? " tall" : ""));
      TallScreen = tall;
      const int anchor = AnchorOf(places.menu), header = HeaderOf(places.menu);
      const MenuItem& box = ItemAt(anchor);
      const int shift = tall ? places.tallShift : 0;
      // Only the box is drawn, no values, so that the value cells can be checked for the blanks
      // the box text leaves there.
      ClearScreen(0);
      DrawBox(BoxStyleOf(Config), box.text, box.x, box.y + shift, box.width, box.arg);
      // Checked before the loop, which uses the item count to index places.entries.
      ASSERT_EQ(ItemAt(header).size, static_cast<int>(places.entries.size()));
      for (int n = 0; n < ItemAt(header).size; ++n) {
        const EntryPlace& place = places.entries[static_cast<size_t>(n)];
        const MenuItem& item = ItemAt(header + 1 + n);
        SCOPED_TRACE("entry at " + std::to_string(place.x) + "," + std::to_string(place.y));
        // The item keeps its unshifted place on both heights; only the drawing moves. An entry of
        // menu 9 with y 4 is looked for in row 4, and on the tall screen in row 16.
        EXPECT_EQ(item.x, place.x);
        EXPECT_EQ(item.y, place.y);
        const int row = place.y + shift;
        // Counted in cp437, one byte a cell: "Älteste User" takes 12 cells though its UTF-8 text
        // has 13 bytes.
        const int labelWidth = static_cast<int>(cp437::FromUtf8(place.label).size());
        EXPECT_EQ(RowText(row, place.labelColumn, labelWidth), place.label);
        if (place.valueColumn < 0) continue;
        EXPECT_TRUE(FieldFits(item));
        // The last cell of the value, not the one after it: "Level:" has 68 + 5 - 1 = 72, left of
        // the border at 76.
        EXPECT_LT(place.valueColumn + place.valueWidth - 1, std::min(places.rightBorder, kScreenColumns));
        EXPECT_EQ(RowText(row, place.valueColumn, place.valueWidth),
                  std::string(static_cast<size_t>(place.valueWidth), ' '))
            << "value cells at " << place.valueColumn << "," << row;
      }
    }
  }
}

TEST_F(StatisticsScreensTest, RecentDaysTakesZeroAsDashAndPullsTheRestIntoThreeToThirty) {
  struct Case {
    const char* typed;
    uint8_t stored;
    const char* shown;
  } cases[] = {{"0", 0, "- "}, {"2", 3, "3 "}, {"17", 17, "17"}, {"30", 30, "30"}, {"99", 30, "30"}};
  // No case stores 7, so a field that ignores the typing fails at the first case.
  Config.RecentDays = 7;
  Open(kUserStatisticsEntry, kUserStatsHeader, kRecentDays);
  EXPECT_EQ(RowText(19, 39, 2), "7 ");
  // The value owns columns 39 and 40; a single digit is padded with a blank, and "Tage" stays at
  // column 42.
  EXPECT_EQ(RowText(19, 25, 21), "├ der letzten 7  Tage");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    engine_test::Select(kUserStatsHeader, kRecentDays);
    for (const char* p = c.typed; *p; ++p) scoped->keys.push_back(Char(*p));
    // The Enter that opens the field goes in front of the digits and Type adds the one that closes
    // it: "17" becomes Enter, 1, 7, Enter.
    scoped->keys.push_front(kEnter);
    ASSERT_TRUE(Type({kEnter}));
    EXPECT_EQ(Config.RecentDays, c.stored);
    EXPECT_EQ(RowText(19, 39, 2), c.shown);
  }
  EXPECT_EQ(RowText(24, 0, 27), "Stats der letzten 3-30 Tage");
}

TEST_F(StatisticsScreensTest, FlagFilterCellsShowAndEditTheStatisticsCondition) {
  // The first four bytes are the flags that must be set, shown as X, the others those that must be
  // clear, shown as O. Bit 0 is the leftmost cell: group A with 0x01 set and 0x02 clear reads
  // "XO------", group C with 0x80 reads "-------X".
  Config.StatsFlagFilter = {{0x01, 0x00, 0x80, 0x00}, {0x02, 0x00, 0x00, 0xFF}};
  // Another condition of the same type, filled with other bytes, so that an edit landing in the
  // wrong one shows in the comparison at the end.
  Config.GlobalNewFlags = {{0x11, 0x22, 0x33, 0x44}, {0x55, 0x66, 0x77, 0x88}};
  const FlagCondition untouched = Config.GlobalNewFlags;
  Open(kUserStatisticsEntry, kUserStatsHeader, kRecentDays);
  EXPECT_EQ(RowText(10, 57, 10), "A XO------");
  EXPECT_EQ(RowText(11, 57, 10), "B --------");
  EXPECT_EQ(RowText(12, 57, 10), "C -------X");
  EXPECT_EQ(RowText(13, 57, 10), "D OOOOOOOO");

  engine_test::Select(kUserStatsHeader, UserFilter(3));
  ASSERT_TRUE(Type({kEnter, Char('x'), Char('-'), kEnter}));
  EXPECT_EQ(RowText(13, 59, 8), "X-OOOOOO");
  // The x moves the first flag from "clear" to "set" and the dash takes the second out of both:
  // mustBeClear goes from 0xFF to 0xFC, mustBeSet from 0x00 to 0x01.
  EXPECT_EQ(Config.StatsFlagFilter.mustBeSet[3], 0x01);
  EXPECT_EQ(Config.StatsFlagFilter.mustBeClear[3], 0xFC);
  EXPECT_EQ(Config.StatsFlagFilter.mustBeSet[0], 0x01) << "group A stays";
  EXPECT_EQ(std::memcmp(&Config.GlobalNewFlags, &untouched, sizeof untouched), 0);
  EXPECT_NE(RowText(24, 0, 80).find("Flag-Einstellungen der User [X: Flag muß AN sein"), std::string::npos);
}

TEST_F(StatisticsScreensTest, VideoPreparationShowsExactlyOneMark) {
  // These three settings get values of their own and are compared at the end: a pick must write to
  // VideoPreparation alone.
  Config.SortOrder = 2;
  Config.SecondarySortOrder = 1;
  Config.MessageAddressing = 2;
  Config.VideoPreparation = 1;
  Open(kStatisticsSetupEntry, kSetupHeader, kPromptLine);
  // Reads the mark column from top to bottom as one string, so a second mark or a missing one
  // fails the same comparison.
  auto marks = [] { return RowText(11, 1, 1) + RowText(12, 1, 1) + RowText(13, 1, 1); };
  EXPECT_EQ(marks(), "·√·");
  const char* expected[] = {"√··", "·√·", "··√"};
  // Starting from 1, each pick differs from the value before it, so the mark has to move at each
  // step.
  for (int choice : {2, 0, 1, 0}) {
    SCOPED_TRACE(choice);
    engine_test::Select(kSetupHeader, VideoChoice(choice));
    // Choice 1 is picked with Enter, 0 and 2 with Space, which covers both keys.
    ASSERT_TRUE(Type({choice == 1 ? kEnter : kSpace}));
    EXPECT_EQ(Config.VideoPreparation, choice);
    EXPECT_EQ(marks(), expected[choice]);
  }
  EXPECT_EQ(Config.SortOrder, 2);
  EXPECT_EQ(Config.SecondarySortOrder, 1);
  EXPECT_EQ(Config.MessageAddressing, 2);
}

}  // namespace
