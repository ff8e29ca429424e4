#include <gtest/gtest.h>

#include <set>

#include "core/setup_config.h"
#include "setup/field_kinds.h"
#include "setup/menu_engine.h"
#include "setup/menu_items.h"
#include "support/fake_os.h"
#include "ui/screen.h"

namespace {

struct MenuTableTest : ::testing::Test {
  ScopedFakeOs fake;
  std::span<const MenuItem> table = MenuTable();
  void SetUp() override {
    ScreenLayoutDefaults();
    StartMenuEngine(0);
  }
};

bool IsDrawing(int kind) { return kind == kBox || kind == kPicture; }
bool NamesAMenu(int kind) { return kind == kOpenMenu || kind == kGotoMenu || kind == kIfChanged; }

TEST_F(MenuTableTest, EveryReferenceResolves) {
  ASSERT_EQ(table.size(), static_cast<size_t>(kMenuTableItems) + 1);
  std::set<int> menus;
  for (int n = 1; n <= kMenuTableItems; ++n)
    if (IsDrawing(table[n].kind)) menus.insert(table[n].param);
  for (int n = 1; n <= kMenuTableItems; ++n) {
    const MenuItem& item = table[n];
    SCOPED_TRACE("item " + std::to_string(n));
    if (IsDrawing(item.kind) && n != 1) EXPECT_FALSE(ScreenTextIsEmpty(item.text));
    if (NamesAMenu(item.kind)) EXPECT_TRUE(menus.count(item.param)) << "menu " << int(item.param);
    if (item.kind == kHeader) {
      EXPECT_TRUE(IsDrawing(table[n - 1].kind) || table[n - 1].kind == kDropUserIndex || table[n - 1].kind == kBuildUserIndex);
      // The entries move with their box on a tall screen.
      int box = n - 1;
      while (box > 1 && table[box].kind != kBox) --box;
      if (table[box].kind == kBox && box >= n - 2) EXPECT_EQ(table[box].size, table[n - 1].size) << "tall shift";
      EXPECT_LE(n + item.size, kMenuTableItems);
      if (item.text == kOpenMenu) EXPECT_TRUE(menus.count(item.param));
      if (item.text == kSkip) EXPECT_LE(n + item.param, kMenuTableItems);
      for (int e = n + 1; e <= n + item.size; ++e) {
        SCOPED_TRACE("entry " + std::to_string(e));
        ASSERT_NE(table[e].kind, kHeader);
        if (table[e].kind == kUserList || table[e].kind == kLevelList) continue;
        int help = item.arg + table[e].text;
        ASSERT_LT(help, kScreenTextCount);
        EXPECT_FALSE(ScreenTextIsEmpty(help)) << "help " << help;
        EXPECT_LE(table[e].x + table[e].width, kScreenColumns);
      }
    }
    if (IsFieldKind(item.kind) || IsToggleKind(item.kind) || IsCycleKind(item.kind))
      EXPECT_TRUE(FieldFits(item)) << "binding " << int(item.param) << " element " << int(item.arg);
  }
}

TEST_F(MenuTableTest, NamedItemsKeepTheirNumbers) {
  EXPECT_EQ(AnchorOf(0), 1);
  EXPECT_EQ(AnchorOf(1), 2);
  EXPECT_EQ(AnchorOf(2), 3);
  EXPECT_EQ(table[4].kind, kHeader);
  EXPECT_EQ(table[4].size, 14);
  EXPECT_EQ(AnchorOf(3), 19);
  EXPECT_EQ(table[22].kind, kUserList);
  EXPECT_EQ(table[23].kind, kQuitIfUserMode);
  EXPECT_EQ(table[24].kind, kBack);
  // The Directories screen's Esc skips to reading the system files, then back.
  int directories = AnchorOf(16);
  int header = directories + 2;
  ASSERT_EQ(table[header].kind, kHeader);
  EXPECT_EQ(header + table[header].param, 201);
  EXPECT_EQ(table[201].kind, kReadSystem);
  EXPECT_EQ(table[202].kind, kBack);
  EXPECT_EQ(AnchorOf(28), 339);
  EXPECT_EQ(table[340].kind, kIfChanged);
  EXPECT_EQ(table[341].kind, kQuit);
  EXPECT_EQ(AnchorOf(29), 342);
}

// Every entry of a built screen has its label where its bar is: a field's at
// the bar's start, a check box's or choice's two cells on (after the mark).
TEST_F(MenuTableTest, LabelsStandUnderTheirBars) {
  for (int menu : {2, 4, 5, 8, 14, 15, 16, 20, 21, 23, 29}) {
    SCOPED_TRACE("menu " + std::to_string(menu));
    int anchor = AnchorOf(menu);
    ClearScreen(0);
    const MenuItem& box = table[anchor];
    DrawBox(box.text, box.x, box.y, box.width, box.arg);
    int header = anchor + 1;
    while (table[header].kind != kHeader) ++header;
    for (int e = header + 1; e <= header + table[header].size; ++e) {
      const MenuItem& item = table[e];
      int column = IsToggleKind(item.kind) ? item.x + 2 : item.x;
      uint8_t c = Screen[item.y * kScreenColumns + column].character;
      EXPECT_TRUE(c > ' ' && c != 0xB3 && c != 0xC4) << "entry " << e << " at " << column << "," << int(item.y);
      if (IsToggleKind(item.kind))
        EXPECT_EQ(Screen[item.y * kScreenColumns + item.x].character, ' ') << "mark cell of entry " << e;
    }
  }
}

}  // namespace
