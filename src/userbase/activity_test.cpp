/*
 * Checks how a day is booked into the 30-day activity records, first on single records in memory
 * and then on whole files kept by a fake operating system. The record tests set the remembered
 * totals, call BookActivityDay once and compare the aged day arrays. The file tests write
 * users.bbs and 30_days.bbs, run UpdateActivityFile and read the result back, also following the
 * global Config.ActivityDays, so each sets that counter first where it checks it.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"
#include "userbase/test_base.h"
#include "userbase/user_record.h"

using testbase::User;

namespace {

// A remembered total of 0 means nothing is known yet, so a test that expects a booked change must
// first set the matching last field.
ActivityRecord Zero() {
  ActivityRecord r;
  std::memset(&r, 0, sizeof r);
  return r;
}

TEST(BookActivityDay, FirstSightBooksNothingButRemembersTheTotals) {
  ActivityRecord r = Zero();
  r.dayCalls[0] = 9;  // yesterday, moves to element 1
  UserRecord u = User("A");
  u.noCalls = 70000;
  u.msgsPosted = 12;
  u.uploads = 3;
  u.downloads = 4;
  u.uploadsK = 100000;
  u.downloadsK = 5;
  BookActivityDay(r, u);
  EXPECT_EQ(r.dayCalls[0], 0);
  EXPECT_EQ(r.dayCalls[1], 9);
  EXPECT_EQ(r.dayUploadsK[0], 0);
  // 70000 does not fit the 16-bit field, so 4464 is kept; the kilobyte totals below are kept in 32
  // bits and stay whole.
  EXPECT_EQ(r.lastCalls, 70000 & 0xFFFF);
  EXPECT_EQ(r.lastMsgs, 12);
  EXPECT_EQ(r.lastUploads, 3);
  EXPECT_EQ(r.lastDownloads, 4);
  EXPECT_EQ(r.lastUploadsK, 100000);
  EXPECT_EQ(r.lastDownloadsK, 5);
}

TEST(BookActivityDay, GrowthIsBookedAndCappedPerElement) {
  ActivityRecord r = Zero();
  r.lastCalls = 10;
  r.lastMsgs = 1;
  r.lastUploadsK = 1;
  r.lastDownloadsK = 1000;
  // Element k holds k + 1, so after aging element k holds k, which shows both the shift and the
  // loss of the oldest day.
  for (int k = 0; k < 30; ++k) r.dayMsgs[k] = static_cast<uint8_t>(k + 1);
  UserRecord u = User("A");
  u.noCalls = 310;       // +300 gives 255
  u.msgsPosted = 4;      // +3
  u.uploadsK = 100001;   // +100000 gives 65535
  u.downloadsK = 1200;   // +200
  BookActivityDay(r, u);
  EXPECT_EQ(r.dayCalls[0], 255);
  EXPECT_EQ(r.dayMsgs[0], 3);
  EXPECT_EQ(r.dayMsgs[1], 1);
  EXPECT_EQ(r.dayMsgs[29], 29);  // the oldest day (30) dropped
  EXPECT_EQ(r.dayUploadsK[0], 65535);
  EXPECT_EQ(r.dayDownloadsK[0], 200);
  EXPECT_EQ(r.lastCalls, 310);
  EXPECT_EQ(r.lastUploadsK, 100001);
}

// Aging comes first, so the values before sit one element higher when the decrease is taken back.
// In the first case -10 + 3 + 4 + 5 leaves 2 in element 3; in the last -7 + 0 + 7 ends exactly at
// 0.
TEST(BookActivityDay, DecreaseIsTakenBackFromOlderDays) {
  struct Case {
    std::vector<int> before;  // elements 0.. before aging
    int last, current;
    std::vector<int> after;   // elements 0.. after the update
  };
  // The sysop's correction from 50 to 40 uploads against 3, 4 and 5 of the
  // days before; and one that all 30 days cannot cover.
  const std::vector<Case> cases = {
      {{3, 4, 5}, 50, 40, {0, 0, 0, 2}},
      {{1, 1}, 50, 40, {0, 0, 0}},
      {{0, 7}, 50, 43, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    ActivityRecord r = Zero();
    for (size_t k = 0; k < c.before.size(); ++k) r.dayUploads[k] = static_cast<uint8_t>(c.before[k]);
    r.lastUploads = static_cast<uint16_t>(c.last);
    UserRecord u = User("A");
    u.uploads = c.current;
    BookActivityDay(r, u);
    for (size_t k = 0; k < c.after.size(); ++k) EXPECT_EQ(r.dayUploads[k], c.after[k]) << k;
    for (size_t k = c.after.size(); k < 30; ++k) EXPECT_EQ(r.dayUploads[k], 0) << k;
    EXPECT_EQ(r.lastUploads, c.current);
  }
  // Kilobytes the same way, in 16-bit elements.
  ActivityRecord r = Zero();
  // Aged to elements 1 and 2: -100000 + 60000 is still -40000, and the next 60000 leaves 20000 in
  // element 2.
  r.dayDownloadsK[0] = 60000;
  r.dayDownloadsK[1] = 60000;
  r.lastDownloadsK = 200000;
  UserRecord u = User("A");
  u.downloadsK = 100000;  // -100000 against 60000 + 60000
  BookActivityDay(r, u);
  EXPECT_EQ(r.dayDownloadsK[0], 0);
  EXPECT_EQ(r.dayDownloadsK[1], 0);
  EXPECT_EQ(r.dayDownloadsK[2], 20000);
}

TEST(BookActivityDay, CountersPastSixteenBitsStillBookDailyGrowth) {
  ActivityRecord r = Zero();
  r.lastCalls = static_cast<uint16_t>(131070);  // 65534 kept of 131070
  UserRecord u = User("A");
  u.noCalls = 131077;                            // +7, across the 16-bit wrap
  BookActivityDay(r, u);
  // The low 16 bits of 131077 are 5, and 5 - 65534 taken modulo 65536 is 7.
  EXPECT_EQ(r.dayCalls[0], 7);
  EXPECT_EQ(r.lastCalls, static_cast<uint16_t>(131077));
}

TEST(ActivityWindowSums, AddsTheMostRecentDays) {
  ActivityRecord r = Zero();
  for (int k = 0; k < 30; ++k) {
    r.dayCalls[k] = 255;
    r.dayMsgs[k] = static_cast<uint8_t>(k);
    r.dayUploadsK[k] = 65535;
    r.dayDownloadsK[k] = static_cast<uint16_t>(k);
  }
  // Only the full window reaches element 29, so the three-day sum below must not see this upload.
  r.dayUploads[29] = 1;
  r.dayDownloads[0] = 2;
  auto all = ActivityWindowSums(r, 30);
  EXPECT_EQ(all.calls, 30 * 255);
  EXPECT_EQ(all.msgs, 435);
  EXPECT_EQ(all.uploads, 1);
  EXPECT_EQ(all.downloads, 2);
  EXPECT_EQ(all.uploadsK, 30 * 65535);
  EXPECT_EQ(all.downloadsK, 435);
  auto three = ActivityWindowSums(r, 3);
  EXPECT_EQ(three.msgs, 0 + 1 + 2);
  EXPECT_EQ(three.uploads, 0);
  EXPECT_EQ(three.uploadsK, 3 * 65535);
  for (int n : {0, -5}) {
    auto none = ActivityWindowSums(r, n);
    EXPECT_EQ(none.calls + none.msgs + none.uploads + none.downloads, 0);
    EXPECT_EQ(none.uploadsK + none.downloadsK, 0);
  }
  EXPECT_EQ(ActivityWindowSums(r, 99).uploadsK, 30 * 65535);  // no more days than kept
}

// GoogleTest builds a new fixture object for each test, so files and output in the fake do not
// carry over to the next one.
class ActivityFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testbase::UseMessageBase(fake.fake);
    BatchMode = true;
  }
  void WriteUsers(const std::vector<UserRecord>& users) { testbase::WriteRecordsTo(fake.fake, "users.bbs", users); }
  std::vector<ActivityRecord> Activity() { return testbase::ReadRecordsFrom<ActivityRecord>(fake.fake, "30_days.bbs"); }
  ScopedFakeOs fake;
};

TEST_F(ActivityFileTest, FirstRunCreatesZeroRecordsAndResetsTheDayCount) {
  std::vector<UserRecord> users = {User("A"), User("B")};
  users[0].noCalls = 12;
  users[1].uploadsK = 300;
  WriteUsers(users);
  Config.ActivityDays = 5;
  UpdateActivityFile();
  // The count is first raised to 6, then reset because the activity file was just created and is
  // empty.
  EXPECT_EQ(Config.ActivityDays, 0);
  auto records = Activity();
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].lastCalls, 12);
  EXPECT_EQ(records[1].lastUploadsK, 300);
  EXPECT_EQ(ActivityWindowSums(records[0], 30).calls, 0);
}

TEST_F(ActivityFileTest, ShortFileIsExtendedAndOldRecordsAreBooked) {
  std::vector<UserRecord> users = {User("A"), User("B"), User("C")};
  users[0].noCalls = 15;
  users[1].msgsPosted = 8;
  users[2].noCalls = 4;
  WriteUsers(users);
  std::vector<ActivityRecord> former(1, Zero());
  former[0].lastCalls = 10;
  std::memset(former[0].reserved256, 0x77, sizeof former[0].reserved256);
  // Record 1 is torn: it counts as missing.
  std::string bytes(reinterpret_cast<const char*>(former.data()), sizeof(ActivityRecord));
  WriteHostBytes(testbase::BasePath(fake.fake, "30_days.bbs"), bytes + std::string(100, 'T'));
  Config.ActivityDays = 29;
  UpdateActivityFile();
  EXPECT_EQ(Config.ActivityDays, 30);
  auto records = Activity();
  // The raw size is compared because a count of whole records could hide leftover torn bytes.
  ASSERT_EQ(ReadHostBytes(testbase::BasePath(fake.fake, "30_days.bbs")).size(), 3u * 512);
  EXPECT_EQ(records[0].dayCalls[0], 5);
  EXPECT_EQ(records[0].reserved256[255], 0x77);
  EXPECT_EQ(records[1].lastMsgs, 8);
  EXPECT_EQ(records[1].dayMsgs[0], 0);
  EXPECT_EQ(records[2].lastCalls, 4);
  EXPECT_EQ(records[2].reserved256[0], 0);
  // A second run shows that the day count stops at 30.
  UpdateActivityFile();
  EXPECT_EQ(Config.ActivityDays, 30);
}

TEST_F(ActivityFileTest, RecordsBeyondTheUsersAreLeftAlone) {
  WriteUsers({User("A")});
  std::vector<ActivityRecord> former(2, Zero());
  former[1].dayCalls[0] = 42;
  testbase::WriteRecordsTo(fake.fake, "30_days.bbs", former);
  UpdateActivityFile();
  auto records = Activity();
  ASSERT_EQ(records.size(), 2u);
  // The tail is copied as bytes, without aging; a booked record would have moved the 42 to element
  // 1.
  EXPECT_EQ(records[1].dayCalls[0], 42);
}

TEST_F(ActivityFileTest, MissingUserBaseStillCountsTheDay) {
  Config.ActivityDays = 3;
  testbase::WriteRecordsTo(fake.fake, "30_days.bbs", std::vector<ActivityRecord>(1, Zero()));
  UpdateActivityFile();
  // The day is counted before either file is opened, and the activity file is not empty, so
  // nothing resets it.
  EXPECT_EQ(Config.ActivityDays, 4);
  EXPECT_NE(fake->output.find("users.bbs nicht gefunden"), std::string::npos);
  EXPECT_EQ(Activity().size(), 1u);
}

}  // namespace
