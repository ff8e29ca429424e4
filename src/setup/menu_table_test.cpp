// What every row of the menu table promises: it is reached, its entry is
// labelled where its bar is and has a help line, its binding lies within
// its record, and the jumps the builder resolved by name land where they
// should.
#include <gtest/gtest.h>

#include <set>

#include "core/cp437.h"
#include "core/setup_config.h"
#include "setup/engine_test_support.h"
#include "setup/field_bindings.h"
#include "setup/field_kinds.h"
#include "setup/menu_engine.h"
#include "setup/menu_items.h"
#include "setup/menu_table_parts.h"
#include "support/fake_os.h"
#include "ui/screen.h"

namespace {

struct MenuTableTest : ::testing::Test {
  ScopedFakeOs fake;
  std::span<const MenuItem> table = MenuTable();
  int last = static_cast<int>(MenuTable().size()) - 1;
  void SetUp() override {
    ScreenLayoutDefaults();
    StartMenuEngine(0);
  }
};

bool IsDrawing(int kind) { return kind == kBox || kind == kPicture; }
bool NamesAMenu(int kind) { return kind == kOpenMenu || kind == kGotoMenu || kind == kIfChanged; }
bool IsBound(int kind) { return IsFieldKind(kind) || IsToggleKind(kind) || IsCycleKind(kind); }

TEST_F(MenuTableTest, TheBuilderResolvedEveryName) {
  for (const std::string& fault : MenuTableFaults()) ADD_FAILURE() << fault;
  for (int landmark = 0; landmark < static_cast<int>(Landmark::kCount); ++landmark) {
    int n = LandmarkItem(static_cast<Landmark>(landmark));
    EXPECT_TRUE(n >= 1 && n <= last) << "landmark " << landmark;
  }
  EXPECT_EQ(table[LandmarkItem(Landmark::kUserEditorEntry)].kind, kOpenMenu);
  EXPECT_EQ(table[LandmarkItem(Landmark::kUserEditScreen)].param, 20);
  EXPECT_EQ(table[LandmarkItem(Landmark::kUserSaveQuestion)].param, 23);
  EXPECT_EQ(table[LandmarkItem(Landmark::kExitDialog)].param, 28);
  // The stack at the start: the screen, the logo and the main menu drawn,
  // its header on top.
  ASSERT_FALSE(StartItems().empty());
  EXPECT_EQ(table[StartItems().back()].kind, kHeader);
  for (size_t i = 0; i + 1 < StartItems().size(); ++i) EXPECT_TRUE(IsDrawing(table[StartItems()[i]].kind));
}

TEST_F(MenuTableTest, EveryRowIsReachedBoundAndHelped) {
  std::set<int> menus, opened;
  for (int n = 1; n <= last; ++n)
    if (IsDrawing(table[n].kind)) menus.insert(table[n].param);
  for (int n = 1; n <= last; ++n) {
    const MenuItem& item = table[n];
    if (NamesAMenu(item.kind)) opened.insert(item.param);
    if (item.kind == kEditLayout) opened.insert(item.param);
    if (item.kind == kHeader && (item.text == kOpenMenu || item.text == kGotoMenu)) opened.insert(item.param);
  }
  for (int start : StartItems()) opened.insert(table[start].param);
  opened.insert(table[LandmarkItem(Landmark::kExitDialog)].param);
  // The lists open their forms themselves: the user edit screen, a level rule.
  for (int form : {20, 24}) opened.insert(form);
  menus.erase(255);  // a clearing step, no menu
  for (int menu : menus) EXPECT_TRUE(opened.count(menu)) << "menu " << menu << " is opened by nothing";
  for (int menu : opened) EXPECT_TRUE(menus.count(menu)) << "menu " << menu << " has no anchor";

  std::set<int> entries;
  for (int n = 1; n <= last; ++n) {
    const MenuItem& item = table[n];
    SCOPED_TRACE("item " + std::to_string(n) + " " + std::string(cp437::ToUtf8(EntryLabel(n))));
    if (IsDrawing(item.kind) && item.text != 0) {
      EXPECT_FALSE(ScreenTextIsEmpty(item.text));
    }
    if (IsBound(item.kind)) {
      EXPECT_TRUE(FieldFits(item)) << "binding " << int(item.param) << " element " << int(item.arg);
    }
    if (item.kind != kHeader) continue;
    ASSERT_GE(item.size, 1);
    ASSERT_LE(n + item.size, last);
    if (item.text == kSkip) {
      // Esc skips over the entries to a step after them.
      EXPECT_GT(item.jump, n + item.size);
      EXPECT_LE(item.jump, last);
      EXPECT_FALSE(IsDrawing(table[item.jump].kind));
    }
    for (int e = n + 1; e <= n + item.size; ++e) {
      SCOPED_TRACE("entry " + std::to_string(e));
      entries.insert(e);
      ASSERT_NE(table[e].kind, kHeader);
      ASSERT_FALSE(IsDrawing(table[e].kind));
      if (table[e].kind == kUserList || table[e].kind == kLevelList) continue;
      ASSERT_LT(table[e].help, ScreenTextTotal());
      EXPECT_FALSE(ScreenTextIsEmpty(table[e].help)) << "help " << table[e].help;
      EXPECT_LE(table[e].x + table[e].width, kScreenColumns);
      if (table[e].kind == kStoreUser || table[e].kind == kStoreLayout) {
        EXPECT_EQ(table[table[e].jump].kind, kBack) << "the answer after a stored one is NO's";
      }
    }
  }
  for (int n = 1; n <= last; ++n) {
    if (EntryLabel(n).empty()) continue;
    EXPECT_TRUE(entries.count(n)) << "a labelled row outside a menu: " << n;
  }
}

TEST_F(MenuTableTest, JumpsByNameLandOnTheirSteps) {
  // Directories: Esc re-reads the system files, then goes back.
  const MenuItem& directories = table[engine_test::HeaderOf(16)];
  ASSERT_EQ(directories.text, kSkip);
  EXPECT_EQ(table[directories.jump].kind, kReadSystem);
  EXPECT_EQ(table[directories.jump + 1].kind, kBack);
  // The user list: leaving it ends a run in user-editor mode.
  EXPECT_EQ(table[table[engine_test::HeaderOf(3)].jump].kind, kQuitIfUserMode);
  // The layout editors: Esc checks for a change.
  for (int menu : {25, 30}) EXPECT_EQ(table[table[engine_test::HeaderOf(menu)].jump].kind, kIfChanged) << menu;
  // The main menu: Esc opens the exit flow Alt+X opens.
  const MenuItem& main = table[engine_test::HeaderOf(2)];
  EXPECT_EQ(main.text, kOpenMenu);
  EXPECT_EQ(main.param, table[LandmarkItem(Landmark::kExitDialog)].param);
}

// A header takes the tall shift of its menu's box, whatever stands between.
TEST_F(MenuTableTest, HeadersMoveWithTheirBoxes) {
  for (int menu : {2, 4, 5, 9, 10, 14, 15, 16, 24}) {
    int anchor = engine_test::AnchorIn(menu);
    EXPECT_NE(table[anchor].tallShift, 0) << menu;
    EXPECT_EQ(table[engine_test::HeaderOf(menu)].tallShift, table[anchor].tallShift) << "menu " << menu;
  }
}

// Every entry of a built screen has its label where its bar is: a field's at
// the bar's start, a check box's or choice's two cells on (after the mark);
// a row's own label stands there as written.
TEST_F(MenuTableTest, LabelsStandUnderTheirBars) {
  for (int menu : {2, 4, 5, 8, 14, 15, 16, 20, 21, 23, 29}) {
    SCOPED_TRACE("menu " + std::to_string(menu));
    int anchor = engine_test::AnchorIn(menu);
    ClearScreen(0);
    const MenuItem& box = table[anchor];
    DrawBox(BoxStyleOf(Config), box.text, box.x, box.y, box.width, box.arg);
    int header = engine_test::HeaderOf(menu);
    for (int e = header + 1; e <= header + table[header].size; ++e) {
      const MenuItem& item = table[e];
      int column = IsToggleKind(item.kind) ? item.x + 2 : item.x;
      uint8_t c = Screen[item.y * kScreenColumns + column].character;
      EXPECT_TRUE(c > ' ' && c != 0xB3 && c != 0xC4) << "entry " << e << " at " << column << "," << int(item.y);
      if (IsToggleKind(item.kind)) {
        EXPECT_EQ(Screen[item.y * kScreenColumns + item.x].character, ' ') << "mark cell of entry " << e;
      }
      std::string_view label = EntryLabel(e);
      for (size_t i = 0; i < label.size(); ++i) {
        uint8_t want = static_cast<uint8_t>(label[i]) == 0xFF ? ' ' : static_cast<uint8_t>(label[i]);
        uint8_t shown = Screen[item.y * kScreenColumns + column + static_cast<int>(i)].character;
        if (shown == 0xFF) shown = ' ';
        EXPECT_EQ(shown, want) << "label of entry " << e << " cell " << i;
      }
    }
  }
}

// A binding made from its member spans the member, and the same member
// gets the same binding.
TEST_F(MenuTableTest, MemberBindingsSpanTheirMember) {
  Binding paths = Bind(&SetupConfig::SystemPaths);
  EXPECT_EQ(Bind(&SetupConfig::SystemPaths), paths);
  BindingTarget target = TargetOf(paths);
  EXPECT_EQ(target.data, reinterpret_cast<uint8_t*>(&Config.SystemPaths));
  EXPECT_EQ(target.size, sizeof Config.SystemPaths);
  BindingTarget user = TargetOf(Bind(&UserRecord::msgArea));
  EXPECT_EQ(user.data, reinterpret_cast<uint8_t*>(&CurrentUser.msgArea));
  EXPECT_EQ(user.size, sizeof CurrentUser.msgArea);
}

}  // namespace
