#include "userbase/userbase_lock.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"
#include "userbase/test_base.h"
#include "userbase/user_record.h"

using testbase::User;

namespace {

class UserBaseLockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testbase::UseMessageBase(fake.fake);
    BatchMode = true;
  }
  std::string Bytes(const std::string& file) { return ReadHostBytes(testbase::BasePath(fake.fake, file)); }
  void Write(const std::string& file, const std::string& bytes) {
    WriteHostBytes(testbase::BasePath(fake.fake, file), bytes);
  }
  bool Exists(const std::string& file) { return HostFileExists(testbase::BasePath(fake.fake, file)); }

  // A pack stopped half way: complete backups, a mark, and files that are
  // neither old nor new.
  void LeaveInterruptedPack() {
    testbase::WriteRecordsTo(fake.fake, "users.bak", std::vector<UserRecord>{User("Anna"), User("Bernd"), User("Carla")});
    Write("usersxi.bak", std::string(600, 'x'));
    Write("30_days.bak", std::string(3 * 512, 'd'));
    testbase::WriteRecordsTo(fake.fake, "users.bbs", std::vector<UserRecord>{User("Carla"), User("Carla")});
    Write("usersxi.bbs", std::string(200, '?'));
    Write("30_days.bbs", std::string(512, '?'));
    Write("usersidx.bbs", "torn");
    PackMark mark;
    mark.present = 1 | 2 | 8;
    mark.backupBytes[0] = 3 * sizeof(UserRecord);
    mark.backupBytes[1] = 600;
    mark.backupBytes[3] = 3 * 512;
    WritePackMark(mark);
  }

  ScopedFakeOs fake;
};

TEST_F(UserBaseLockTest, FirstToLockAfterAnInterruptedPackRestoresTheBackups) {
  for (bool exclusive : {false, true}) {
    LeaveInterruptedPack();
    DosFile lock;
    ASSERT_TRUE(LockUserBase(lock, exclusive)) << fake->output;
    EXPECT_EQ(testbase::Names(testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs")),
              (std::vector<std::string>{"Anna", "Bernd", "Carla"}));
    EXPECT_EQ(Bytes("usersxi.bbs"), std::string(600, 'x'));
    EXPECT_EQ(Bytes("30_days.bbs"), std::string(3 * 512, 'd'));
    EXPECT_EQ(Bytes("usersidx.bbs").size(), 3 * sizeof(UserIndexRecord));
    EXPECT_FALSE(Exists("userpack.flg"));
    ReleaseLock(lock);
    // Done once: the next lock finds nothing to repair.
    Write("usersxi.bbs", "later change");
    ASSERT_TRUE(LockUserBase(lock, exclusive));
    EXPECT_EQ(Bytes("usersxi.bbs"), "later change");
    ReleaseLock(lock);
  }
  EXPECT_NE(fake->output.find("Userbase aus den Sicherungen wiederhergestellt"), std::string::npos);
}

// The mark names the backups it relies on; one left by the version before,
// which named none, still restores from the fixed names.
TEST_F(UserBaseLockTest, TheMarkNamesItsBackupsAndAFormerMarkStillRestores) {
  LeaveInterruptedPack();
  std::string mark = Bytes("userpack.flg");
  for (const char* name : {"users.bak", "usersxi.bak", "lastread.bak", "30_days.bak"})
    EXPECT_NE(mark.find(name), std::string::npos) << name;

  LeaveInterruptedPack();
  std::string former = Bytes("userpack.flg").substr(0, 48);
  former[7] = '1';
  uint32_t crc = Crc32Block(former.data(), former.size());
  former.append(reinterpret_cast<const char*>(&crc), sizeof crc);
  Write("userpack.flg", former);
  DosFile lock;
  ASSERT_TRUE(LockUserBase(lock, true)) << fake->output;
  EXPECT_EQ(testbase::Names(testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs")),
            (std::vector<std::string>{"Anna", "Bernd", "Carla"}));
  EXPECT_EQ(Bytes("usersxi.bbs"), std::string(600, 'x'));
  EXPECT_FALSE(Exists("userpack.flg"));
}

// A backup that is not what the mark says could only make things worse:
// everything stays as it is, the mark too, and nothing may change the base.
TEST_F(UserBaseLockTest, ABackupThatDoesNotMatchItsMarkIsNotRestored) {
  LeaveInterruptedPack();
  Write("usersxi.bak", std::string(400, 'x'));
  std::string users = Bytes("users.bbs");
  DosFile lock;
  EXPECT_FALSE(LockUserBase(lock, false));
  EXPECT_EQ(Bytes("users.bbs"), users);
  EXPECT_TRUE(Exists("userpack.flg"));
  SortAndPackUserBase();
  EXPECT_EQ(Bytes("users.bbs"), users);
  EXPECT_EQ(Bytes("users.bak").size(), 3 * sizeof(UserRecord));
}

// A mark cut short was stopped while it was written: the rewrite had not
// begun, so the files are left alone and the mark goes.
TEST_F(UserBaseLockTest, AMarkCutShortIsDroppedAndNothingRestored) {
  LeaveInterruptedPack();
  std::string mark = Bytes("userpack.flg");
  Write("userpack.flg", mark.substr(0, mark.size() - 1));
  std::string users = Bytes("users.bbs");
  DosFile lock;
  EXPECT_TRUE(LockUserBase(lock, true));
  EXPECT_EQ(Bytes("users.bbs"), users);
  EXPECT_FALSE(Exists("userpack.flg"));
}

// Another process's hold is a lock on another open file: a second handle.
TEST_F(UserBaseLockTest, WritersShareThePackIsAloneAndAnEventRunsOnce) {
  testbase::WriteRecordsTo(fake.fake, "users.bbs", std::vector<UserRecord>{User("Anna")});
  DosFile first, second;
  ASSERT_TRUE(LockUserBase(first, false));
  ASSERT_TRUE(LockUserBase(second, false));
  ReleaseLock(second);
  int slept = fake->sleptMilliseconds;
  EXPECT_FALSE(LockUserBase(second, true));
  EXPECT_GE(fake->sleptMilliseconds - slept, 60 * 1000);  // it waited before giving up
  ReleaseLock(first);
  ASSERT_TRUE(LockUserBase(first, true));
  EXPECT_FALSE(LockUserBase(second, false));
  ReleaseLock(first);

  DosFile event, otherEvent;
  ASSERT_TRUE(LockDailyEvent(event));
  EXPECT_FALSE(LockDailyEvent(otherEvent));
  EXPECT_NE(fake->output.find("Tagesevent einer anderen Line"), std::string::npos);
  // The event's lock and the user base's are apart: the event's own pack runs.
  ASSERT_TRUE(LockUserBase(first, true));
  ReleaseLock(first);
  ReleaseLock(event);
  EXPECT_TRUE(LockDailyEvent(otherEvent));
}

// A task's hold: an open that fails half way, or the end of its scope, leaves
// no file open and the lock free for a pack.
TEST_F(UserBaseLockTest, ASharedHoldGivesUpItsFilesAndTheLockWhenItEnds) {
  testbase::WriteRecordsTo(fake.fake, "users.bbs", std::vector<UserRecord>{User("Anna")});
  fake->MakeDirectories("MSG/30_days.bbs");  // a directory: the activity file cannot be opened
  DosFile pack;
  {
    SharedUserBase base;
    ASSERT_TRUE(base.Lock());
    ASSERT_TRUE(base.OpenUsers());
    EXPECT_TRUE(base.Users().isOpen());
    EXPECT_FALSE(base.OpenActivity());
    EXPECT_FALSE(base.Activity().isOpen());
    EXPECT_FALSE(LockUserBase(pack, true));
    base.CloseFiles();
    EXPECT_FALSE(base.Users().isOpen());
    EXPECT_FALSE(LockUserBase(pack, true));  // the lock outlives the files
    ASSERT_TRUE(base.OpenUsers());
  }
  int slept = fake->sleptMilliseconds;
  ASSERT_TRUE(LockUserBase(pack, true));
  EXPECT_EQ(fake->sleptMilliseconds, slept);
  ReleaseLock(pack);
}

}  // namespace
