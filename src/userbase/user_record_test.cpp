/*
 * Checks appending, index rebuilding, block reading and new-user defaults against files in a fake
 * operating system. Each fixture owns its fake and prepares the directory the code works in. The
 * tests plant records or raw bytes, call the function, then compare return values, printed
 * messages and what the files or CurrentUser hold afterwards.
 */
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cp437.h"
#include "core/helpers.h"
#include "core/ra_config.h"
#include "core/state.h"
#include "platform/os.h"
#include "userbase/test_base.h"
#include "userbase/user_record.h"

using testbase::User;

namespace {

class UserFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testbase::UseMessageBase(fake.fake);
    BatchMode = true;
  }
  bool Exists(const std::string& file) { return HostFileExists(testbase::BasePath(fake.fake, file)); }
  // Returns the raw content, so comparisons also cover file length and zero padding.
  std::string Bytes(const std::string& file) { return ReadHostBytes(testbase::BasePath(fake.fake, file)); }

  ScopedFakeOs fake;
};

TEST_F(UserFilesTest, AppendCreatesIndexAndXiButNoLastRead) {
  UserRecord first = User("Erika Muster");
  first.handle.assign("Eri");
  // Starts with no user base files at all, so the first user becomes record 0 and the files are
  // created on the way.
  ASSERT_EQ(AppendUser(first), 0);
  EXPECT_EQ(first.xiRecord, 0);
  EXPECT_FALSE(Exists("lastread.bbs"));
  EXPECT_EQ(Bytes("usersxi.bbs"), std::string(200, '\0'));

  // One record of 400 bytes, so lastread.bbs now exists and the next append has to extend it.
  WriteHostBytes(testbase::BasePath(fake.fake, "lastread.bbs"), std::string(400, 'L'));
  WriteHostBytes(testbase::BasePath(fake.fake, "usersxi.bbs"), std::string(400, 'X'));  // xi ahead of users
  UserRecord second = User("Hans Huber");
  ASSERT_EQ(AppendUser(second), 1);
  // 400 bytes of usersxi.bbs are two records of 200, so the new one is number 2 although the user
  // is number 1.
  EXPECT_EQ(second.xiRecord, 2);
  EXPECT_EQ(Bytes("usersxi.bbs"), std::string(400, 'X') + std::string(200, '\0'));
  EXPECT_EQ(Bytes("lastread.bbs"), std::string(400, 'L') + std::string(400, '\0'));

  auto users = testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs");
  ASSERT_EQ(users.size(), 2u);
  // Read back from disk: xiRecord must be set before the user is written, not just in the caller's
  // copy.
  EXPECT_EQ(users[1].xiRecord, 2);
  auto index = testbase::ReadRecordsFrom<UserIndexRecord>(fake.fake, "usersidx.bbs");
  ASSERT_EQ(index.size(), 2u);
  // The expected texts differ in case from the stored name and handle, so these checks also
  // require CRCs that ignore case.
  EXPECT_EQ(index[0].nameCrc, NameCrc32("ERIKA MUSTER"));
  EXPECT_EQ(index[0].handleCrc, NameCrc32("eri"));
  EXPECT_EQ(index[1].handleCrc, 0xFFFFFFFFu);  // empty handle
}

TEST_F(UserFilesTest, AppendFillsAShortIndexFromTheUsers) {
  // Three users and no index: the append has to make entries 0 to 2 from users.bbs before adding
  // its own as entry 3.
  testbase::WriteRecordsTo(fake.fake, "users.bbs", std::vector<UserRecord>{User("A"), User("B"), User("C")});
  UserRecord d = User("D");
  ASSERT_EQ(AppendUser(d), 3);
  auto index = testbase::ReadRecordsFrom<UserIndexRecord>(fake.fake, "usersidx.bbs");
  ASSERT_EQ(index.size(), 4u);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(index[k].nameCrc, NameCrc32(std::string(1, static_cast<char>('A' + k)))) << k;
}

TEST_F(UserFilesTest, AppendWithoutMessageBaseDirectoryWritesNothing) {
  MessageBaseDir = "C:\\NOWHERE\\";
  UserRecord user = User("A");
  // Without a users.bbs there is nothing to lock and LockUserBase returns true; the -1 comes from
  // the failed open that follows.
  EXPECT_EQ(AppendUser(user), -1);
  EXPECT_NE(fake->output.find("  ! Pfad C:\\NOWHERE\\ nicht vorhanden"), std::string::npos);
}

TEST_F(UserFilesTest, RebuildIndexCutsALongerIndexAndIgnoresATornRecord) {
  testbase::WriteRecordsTo(fake.fake, "users.bbs", std::vector<UserRecord>{User("A"), User("B")});
  // Four extra bytes after two whole records; they must not produce a third index entry.
  WriteHostBytes(testbase::BasePath(fake.fake, "users.bbs"), Bytes("users.bbs") + "torn");
  // 80 bytes are ten old entries of 8 bytes, more than the two users need.
  WriteHostBytes(testbase::BasePath(fake.fake, "usersidx.bbs"), std::string(80, 'i'));
  RebuildUserIndex();
  auto index = testbase::ReadRecordsFrom<UserIndexRecord>(fake.fake, "usersidx.bbs");
  // Two entries of 8 bytes: the old tail has to be cut off, not merely overwritten at the front.
  ASSERT_EQ(Bytes("usersidx.bbs").size(), 16u);
  EXPECT_EQ(index[1].nameCrc, NameCrc32("B"));
  EXPECT_EQ(fake->output, "  ∙ Erstelle Index für die Userbase\n");
}

// More users than one block holds: reading on and rewriting the record just
// read must not disturb each other.
TEST_F(UserFilesTest, BlockReaderRewritesTheRecordJustRead) {
  std::vector<UserRecord> users;
  // At 258 records per block, 600 users take three reads: 258, 258 and 84.
  for (int n = 0; n < 600; ++n) {
    users.push_back(User("U" + std::to_string(n)));
    // Numbers each record, so that a skipped or repeated one shows up in the loop below.
    users.back().noCalls = n;
  }
  testbase::WriteRecordsTo(fake.fake, "users.bbs", users);
  DosFile file;
  ASSERT_TRUE(OpenUserBaseFileOrReport(file, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenExisting));
  RecordBlockReader reader;
  StartBlockReader(reader, file);
  UserRecord user;
  int count = 0;
  while (ReadNextUser(reader, user)) {
    ASSERT_EQ(user.noCalls, count);
    ASSERT_EQ(reader.lastNumber, static_cast<uint32_t>(count));
    user.security = static_cast<uint16_t>(1000 + count);
    // Moves the file position in the middle of a block, so the next block is read correctly only
    // if the reader positions itself first.
    RewriteUserJustRead(reader, user);
    ++count;
  }
  CloseFile(file);
  EXPECT_EQ(count, 600);
  // Reads the file afresh, which shows that each new value reached its own record, across the
  // block borders too.
  auto after = testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs");
  ASSERT_EQ(after.size(), 600u);
  for (int n = 0; n < 600; ++n) ASSERT_EQ(after[n].security, 1000 + n) << n;
}

class PrepareNewUserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(fake->Host("RA"));
    SystemDir = "C:\\RA\\";
    BatchMode = true;
    // A fixed clock makes the expected dates and time constant; the late December day lets the
    // subscription run into the next year.
    fake->SetClock(2026, 12, 22, 9, 5, 30);
  }
  ScopedFakeOs fake;
};

TEST_F(PrepareNewUserTest, TakesTheNewUserFieldsOfConfigRa) {
  RaConfig ra;
  // Zero in the "off" fields means switched on, so just the two set below are expected to be
  // missing.
  std::memset(&ra, 0, sizeof ra);
  ra.newSecurity = 20;
  ra.newCredit = 0xFFFF;  // zero-extended
  ra.newFlags[0] = 0x81;
  ra.newFlags[3] = 0x02;
  ra.newGroup = 7;
  ra.newLanguage = 2;
  ra.newDateFormat = 3;
  ra.newSubscriptionDays = 10;
  ra.newUploads = 200;
  // Above the signed 16-bit limit of 32767, so a sign-extended copy would come out negative.
  ra.newUploadsK = 50000;
  ra.newClearScreenOff = 1;    // off: no clear screen
  ra.newHotKeysOff = 1;        // off: no hot keys
  WriteHostBytes(fake->Host("RA/config.ra"), std::string_view(reinterpret_cast<const char*>(&ra), sizeof ra));
  // Fills the buffer with non-zero bytes, so that a field PrepareNewUser failed to clear would be
  // noticed.
  std::memset(&CurrentUser, 0xEE, sizeof CurrentUser);

  PrepareNewUser();

  const UserRecord& u = CurrentUser;
  EXPECT_EQ(u.security, 20);
  EXPECT_EQ(u.credit, 65535);
  EXPECT_EQ(u.flags[0], 0x81);
  EXPECT_EQ(u.flags[3], 0x02);
  EXPECT_EQ(u.group, 7);
  EXPECT_EQ(u.language, 2);
  EXPECT_EQ(u.dateFormat, 3);
  EXPECT_EQ(u.uploads, 200);
  EXPECT_EQ(u.uploadsK, 50000);
  // 22 December 2026 plus 10 days is 1 January 2027, written month-day-year.
  EXPECT_EQ(u.subDate.str(), "01-01-27");
  // Compares the whole byte: clear screen must be absent and no other bit may be set.
  EXPECT_EQ(u.attribute, kUserAnsi | kUserPagePausing | kUserFullScreenEditor);
  EXPECT_EQ(u.attribute2, kUserAvatar | kUserFullScreenViewer);
  EXPECT_EQ(u.lastTime.str(), "09:05");
  EXPECT_EQ(u.firstDate.str(), "12-22-26");
  EXPECT_EQ(u.lastDate.str(), "12-22-26");
  EXPECT_EQ(u.birthDate.str(), "  -  -  ");
  EXPECT_EQ(u.screenWidth, 80);
  EXPECT_EQ(u.defaultProtocol, 'Z');
  // These two are not set by config.ra, so they show that the 0xEE filling was cleared.
  EXPECT_EQ(u.name.length, 0);
  EXPECT_EQ(u.reserved968[0], 0);
}

TEST_F(PrepareNewUserTest, WithoutConfigRaOnlyTheFixedDefaults) {
  // SetUp creates the directory but no config.ra, so reading it fails and the defaults from it are
  // not applied.
  PrepareNewUser();
  EXPECT_NE(fake->output.find("  ! Datei C:\\RA\\config.ra nicht gefunden"), std::string::npos);
  EXPECT_EQ(CurrentUser.security, 0);
  EXPECT_EQ(CurrentUser.subDate.length, 0);
  // The terminal and editor bits come from config.ra alone, so none is set here.
  EXPECT_EQ(CurrentUser.attribute, 0);
  EXPECT_EQ(CurrentUser.defaultProtocol, 'Z');
  EXPECT_EQ(CurrentUser.firstDate.str(), "12-22-26");
}

}  // namespace
