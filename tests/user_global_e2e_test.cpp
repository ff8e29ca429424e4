// "User Global" and "User Sorter" of the setup as a sysop uses them: the
// settings typed on the screen, the change or the sort run, and users.bbs
// read back record by record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "setup_screen.h"
#include "support/message_base_check.h"
#include "tmux_screen.h"
#include "userbase/user_record.h"

namespace {

using namespace std::chrono_literals;

std::string UsersPath(const e2e::SampleBbs& bbs, const char* file = "users.bbs") {
  return bbs.Path(std::string("RA/MSGBASE/") + file);
}

class UserGlobalTest : public setupscreen::SetupScreenTest {
 protected:
  void SetUp() override {
    SetupScreenTest::SetUp();
    // A fatal failure or a skip in the base class ends that SetUp alone, so it has to be asked for
    // here before the settings are touched.
    if (HasFatalFailure() || IsSkipped()) return;
    // Start from settings that select and change nothing.
    e2e::ChangeConfig(bbs, [](SetupConfig& c) {
      c.GlobalMinLevel = c.GlobalMaxLevel = c.GlobalNewLevel = 0;
      c.GlobalSelectFlags = c.GlobalNewFlags = FlagCondition{};
      c.GlobalAttributeChange = AttributeChange{};
    });
  }

  // The box whose title is on `titleRow` opened from the main menu entry
  // `mainMenuDowns` below "User Editor".
  void Open(int rows, int mainMenuDowns, const char* title, int titleRow) {
    StartSetup({}, rows);
    if (HasFatalFailure()) return;
    for (int i = 0; i < mainMenuDowns; ++i) screen.Press({"Down"});
    // The entry's row is 6 plus the Downs, and 7 more on a terminal of 50 rows: one Down on 25
    // rows gives row 7, two Downs on 50 rows give 15.
    ASSERT_TRUE(WaitForBar(5, 6 + mainMenuDowns + (rows >= 50 ? 7 : 0))) << screen.Last().Dump();
    screen.Press({"Enter"});
    ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) { return g.Row(titleRow).find(title) != std::string::npos; }))
        << screen.Last().Dump();
  }

  // Esc back to the main menu, Esc again and "NO" to the question.
  void Leave(const char* title, int titleRow) {
    screen.Press({"Escape"});
    ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) { return g.Row(titleRow).find(title) == std::string::npos; }))
        << screen.Last().Dump();
    LeaveSetup(false);
  }
};

TEST_F(UserGlobalTest, ChangesTheSelectedUsersAndNoOtherByte) {
  const std::string before = e2e::ReadFile(UsersPath(bbs));
  const std::string indexBefore = e2e::ReadFile(UsersPath(bbs, "usersidx.bbs"));
  const std::vector<UserRecord> users = basecheck::Records<UserRecord>(before);
  Open(25, 1, "Global Usereditor", 2);

  // Levels 20 to 50 with A1 set and A2 clear; then level 60, A5 on, B1 off.
  Edit(15, 4, "20");
  Edit(37, 4, "50");
  // One character per flag, from the first flag on: x must be set, o must be clear, - does not
  // matter. In the new flags below the same letters switch on, switch off and leave alone.
  Edit(15, 5, "xo------");
  Edit(15, 10, "60");
  Edit(15, 11, "----x---");
  Edit(15, 12, "o-------");
  tmux::Grid g = screen.Capture();
  EXPECT_EQ(g.Text(26, 4, 5), "20   ") << g.Dump();
  EXPECT_EQ(g.Text(46, 4, 5), "50   ") << g.Dump();
  EXPECT_EQ(g.Text(17, 5, 8), "XO------") << g.Dump();
  EXPECT_EQ(g.Text(25, 10, 5), "60   ") << g.Dump();
  EXPECT_EQ(g.Text(17, 12, 8), "O-------") << g.Dump();
  MoveBar(15, 21);
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& now) { return now.Row(24).starts_with("Change users now!"); }))
      << screen.Last().Dump();
  screen.Press({"Enter"});
  ASSERT_TRUE(screen.WaitForText("User ausgewählt")) << screen.Last().Dump();

  const std::string after = e2e::ReadFile(UsersPath(bbs));
  ASSERT_EQ(after.size(), before.size());
  size_t selected = 0;
  for (size_t n = 0; n < users.size(); ++n) {
    UserRecord expected = users[n];
    const uint8_t a = expected.flags[0];
    // The limits count as inside. A user of level 50 with A flags 0x05 is taken and gets level 60
    // and flags 0x15; with 0x07, A2 is set and the record must stay as it is.
    if (expected.security >= 20 && expected.security <= 50 && (a & 0x01) && !(a & 0x02)) {
      ++selected;
      expected.security = 60;
      expected.flags[0] = static_cast<uint8_t>(a | 0x10);
      expected.flags[1] = static_cast<uint8_t>(expected.flags[1] & ~0x01);
    }
    EXPECT_EQ(after.substr(n * kUserRecordSize, kUserRecordSize),
              std::string(reinterpret_cast<const char*>(&expected), sizeof expected))
        << "user " << n << " " << users[n].name.str();
  }
  // The sample must hold users on both sides of the selection, or the loop would prove one half
  // alone.
  ASSERT_GT(selected, 0u);
  ASSERT_LT(selected, users.size());
  EXPECT_NE(screen.Last().Row(24).find(std::to_string(selected) + " User ausgewählt"), std::string::npos)
      << screen.Last().Dump();
  EXPECT_EQ(e2e::ReadFile(UsersPath(bbs, "usersidx.bbs")), indexBefore);
  Leave("Global Usereditor", 2);
}

// The first letter of a name as the sort sees it, 0 for anything but A to Z.
char Initial(const UserRecord& user) {
  std::string name = user.name.str();
  // toupper needs the unsigned value, as a char above 127 may be negative. The range check below
  // then turns letters such as umlauts into 0.
  char c = name.empty() ? 0 : static_cast<char>(std::toupper(static_cast<unsigned char>(name[0])));
  return c >= 'A' && c <= 'Z' ? c : 0;
}

TEST_F(UserGlobalTest, SorterPacksInTheChosenOrderInItsWindow) {
  const std::vector<UserRecord> users = basecheck::Records<UserRecord>(e2e::ReadFile(UsersPath(bbs)));
  size_t kept = 0;
  // Deleted users are dropped by the sort, so the length expected afterwards is counted without
  // them.
  for (const UserRecord& u : users) kept += IsDeletedUser(u) ? 0 : 1;
  // The box sits 10 rows lower on this tall screen, which puts its title on row 14.
  const int rows = 50, shift = 10;
  Open(rows, 2, "User Sorter", 4 + shift);

  // Primary "Level", secondary "Name": exactly one mark in each group.
  MoveBar(22, 15 + shift);
  screen.Press({"Space"});
  ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) { return g.Text(22, 15 + shift, 1) == "√"; }))
      << screen.Last().Dump();
  MoveBar(36, 15 + shift);
  screen.Press({"Space"});
  ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) { return g.Text(36, 15 + shift, 1) == "√"; }))
      << screen.Last().Dump();
  tmux::Grid g = screen.Last();
  std::string marks;
  // The primary group has two columns of marks, four and five rows long. Joined they give nine
  // marks, and the fifth is row 15, "Level"; a mark left from the saved settings would show up as
  // a second √.
  for (int row = 8; row <= 11; ++row) marks += g.Text(27, row + shift, 1);
  for (int row = 15; row <= 19; ++row) marks += g.Text(22, row + shift, 1);
  EXPECT_EQ(marks, "····√····") << g.Dump();
  EXPECT_EQ(g.Text(36, 16 + shift, 1) + g.Text(36, 17 + shift, 1), "··") << g.Dump();

  MoveBar(26, 21 + shift);
  // Taken with the bar already on the start entry, because the screen after the run is compared
  // with this one.
  const tmux::Grid menu = screen.Capture();
  screen.Press({"Enter"});
  ASSERT_TRUE(screen.WaitForText("Taste drücken")) << screen.Last().Dump();
  g = screen.Last();
  EXPECT_EQ(g.Text(1, 0, 1), "┌") << g.Dump();
  EXPECT_EQ(g.Text(75, 19, 1), "┘") << g.Dump();
  const std::string count = std::to_string(users.size());
  // The fixed text fills 27 cells, 22 before the number and 5 behind it; with 300 users the width
  // is 30.
  EXPECT_EQ(g.Text(2, 1, 27 + static_cast<int>(count.size())), "■ Sortiere Userbase : " + count + " User")
      << g.Dump();
  EXPECT_TRUE(g.Contains(std::string(40, 'o'))) << g.Dump();
  screen.Press({"Space"});
  ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& now) { return !now.Contains("Taste drücken"); }))
      << screen.Last().Dump();
  ASSERT_TRUE(screen.WaitForStable()) << screen.Last().Dump();
  EXPECT_EQ(screen.Last(), menu) << "the menu is back as it was\n" << screen.Last().Dump();
  // The sort order counts as a change of the settings.

  const std::vector<UserRecord> sorted = basecheck::Records<UserRecord>(e2e::ReadFile(UsersPath(bbs)));
  ASSERT_EQ(sorted.size(), kept);
  EXPECT_EQ(sorted[0].name.str(), "Michael Brandt");
  // Record 0 is checked by its name and left out of the order: the first pair compared is records
  // 2 and 1.
  for (size_t n = 2; n < sorted.size(); ++n) {
    SCOPED_TRACE(std::to_string(n) + " " + sorted[n].name.str());
    EXPECT_FALSE(IsDeletedUser(sorted[n]));
    EXPECT_LE(sorted[n].security, sorted[n - 1].security) << "higher levels first";
    // Names count where the levels are equal and both initials are A to Z; the comparison looks at
    // the first letter alone, so names with the same initial may follow in any order.
    if (sorted[n].security == sorted[n - 1].security && Initial(sorted[n]) && Initial(sorted[n - 1])) {
      EXPECT_GE(Initial(sorted[n]), Initial(sorted[n - 1])) << "then by name";
    }
  }
  Leave("User Sorter", 4 + shift);
}

}  // namespace
