/*
 * Checks the level rules at two depths. The first tests pass hand-made rules and users straight to
 * the decision and apply its result in memory. The fixture tests write rule, user, activity and
 * template files into a fake system, run the whole update, then read back the user records, the
 * screen output and the stored messages. The small builders at the top zero their records, so a
 * test states just the fields that matter to it.
 */
#include <gtest/gtest.h>

#include "core/cp437.h"
#include "core/helpers.h"
#include "core/setup_config.h"
#include "core/tasks.h"
#include "levels/level_rules.h"
#include "messaging/messaging_test_support.h"

namespace {

using msgtest::Area;
using msgtest::Bbs;

// With all else zero no requirement is set, oldLevel admits any lower level, and deletion is off.
LevelRule Rule(uint16_t level) {
  LevelRule r;
  std::memset(&r, 0, sizeof r);
  r.level = level;
  return r;
}

UserRecord User(uint16_t security, int32_t credit = 0, int32_t calls = 0) {
  UserRecord u;
  std::memset(&u, 0, sizeof u);
  u.security = security;
  u.credit = credit;
  u.noCalls = calls;
  return u;
}

// Spreads the calls over the 30 day slots, one per slot from slot 0 on: 5 calls fill slots 0 to 4,
// and a 31st would go to slot 0 again.
ActivityRecord CallsInWindow(int calls) {
  ActivityRecord a;
  std::memset(&a, 0, sizeof a);
  for (int i = 0; calls > 0; ++i, --calls) a.dayCalls[i % 30]++;
  return a;
}

// Runs one rule against one user per row, with values on both sides of each limit.
TEST(DecideLevel, RuleExamples) {
  LevelRule raiseWithCost = Rule(20);
  raiseWithCost.oldLevel = 10;
  raiseWithCost.absCalls = 50;
  raiseWithCost.cost = 100;
  // No oldLevel and no cost, so any user below level 10 with non-negative credit can be raised by
  // 10 calls in the window.
  LevelRule windowRaise = Rule(10);
  windowRaise.windowDays = 30;
  windowRaise.windowCalls = 10;
  LevelRule hysteresis = Rule(20);
  hysteresis.windowDays = 30;
  hysteresis.windowCalls = 10;
  hysteresis.downLevel = 5;
  hysteresis.hysteresis = 50;
  // A factor of 0 makes the limit 10 * 0 = 0, so a single call in the window is enough to keep the
  // level.
  LevelRule noHysteresis = hysteresis;
  noHysteresis.hysteresis = 0;
  LevelRule deleteAfter90 = Rule(10);
  deleteAfter90.deleteDays = 90;
  LevelRule allZero = Rule(30);
  UserRecord noKill = User(10);
  noKill.attribute = kUserNoKill;
  LevelRule uploadsK = Rule(40);
  // More than 16 bits can hold, so a requirement cut to 65535 or wrapped would show up here.
  uploadsK.absKilobytes = 70000;

  // The last three fields are expectations: the action, then level and credit after it has been
  // applied.
  struct Case {
    const char* what;
    LevelRule rule;
    UserRecord user;
    int windowCalls;
    uint16_t daysAway;
    LevelAction action;
    uint16_t security;
    int32_t credit;
  } cases[] = {
      {"raise with cost", raiseWithCost, User(10, 150, 50), 0, 0, kLevelRaiseAbsolute, 20, 50},
      {"credit short of the cost", raiseWithCost, User(10, 99, 50), 0, 0, kLevelNone, 10, 99},
      {"not from that level", raiseWithCost, User(5, 150, 50), 0, 0, kLevelNone, 5, 150},
      {"calls short", raiseWithCost, User(10, 150, 49), 0, 0, kLevelNone, 10, 150},
      {"window raise", windowRaise, User(5), 10, 0, kLevelRaiseWindow, 10, 0},
      {"window short", windowRaise, User(5), 9, 0, kLevelNone, 5, 0},
      {"negative credit", windowRaise, User(5, -1), 10, 0, kLevelNone, 5, -1},
      {"hysteresis 50: 5 of 10", hysteresis, User(20), 5, 0, kLevelLower, 5, 0},
      {"hysteresis 50: 6 of 10", hysteresis, User(20), 6, 0, kLevelNone, 20, 0},
      {"hysteresis 0: none", noHysteresis, User(20), 0, 0, kLevelLower, 5, 0},
      {"hysteresis 0: one call", noHysteresis, User(20), 1, 0, kLevelNone, 20, 0},
      {"90 days away", deleteAfter90, User(10), 0, 90, kLevelNone, 10, 0},
      {"91 days away", deleteAfter90, User(10), 0, 91, kLevelDelete, 10, 0},
      {"91 days, NO kill", deleteAfter90, noKill, 0, 91, kLevelNone, 10, 0},
      {"all zero raises nobody", allZero, User(10, 5000, 5000), 30, 0, kLevelNone, 10, 5000},
      {"all zero lowers nobody", allZero, User(30), 0, 0, kLevelNone, 30, 0},
      {"32-bit requirement", uploadsK, [] { UserRecord u = User(10); u.uploadsK = 70000; return u; }(), 0, 0,
       kLevelRaiseAbsolute, 40, 0},
  };
  for (const Case& c : cases) {
    ActivityRecord activity = CallsInWindow(c.windowCalls);
    LevelDecision d = DecideLevel(&c.rule, 1, c.user, activity, c.daysAway);
    EXPECT_EQ(d.action, c.action) << c.what;
    UserRecord u = c.user;
    // Mirrors the real run, which applies nothing when no rule fits; level and credit must then
    // equal the input.
    if (d.action != kLevelNone) ApplyLevelDecision(c.rule, d, u);
    EXPECT_EQ(u.security, c.security) << c.what;
    EXPECT_EQ(u.credit, c.credit) << c.what;
    // The deleted flag must appear with a deletion and with no other action.
    EXPECT_EQ((u.attribute & kUserDeleted) != 0, c.action == kLevelDelete) << c.what;
  }
}

// The user has 50 calls and no messages. Rule 0 wants 100 messages and fails, rule 1 wants 10
// calls and wins, and rule 2 would fit as well but is not reached.
TEST(DecideLevel, TheFirstApplicableRuleWins) {
  LevelRule rules[3] = {Rule(15), Rule(20), Rule(25)};
  rules[0].absMsgs = 100;  // not met
  rules[1].absCalls = 10;
  rules[2].absCalls = 5;
  LevelDecision d = DecideLevel(rules, 3, User(10, 0, 50), CallsInWindow(0), 0);
  EXPECT_EQ(d.action, kLevelRaiseAbsolute);
  EXPECT_EQ(d.rule, 1);
}

struct LevelRun : ::testing::Test {
  Bbs bbs;
  void SetUp() override {
    bbs.CreateHudsonBase();
    bbs.WriteAreas({Area("Level")});
    // Element 0 is the one the level update reads for its area; the value 1 selects the single
    // area written above.
    Config.MessageAreas[0] = 1;
    // Subject 0 goes with a raise, subject 1 with a lowering.
    Config.MessageSubjects[0].assign("Neuer Level");
    Config.MessageSubjects[1].assign("Level gesenkt");
    SetBit(Config.OptionBits, kOptLevelMessage, 1);
    bbs.Write("TAVIK/MSGTXT/update.msg", "Hallo %NAME, jetzt Level %LEVEL.\r\n");
    bbs.Write("TAVIK/MSGTXT/d_update.msg", "%D_CALLS Anrufe in %DAYS Tagen: Level %LEVEL.\r\n");
    bbs.Write("TAVIK/MSGTXT/downgra.msg", "Nur %D_CALLS Anrufe, Level %LEVEL.\r\n");

    // Rule 0 lifts level 10 to 20 for 50 calls in total at a cost of 100. Rule 1 lifts lower users
    // to 10 for 3 calls in 7 days and deletes level 10 users after more than 90 days. Rule 2 drops
    // level 20 to 10 at 5 or fewer calls in 30 days, half of its 10.
    LevelRule rules[3] = {Rule(20), Rule(10), Rule(20)};
    rules[0].oldLevel = 10;
    rules[0].absCalls = 50;
    rules[0].cost = 100;
    rules[1].windowDays = 7;
    rules[1].windowCalls = 3;
    rules[1].deleteDays = 90;
    rules[2].windowDays = 30;
    rules[2].windowCalls = 10;
    rules[2].downLevel = 10;
    rules[2].hysteresis = 50;
    // A torn last record is not a rule.
    bbs.Write("TAVIK/tavik!ra.lvl", msgtest::Bytes(rules) + std::string(30, '\x01'));
  }

  // Both files are built in the same loop, since the update matches a user to activity by record
  // position alone.
  void WriteUsers(const std::vector<std::pair<UserRecord, int>>& users) {
    std::string u, a;
    for (const auto& [user, calls] : users) {
      u += msgtest::Bytes(user);
      a += msgtest::Bytes(CallsInWindow(calls));
    }
    bbs.Write("RA/MSGBASE/USERS.BBS", u);
    bbs.Write("RA/MSGBASE/30_DAYS.BBS", a);
  }

  // The default last call is the day before the fake clock's 2024-02-29, far from the 90-day
  // limit.
  UserRecord Named(const char* name, UserRecord u, const char* lastDate = "02-28-24") {
    u.name.assign(name);
    u.lastDate.assign(lastDate);
    return u;
  }
};

// Anna pays 100 for level 20, Bernd reaches 10 by 3 recent calls, and Carla falls to 10 despite 60
// calls in total, because only 5 are recent. Dieter last called on 11-30-23, which is 31 + 31 + 29
// = 91 days ago.
TEST_F(LevelRun, ChangesUsersReportsAndSendsTheirMessages) {
  // Same values as Anna, who is raised, so an unchanged record shows that the deleted flag alone
  // keeps a user out.
  UserRecord deleted = Named("Schon Weg", User(10, 150, 50));
  deleted.attribute = kUserDeleted;
  WriteUsers({{Named("Anna Arbeit", User(10, 150, 50)), 0},
              {Named("Bernd Fleiss", User(5)), 3},
              {Named("Carla Faul", User(20, 0, 60)), 5},
              {Named("Dieter Fort", User(10), "11-30-23"), 0},
              {Named("Null Level", User(0, 150, 50)), 0},
              {deleted, 0}});
  std::string activityBefore = bbs.Read("RA/MSGBASE/30_DAYS.BBS");
  RunLevelUpdate();

  std::string users = bbs.Read("RA/MSGBASE/USERS.BBS");
  auto user = [&](int n) { return msgtest::RecordAt<UserRecord>(users, n * sizeof(UserRecord)); };
  EXPECT_EQ(user(0).security, 20);
  EXPECT_EQ(user(0).credit, 50);
  EXPECT_EQ(user(1).security, 10);
  EXPECT_EQ(user(2).security, 10);
  EXPECT_EQ(user(3).attribute & kUserDeleted, kUserDeleted);
  // Deletion sets the flag and leaves the level as it was.
  EXPECT_EQ(user(3).security, 10);
  EXPECT_EQ(msgtest::Bytes(user(4)), msgtest::Bytes(Named("Null Level", User(0, 150, 50))));
  EXPECT_EQ(msgtest::Bytes(user(5)), msgtest::Bytes(deleted));
  // The update opens the activity file but must not alter it.
  EXPECT_EQ(bbs.Read("RA/MSGBASE/30_DAYS.BBS"), activityBefore);

  const std::string& out = bbs.fake->output;
  for (const char* line : {"■ Automatischer Levelupdate\n", "  ∙ Anna Arbeit kann sich über Level 20 freuen\n",
                           "  ∙ Bernd Fleiss kann sich über Level 10 freuen\n", "  ∙ Carla Faul auf Level 10 abgradiert\n",
                           "  ∙ Dieter Fort hat 91 Tage nicht mehr gecallt\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << out;

  auto msgs = msgtest::ReadHudson(bbs);
  // Four users change but three messages result, as a deletion sends none.
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0].header.whoTo.str(), "Anna Arbeit");
  EXPECT_EQ(msgs[0].header.subject.str(), "Neuer Level");
  // Level 20 is the new level, which shows that the record was changed before the text was
  // composed.
  EXPECT_EQ(msgtest::BodyOf(msgs[0].text), "Hallo Anna Arbeit, jetzt Level 20.\r");
  EXPECT_EQ(msgtest::BodyOf(msgs[1].text), "3 Anrufe in 7 Tagen: Level 10.\r");
  EXPECT_EQ(msgs[2].header.subject.str(), "Level gesenkt");
  EXPECT_EQ(msgtest::BodyOf(msgs[2].text), "Nur 5 Anrufe, Level 10.\r");
}

TEST_F(LevelRun, WithoutATemplateOnlyThatMessageIsMissing) {
  std::filesystem::remove(bbs.Host("TAVIK/MSGTXT/update.msg"));
  std::filesystem::remove(bbs.Host("RA/MSGBASE/30_DAYS.BBS"));
  WriteUsers({{Named("Anna Arbeit", User(10, 150, 50)), 0}, {Named("Carla Faul", User(20, 0, 60)), 0}});
  // Removed again because WriteUsers has just written it; without the file both users count as
  // having no calls in the window.
  std::filesystem::remove(bbs.Host("RA/MSGBASE/30_DAYS.BBS"));
  RunLevelUpdate();
  std::string users = bbs.Read("RA/MSGBASE/USERS.BBS");
  // Anna's raise rests on her total calls, so it needs neither the activity file nor the template.
  EXPECT_EQ(msgtest::RecordAt<UserRecord>(users, 0).security, 20);
  EXPECT_EQ(msgtest::RecordAt<UserRecord>(users, sizeof(UserRecord)).security, 10);
  // The update creates the activity file when it is absent.
  EXPECT_TRUE(HostFileExists(bbs.Host("RA/MSGBASE/30_days.bbs")));
  auto msgs = msgtest::ReadHudson(bbs);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].header.whoTo.str(), "Carla Faul");
}

// First pass: the option is off, so no area is opened. Second pass: the option is on but locking
// fails. The raise must be stored both times.
TEST_F(LevelRun, MessagesOffOrAreaLockedStillChangeLevels) {
  for (bool locked : {false, true}) {
    // Written anew in each pass, so the raise starts from level 10 again.
    WriteUsers({{Named("Anna Arbeit", User(10, 150, 50)), 0}});
    bbs.CreateHudsonBase();
    SetBit(Config.OptionBits, kOptLevelMessage, locked ? 1 : 0);
    bbs.fake->FailLocks(locked ? 33 : 0);
    RunLevelUpdate();
    bbs.fake->FailLocks(0);
    EXPECT_EQ(msgtest::RecordAt<UserRecord>(bbs.Read("RA/MSGBASE/USERS.BBS"), 0).security, 20) << locked;
    EXPECT_TRUE(msgtest::ReadHudson(bbs).empty()) << locked;
  }
}

// A failed open of the rule file ends the run before the user base is locked or opened; the report
// of the failure comes from the open itself.
TEST_F(LevelRun, NoRuleFileDoesNothing) {
  std::filesystem::remove(bbs.Host("TAVIK/tavik!ra.lvl"));
  WriteUsers({{Named("Anna Arbeit", User(10, 150, 50)), 0}});
  std::string before = bbs.Read("RA/MSGBASE/USERS.BBS");
  RunLevelUpdate();
  EXPECT_EQ(bbs.Read("RA/MSGBASE/USERS.BBS"), before);
  EXPECT_NE(bbs.fake->output.find("nicht gefunden"), std::string::npos) << bbs.fake->output;
}

}  // namespace
