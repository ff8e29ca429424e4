/*
 * Runs the user sorter's pack against a fake OS and checks the screen, the resulting users.bbs and
 * the sort settings. KeySnapshotOs copies the screen at each key read, which is how a window that
 * is gone again when the call returns can still be examined. The first tests call
 * SortUsersFromSetup directly; UserSorterScreenTest reaches it through the menu engine by typed
 * keys. Config, Engine and Screen are globals shared with the code under test, so SetUp resets the
 * process, screen and report state before each test.
 */
#include "setup/user_sorter.h"
#include "setup/engine_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/report.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "setup/menu_engine.h"
#include "support/fake_os.h"
#include "support/screen_cells.h"
#include "ui/screen.h"
#include "userbase/test_base.h"

namespace {

using namespace screentest;

using testbase::User;

// Keeps the screen as it stood when a key was read.
class KeySnapshotOs : public FakeOs {
 public:
  // One copy of the screen per key read, in order. It is taken before the key is handed over, so
  // it shows what stands there while the program waits.
  std::vector<std::vector<os::Cell>> atKey;
  os::KeyPress ReadKey() override {
    atKey.emplace_back(::Screen, ::Screen + kScreenColumns * kScreenMaxRows);
    return FakeOs::ReadKey();
  }
};

using Cells = std::vector<os::Cell>;

Cells ScreenNow() { return Cells(::Screen, ::Screen + kScreenColumns * kScreenMaxRows); }

// `width` counts cells, not bytes: the cells hold cp437 and the result is UTF-8, so one frame cell
// such as "┌" comes back as three bytes and compares directly with the literals in the tests.
std::string TextOf(const Cells& cells, int row, int column, int width) {
  std::string out;
  for (int c = column; c < column + width; ++c) out += static_cast<char>(cells[row * kScreenColumns + c].character);
  return cp437::ToUtf8(out);
}

// Both character and attribute count, and lists of different length are unequal, since the end of
// `b` is passed too.
bool SameCells(const Cells& a, const Cells& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const os::Cell& x, const os::Cell& y) {
    return x.character == y.character && x.attribute == y.attribute;
  });
}

// Every cell different from its neighbours, so that a cell put back in the
// wrong place shows.
void FillScreenWithPattern() {
  // Characters repeat after 90 cells and attributes after 13. The two numbers share no factor, so
  // the same pair returns only after 1170 cells.
  for (int i = 0; i < kScreenColumns * kScreenMaxRows; ++i)
    ::Screen[i] = os::Cell{static_cast<uint8_t>('!' + i % 90), static_cast<uint8_t>(1 + i % 13)};
}

struct UserSorterTest : ::testing::Test {
  ScopedFakeOs scoped;
  KeySnapshotOs fake;
  // `scoped` has installed a fake of its own; the one that takes snapshots is put in its place
  // here, before the user base is set up on it.
  void SetUp() override {
    os::Install(fake.AsSeam());
    ResetProcessState();
    ResetScreenState();
    ResetReportState();
    fake.outputIsTerminal = true;
    testbase::UseMessageBase(fake);
    ScreenLayoutDefaults();
    ProgramBasePath = "C:\\TAVIK\\TAVIK!RA.";
    SysopName = "Tavik Sysop";
    fake.SetClock(2026, 12, 22);
  }
  // Members are destroyed in reverse order, so `fake` goes before `scoped`. The seam has to point
  // at the outer fake again by then.
  void TearDown() override { os::Install(scoped.fake.AsSeam()); }

  void WriteUsers(const std::vector<UserRecord>& users) { testbase::WriteRecordsTo(fake, "users.bbs", users); }
  std::vector<std::string> Names() {
    return testbase::Names(testbase::ReadRecordsFrom<UserRecord>(fake, "users.bbs"));
  }
  // Chosen so that each rule of the pack shows: one deleted user who must vanish, a sysop whose
  // low level must not move him from the front, and two users with level 50 whom only the
  // secondary order can part.
  std::vector<UserRecord> SampleUsers() {
    return {User("Zora Zed", 5), testbase::Deleted(User("Gone User", 90)), User("Tavik Sysop", 1),
            User("Amy Alder", 50), User("Bert Bloom", 50)};
  }
};

// The text window's rows that hold `text`.
int RowWith(const Cells& cells, const std::string& text) {
  // Looks only at the text area, rows 1 to 16 and columns 2 to 73, so the frame cannot match. Rows
  // start at 1, so a result above 0 means the text was found.
  for (int row = 1; row <= 16; ++row)
    if (TextOf(cells, row, 2, 72).find(text) != std::string::npos) return row;
  return -1;
}

TEST_F(UserSorterTest, PackRunsInAFramedWindowThatGoesAfterAKey) {
  WriteUsers(SampleUsers());
  Config.SortOrder = 4;  // level
  Config.SecondarySortOrder = 1;
  FillScreenWithPattern();
  const Cells before = ScreenNow();
  // The one key that closes the window; the snapshot taken as it is read is what the checks below
  // look at.
  fake.keys.push_back({' ', 0x39});

  SortUsersFromSetup();

  ASSERT_EQ(fake.atKey.size(), 1u) << "one key ends it";
  const Cells& shown = fake.atKey[0];
  // Frame from column 1, row 0 to column 75, row 19.
  EXPECT_EQ(TextOf(shown, 0, 1, 1), "┌");
  EXPECT_EQ(TextOf(shown, 0, 75, 1), "┐");
  EXPECT_EQ(TextOf(shown, 19, 1, 1), "└");
  EXPECT_EQ(TextOf(shown, 19, 75, 1), "┘");
  // The report inside, bright white, from column 2, row 1.
  EXPECT_EQ(TextOf(shown, 1, 2, 28), "■ Sortiere Userbase : 5 User");
  int sorting = RowWith(shown, "Sortiere User....");
  ASSERT_GT(sorting, 0);
  // The label and the 40 marks fill the window's 72 columns.
  EXPECT_EQ(TextOf(shown, sorting, 34, 40), std::string(40, 'o'));
  EXPECT_EQ(TextOf(shown, sorting + 1, 2, 4), " OK!");
  EXPECT_GT(RowWith(shown, "1 User gelöscht"), sorting);
  EXPECT_GT(RowWith(shown, "Schreibe Userbase"), sorting);
  int last = RowWith(shown, "■ Taste drücken");
  EXPECT_GT(last, RowWith(shown, "Erstelle Index"));
  // First and last cell of the text window: SetOutputWindow counts from 1 (3,2 to 74,17), the cell
  // array from 0 (2,1 to 73,16).
  EXPECT_EQ(shown[1 * kScreenColumns + 2].attribute, 15);
  EXPECT_EQ(shown[16 * kScreenColumns + 73].attribute, 15) << "the text window is cleared in bright white";
  // The cells round the frame are untouched.
  for (int cell : {0, 76, 79, 20 * kScreenColumns + 1, 24 * kScreenColumns + 40})
    EXPECT_TRUE(SameCells({shown[cell]}, {before[cell]})) << "cell " << cell;

  EXPECT_TRUE(SameCells(ScreenNow(), before)) << "the screen is as it was";
  // Levels run 50, 50, 5 behind the sysop, and the deleted user is gone.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Tavik Sysop", "Amy Alder", "Bert Bloom", "Zora Zed"}));
}

TEST_F(UserSorterTest, WindowAlsoGoesWhenThereIsNoUserBase) {
  FillScreenWithPattern();
  const Cells before = ScreenNow();
  // No users.bbs was written for this test. The window must still wait for its key and restore the
  // screen, and the attempt must leave neither a base nor a backup behind.
  SortUsersFromSetup();
  ASSERT_EQ(fake.atKey.size(), 1u);
  EXPECT_GT(RowWith(fake.atKey[0], "■ Taste drücken"), 0);
  EXPECT_TRUE(SameCells(ScreenNow(), before));
  EXPECT_FALSE(HostFileExists(testbase::BasePath(fake, "users.bbs")));
  EXPECT_FALSE(HostFileExists(testbase::BasePath(fake, "users.bak")));
}

// ---- The screen ----

// The sort keys' choices: element 0 the primary key, 1 the secondary.
int SortChoice(int element, int value) {
  // Finds a button by the setting and value it stands for, so the test does not depend on its
  // label or its place in the menu.
  return engine_test::EntryWhere(5, [&](int, const MenuItem& item) {
    return item.kind == kChoiceButton && item.arg == element && item.size == value;
  });
}
const int kSorterHeader = engine_test::HeaderOf(5), kLevel = SortChoice(0, 4),
          kSortNow = engine_test::EntryOfKind(5, kSortUsers), kSecondaryHandle = SortChoice(1, 2);

struct UserSorterScreenTest : UserSorterTest {
  bool Type(std::initializer_list<os::KeyPress> keys) { return engine_test::Type(fake, keys); }
  void Select(int header, int n) { engine_test::Select(header, n); }
  // The marks of the primary choice: the four plain orders, then the five below "primary".
  std::string PrimaryMarks() {
    // The marks are joined in the order of the setting's values, so the place of the tick, counted
    // from 0, is Config.SortOrder: a tick in the fifth place means 4, the level.
    Cells now = ScreenNow();
    std::string marks;
    for (int row = 8; row <= 11; ++row) marks += TextOf(now, row, 27, 1);
    for (int row = 15; row <= 19; ++row) marks += TextOf(now, row, 22, 1);
    return marks;
  }
};

TEST_F(UserSorterScreenTest, OrderIsChosenOnTheScreenAndSortNowPacksInIt) {
  WriteUsers(SampleUsers());
  Config.SortOrder = 1;
  Config.SecondarySortOrder = 1;
  StartMenuEngine(0);
  ClearScreen(0);
  Select(engine_test::HeaderOf(2), engine_test::EntryLabelled(2, "User Sorter"));
  ASSERT_TRUE(Type({kEnter}));
  // Space on "Sort Now !" only takes up the menu.
  Select(kSorterHeader, kSortNow);
  ASSERT_TRUE(Type({kSpace}));
  ASSERT_EQ(Engine.stack[Engine.depth], AnchorOf(5));
  EXPECT_NE(TextOf(ScreenNow(), 4, 19, 39).find("User Sorter"), std::string::npos);
  EXPECT_EQ(PrimaryMarks(), "·√·······");

  Select(kSorterHeader, kLevel);
  ASSERT_TRUE(Type({kSpace}));
  EXPECT_EQ(Config.SortOrder, 4);
  EXPECT_EQ(PrimaryMarks(), "····√····");
  Select(kSorterHeader, kSecondaryHandle);
  ASSERT_TRUE(Type({kEnter}));
  EXPECT_EQ(Config.SecondarySortOrder, 2);
  EXPECT_EQ(TextOf(ScreenNow(), 15, 36, 1) + TextOf(ScreenNow(), 16, 36, 1) + TextOf(ScreenNow(), 17, 36, 1), "·√·");

  Select(kSorterHeader, kSortNow);
  ASSERT_TRUE(Type({kSpace}));
  // Taken with "Sort Now !" already selected, so its help line is part of the picture the screen
  // must return to after the pack.
  const Cells menu = ScreenNow();
  EXPECT_EQ(TextOf(menu, 24, 0, 16), "sort users now !");
  // Set by hand so that the check below can see it cleared: a pack gives users other record
  // numbers, and an index built before it no longer fits.
  Engine.user.indexValid = true;
  fake.atKey.clear();
  ASSERT_TRUE(Type({kEnter, kSpace, kSpace}));
  // Snapshot 0 is the menu as Enter is read, snapshot 1 the pack's window as the first Space is
  // read.
  ASSERT_GE(fake.atKey.size(), 2u);
  EXPECT_EQ(TextOf(fake.atKey[1], 1, 2, 28), "■ Sortiere Userbase : 5 User") << "the pack's window";
  EXPECT_TRUE(SameCells(ScreenNow(), menu)) << "the menu is back as it was";
  EXPECT_EQ(Engine.stack[Engine.depth], AnchorOf(5));
  EXPECT_FALSE(Engine.user.indexValid);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Tavik Sysop", "Amy Alder", "Bert Bloom", "Zora Zed"}));
}

}  // namespace
