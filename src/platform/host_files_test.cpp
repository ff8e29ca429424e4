#include "platform/host_files.h"

#include <errno.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/fake_os.h"

namespace {

// The fake runs the same host file code as the real system, below a temporary C:.
struct HostFilesTest : ::testing::Test {
  FakeOs fake;
  int Open(std::string_view path, uint8_t mode = os::kModeDenyNone, bool create = false) {
    int handle = 0;
    return fake.Open(path, mode, create, &handle) == 0 ? handle : -fake.Open(path, mode, create, &handle);
  }
};

TEST_F(HostFilesTest, MapsDrivesSeparatorsAndHostPaths) {
  fake.SetEnv("TAVIKRA_DRIVE_D", "/srv/bbs/d");
  struct Case {
    const char* dos;
    std::string host;
  } cases[] = {
      {"D:\\RA\\USERS.BBS", "/srv/bbs/d/RA/USERS.BBS"},
      {"d:\\ra\\", "/srv/bbs/d/ra"},
      {"D:", "/srv/bbs/d"},
      {"/tmp\\x", "/tmp/x"},
      {"C:\\A\\\\B", fake.root + "/A/B"},
  };
  for (const Case& c : cases) EXPECT_EQ(fake.HostPath(c.dos), c.host) << c.dos;
  EXPECT_EQ(fake.HostPath("E:\\RA"), "");
  int handle = 0;
  EXPECT_EQ(fake.Open("E:\\RA\\CONFIG.RA", os::kModeDenyNone, false, &handle), os::kPathNotFound);
}

TEST_F(HostFilesTest, FindsExistingComponentsRegardlessOfCase) {
  WriteHostBytes(fake.Host("RA/MSGBASE/USERS.BBS"), "abc");
  EXPECT_EQ(fake.HostPath("C:\\ra\\msgbase\\users.bbs"), fake.Host("RA/MSGBASE/USERS.BBS"));
  // A new name below an existing directory keeps the case it was given.
  EXPECT_EQ(fake.HostPath("C:\\ra\\New.Dat"), fake.Host("RA/New.Dat"));
  // An exact match wins over a case-insensitive one.
  WriteHostBytes(fake.Host("RA/users.bbs"), "x");
  WriteHostBytes(fake.Host("RA/Users.bbs"), "y");
  EXPECT_EQ(fake.HostPath("C:\\RA\\Users.bbs"), fake.Host("RA/Users.bbs"));
  // Without an exact match the first of several in name order, whatever the directory order.
  EXPECT_EQ(fake.HostPath("C:\\RA\\USERS.bbs"), fake.Host("RA/Users.bbs"));
  WriteHostBytes(fake.Host("RA/USERS.BBS"), "z");
  EXPECT_EQ(fake.HostPath("C:\\RA\\users.bbs"), fake.Host("RA/users.bbs"));
  EXPECT_EQ(fake.HostPath("C:\\RA\\uSERS.bbs"), fake.Host("RA/USERS.BBS"));

  int handle = Open("C:\\ra\\MsgBase\\Users.Bbs", os::kModeReadOnlyDenyNone);
  ASSERT_GT(handle, 0);
  char buffer[8];
  size_t got = 0;
  EXPECT_EQ(fake.Read(handle, buffer, sizeof buffer, &got), 0);
  EXPECT_EQ(std::string(buffer, got), "abc");
  EXPECT_EQ(fake.ModeOf(handle), os::kModeReadOnlyDenyNone);
  EXPECT_EQ(fake.Close(handle), 0);
}

TEST_F(HostFilesTest, OpenErrorsAreDosCodes) {
  WriteHostBytes(fake.Host("RA/CONFIG.RA"), "x");
  EXPECT_EQ(-Open("C:\\RA\\MISSING.RA"), os::kFileNotFound);
  EXPECT_EQ(-Open("C:\\NODIR\\CONFIG.RA"), os::kPathNotFound);
  EXPECT_EQ(-Open("C:\\RA\\CONFIG.RA\\X"), os::kPathNotFound);
  EXPECT_EQ(-Open("C:\\RA"), os::kAccessDenied);  // a directory is no file
  EXPECT_EQ(-Open("C:\\RA", os::kModeReadOnlyDenyNone), os::kAccessDenied);
  EXPECT_EQ(-Open("C:\\NODIR\\NEW.DAT", os::kModeDenyNone, true), os::kPathNotFound);
  EXPECT_EQ(fake.MakeDirectory("C:\\RA"), os::kAccessDenied);
  EXPECT_EQ(fake.Delete("C:\\RA\\NONE"), os::kFileNotFound);
  EXPECT_EQ(fake.Delete("C:\\RA"), os::kAccessDenied);
  EXPECT_EQ(os::DosErrorOf(EMFILE, "/x"), os::kTooManyOpenFiles);
  EXPECT_EQ(os::DosErrorOf(EROFS, "/x"), os::kAccessDenied);
  EXPECT_EQ(os::DosErrorOf(EIO, "/x"), EIO);
  EXPECT_EQ(os::DosErrorOf(0, "/x"), os::kInvalidFunction);
  // Opening a file where the write permission is missing (root ignores it).
  WriteHostBytes(fake.Host("RO.DAT"), "x");
  std::filesystem::permissions(fake.Host("RO.DAT"), std::filesystem::perms::owner_read);
  if (geteuid() != 0) {
    EXPECT_EQ(-Open("C:\\RO.DAT"), os::kAccessDenied);
  }
}

TEST_F(HostFilesTest, CreateWriteSeekTruncateRoundTrip) {
  int handle = Open("C:\\Data.Bin", os::kModeDenyNone, true);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(fake.Write(handle, "0123456789", 10), 0);
  EXPECT_EQ(fake.Seek(handle, 4), 0);
  EXPECT_EQ(fake.Truncate(handle, 4), 0);
  uint64_t size = 0, position = 0;
  EXPECT_EQ(fake.Size(handle, &size), 0);
  EXPECT_EQ(fake.Tell(handle, &position), 0);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(position, 4u);
  EXPECT_EQ(fake.Sync(handle), 0);
  EXPECT_EQ(fake.Close(handle), 0);
  EXPECT_EQ(fake.Close(handle), 6);  // a closed handle is an invalid one
  EXPECT_EQ(ReadHostBytes(fake.Host("Data.Bin")), "0123");
  // Creating again truncates the file found regardless of case.
  handle = Open("C:\\DATA.BIN", os::kModeDenyNone, true);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(fake.Close(handle), 0);
  EXPECT_EQ(ReadHostBytes(fake.Host("Data.Bin")), "");
  EXPECT_FALSE(HostFileExists(fake.Host("DATA.BIN")));
}

TEST_F(HostFilesTest, RenameNeverReplacesAnExistingFile) {
  WriteHostBytes(fake.Host("USERS.BBS"), "new");
  WriteHostBytes(fake.Host("USERS.BAK"), "old");
  EXPECT_EQ(fake.Rename("C:\\users.bbs", "C:\\users.bak"), os::kAccessDenied);
  EXPECT_EQ(ReadHostBytes(fake.Host("USERS.BAK")), "old");
  EXPECT_EQ(fake.Rename("C:\\none", "C:\\other"), os::kFileNotFound);
  EXPECT_EQ(fake.Delete("C:\\users.bak"), 0);
  EXPECT_EQ(fake.Rename("C:\\users.bbs", "C:\\users.bak"), 0);
  EXPECT_EQ(ReadHostBytes(fake.Host("users.bak")), "new");
}

TEST_F(HostFilesTest, FindAndListDirectory) {
  WriteHostBytes(fake.Host("ANS/B.ANS"), "12345");
  WriteHostBytes(fake.Host("ANS/a.asc"), "1");
  WriteHostBytes(fake.Host("ANS/SUB/x"), "");
  os::DirEntry entry;
  ASSERT_TRUE(fake.Find("C:\\ans\\b.ans", &entry));
  EXPECT_EQ(entry.name, "B.ANS");
  EXPECT_EQ(entry.size, 5u);
  EXPECT_FALSE(entry.isDirectory);
  ASSERT_TRUE(fake.Find("C:\\ANS\\SUB", &entry));
  EXPECT_TRUE(entry.isDirectory);
  ASSERT_TRUE(fake.Find("C:\\ANS\\*.ASC", &entry));
  EXPECT_EQ(entry.name, "a.asc");
  EXPECT_FALSE(fake.Find("C:\\ANS\\*.RIP", &entry));
  EXPECT_FALSE(fake.Find("C:\\ANS\\C.ANS", &entry));

  std::vector<os::DirEntry> entries;
  ASSERT_EQ(fake.ListDirectory("C:\\ans\\", &entries), 0);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "B.ANS");
  EXPECT_EQ(entries[2].name, "a.asc");
  EXPECT_EQ(fake.ListDirectory("C:\\NONE", &entries), os::kPathNotFound);

  uint64_t freeBytes = 0, totalBytes = 0;
  ASSERT_TRUE(fake.DiskSpace("C:\\NOT\\YET\\THERE", &freeBytes, &totalBytes));
  EXPECT_GT(totalBytes, 0u);
  EXPECT_LE(freeBytes, totalBytes);
  EXPECT_FALSE(fake.DiskSpace("Q:\\", &freeBytes, &totalBytes));
}

TEST_F(HostFilesTest, LocksConflictBetweenTwoHandles) {
  WriteHostBytes(fake.Host("MSGINFO.BBS"), std::string(100, 'x'));
  int first = Open("C:\\MSGINFO.BBS"), second = Open("C:\\msginfo.bbs");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(fake.Lock(first, 0, 10, false), 0);
  EXPECT_EQ(fake.Lock(second, 5, 10, false), os::kLockViolation);
  EXPECT_EQ(fake.Lock(second, 10, 10, false), 0);  // next to it is free
  EXPECT_EQ(fake.Lock(first, 0, 10, true), 0);
  EXPECT_EQ(fake.Lock(second, 0, 10, false), 0);
  // Closing a handle drops its locks.
  EXPECT_EQ(fake.Close(second), 0);
  EXPECT_EQ(fake.Lock(first, 0, 20, false), 0);
  fake.FailLocks(os::kLockViolation);
  EXPECT_EQ(fake.Lock(first, 50, 1, false), os::kLockViolation);
}

TEST(FakeOsTest, ClockFaultsAndRecording) {
  FakeOs fake;
  os::ClockReading now = fake.Now();
  EXPECT_EQ(now.year, 2026);
  EXPECT_EQ(now.dayOfWeek, 2);  // 2026-12-22 is a Tuesday
  EXPECT_EQ(now.unixSeconds, 1797940800);
  fake.SetClock(2000, 2, 29, 23, 59, 58);
  EXPECT_EQ(fake.Now().dayOfWeek, 2);
  EXPECT_EQ(fake.Now().unixSeconds, 951868798);
  EXPECT_EQ(fake.GetEnv("TAVIKRA_DRIVE_C"), fake.root);
  EXPECT_EQ(fake.GetEnv("PATH"), "");  // only what the test set

  int handle = 0;
  ASSERT_EQ(fake.Open("C:\\F", os::kModeCompatibility, true, &handle), 0);
  fake.FailWriteAfter(2);
  EXPECT_EQ(fake.Write(handle, "a", 1), 0);
  EXPECT_EQ(fake.Write(handle, "b", 1), os::kWriteError);
  EXPECT_EQ(fake.Write(handle, "c", 1), 0);
  ASSERT_EQ(fake.Seek(handle, 0), 0);
  fake.FailReadAfter(1);
  char buffer[4];
  size_t got = 9;
  EXPECT_EQ(fake.Read(handle, buffer, 2, &got), os::kReadError);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(fake.Read(handle, buffer, 4, &got), 0);
  EXPECT_EQ(std::string(buffer, got), "ac");
  EXPECT_EQ(fake.Open("C:\\G", os::kModeReadOnlyDenyNone, false, &handle), os::kFileNotFound);
  EXPECT_EQ(fake.openedPaths, (std::vector<std::string>{"C:\\F", "C:\\G"}));
  EXPECT_EQ(fake.openModes, (std::vector<uint8_t>{os::kModeCompatibility}));

  fake.RefuseAllocation(true);
  EXPECT_EQ(fake.AllocateBlock(65536), nullptr);
  fake.SleepMilliseconds(500);
  EXPECT_EQ(fake.sleptMilliseconds, 500);
  EXPECT_EQ(fake.ReadKey().character, 27);
}

TEST(FakeOsTest, ScopedFakeIsCurrentAndRemovesItsFiles) {
  std::string root;
  {
    ScopedFakeOs scoped;
    EXPECT_EQ(&os::Current(), &scoped.fake);
    root = scoped->root;
    WriteHostBytes(scoped->Host("X/Y"), "z");
  }
  EXPECT_EQ(&os::Current(), &os::Real());
  EXPECT_FALSE(HostFileExists(root));
}

}  // namespace
