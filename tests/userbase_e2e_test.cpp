// The daily event's sort and pack and the 30-day activity file, run for real
// on a generated sample BBS, with the clock moved by libfaketime.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "support/message_base_check.h"
#include "userbase/user_record.h"

namespace {

template <class T>
std::string Bytes(const std::vector<T>& records) {
  return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(T));
}

struct UserBase {
  const e2e::SampleBbs& bbs;
  std::string Path(const char* file) const { return bbs.Path(std::string("RA/MSGBASE/") + file); }
  std::vector<UserRecord> Users() const { return basecheck::Records<UserRecord>(e2e::ReadFile(Path("users.bbs"))); }
  std::vector<ActivityRecord> Activity() const { return basecheck::Records<ActivityRecord>(e2e::ReadFile(Path("30_days.bbs"))); }
};

TEST(UserBaseEvent, PackLeavesASortedBaseWithMatchingSideFiles) {
  e2e::SampleBbs bbs("--users 400");
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  UserBase base{bbs};
  // Only the pack: the level update of the same event may delete users again.
  e2e::ChangeConfig(bbs, [](SetupConfig& c) { e2e::SetOption(c, kOptEventLevelUpdate, false); });
  size_t formerCount = base.Users().size();
  e2e::RunResult r = bbs.Run("-E");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(e2e::Contains(r.output, "■ Sortiere Userbase : " + std::to_string(formerCount) + " User\n")) << r.output;

  std::vector<UserRecord> users = base.Users();
  ASSERT_FALSE(users.empty());
  EXPECT_LT(users.size(), formerCount);  // the sample has deleted users
  EXPECT_EQ(users[0].name.str(), "Michael Brandt");
  for (size_t n = 0; n < users.size(); ++n) {
    EXPECT_EQ(users[n].xiRecord, static_cast<int32_t>(n));
    EXPECT_FALSE(IsDeletedUser(users[n])) << n;
  }
  size_t count = users.size();
  EXPECT_EQ(e2e::ReadFile(base.Path("usersidx.bbs")).size(), count * 8);
  EXPECT_EQ(e2e::ReadFile(base.Path("usersxi.bbs")).size(), count * 200);
  EXPECT_EQ(e2e::ReadFile(base.Path("lastread.bbs")).size(), count * 400);
  EXPECT_EQ(base.Activity().size(), count);
  EXPECT_EQ(e2e::ReadFile(base.Path("users.bak")).size(), formerCount * 1016);
}

// The day is booked at the first event of a date only: DayFlags bit 1 holds
// it back for the rest of the day and is cleared when the date changes.
TEST(UserBaseEvent, ActivityIsBookedOnceADay) {
  E2E_NEED_TOOL(!e2e::FakeTimeLibrary().empty(), "libfaketime");
  e2e::SampleBbs bbs("--users 60");
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  UserBase base{bbs};
  e2e::ChangeConfig(bbs, [](SetupConfig& c) { e2e::SetOption(c, kOptEventLevelUpdate, false); });

  ASSERT_EQ(bbs.Run("-E", e2e::FakeTime("2030-03-10 06:00:00")).exitCode, 0);
  std::vector<UserRecord> users = base.Users();
  std::vector<ActivityRecord> firstDay = base.Activity();
  ASSERT_GE(users.size(), 3u);
  ASSERT_EQ(firstDay.size(), users.size());
  // The same user sorts to the same place again: raise the counts in place,
  // for a user whose totals were already known (a last value of 0 books nothing).
  size_t n = 1;
  while (n < users.size() && (users[n].noCalls == 0 || users[n].uploadsK == 0)) ++n;
  ASSERT_LT(n, users.size());
  const uint8_t booked = firstDay[n].dayCalls[0];
  users[n].noCalls += 5;
  users[n].uploadsK += 300;
  e2e::WriteFile(base.Path("users.bbs"), Bytes(users));

  e2e::RunResult again = bbs.Run("-E", e2e::FakeTime("2030-03-10 22:00:00"));
  ASSERT_EQ(again.exitCode, 0) << again.output;
  std::vector<ActivityRecord> sameDay = base.Activity();
  ASSERT_EQ(sameDay.size(), firstDay.size());
  EXPECT_EQ(Bytes(sameDay), Bytes(firstDay)) << "a second event on the same day booked again";

  ASSERT_EQ(bbs.Run("-E", e2e::FakeTime("2030-03-11 06:00:00")).exitCode, 0);
  std::vector<UserRecord> after = base.Users();
  std::vector<ActivityRecord> nextDay = base.Activity();
  ASSERT_EQ(after[n].name.str(), users[n].name.str());
  EXPECT_EQ(nextDay[n].dayCalls[0], 5);
  EXPECT_EQ(nextDay[n].dayCalls[1], booked);
  EXPECT_EQ(nextDay[n].dayUploadsK[0], 300);
  EXPECT_EQ(nextDay[n].lastCalls, static_cast<uint16_t>(users[n].noCalls));
}

// The 30-day file is kept only together with the sort: without option 24 an
// event neither packs nor books, and the once-a-day bit stays clear.
TEST(UserBaseEvent, WithoutTheSortOptionTheActivityFileIsLeftAlone) {
  e2e::SampleBbs bbs("--users 60");
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  UserBase base{bbs};
  e2e::ChangeConfig(bbs, [](SetupConfig& c) {
    e2e::SetOption(c, kOptEventSort, false);
    e2e::SetOption(c, kOptEventLevelUpdate, false);
    c.ActivityDays = 5;  // an update would count a day more
  });
  const std::string users = e2e::ReadFile(base.Path("users.bbs"));
  const std::string activity = e2e::ReadFile(base.Path("30_days.bbs"));

  e2e::RunResult r = bbs.Run("-E");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(e2e::Contains(r.output, "Sortiere Userbase")) << r.output;
  EXPECT_EQ(e2e::ReadFile(base.Path("30_days.bbs")), activity);
  EXPECT_EQ(e2e::ReadFile(base.Path("users.bbs")).size(), users.size());
  EXPECT_FALSE(std::filesystem::exists(base.Path("30_days.bak")));
  std::string cf1 = e2e::ReadFile(bbs.Path("TAVIK/tavik!ra.cf1"));
  ASSERT_EQ(cf1.size(), sizeof(SetupConfig));
  EXPECT_EQ(cf1[921], 5);  // ActivityDays
  EXPECT_EQ(cf1[37] & kDayActivity, 0);  // DayFlags bit 1
}

}  // namespace
