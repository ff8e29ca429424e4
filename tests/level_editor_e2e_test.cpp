// The "Level Manager" of the setup as a sysop uses it: a rule changed and one
// added on the screen, the rule file read back, and the nightly event raising
// users by the new rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/helpers.h"
#include "e2e_support.h"
#include "levels/level_rules.h"
#include "setup_screen.h"
#include "support/message_base_check.h"
#include "tmux_screen.h"
#include "userbase/user_record.h"

namespace {

class LevelEditorTest : public setupscreen::SetupScreenTest {
 protected:
  void SetUp() override {
    SetupScreenTest::SetUp();
    if (HasFatalFailure() || IsSkipped()) return;
    // The level update alone in the event, without messages.
    e2e::ChangeConfig(bbs, [](SetupConfig& c) {
      for (int bit = 20; bit <= 26; ++bit) SetBit(c.OptionBits, bit, bit == kOptEventLevelUpdate);
      SetBit(c.OptionBits, kOptLevelMessage, 0);
    });
    // limits.ra with records for levels 20 and 50 (the level in the first two bytes).
    std::string limits(2 * 80, '\0');
    limits[0] = 20;
    limits[80] = 50;
    e2e::WriteFile(bbs.Path("RA/limits.ra"), limits);
  }

  std::string RulePath() { return bbs.Path("TAVIK/tavik!ra.lvl"); }
  std::string UsersPath() { return bbs.Path("RA/MSGBASE/users.bbs"); }

  static bool HasTitle(const tmux::Grid& g, int row, const char* title) {
    return g.Row(row).find(title) != std::string::npos;
  }
  bool FormShown() {
    return screen.WaitUntil([](const tmux::Grid& g) { return HasTitle(g, 4, "Level Verwaltung"); });
  }
  bool ListShown() {
    return screen.WaitUntil(
        [](const tmux::Grid& g) { return HasTitle(g, 2, "Level Manager") && !HasTitle(g, 4, "Level Verwaltung"); });
  }
};

TEST_F(LevelEditorTest, RulesEditedAndAddedOnTheScreenAreSavedAndRaiseUsersInTheEvent) {
  const std::vector<LevelRule> before = basecheck::Records<LevelRule>(e2e::ReadFile(RulePath()));
  ASSERT_EQ(before.size(), 4u);
  const std::vector<UserRecord> usersBefore = basecheck::Records<UserRecord>(e2e::ReadFile(UsersPath()));

  StartSetup();
  MoveBar(41, 6, "Right");
  screen.Press({"Enter"});
  ASSERT_TRUE(ListShown()) << screen.Last().Dump();
  tmux::Grid g = screen.Capture();
  // Highest level first; the two rules for 20 in file order.
  EXPECT_EQ(g.Text(2, 10, 12), "    50    50") << g.Dump();
  EXPECT_EQ(g.Text(2, 11, 6), "    20");
  EXPECT_EQ(g.Text(2, 13, 6), "    10");
  EXPECT_EQ(g.Text(72, 13, 5), "  180");
  EXPECT_EQ(g.Attribute(40, 10), bar) << "the bar on the first rule";
  for (int row : {10, 11, 12}) EXPECT_EQ(g.Text(1, row, 1), "►") << row;
  EXPECT_EQ(g.Text(1, 13, 1), " ") << "no limits for level 10";

  // The newcomers' rule: deleted after 200 days instead of 180.
  MoveBar(40, 13);
  screen.Press({"Enter"});
  ASSERT_TRUE(FormShown()) << screen.Last().Dump();
  Edit(63, 12, "200");
  screen.Press({"Escape"});
  ASSERT_TRUE(ListShown()) << screen.Last().Dump();
  ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& now) { return now.Text(72, 13, 5) == "  200"; }))
      << screen.Last().Dump();
  EXPECT_EQ(screen.Capture().Attribute(40, 13), bar) << "back on the rule edited";

  // A new rule: level-20 users with a call become level 99.
  screen.Press({"IC"});
  ASSERT_TRUE(FormShown()) << screen.Last().Dump();
  Edit(10, 6, "99");
  Edit(4, 7, "20");
  Edit(28, 13, "1");
  screen.Press({"Escape"});
  ASSERT_TRUE(ListShown()) << screen.Last().Dump();
  ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& now) { return now.Text(2, 10, 6) == "    99"; }))
      << screen.Last().Dump();
  EXPECT_EQ(e2e::ReadFile(RulePath()).size(), 4 * sizeof(LevelRule)) << "saved only when the list is left";

  screen.Press({"Escape"});
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& now) { return !HasTitle(now, 2, "Level Manager"); }))
      << screen.Last().Dump();
  const std::vector<LevelRule> saved = basecheck::Records<LevelRule>(e2e::ReadFile(RulePath()));
  ASSERT_EQ(saved.size(), 5u);
  std::vector<int> levels;
  for (const LevelRule& r : saved) levels.push_back(r.level);
  EXPECT_EQ(levels, (std::vector<int>{99, 50, 20, 20, 10}));
  EXPECT_EQ(saved[0].oldLevel, 20);
  EXPECT_EQ(saved[0].absCalls, 1);
  EXPECT_EQ(saved[4].deleteDays, 200);
  // Rules not edited stay as they were, with the limits mark the list found.
  EXPECT_EQ(saved[1].ruleFlags, 1);
  EXPECT_EQ(std::memcmp(&saved[1].reserved1, &before[2].reserved1, sizeof(LevelRule) - 1), 0);

  LeaveSetup(false, false);

  e2e::RunResult r = bbs.Run("-E");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  const std::vector<UserRecord> usersAfter = basecheck::Records<UserRecord>(e2e::ReadFile(UsersPath()));
  ASSERT_EQ(usersAfter.size(), usersBefore.size());
  int raised = 0;
  for (size_t n = 0; n < usersAfter.size(); ++n) {
    if (usersAfter[n].security != 99) continue;
    SCOPED_TRACE(usersAfter[n].name.str());
    EXPECT_EQ(usersBefore[n].security, 20);
    EXPECT_GE(usersBefore[n].noCalls, 1u);
    EXPECT_NE(r.output.find(" kann sich über Level 99 freuen"), std::string::npos) << r.output;
    ++raised;
  }
  EXPECT_GT(raised, 0) << r.output;
}

}  // namespace
