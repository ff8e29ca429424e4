// The user and file statistics screens and the statistics setup, driven
// through the menu engine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "core/cp437.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "setup/engine_test_support.h"
#include "setup/field_kinds.h"
#include "setup/menu_engine.h"
#include "setup/menu_items.h"
#include "support/fake_os.h"
#include "ui/screen.h"

namespace {

using engine_test::kEnter;
using engine_test::kSpace;

using engine_test::EntryOfKind, engine_test::HeaderOf;
const int kUserStatsHeader = HeaderOf(9), kRecentDays = EntryOfKind(9, kByteField);
const int kSetupHeader = HeaderOf(11), kPromptLine = EntryOfKind(11, kColourLineField);
int UserFilter(int group) { return EntryOfKind(9, kFlagFilterField, group); }
int VideoChoice(int choice) { return EntryOfKind(11, kChoiceButton, choice); }
const int kUserStatisticsEntry = engine_test::EntryLabelled(2, "User Statistics"),
          kStatisticsSetupEntry = engine_test::EntryAt(2, 20, 10);

os::KeyPress Key(char c) { return {static_cast<uint8_t>(c), 1}; }

std::string RowText(int row, int column, int width) {
  std::string out;
  for (int c = column; c < column + width; ++c) out += static_cast<char>(Screen[row * kScreenColumns + c].character);
  return cp437::ToUtf8(out);
}

const MenuItem& ItemAt(int n) { return Engine.items[static_cast<size_t>(n)]; }

// Where a field's value stands: marks in the bar's first cell, the rest one
// column right of the bar.
int ShownAtColumn(const MenuItem& item) {
  if (IsToggleKind(item.kind) || (item.kind == kColourLineField && !item.valueRightOfBar)) return item.x;
  return item.x + item.width + 1;
}
int ValueWidth(const MenuItem& item) {
  if (IsToggleKind(item.kind)) return 1;
  if (item.kind <= kLongField) return item.size & 0x0F;
  return item.size;
}

struct StatisticsScreensTest : ::testing::Test {
  ScopedFakeOs scoped;
  void SetUp() override { engine_test::StartAtMainMenu(scoped.fake); }
  bool Type(std::initializer_list<os::KeyPress> keys) { return engine_test::Type(scoped.fake, keys); }
  // Opens a screen from its main-menu entry; a Space on an entry that does
  // not take it lets the engine take up the header and show the values.
  void Open(int mainMenuEntry, int header, int restOn) {
    engine_test::Select(HeaderOf(2), mainMenuEntry);
    ASSERT_TRUE(Type({kEnter}));
    engine_test::Select(header, restOn);
    ASSERT_TRUE(Type({kSpace}));
    ASSERT_EQ(Engine.header, header);
  }
};

// On both screen heights every entry's label stands at its bar (after the
// mark of a check box or choice), and the cells its value takes are free
// and inside the box.
TEST_F(StatisticsScreensTest, LabelsStandUnderTheirBarsAndValuesFit) {
  for (bool tall : {false, true}) {
    for (int menu : {9, 10, 11}) {
      SCOPED_TRACE("menu " + std::to_string(menu) + (tall ? " tall" : ""));
      TallScreen = tall;
      int anchor = AnchorOf(menu);
      int header = anchor + 1;
      while (ItemAt(header).kind != kHeader) ++header;
      const MenuItem& box = ItemAt(anchor);
      int shift = tall ? box.tallShift : 0;
      ClearScreen(0);
      DrawBox(BoxStyleOf(Config), box.text, box.x, box.y + shift, box.width, box.arg);
      int rightBorder = box.x - 1 + box.width;
      for (int e = header + 1; e <= header + ItemAt(header).size; ++e) {
        const MenuItem& item = ItemAt(e);
        SCOPED_TRACE("entry " + std::to_string(e));
        int row = item.y + shift;
        if (item.kind != kColourLineField) {
          int column = IsToggleKind(item.kind) ? item.x + 2 : item.x;
          uint8_t c = Screen[row * kScreenColumns + column].character;
          EXPECT_TRUE(c > ' ' && c != 0xB3 && c != 0xC4) << "label at " << column << "," << row;
        }
        if (IsFieldKind(item.kind) || IsToggleKind(item.kind)) {
          EXPECT_TRUE(FieldFits(item));
          int from = ShownAtColumn(item), width = ValueWidth(item);
          EXPECT_LT(from + width - 1, std::min(rightBorder, kScreenColumns));
          EXPECT_EQ(RowText(row, from, width), std::string(static_cast<size_t>(width), ' '))
              << "value cells at " << from << "," << row;
        }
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
  Config.RecentDays = 7;
  Open(kUserStatisticsEntry, kUserStatsHeader, kRecentDays);
  EXPECT_EQ(RowText(19, 39, 2), "7 ");
  EXPECT_EQ(RowText(19, 25, 21), "├ der letzten 7  Tage");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    engine_test::Select(kUserStatsHeader, kRecentDays);
    for (const char* p = c.typed; *p; ++p) scoped->keys.push_back(Key(*p));
    scoped->keys.push_front(kEnter);
    ASSERT_TRUE(Type({kEnter}));
    EXPECT_EQ(Config.RecentDays, c.stored);
    EXPECT_EQ(RowText(19, 39, 2), c.shown);
  }
  EXPECT_EQ(RowText(24, 0, 27), "Stats der letzten 3-30 Tage");
}

TEST_F(StatisticsScreensTest, FlagFilterCellsShowAndEditTheStatisticsCondition) {
  Config.StatsFlagFilter = {{0x01, 0x00, 0x80, 0x00}, {0x02, 0x00, 0x00, 0xFF}};
  Config.GlobalNewFlags = {{0x11, 0x22, 0x33, 0x44}, {0x55, 0x66, 0x77, 0x88}};
  const FlagCondition untouched = Config.GlobalNewFlags;
  Open(kUserStatisticsEntry, kUserStatsHeader, kRecentDays);
  EXPECT_EQ(RowText(10, 57, 10), "A XO------");
  EXPECT_EQ(RowText(11, 57, 10), "B --------");
  EXPECT_EQ(RowText(12, 57, 10), "C -------X");
  EXPECT_EQ(RowText(13, 57, 10), "D OOOOOOOO");

  engine_test::Select(kUserStatsHeader, UserFilter(3));
  ASSERT_TRUE(Type({kEnter, Key('x'), Key('-'), kEnter}));
  EXPECT_EQ(RowText(13, 59, 8), "X-OOOOOO");
  EXPECT_EQ(Config.StatsFlagFilter.mustBeSet[3], 0x01);
  EXPECT_EQ(Config.StatsFlagFilter.mustBeClear[3], 0xFC);
  EXPECT_EQ(Config.StatsFlagFilter.mustBeSet[0], 0x01) << "group A stays";
  EXPECT_EQ(std::memcmp(&Config.GlobalNewFlags, &untouched, sizeof untouched), 0);
  EXPECT_NE(RowText(24, 0, 80).find("Flag-Einstellungen der User [X: Flag muß AN sein"), std::string::npos);
}

TEST_F(StatisticsScreensTest, VideoPreparationShowsExactlyOneMark) {
  Config.SortOrder = 2;
  Config.SecondarySortOrder = 1;
  Config.MessageAddressing = 2;
  Config.VideoPreparation = 1;
  Open(kStatisticsSetupEntry, kSetupHeader, kPromptLine);
  auto marks = [] { return RowText(11, 1, 1) + RowText(12, 1, 1) + RowText(13, 1, 1); };
  EXPECT_EQ(marks(), "·√·");
  const char* expected[] = {"√··", "·√·", "··√"};
  for (int choice : {2, 0, 1, 0}) {
    SCOPED_TRACE(choice);
    engine_test::Select(kSetupHeader, VideoChoice(choice));
    ASSERT_TRUE(Type({choice == 1 ? kEnter : kSpace}));
    EXPECT_EQ(Config.VideoPreparation, choice);
    EXPECT_EQ(marks(), expected[choice]);
  }
  EXPECT_EQ(Config.SortOrder, 2);
  EXPECT_EQ(Config.SecondarySortOrder, 1);
  EXPECT_EQ(Config.MessageAddressing, 2);
}

}  // namespace
