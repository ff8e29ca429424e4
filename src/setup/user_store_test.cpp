#include "setup/user_store.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/state.h"
#include "setup/menu_engine.h"
#include "support/fake_os.h"
#include "ui/screen.h"
#include "userbase/test_base.h"

namespace {

using testbase::User;

std::string Bytes(const UserRecord& user) { return std::string(reinterpret_cast<const char*>(&user), sizeof user); }

void SetReserved(UserRecord& user, size_t offset, std::string_view bytes) {
  std::memcpy(reinterpret_cast<uint8_t*>(&user) + offset, bytes.data(), bytes.size());
}
std::string Reserved(const UserRecord& user, size_t offset, size_t length) {
  return std::string(reinterpret_cast<const char*>(&user) + offset, length);
}

std::vector<UserIndexRecord> IndexOf(const std::vector<UserRecord>& users) {
  std::vector<UserIndexRecord> index;
  for (const UserRecord& u : users) index.push_back(MakeUserIndexRecord(u));
  return index;
}

struct UserStoreTest : ::testing::Test {
  ScopedFakeOs fake;
  std::vector<UserRecord> users;
  void SetUp() override {
    fake->SetClock(2026, 12, 24);
    testbase::UseMessageBase(fake.fake);
    StartMenuEngine(0);
    users = {User("Anna Alt", 10), User("Bert Berg", 20), User("Carl Cron", 30)};
    users[1].location.assign("Bremen");
    users[1].noCalls = 17;
    WriteBase(users);
  }
  void WriteBase(const std::vector<UserRecord>& records) {
    testbase::WriteRecordsTo(fake.fake, "users.bbs", records);
    testbase::WriteRecordsTo(fake.fake, "usersidx.bbs", IndexOf(records));
  }
  std::string File(const std::string& name) { return ReadHostBytes(testbase::BasePath(fake.fake, name)); }
  // The editor as the list leaves it: user n loaded into the buffer.
  void Open(int32_t n) {
    CurrentUser = users[static_cast<size_t>(n)];
    Engine.loadedUser = CurrentUser;
    Engine.editedUser = n;
  }
};

TEST_F(UserStoreTest, ExistingUserChangesOnlyItsRecordAndItsIndexEntry) {
  struct Case {
    const char* what;
    std::function<void(UserRecord&)> change;
    bool indexChanges;
  } cases[] = {
      {"location", [](UserRecord& u) { u.location.assign("Hamburg"); }, false},
      {"name", [](UserRecord& u) { u.name.assign("Bert Neu"); }, true},
      {"handle", [](UserRecord& u) { u.handle.assign("BB"); }, true},
      {"counter and flag", [](UserRecord& u) { u.noCalls = 18; u.attribute2 |= kUserHidden; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBase(users);
    std::string indexBefore = File("usersidx.bbs");
    Open(1);
    c.change(CurrentUser);
    StoreEditedUser();
    std::vector<UserRecord> expected = users;
    expected[1] = CurrentUser;
    std::vector<UserRecord> stored = testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs");
    ASSERT_EQ(stored.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Bytes(stored[i]), Bytes(expected[i])) << "record " << i;
    std::vector<UserIndexRecord> index = IndexOf(expected);
    std::string indexWanted(reinterpret_cast<const char*>(index.data()), index.size() * sizeof index[0]);
    EXPECT_EQ(File("usersidx.bbs"), indexWanted);
    if (!c.indexChanges) {
      EXPECT_EQ(File("usersidx.bbs"), indexBefore);
    }
    EXPECT_EQ(Bytes(Engine.loadedUser), Bytes(CurrentUser)) << "the stored user is the loaded one now";
    EXPECT_TRUE(Engine.notice.empty());
  }
}

TEST_F(UserStoreTest, IndexThatEndsEarlyIsFilledUpToTheRecord) {
  testbase::WriteRecordsTo(fake.fake, "usersidx.bbs", std::vector<UserIndexRecord>{MakeUserIndexRecord(users[0])});
  Open(2);
  CurrentUser.name.assign("Carla Cron");
  StoreEditedUser();
  std::vector<UserRecord> expected = users;
  expected[2] = CurrentUser;
  std::vector<UserIndexRecord> index = IndexOf(expected);
  EXPECT_EQ(File("usersidx.bbs"), std::string(reinterpret_cast<const char*>(index.data()), 3 * sizeof index[0]));
}

TEST_F(UserStoreTest, UsersBbsIsOpenedDenyNone) {
  Open(1);
  CurrentUser.name.assign("Bert Neu");
  fake->openModes.clear();
  fake->openedPaths.clear();
  StoreEditedUser();
  ASSERT_EQ(fake->openModes.size(), fake->openedPaths.size());
  for (size_t i = 0; i < fake->openedPaths.size(); ++i)
    EXPECT_EQ(fake->openModes[i] & 0x70, os::kModeDenyNone & 0x70) << fake->openedPaths[i];
}

// The record at the user's number is no longer the user that was loaded (a
// pack moved the users, or a node wrote what the sysop did not touch):
// nothing is written and the help line says why.
TEST_F(UserStoreTest, UserThatIsNoLongerThereIsNotWritten) {
  struct Case {
    const char* what;
    std::function<void(std::vector<UserRecord>&)> meanwhile;
    std::function<void(UserRecord&)> sysop;
    bool written;
  } cases[] = {
      {"another user at the number", [](auto& b) { b[1] = b[2]; b.pop_back(); },
       [](UserRecord& u) { u.security = 99; }, false},
      {"the record is gone", [](auto& b) { b.pop_back(); b.pop_back(); }, [](UserRecord& u) { u.security = 99; },
       false},
      {"a node counted a call", [](auto& b) { b[1].noCalls = 18; }, [](UserRecord& u) { u.security = 99; }, false},
      {"same name, other handle", [](auto& b) { b[1].handle.assign("Other"); },
       [](UserRecord& u) { u.location.assign("Kiel"); }, false},
      // The sysop's own change wins over what a node wrote into the same bytes.
      {"the sysop changed that counter too", [](auto& b) { b[1].noCalls = 18; },
       [](UserRecord& u) { u.noCalls = 100; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<UserRecord> now = users;
    c.meanwhile(now);
    WriteBase(now);
    std::string usersBefore = File("users.bbs"), indexBefore = File("usersidx.bbs");
    Open(1);
    c.sysop(CurrentUser);
    UserRecord changed = CurrentUser;
    fake->screenAtKeys.clear();
    fake->RecordScreenAtKeys();
    Engine.userIndexValid = true;
    EXPECT_EQ(WriteUserInPlace(1, Engine.loadedUser, changed), c.written);
    if (c.written) {
      EXPECT_EQ(Bytes(testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs")[1]), Bytes(changed));
      EXPECT_TRUE(fake->screenAtKeys.empty()) << "no box";
      continue;
    }
    EXPECT_EQ(File("users.bbs"), usersBefore);
    EXPECT_EQ(File("usersidx.bbs"), indexBefore);
    EXPECT_NE(cp437::ToUtf8(fake->screenAtKeys).find("Userbase wurde inzwischen verändert"), std::string::npos)
        << "a box that waits for a key";
    EXPECT_FALSE(Engine.userIndexValid);
  }
}

TEST_F(UserStoreTest, NewUserIsAppendedToAllItsFiles) {
  for (bool withLastRead : {true, false}) {
    SCOPED_TRACE(withLastRead ? "with lastread.bbs" : "without lastread.bbs");
    WriteBase(users);
    testbase::WriteRecordsTo(fake.fake, "usersxi.bbs", std::vector<std::array<uint8_t, kUserXiRecordSize>>(3));
    if (fake->FileExists("MSG/lastread.bbs")) fake->RemoveFile("MSG/lastread.bbs");
    if (withLastRead)
      testbase::WriteRecordsTo(fake.fake, "lastread.bbs", std::vector<std::array<uint8_t, kLastReadRecordSize>>(3));
    PrepareNewUser();
    CurrentUser.name.assign("Dora Neu");
    Engine.editedUser = -1;
    Engine.loadedUser = CurrentUser;
    StoreEditedUser();
    EXPECT_EQ(Engine.editedUser, 3);
    std::vector<UserRecord> stored = testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs");
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[3].name.str(), "Dora Neu");
    EXPECT_EQ(stored[3].xiRecord, 3);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Bytes(stored[i]), Bytes(users[i]));
    EXPECT_EQ(File("usersidx.bbs").size(), 4 * sizeof(UserIndexRecord));
    EXPECT_EQ(File("usersxi.bbs").size(), 4 * kUserXiRecordSize);
    EXPECT_EQ(fake->FileExists("MSG/lastread.bbs"), withLastRead);
    if (withLastRead) {
      EXPECT_EQ(File("lastread.bbs").size(), 4 * kLastReadRecordSize);
    }
  }
}

TEST_F(UserStoreTest, NoNewUserBeyondTheCeiling) {
  // Nodes filled the base to the ceiling while the sysop typed in the new user.
  std::filesystem::resize_file(testbase::BasePath(fake.fake, "users.bbs"),
                               static_cast<uintmax_t>(kMaxSortableUsers) * sizeof(UserRecord));
  testbase::WriteRecordsTo(fake.fake, "usersxi.bbs", std::vector<std::array<uint8_t, kUserXiRecordSize>>(3));
  testbase::WriteRecordsTo(fake.fake, "lastread.bbs", std::vector<std::array<uint8_t, kLastReadRecordSize>>(3));
  const std::string xi = File("usersxi.bbs"), lastRead = File("lastread.bbs"), index = File("usersidx.bbs");
  PrepareNewUser();
  CurrentUser.name.assign("Dora Neu");
  Engine.editedUser = -1;
  Engine.loadedUser = CurrentUser;
  fake->RecordScreenAtKeys();
  StoreEditedUser();
  EXPECT_EQ(Engine.editedUser, -1) << "still a new user, its edit kept";
  EXPECT_EQ(CurrentUser.name.str(), "Dora Neu");
  EXPECT_EQ(std::filesystem::file_size(testbase::BasePath(fake.fake, "users.bbs")),
            static_cast<uintmax_t>(kMaxSortableUsers) * sizeof(UserRecord));
  EXPECT_EQ(File("usersxi.bbs"), xi);
  EXPECT_EQ(File("lastread.bbs"), lastRead);
  EXPECT_EQ(File("usersidx.bbs"), index);
  EXPECT_NE(cp437::ToUtf8(fake->screenAtKeys).find("der neue User wurde nicht gespeichert"), std::string::npos);
}

constexpr size_t kLastCentury = 985, kFirstCentury = 988, kBirthCentury = 991, kSubCentury = 994;

TEST_F(UserStoreTest, CenturyOfTwoDigitDates) {
  // Today is 12-24-26.
  struct Case {
    const char* date;
    UserDate which;
    const char* century;
  } cases[] = {
      {"12-24-26", kLastDate, "20"}, {"12-25-26", kLastDate, "19"},  // not after today
      {"05-01-60", kBirthDate, "19"}, {"01-01-00", kFirstDate, "20"},
      {"01-01-30", kSubDate, "20"},   {"01-01-80", kSubDate, "19"},  // a subscription may run ahead
      {"  -  -  ", kBirthDate, ""},   {"13-01-20", kLastDate, ""},   // no date
  };
  for (const Case& c : cases) EXPECT_EQ(CenturyOfDate(c.date, c.which), c.century) << c.date;
}

TEST_F(UserStoreTest, EditedDatesTakeTheirCenturyWhereTheRecordKeepsOne) {
  UserRecord& bert = users[1];
  bert.lastDate.assign("12-20-26");
  bert.firstDate.assign("01-01-99");
  bert.birthDate.assign("03-03-70");
  bert.subDate.assign("01-01-27");
  SetReserved(bert, kLastCentury, "\x02" "20");
  SetReserved(bert, kFirstCentury, "\x02" "19");
  SetReserved(bert, kBirthCentury, "\x02" "19");
  SetReserved(bert, kSubCentury, "\x02" "AB");  // an older board's bytes: not a century
  WriteBase(users);
  Open(1);
  CurrentUser.lastDate.assign("12-31-99");  // changed: 1999
  CurrentUser.birthDate.assign("bad-date");  // changed, but no date: left alone
  CurrentUser.subDate.assign("01-01-30");   // changed, but no century kept
  SetReserved(CurrentUser, kFirstCentury, "\x02" "19");
  StoreEditedUser();
  UserRecord stored = testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs")[1];
  EXPECT_EQ(Reserved(stored, kLastCentury, 3), "\x02" "19");
  EXPECT_EQ(Reserved(stored, kFirstCentury, 3), "\x02" "19") << "unchanged date";
  EXPECT_EQ(Reserved(stored, kBirthCentury, 3), "\x02" "19");
  EXPECT_EQ(Reserved(stored, kSubCentury, 3), "\x02" "AB");
  EXPECT_EQ(stored.lastDate.str(), "12-31-99");
}

TEST_F(UserStoreTest, NewUserGetsTheCenturiesWhenTheSysopsRecordKeepsThem) {
  SysopName = "Carl Cron";
  for (bool sysopCarries : {true, false}) {
    SCOPED_TRACE(sysopCarries ? "sysop keeps centuries" : "sysop keeps none");
    std::vector<UserRecord> base = users;
    if (sysopCarries)
      for (size_t at : {kLastCentury, kFirstCentury, kBirthCentury, kSubCentury}) SetReserved(base[2], at, "\x02" "20");
    WriteBase(base);
    PrepareNewUser();  // today's dates, no birth date
    CurrentUser.name.assign("Dora Neu");
    CurrentUser.subDate.assign("06-30-89");
    Engine.editedUser = -1;
    Engine.loadedUser = CurrentUser;
    StoreEditedUser();
    UserRecord stored = testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs").back();
    ASSERT_EQ(stored.name.str(), "Dora Neu");
    if (sysopCarries) {
      EXPECT_EQ(Reserved(stored, kLastCentury, 3), "\x02" "20");
      EXPECT_EQ(Reserved(stored, kFirstCentury, 3), "\x02" "20");
      EXPECT_EQ(Reserved(stored, kBirthCentury, 3), "\x02" "20") << "no birth date yet: today's century";
      EXPECT_EQ(Reserved(stored, kSubCentury, 3), "\x02" "19");
    } else {
      EXPECT_EQ(Reserved(stored, kLastCentury, 12), std::string(12, '\0'));
    }
  }
  SysopName.clear();
}

}  // namespace
