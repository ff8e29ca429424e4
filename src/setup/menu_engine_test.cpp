#include "setup/menu_engine.h"
#include "setup/engine_test_support.h"

#include <gtest/gtest.h>

#include <cstring>

#include "core/cp437.h"
#include "core/helpers.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "support/fake_os.h"
#include "support/screen_cells.h"
#include "ui/screen.h"

namespace {

using namespace screentest;

struct MenuEngineTest : ::testing::Test {
  ScopedFakeOs fake;
  void SetUp() override {
    ScreenLayoutDefaults();
    ProgramBasePath = "C:\\TAVIK\\TAVIK!RA.";
    fake->MakeDirectories("TAVIK");
  }
  void Start(int mode = 0, bool tall = false) {
    TallScreen = tall;
    StartMenuEngine(mode);
  }
  // Runs the engine on the keys; then on until it would wait for the next.
  // False when it asked to end.
  bool Type(std::initializer_list<os::KeyPress> keys) { return engine_test::Type(fake.fake, keys); }
  int ActiveHeader() { return engine_test::ActiveHeader(); }
  int Selected() { return engine_test::SelectedEntry(ActiveHeader()); }
  static int MainHeader() { return engine_test::HeaderOf(2); }
  static int Main(std::string_view label) { return engine_test::EntryLabelled(2, label); }
  static int MainAt(int x, int y) { return engine_test::EntryAt(2, x, y); }
  static void SelectMain(int entry) { engine_test::Select(MainHeader(), entry); }
  static int StartDepth() { return static_cast<int>(StartItems().size()); }
  std::string HelpLine() { return RowText(HelpRow()); }
};

// Space ends a selection step without acting on a main-menu entry, so the
// tests use it to see where the bar stands.
TEST_F(MenuEngineTest, MainMenuBarMovesWithEveryKey) {
  Start();
  ASSERT_TRUE(Type({kSpace}));
  EXPECT_EQ(ActiveHeader(), MainHeader());
  EXPECT_EQ(Selected(), Main("User Editor"));
  EXPECT_NE(RowText(6).find("User Editor"), std::string::npos);
  const int userEditor = Main("User Editor"), styleSetup = MainAt(61, 10), lastcallers = Main("Lastcallers"),
            directories = Main("Directories"), userGlobal = Main("User Global"), autoConfig = Main("Auto\u00a0Config"),
            userSorter = Main("User Sorter"), layoutSetup = MainAt(5, 10);
  struct Case {
    os::KeyPress key;
    int from, to;
    const char* help;
  } cases[] = {
      {kUp, userEditor, styleSetup, "Set"},  // first to last
      {kDown, styleSetup, userEditor, "User editor with online sorting and searching functions"},
      {kRight, userEditor, lastcallers, "your lastcallers"},  // same row, next column
      {kRight, directories, userGlobal, "Change settings"},   // past the last item: the next row down
      {kLeft, lastcallers, userEditor, "User editor"},
      {kLeft, userEditor, styleSetup, "Set"},                 // before the first: rows above, from the end
      {kRight, autoConfig, userSorter, "Sort and pack"},      // nothing after it on row 7: the first of row 8
      {kDown, userSorter, layoutSetup, "Change layout"},
  };
  for (const Case& c : cases) {
    SelectMain(c.from);
    ASSERT_TRUE(Type({c.key, kSpace})) << EntryLabel(c.from);
    EXPECT_EQ(Selected(), c.to) << "from " << EntryLabel(c.from);
    EXPECT_NE(HelpLine().find(c.help), std::string::npos) << "from " << EntryLabel(c.from) << ": " << HelpLine();
  }
}

TEST_F(MenuEngineTest, SubMenuOpensAndEscReturns) {
  Start();
  SelectMain(Main("Event"));
  ASSERT_TRUE(Type({kEnter}));
  EXPECT_EQ(Engine.depth, StartDepth() + 1);
  EXPECT_EQ(Engine.stack[Engine.depth], AnchorOf(15));
  EXPECT_NE(RowText(3).find("Event"), std::string::npos) << RowText(3);
  // Space and Enter toggle the check box; its mark follows.
  ASSERT_TRUE(Type({kSpace}));
  EXPECT_NE(HelpLine().find("Beim Event Statistiken erstellen"), std::string::npos);
  EXPECT_TRUE(Option(kOptEventStatistics));
  EXPECT_EQ(RowText(5, 12, 1), "√");
  ASSERT_TRUE(Type({kEnter}));
  EXPECT_FALSE(Option(kOptEventStatistics));
  EXPECT_EQ(RowText(5, 12, 1), "·");
  ASSERT_TRUE(Type({kEsc}));
  EXPECT_EQ(Engine.depth, StartDepth());
  EXPECT_EQ(ActiveHeader(), MainHeader());
  EXPECT_EQ(Selected(), Main("Event"));  // the main menu remembers its selection
}

TEST_F(MenuEngineTest, PgDnWalksThroughTheSubMenus) {
  Start();
  SelectMain(Main("Event"));
  ASSERT_TRUE(Type({kEnter, kPgDn}));
  EXPECT_EQ(Engine.stack[Engine.depth], AnchorOf(16)) << "Event -> Directories";
  EXPECT_EQ(RowText(3).find("Event"), std::string::npos) << "nothing left of the last box: " << RowText(3);
  EXPECT_EQ(Engine.depth, StartDepth() + 1);
  ASSERT_TRUE(Type({kPgUp}));
  EXPECT_EQ(Engine.stack[Engine.depth], AnchorOf(15));
  // Directories -> Auto Config would act at once: the bar stops there instead.
  SetupConfig before = Config;
  ASSERT_TRUE(Type({kPgDn, kPgDn, kSpace}));
  EXPECT_EQ(Engine.depth, StartDepth());
  EXPECT_EQ(Selected(), Main("Auto\u00a0Config"));
  EXPECT_EQ(MenuStepDirection, 0);
  EXPECT_EQ(std::memcmp(&before, &Config, sizeof Config), 0);
}

TEST_F(MenuEngineTest, UnchangedOrChangedBackEndsWithoutAQuestion) {
  Start();
  EXPECT_FALSE(Type({kEsc}));
  Start();
  SelectMain(Main("Event"));
  EXPECT_FALSE(Type({kEnter, kSpace, kSpace, kEsc, kEsc}));
  EXPECT_FALSE(fake->FileExists("TAVIK/TAVIK!RA.cf1"));
  Start();
  EXPECT_FALSE(Type({kPgDn})) << "PgDn in the main menu leaves it like Esc";
}

TEST_F(MenuEngineTest, ExitDialogSavesOnYesAndNotOnNo) {
  for (bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "YES" : "NO");
    const std::string blank(sizeof(SetupConfig), '\0');
    fake->PutFile("TAVIK/TAVIK!RA.cf1", blank);
    SetBit(Config.OptionBits, kOptEventGraph, 0);
    Start();
    SelectMain(Main("Event"));
    ASSERT_TRUE(Type({kEnter, kDown, kSpace, kEsc, kEsc}));
    EXPECT_EQ(Engine.stack[Engine.depth], AnchorOf(28));
    EXPECT_EQ(ActiveHeader(), engine_test::HeaderOf(29));
    EXPECT_NE(RowText(6).find("Save"), std::string::npos) << RowText(6);
    EXPECT_NE(RowText(8).find("YES"), std::string::npos);
    EXPECT_FALSE(Type(yes ? std::initializer_list<os::KeyPress>{kEnter} : std::initializer_list<os::KeyPress>{kRight, kEnter}));
    std::string saved = fake->GetFile("TAVIK/TAVIK!RA.cf1");
    if (!yes) {
      EXPECT_EQ(saved, blank);
      continue;
    }
    ASSERT_EQ(saved.size(), sizeof(SetupConfig));
    SetupConfig stored;
    std::memcpy(&stored, saved.data(), sizeof stored);
    EXPECT_TRUE(TestBit(stored.OptionBits, kOptEventGraph));
  }
}

TEST_F(MenuEngineTest, AltXOpensTheExitFlowAndEscGoesBack) {
  Start();
  SelectMain(Main("Directories"));  // unchanged: Alt+X ends at once
  EXPECT_FALSE(Type({kEnter, kAltX}));
  Start();
  SelectMain(Main("Event"));
  ASSERT_TRUE(Type({kEnter, kSpace, kAltX}));
  EXPECT_EQ(ActiveHeader(), engine_test::HeaderOf(29));
  ASSERT_TRUE(Type({kEsc}));
  EXPECT_EQ(Engine.stack[Engine.depth], AnchorOf(15));
  EXPECT_EQ(ActiveHeader(), engine_test::HeaderOf(15));
  EXPECT_NE(RowText(3).find("Event"), std::string::npos) << "repainted";
  EXPECT_EQ(RowText(7, 20, 10).find("Save"), std::string::npos) << "the dialog is gone";
}

// "Setup" under "Userbase" opens its screen on a cleared screen, and the main
// menu is painted again when it is left.
TEST_F(MenuEngineTest, ScreenOnAClearedScreenRepaintsTheMenusUnderItWhenLeft) {
  Start();
  SelectMain(MainAt(5, 10));
  ASSERT_TRUE(Type({kEnter}));
  EXPECT_EQ(ActiveHeader(), engine_test::HeaderOf(6));
  EXPECT_EQ(RowText(6).find("User Editor"), std::string::npos) << "the main menu is cleared away";
  EXPECT_NE(RowText(0).find("Color"), std::string::npos) << RowText(0);
  ASSERT_TRUE(Type({kEsc}));
  EXPECT_EQ(ActiveHeader(), MainHeader());
  EXPECT_NE(RowText(6).find("User Editor"), std::string::npos);
}

// Without users.bbs the list cannot open: in user-editor mode that ends the
// program, as leaving the list does; otherwise the main menu comes back.
TEST_F(MenuEngineTest, UserEditorModeEndsAsLeavingTheListWould) {
  Start(14);
  EXPECT_FALSE(Type({}));
  Start(0);
  ASSERT_TRUE(Type({kEnter}));
  EXPECT_EQ(ActiveHeader(), MainHeader());
  EXPECT_EQ(Engine.depth, StartDepth());
}

TEST_F(MenuEngineTest, TallScreenMovesMenusAndTheHelpLine) {
  fake->terminalRows = 50;
  Start(0, true);
  ASSERT_TRUE(Type({kSpace}));
  EXPECT_NE(RowText(49).find("User editor"), std::string::npos);
  EXPECT_NE(RowText(6 + 7).find("User Editor"), std::string::npos);
  SelectMain(Main("Messages"));  // 16 rows lower
  ASSERT_TRUE(Type({kEnter}));
  EXPECT_NE(RowText(3 + 16).find("Name"), std::string::npos) << RowText(19);
  TallScreen = false;
}

}  // namespace
