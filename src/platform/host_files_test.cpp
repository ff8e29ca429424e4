/*
 * Checks the DOS file services through os::Files, mostly as parameterised cases that run once on a
 * host directory and once on a memory drive. A case puts files in place through the fake and calls
 * `files`, the drive itself, then compares DOS codes, contents and names. Calls made on `fake`
 * instead pass through its injected faults, which the last fixture case and the FakeOs tests
 * cover. Several tests step through a table in order, where a row depends on what earlier rows did
 * to the files or locks.
 */
#include "platform/host_files.h"

#include <errno.h>
#include <signal.h>
#include <sys/resource.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "support/fake_os.h"

namespace {

// The files interface as the host's files give it, below a temporary C:,
// and as the memory drive of the fuzz targets gives it: every case holds for
// both, so the two cannot drift apart.
struct HostFilesTest : ::testing::TestWithParam<FakeDrive> {
  FakeOs fake{GetParam()};
  os::Files& files = fake.Drive();  // the drive itself, without the fake's faults
  // Returns the handle, or the DOS code negated. Handles are positive, so one int carries both:
  // ASSERT_GT(handle, 0) tests for success, and -Open(...) gives the code to compare.
  int Open(std::string_view path, uint8_t mode = os::kModeDenyNone, bool create = false) {
    int handle = 0;
    int code = files.Open(path, mode, create, &handle);
    return code == 0 ? handle : -code;
  }
  void Put(std::string_view relative, std::string_view bytes) { fake.PutFile(relative, bytes); }
  std::string Get(std::string_view relative) { return fake.GetFile(relative); }
  bool Exists(std::string_view relative) { return fake.FileExists(relative); }
};

// The names given here end up in the test names, so a failure shows at once whether the host or
// the memory drive caused it.
INSTANTIATE_TEST_SUITE_P(Drives, HostFilesTest, ::testing::Values(FakeDrive::kHost, FakeDrive::kMemory),
                         [](const ::testing::TestParamInfo<FakeDrive>& info) {
                           return info.param == FakeDrive::kHost ? "Host" : "Memory";
                         });

TEST_P(HostFilesTest, MapsDrivesSeparatorsAndHostPaths) {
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
  // The rows cover a drive letter in either case, a trailing separator, a bare drive, a host path
  // with a backslash in it, and a doubled separator, which counts as one.
  for (const Case& c : cases) EXPECT_EQ(files.HostPath(c.dos), c.host) << c.dos;
  // E: has no variable set, so there is no path to give: HostPath answers with an empty string and
  // Open with path not found.
  EXPECT_EQ(files.HostPath("E:\\RA"), "");
  int handle = 0;
  EXPECT_EQ(files.Open("E:\\RA\\CONFIG.RA", os::kModeDenyNone, false, &handle), os::kPathNotFound);
}

TEST_P(HostFilesTest, FindsExistingComponentsRegardlessOfCase) {
  Put("RA/MSGBASE/USERS.BBS", "abc");
  EXPECT_EQ(files.HostPath("C:\\ra\\msgbase\\users.bbs"), fake.Host("RA/MSGBASE/USERS.BBS"));
  // A new name below an existing directory keeps the case it was given.
  EXPECT_EQ(files.HostPath("C:\\ra\\New.Dat"), fake.Host("RA/New.Dat"));
  // An exact match wins over a case-insensitive one.
  Put("RA/users.bbs", "x");
  // The two names differ only in case, so on the host this test needs a file system that tells
  // them apart.
  Put("RA/Users.bbs", "y");
  EXPECT_EQ(files.HostPath("C:\\RA\\Users.bbs"), fake.Host("RA/Users.bbs"));
  // Without an exact match the first of several in name order, whatever the directory order.
  EXPECT_EQ(files.HostPath("C:\\RA\\USERS.bbs"), fake.Host("RA/Users.bbs"));
  // With a third spelling in place, "users.bbs" still finds its exact match, while "uSERS.bbs" has
  // none and gets "USERS.BBS", the first in byte order.
  Put("RA/USERS.BBS", "z");
  EXPECT_EQ(files.HostPath("C:\\RA\\users.bbs"), fake.Host("RA/users.bbs"));
  EXPECT_EQ(files.HostPath("C:\\RA\\uSERS.bbs"), fake.Host("RA/USERS.BBS"));

  // Opens by a spelling that matches no component exactly except the drive, to show that Open maps
  // names the way HostPath does.
  int handle = Open("C:\\ra\\MsgBase\\Users.Bbs", os::kModeReadOnlyDenyNone);
  ASSERT_GT(handle, 0);
  char buffer[8];
  size_t got = 0;
  EXPECT_EQ(files.Read(handle, buffer, sizeof buffer, &got), 0);
  EXPECT_EQ(std::string(buffer, got), "abc");
  EXPECT_EQ(files.ModeOf(handle), os::kModeReadOnlyDenyNone);
  EXPECT_EQ(files.Close(handle), 0);
}

TEST_P(HostFilesTest, OpenErrorsAreDosCodes) {
  Put("RA/CONFIG.RA", "x");
  EXPECT_EQ(-Open("C:\\RA\\MISSING.RA"), os::kFileNotFound);
  EXPECT_EQ(-Open("C:\\NODIR\\CONFIG.RA"), os::kPathNotFound);
  // A file used as a directory gives ENOTDIR on the host, and that is path not found even though
  // CONFIG.RA itself exists.
  EXPECT_EQ(-Open("C:\\RA\\CONFIG.RA\\X"), os::kPathNotFound);
  EXPECT_EQ(-Open("C:\\RA"), os::kAccessDenied);  // a directory is no file
  EXPECT_EQ(-Open("C:\\RA", os::kModeReadOnlyDenyNone), os::kAccessDenied);
  EXPECT_EQ(-Open("C:\\NODIR\\NEW.DAT", os::kModeDenyNone, true), os::kPathNotFound);
  // mkdir on an existing name fails with EEXIST, for which access denied is the expected DOS code.
  EXPECT_EQ(files.MakeDirectory("C:\\RA"), os::kAccessDenied);
  EXPECT_EQ(files.Delete("C:\\RA\\NONE"), os::kFileNotFound);
  EXPECT_EQ(files.Delete("C:\\RA"), os::kAccessDenied);
}

// Runs on the host alone, as it is about errno values and permission bits.
TEST(HostFilesOnlyTest, ErrnoAndPermissionsAreDosCodes) {
  FakeOs fake;
  auto Open = [&](std::string_view path) {
    int handle = 0;
    return fake.Open(path, os::kModeDenyNone, false, &handle);
  };
  EXPECT_EQ(os::DosErrorOf(EMFILE, "/x"), os::kTooManyOpenFiles);
  EXPECT_EQ(os::DosErrorOf(EROFS, "/x"), os::kAccessDenied);
  // EIO has no case of its own in DosErrorOf and must come back unchanged.
  EXPECT_EQ(os::DosErrorOf(EIO, "/x"), EIO);
  EXPECT_EQ(os::DosErrorOf(0, "/x"), os::kInvalidFunction);
  // Opening a file where the write permission is missing (root ignores it).
  WriteHostBytes(fake.Host("RO.DAT"), "x");
  std::filesystem::permissions(fake.Host("RO.DAT"), std::filesystem::perms::owner_read);
  if (geteuid() != 0) {
    // kModeDenyNone asks for writing as well as reading, so the missing write permission is enough
    // to refuse the open.
    EXPECT_EQ(Open("C:\\RO.DAT"), os::kAccessDenied);
  }
}

TEST_P(HostFilesTest, CreateWriteSeekTruncateRoundTrip) {
  int handle = Open("C:\\Data.Bin", os::kModeDenyNone, true);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(files.Write(handle, "0123456789", 10), 0);
  // Moves to 4 before cutting the file to 4 bytes, so size and position agree afterwards: of
  // "0123456789" only "0123" is left.
  EXPECT_EQ(files.Seek(handle, 4), 0);
  EXPECT_EQ(files.Truncate(handle, 4), 0);
  uint64_t size = 0, position = 0;
  EXPECT_EQ(files.Size(handle, &size), 0);
  EXPECT_EQ(files.Tell(handle, &position), 0);
  EXPECT_EQ(size, 4u);
  EXPECT_EQ(position, 4u);
  EXPECT_EQ(files.Sync(handle), 0);
  EXPECT_EQ(files.Close(handle), 0);
  EXPECT_EQ(files.Close(handle), 6);  // a closed handle is an invalid one
  EXPECT_EQ(Get("Data.Bin"), "0123");
  // Creating again truncates the file found regardless of case.
  handle = Open("C:\\DATA.BIN", os::kModeDenyNone, true);
  ASSERT_GT(handle, 0);
  EXPECT_EQ(files.Close(handle), 0);
  EXPECT_EQ(Get("Data.Bin"), "");
  // Had the name been taken as given, a second file would now stand beside Data.Bin.
  EXPECT_FALSE(Exists("DATA.BIN"));
}

TEST_P(HostFilesTest, RenameNeverReplacesAnExistingFile) {
  Put("USERS.BBS", "new");
  Put("USERS.BAK", "old");
  // Both names are found as their capital spellings, so the new name counts as taken although it
  // was typed in small letters.
  EXPECT_EQ(files.Rename("C:\\users.bbs", "C:\\users.bak"), os::kAccessDenied);
  EXPECT_EQ(Get("USERS.BAK"), "old");
  EXPECT_EQ(files.Rename("C:\\none", "C:\\other"), os::kFileNotFound);
  EXPECT_EQ(files.Delete("C:\\users.bak"), 0);
  // With USERS.BAK deleted nothing matches "users.bak" any more, so the file gets that name in
  // small letters, as the next line checks.
  EXPECT_EQ(files.Rename("C:\\users.bbs", "C:\\users.bak"), 0);
  EXPECT_EQ(Get("users.bak"), "new");
}

TEST_P(HostFilesTest, FindAndListDirectory) {
  Put("ANS/B.ANS", "12345");
  Put("ANS/a.asc", "1");
  Put("ANS/SUB/x", "");
  os::DirEntry entry;
  ASSERT_TRUE(files.Find("C:\\ans\\b.ans", &entry));
  EXPECT_EQ(entry.name, "B.ANS");
  EXPECT_EQ(entry.size, 5u);
  EXPECT_FALSE(entry.isDirectory);
  ASSERT_TRUE(files.Find("C:\\ANS\\SUB", &entry));
  EXPECT_TRUE(entry.isDirectory);
  // The pattern is in capitals and the file in small letters, so the match itself must ignore
  // case.
  ASSERT_TRUE(files.Find("C:\\ANS\\*.ASC", &entry));
  EXPECT_EQ(entry.name, "a.asc");
  EXPECT_FALSE(files.Find("C:\\ANS\\*.RIP", &entry));
  EXPECT_FALSE(files.Find("C:\\ANS\\C.ANS", &entry));

  std::vector<os::DirEntry> entries;
  ASSERT_EQ(files.ListDirectory("C:\\ans\\", &entries), 0);
  // Byte order puts capitals before small letters: B.ANS, SUB, a.asc.
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "B.ANS");
  EXPECT_EQ(entries[2].name, "a.asc");
  EXPECT_EQ(files.ListDirectory("C:\\NONE", &entries), os::kPathNotFound);

  uint64_t freeBytes = 0, totalBytes = 0;
  // None of the three directories exists, so the answer has to come from the nearest one above
  // them that does.
  ASSERT_TRUE(files.DiskSpace("C:\\NOT\\YET\\THERE", &freeBytes, &totalBytes));
  EXPECT_GT(totalBytes, 0u);
  EXPECT_LE(freeBytes, totalBytes);
  // A drive without a mapping has no parent to fall back on and must fail.
  EXPECT_FALSE(files.DiskSpace("Q:\\", &freeBytes, &totalBytes));
}

TEST_P(HostFilesTest, LocksConflictBetweenTwoHandles) {
  Put("MSGINFO.BBS", std::string(100, 'x'));
  // Both handles belong to one process, where ordinary POSIX record locks would not conflict at
  // all.
  int first = Open("C:\\MSGINFO.BBS"), second = Open("C:\\msginfo.bbs");
  ASSERT_GT(first, 0);
  ASSERT_GT(second, 0);
  EXPECT_NE(first, second);
  EXPECT_EQ(files.Lock(first, 0, 10, false), 0);
  // Bytes 5 to 14 overlap the first handle's 0 to 9. The next request, 10 to 19, only touches
  // them.
  EXPECT_EQ(files.Lock(second, 5, 10, false), os::kLockViolation);
  EXPECT_EQ(files.Lock(second, 10, 10, false), 0);  // next to it is free
  EXPECT_EQ(files.Lock(first, 0, 10, true), 0);
  EXPECT_EQ(files.Lock(second, 0, 10, false), 0);
  // Closing a handle drops its locks.
  EXPECT_EQ(files.Close(second), 0);
  // Covers bytes 0 to 19, all that the second handle had locked in two steps, so it succeeds only
  // if closing released both ranges.
  EXPECT_EQ(files.Lock(first, 0, 20, false), 0);
  fake.FailLocks(os::kLockViolation);
  // Byte 50 is free, so the refusal can come only from the injected fault. The call goes through
  // `fake` because `files` would bypass it.
  EXPECT_EQ(fake.Lock(first, 50, 1, false), os::kLockViolation);
}

TEST_P(HostFilesTest, ReplaceTemporaryAndDirectorySync) {
  Put("MSG/USERS.BBS", "old");
  // Opened before the replacement, to check further down that an open handle keeps the old
  // contents.
  int reader = Open("C:\\msg\\users.bbs", os::kModeReadOnlyDenyNone);
  ASSERT_GT(reader, 0);
  int handle = 0, other = 0;
  std::string temporary, second;
  ASSERT_EQ(files.CreateTemporary("C:\\msg\\users.bbs", &handle, &temporary), 0);
  ASSERT_EQ(files.CreateTemporary("C:\\msg\\users.bbs", &other, &second), 0);
  EXPECT_NE(temporary, second);
  // The temporary name is built from USERS.BBS, the spelling on the drive, not from the small
  // letters passed in. Six generated characters follow the last period.
  EXPECT_EQ(temporary.rfind(fake.Host("MSG/.USERS.BBS."), 0), 0u) << temporary;
  EXPECT_EQ(temporary.size(), fake.Host("MSG/.USERS.BBS.").size() + 6);
  EXPECT_EQ(files.ModeOf(handle), os::kModeDenyNone);
  EXPECT_EQ(files.Write(handle, "new", 3), 0);
  EXPECT_EQ(files.Close(handle), 0);
  EXPECT_EQ(files.Close(other), 0);
  // `temporary` is a host path that starts with "/", which the mapping passes through as it is.
  EXPECT_EQ(files.Replace(temporary, "C:\\MSG\\users.bbs"), 0);
  // The second temporary file was never moved into place, so it has to be deleted for the listing
  // below to hold a single entry.
  EXPECT_EQ(files.Delete(second), 0);
  EXPECT_EQ(Get("MSG/USERS.BBS"), "new");
  // A reader of the old file keeps it.
  char buffer[8];
  size_t got = 0;
  EXPECT_EQ(files.Read(reader, buffer, sizeof buffer, &got), 0);
  EXPECT_EQ(std::string(buffer, got), "old");
  std::vector<os::DirEntry> entries;
  ASSERT_EQ(files.ListDirectory("C:\\MSG", &entries), 0);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "USERS.BBS");

  ASSERT_EQ(files.MakeDirectory("C:\\MSG\\SUB"), 0);
  struct Case {
    const char* from;
    const char* to;
    int code;
  } cases[] = {
      {"C:\\MSG\\GONE", "C:\\MSG\\USERS.BBS", os::kFileNotFound},
      {"C:\\MSG\\USERS.BBS", "C:\\NONE\\USERS.BBS", os::kPathNotFound},
      {"C:\\MSG\\USERS.BBS", "C:\\MSG\\SUB", os::kAccessDenied},
      {"C:\\MSG\\USERS.BBS", "C:\\msg\\Users.Bbs", os::kOk},
  };
  // The rows tell a missing source from a missing destination directory, refuse a directory as
  // destination, and accept replacing a file with itself under another spelling.
  for (const Case& c : cases) EXPECT_EQ(files.Replace(c.from, c.to), c.code) << c.from << " " << c.to;
  EXPECT_EQ(files.CreateTemporary("C:\\NONE\\X", &handle, &temporary), os::kPathNotFound);
  EXPECT_EQ(files.CreateTemporary("Q:\\X", &handle, &temporary), os::kPathNotFound);
  EXPECT_EQ(files.SyncDirectoryOf("C:\\MSG\\USERS.BBS"), 0);
  // NEW.BBS does not exist and need not: only its directory is flushed.
  EXPECT_EQ(files.SyncDirectoryOf("C:\\MSG\\NEW.BBS"), 0);
  EXPECT_EQ(files.SyncDirectoryOf("C:\\NONE\\X"), os::kPathNotFound);
  // The parent here is a file, which cannot be opened as a directory, so the answer is path not
  // found and not a write error.
  EXPECT_EQ(files.SyncDirectoryOf("C:\\MSG\\USERS.BBS\\X"), os::kPathNotFound);
}

// A replaced file that is a symbolic link stays one: the temporary file is
// made beside the link's target and takes the target's place; reads go
// through the link; the directory flushed is the target's.
TEST_P(HostFilesTest, ReplacingThroughASymbolicLink) {
  Put("LISTS/real.ans", "old");
  fake.PutLink("DISPLAY/LIST.ANS", "../LISTS/real.ans");
  fake.PutLink("DISPLAY/CHAIN.ANS", "LIST.ANS");
  // The first name reaches real.ans in one hop. The second takes two, by way of LIST.ANS, and is
  // typed in small letters besides.
  for (const char* name : {"C:\\DISPLAY\\LIST.ANS", "C:\\display\\chain.ans"}) {
    int handle = 0;
    std::string temporary;
    ASSERT_EQ(files.CreateTemporary(name, &handle, &temporary), 0) << name;
    EXPECT_EQ(std::filesystem::path(temporary).filename().string().rfind(".real.ans.", 0), 0u) << temporary;
    std::vector<os::DirEntry> beside;
    ASSERT_EQ(files.ListDirectory("C:\\LISTS", &beside), 0);
    // Just real.ans and the temporary file, which shows that the latter was made beside the target
    // and not beside the link. Listings do include names with a leading period.
    EXPECT_EQ(beside.size(), 2u) << temporary;
    // Three bytes of the name serve as contents, which gives the size of 3 that is expected at the
    // end.
    EXPECT_EQ(files.Write(handle, name, 3), 0);
    EXPECT_EQ(files.SyncData(handle), 0);
    EXPECT_EQ(files.Close(handle), 0);
    EXPECT_EQ(files.Replace(temporary, name), 0) << name;
    // Both names lead to the directory LISTS, so the list holds the same directory twice.
    EXPECT_EQ(files.SyncDirectoriesOf({name, "C:\\DISPLAY\\LIST.ANS"}), 0);
    EXPECT_TRUE(fake.IsLink("DISPLAY/LIST.ANS"));
    EXPECT_TRUE(fake.IsLink("DISPLAY/CHAIN.ANS"));
    EXPECT_EQ(Get("LISTS/real.ans"), std::string(name, 3));
    int reader = Open("C:\\DISPLAY\\CHAIN.ANS", os::kModeReadOnlyDenyNone);
    ASSERT_GT(reader, 0);
    char buffer[8];
    size_t got = 0;
    EXPECT_EQ(files.Read(reader, buffer, sizeof buffer, &got), 0);
    EXPECT_EQ(std::string(buffer, got), std::string(name, 3));
    files.Close(reader);
  }
  std::vector<os::DirEntry> entries;
  ASSERT_EQ(files.ListDirectory("C:\\LISTS", &entries), 0);
  ASSERT_EQ(entries.size(), 1u);  // no temporary file left
  EXPECT_EQ(entries[0].name, "real.ans");
  ASSERT_EQ(files.ListDirectory("C:\\DISPLAY", &entries), 0);
  ASSERT_EQ(entries.size(), 2u);
  // The first entry is CHAIN.ANS. Measured as a link it would have size 8, the length of its text
  // "LIST.ANS", so 3 proves that both hops were followed.
  EXPECT_EQ(entries[0].size, 3u);  // a link shows its target's size
  os::DirEntry found;
  ASSERT_TRUE(files.Find("C:\\DISPLAY\\LIST.*", &found));
  EXPECT_EQ(found.size, 3u);
}

// A file beyond the drive's size limit fails as the host's file-size limit
// does, and says so.
TEST_P(HostFilesTest, AFailedCallTellsItsCause) {
  int handle = Open("C:\\BIG.DAT", os::kModeDenyNone, true);
  ASSERT_GT(handle, 0);
  // The host's limit is the process's: this test's alone, given back after it.
  rlimit was{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &was), 0);
  void (*xfsz)(int) = SIG_DFL;
  if (GetParam() == FakeDrive::kMemory) {
    fake.Memory()->SetFileSizeLimit(4);
  } else {
    // By default this signal ends the process. Ignored, it lets write fail with EFBIG, which is
    // the errno this test is after.
    xfsz = signal(SIGXFSZ, SIG_IGN);
    rlimit limit = was;
    // Only the soft limit is lowered, since an ordinary process can raise it again up to the hard
    // limit but could not restore a lowered hard one.
    limit.rlim_cur = 4;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
  }
  // On the host the first write takes 4 of the 5 bytes without an error, and only the attempt at
  // the fifth fails. Write has to go on after a short write to notice.
  int code = files.Write(handle, "12345", 5);
  // Read at once, as a later failure may overwrite it. Code and cause are judged only after the
  // limit is back, so that a failure report is not written under a 4-byte limit.
  int cause = files.LastFailureCause();
  if (GetParam() == FakeDrive::kHost) {
    setrlimit(RLIMIT_FSIZE, &was);
    signal(SIGXFSZ, xfsz);
  }
  EXPECT_EQ(code, os::kWriteError);
  EXPECT_EQ(cause, os::kCauseFileTooLarge);
  files.Close(handle);
}

TEST_P(HostFilesTest, RenameAndDirectoryErrors) {
  Put("RA/CONFIG.RA", "x");
  Put("RA/SUB/A.DAT", "a");
  struct Case {
    const char* from;
    const char* to;
    int code;
  } cases[] = {
      {"C:\\NONE\\X", "C:\\RA\\Y", os::kPathNotFound},
      {"C:\\RA\\CONFIG.RA", "C:\\NONE\\Y", os::kPathNotFound},
      {"C:\\RA\\CONFIG.RA", "C:\\RA\\SUB", os::kAccessDenied},
      {"C:\\RA\\config.ra", "C:\\RA\\CONFIG.RA", os::kOk},  // the same file
      {"C:\\RA\\SUB", "C:\\RA\\MOVED", os::kOk},
      {"C:\\RA\\CONFIG.RA", "C:\\RA\\MOVED\\CONFIG.RA", os::kOk},
  };
  // The order of the rows matters: SUB becomes MOVED first, and the last row then moves CONFIG.RA
  // into it.
  for (const Case& c : cases) EXPECT_EQ(files.Rename(c.from, c.to), c.code) << c.from << " " << c.to;
  EXPECT_EQ(Get("RA/MOVED/A.DAT"), "a");
  EXPECT_EQ(Get("RA/MOVED/CONFIG.RA"), "x");
  EXPECT_FALSE(Exists("RA/SUB"));
  EXPECT_EQ(files.MakeDirectory("C:\\NONE\\SUB"), os::kPathNotFound);
  EXPECT_EQ(files.MakeDirectory("C:\\RA\\MOVED\\CONFIG.RA\\SUB"), os::kPathNotFound);
  // "ra\moved" is found as RA/MOVED, which exists, so no second directory in small letters is
  // made.
  EXPECT_EQ(files.MakeDirectory("C:\\ra\\moved"), os::kAccessDenied);
  EXPECT_EQ(files.MakeDirectory("C:\\RA\\New"), 0);
  // The ".." stays in the path and "." is dropped, while the names after the ".." are still
  // matched regardless of case.
  EXPECT_EQ(files.HostPath("C:\\ra\\new\\..\\moved\\.\\config.ra"), fake.Host("RA/New/../MOVED/CONFIG.RA"));
  EXPECT_GT(Open("C:\\ra\\new\\..\\moved\\config.ra"), 0);
  // "none" does not exist, so the host cannot step into it and back out, and the names after it
  // are not matched either.
  EXPECT_EQ(-Open("C:\\ra\\none\\..\\moved\\config.ra"), os::kPathNotFound);
  EXPECT_EQ(files.Delete("C:\\NONE\\X"), os::kPathNotFound);
  std::vector<os::DirEntry> entries;
  // Listing a file is path not found, the same answer as for a missing directory.
  EXPECT_EQ(files.ListDirectory("C:\\RA\\MOVED\\CONFIG.RA", &entries), os::kPathNotFound);
}

TEST_P(HostFilesTest, AccessModesGapsAndRemovedFiles) {
  Put("F.DAT", "abc");
  int reader = Open("C:\\F.DAT", os::kModeReadOnlyDenyNone);
  int writer = Open("C:\\F.DAT", 1);  // write-only
  ASSERT_GT(reader, 0);
  ASSERT_GT(writer, 0);
  char buffer[16];
  size_t got = 0;
  // The host refuses these calls with errno values that DOS has no use for. The caller sees only a
  // write or read error, depending on the call.
  EXPECT_EQ(files.Write(reader, "x", 1), os::kWriteError);
  EXPECT_EQ(files.Truncate(reader, 1), os::kWriteError);
  EXPECT_EQ(files.Read(writer, buffer, 1, &got), os::kReadError);
  // The file has 3 bytes, so writing at 5 leaves bytes 3 and 4 as a gap and makes the size 6. The
  // expected string is given its length because it holds zero bytes.
  EXPECT_EQ(files.Seek(writer, 5), 0);
  EXPECT_EQ(files.Write(writer, "z", 1), 0);
  EXPECT_EQ(Get("F.DAT"), std::string("abc\0\0z", 6));  // the gap reads as zeros
  // Lengthens the file from 6 to 8 bytes. The writer stays at 6, where its one-byte write at 5 had
  // left it.
  EXPECT_EQ(files.Truncate(writer, 8), 0);
  uint64_t size = 0, position = 0;
  EXPECT_EQ(files.Size(reader, &size), 0);
  EXPECT_EQ(size, 8u);
  EXPECT_EQ(files.Tell(writer, &position), 0);
  EXPECT_EQ(position, 6u);  // truncation leaves the position
  // One byte is left between position 7 and the size of 8, so a read of 16 gives 1. The next read
  // gives 0 bytes and is still no error.
  EXPECT_EQ(files.Seek(reader, 7), 0);
  EXPECT_EQ(files.Read(reader, buffer, sizeof buffer, &got), 0);
  EXPECT_EQ(got, 1u);
  EXPECT_EQ(files.Read(reader, buffer, sizeof buffer, &got), 0);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(files.Seek(reader, uint64_t{1} << 63), 22);  // beyond any offset the host takes
  // A removed file stays readable through a handle that has it open.
  EXPECT_EQ(files.Delete("C:\\f.dat"), 0);
  EXPECT_FALSE(Exists("F.DAT"));
  EXPECT_EQ(files.Seek(reader, 0), 0);
  EXPECT_EQ(files.Read(reader, buffer, 3, &got), 0);
  EXPECT_EQ(std::string(buffer, got), "abc");
  EXPECT_EQ(files.Close(reader), 0);
  EXPECT_EQ(files.Close(writer), 0);
  // 0 and 4 lie below the first handle, 5 has just been closed, and 99 is beyond the table.
  for (int invalid : {0, 4, 5, 99}) {
    EXPECT_EQ(files.Read(invalid, buffer, 1, &got), 6) << invalid;
    EXPECT_EQ(files.Write(invalid, "x", 1), 6) << invalid;
    EXPECT_EQ(files.Lock(invalid, 0, 1, false), 6) << invalid;
    EXPECT_EQ(files.LockRange(invalid, 0, 1, os::kLockShared), 6) << invalid;
    EXPECT_EQ(files.Sync(invalid), 6) << invalid;
    EXPECT_EQ(files.ModeOf(invalid), 0) << invalid;
  }
  // Handles are reused from the lowest free one on.
  int again = Open("C:\\NEW.DAT", os::kModeDenyNone, true);
  // Both handles are closed by now, so the new file gets the lowest number again.
  EXPECT_EQ(again, 5);
}

TEST_P(HostFilesTest, HostLocksSharedAndExclusive) {
  Put("USERS.BBS", std::string(100, 'x'));
  int a = Open("C:\\USERS.BBS"), b = Open("C:\\users.bbs");
  int readOnly = Open("C:\\USERS.BBS", os::kModeReadOnlyDenyNone);
  ASSERT_GT(a, 0);
  ASSERT_GT(b, 0);
  ASSERT_GT(readOnly, 0);
  // Rows with code 33 are lock violations. Locks stay in force from one row to the next, so a row
  // cannot be moved or dropped without working out the rest again.
  struct Step {
    int handle;
    uint64_t offset, length;
    os::LockKind kind;
    int code;
  } steps[] = {
      {a, 0, 50, os::kLockShared, 0},
      {b, 10, 10, os::kLockShared, 0},        // readers together
      {b, 40, 20, os::kLockExclusive, 33},    // not over a's shared range
      {b, 50, 20, os::kLockExclusive, 0},
      {a, 60, 1, os::kLockShared, 33},
      {b, 50, 20, os::kLockShared, 0},        // its own lock turns shared
      {a, 60, 1, os::kLockShared, 0},
      {readOnly, 0, 1, os::kLockExclusive, os::kAccessDenied},
      {readOnly, 0, 1, os::kLockShared, 0},
      {a, 0, 5, os::kLockExclusive, 33},
      {readOnly, 0, 1, os::kUnlock, 0},
      {b, 0, 100, os::kUnlock, 0},
      {a, 0, 100, os::kLockExclusive, 0},     // a's own locks give way to the new one
      {b, 99, 1, os::kLockShared, 33},
      {b, 100, 1, os::kLockExclusive, 0},
      {b, 5, 0, os::kLockExclusive, 0},       // an empty range locks nothing
      {a, uint64_t{1} << 32, 10, os::kLockExclusive, 0},
  };
  // For example, b's exclusive request for 40 to 59 fails on a's shared 0 to 49, while 50 to 69 is
  // granted. That range then keeps a from sharing byte 60 until b turns its lock into a shared
  // one. Byte 100 lies just past the end of the 100-byte file and can be locked all the same.
  for (const Step& s : steps)
    EXPECT_EQ(files.LockRange(s.handle, s.offset, s.length, s.kind), s.code)
        << s.handle << " " << s.offset << "+" << s.length << " kind " << s.kind;
  // The DOS locks of a read-only handle are shared ones too.
  EXPECT_EQ(files.Close(a), 0);
  // Closing a freed bytes 0 to 99. Lock on a read-only handle takes a shared lock, so the second
  // read-only handle may overlap it on bytes 5 to 9.
  EXPECT_EQ(files.Lock(readOnly, 0, 10, false), 0);
  int second = Open("C:\\USERS.BBS", os::kModeReadOnlyDenyNone);
  EXPECT_EQ(files.Lock(second, 5, 10, false), 0);
  // b can write, so its Lock is an exclusive one and fails on the shared byte 0. It succeeds once
  // both read-only handles are closed.
  EXPECT_EQ(files.Lock(b, 0, 1, false), os::kLockViolation);
  EXPECT_EQ(files.Close(readOnly), 0);
  EXPECT_EQ(files.Close(second), 0);
  EXPECT_EQ(files.Lock(b, 0, 1, false), 0);
}

TEST_P(HostFilesTest, WildcardsAsDosMatchesThem) {
  // In byte order the names run .hidden, B.ASC, LONG.NAME.TXT, README, c.Ans, and Find returns the
  // first that matches. A "*.*" that took in .hidden would therefore return it in place of B.ASC.
  for (const char* name : {"ANS/README", "ANS/B.ASC", "ANS/c.Ans", "ANS/.hidden", "ANS/LONG.NAME.TXT"})
    Put(name, "1");
  struct Case {
    const char* pattern;
    const char* found;  // nullptr: none
  } cases[] = {
      {"C:\\ANS\\*.*", "B.ASC"},  // not ".hidden": its period is no wildcard's
      {"C:\\ANS\\*.asc", "B.ASC"},
      {"C:\\ans\\?.ANS", "c.Ans"},
      {"C:\\ANS\\READ*", "README"},
      {"C:\\ANS\\*.TXT", "LONG.NAME.TXT"},
      {"C:\\ANS\\*.RIP", nullptr},
      {"C:\\NONE\\*.*", nullptr},
      {"C:\\ANS\\README\\*.*", nullptr},
  };
  for (const Case& c : cases) {
    os::DirEntry entry;
    bool found = files.Find(c.pattern, &entry);
    // Compares whether something was found before the name, so a row with nullptr passes only if
    // Find returns false. The last two rows look in a missing directory and in a file.
    EXPECT_EQ(found, c.found != nullptr) << c.pattern;
    if (found && c.found) EXPECT_EQ(entry.name, c.found) << c.pattern;
  }
}

TEST_P(HostFilesTest, InjectedFaults) {
  int handle = Open("C:\\F", os::kModeCompatibility, true);
  ASSERT_GT(handle, 0);
  // The count includes the failing call: the first write passes, the second fails, and the third
  // passes again because the fault is used up.
  fake.FailWriteAfter(2);
  EXPECT_EQ(fake.Write(handle, "a", 1), 0);
  EXPECT_EQ(fake.Write(handle, "b", 1), os::kWriteError);
  EXPECT_EQ(fake.Write(handle, "c", 1), 0);
  ASSERT_EQ(fake.Seek(handle, 0), 0);
  fake.FailReadAfter(1);
  char buffer[4];
  // Starts at a value no read of this file gives, so the 0 checked below must have been stored by
  // the failing read.
  size_t got = 9;
  EXPECT_EQ(fake.Read(handle, buffer, 2, &got), os::kReadError);
  EXPECT_EQ(got, 0u);
  // Reads from the start, so the failed read did not move the position. The result "ac" shows that
  // the failed write of "b" left nothing in the file.
  EXPECT_EQ(fake.Read(handle, buffer, 4, &got), 0);
  EXPECT_EQ(std::string(buffer, got), "ac");
  fake.FailLocks(os::kLockViolation);
  EXPECT_EQ(fake.Lock(handle, 0, 1, false), os::kLockViolation);
  EXPECT_EQ(fake.LockRange(handle, 0, 1, os::kLockExclusive), 0);  // the host's own locks stay real
  // Passing 0 turns the lock fault off. The next Lock covers a byte this handle has already
  // locked, which is no conflict with itself.
  fake.FailLocks(0);
  EXPECT_EQ(fake.Lock(handle, 0, 1, false), 0);
  fake.CloseAllFiles();
  // CloseAllFiles leaves the old number without a file, so closing it again reports an invalid
  // handle.
  EXPECT_EQ(fake.Close(handle), 6);
  fake.ClearFiles();
  EXPECT_FALSE(Exists("F"));
  EXPECT_EQ(-Open("C:\\F"), os::kFileNotFound);
}

TEST(FakeOsTest, ClockFaultsAndRecording) {
  FakeOs fake;
  os::ClockReading now = fake.Now();
  EXPECT_EQ(now.year, 2026);
  EXPECT_EQ(now.dayOfWeek, 2);  // 2026-12-22 is a Tuesday
  // Divided by 86400 this leaves 43200, so the fake clock starts at noon UTC.
  EXPECT_EQ(now.unixSeconds, 1797940800);
  // A leap day in a century year, two seconds before midnight, puts the calendar arithmetic at its
  // edge. The seconds checked below leave 86398 when divided by 86400, which is 23:59:58.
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
  // Paths are recorded for failed opens too, but modes only for successful ones: G was not found,
  // so it appears in the first list and not in the second.
  EXPECT_EQ(fake.openedPaths, (std::vector<std::string>{"C:\\F", "C:\\G"}));
  EXPECT_EQ(fake.openModes, (std::vector<uint8_t>{os::kModeCompatibility}));

  fake.RefuseAllocation(true);
  // The refused allocation shows up as a null pointer, which code under test has to handle.
  EXPECT_EQ(fake.AllocateBlock(65536), nullptr);
  fake.SleepMilliseconds(500);
  EXPECT_EQ(fake.sleptMilliseconds, 500);
  // No key was queued in this test, and ReadKey still returns, with character 27, so a loop that
  // waits for a key does not hang on it.
  EXPECT_EQ(fake.ReadKey().character, 27);
}

TEST(FakeOsTest, ScopedFakeIsCurrentAndRemovesItsFiles) {
  std::string root;
  {
    ScopedFakeOs scoped;
    EXPECT_EQ(&os::CurrentFiles(), static_cast<os::Files*>(&scoped.fake));
    EXPECT_EQ(&os::CurrentConsole(), static_cast<os::Console*>(&scoped.fake));
    // Copied out because the fake and its root member are gone when the scope ends, and the path
    // is needed for the last check.
    root = scoped->root;
    // Puts a file in a subdirectory, so that removing the root has to clear a directory that is
    // not empty.
    WriteHostBytes(scoped->Host("X/Y"), "z");
  }
  // Once the scope ends, the host's own files and console must be current again, or later tests
  // would run against a fake that no longer exists.
  EXPECT_EQ(&os::CurrentFiles(), os::HostSeam().files);
  EXPECT_EQ(&os::CurrentConsole(), os::HostSeam().console);
  EXPECT_FALSE(HostFileExists(root));
}

}  // namespace
