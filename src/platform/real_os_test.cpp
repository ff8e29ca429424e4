/*
 * Checks the Linux system layer against real files, the real clock and the real allocator. FakeOs
 * serves as a scratch directory for the path and fault cases, and as a second Os to install in the
 * last one. The real object is built once per process, on first use, and parses TAVIKRA_FAULTS
 * then, so the fault case sets the variable before its first os::Real() call.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>

#include "platform/host_files.h"
#include "platform/os.h"
#include "support/fake_os.h"

namespace {

TEST(ProgramPath, AbsoluteAgainstWorkingDirectoryOrFoundOnPath) {
  EXPECT_EQ(os::ProgramPathFrom("./tavik!ra", "/bbs/node2", ""), "/bbs/node2/tavik!ra");
  // ".." cancels "node2" by name alone, so none of these directories has to exist.
  EXPECT_EQ(os::ProgramPathFrom("../node3/tavik!ra", "/bbs/node2", ""), "/bbs/node3/tavik!ra");
  EXPECT_EQ(os::ProgramPathFrom("/bbs//node12/./tavik!ra", "/x", ""), "/bbs/node12/tavik!ra");

  FakeOs fake;  // for its temporary directory
  std::filesystem::create_directories(fake.Host("bin"));
  std::filesystem::create_directories(fake.Host("node4"));
  WriteHostBytes(fake.Host("bin/tavik!ra"), "#!/bin/sh\n");
  std::filesystem::permissions(fake.Host("bin/tavik!ra"), std::filesystem::perms::owner_all);
  std::filesystem::create_symlink(fake.Host("bin/tavik!ra"), fake.Host("node4/tavik!ra"));
  WriteHostBytes(fake.Host("node4/plain"), "not executable");

  // The link is kept as found: each node's link gives its own directory.
  std::string path = "/nonexistent:" + fake.Host("node4") + ":" + fake.Host("bin");
  // The executable check follows the link, but the result keeps the link's name; node4 wins
  // because it precedes bin.
  EXPECT_EQ(os::ProgramPathFrom("tavik!ra", "/", path), fake.Host("node4/tavik!ra"));
  EXPECT_EQ(os::ProgramPathFrom("tavik!ra", fake.Host("node4"), "/nonexistent::"),
            fake.Host("node4/tavik!ra"));  // an empty entry is the working directory
  // The file is found, but a candidate without execute permission is passed over.
  EXPECT_EQ(os::ProgramPathFrom("plain", "/", fake.Host("node4")), "");
}

TEST(RealOs, ClockComesFromTheSystem) {
  os::ClockReading now = os::Real().Now();
  int64_t system = static_cast<int64_t>(time(nullptr));
  // The two clocks are read one after the other, so a second may turn in between.
  EXPECT_LE(std::llabs(now.unixSeconds - system), 2);
  tm local{};
  time_t seconds = static_cast<time_t>(now.unixSeconds);
  localtime_r(&seconds, &local);
  EXPECT_EQ(now.year, local.tm_year + 1900);
  EXPECT_EQ(now.dayOfWeek, local.tm_wday);
  EXPECT_EQ(now.hour, local.tm_hour);
  EXPECT_LT(now.hundredths, 100);
}

// The faults are read once per process, so each run gets a fresh one.
TEST(RealOsDeathTest, InjectedFaultsHitTheNthCall) {
  // This style runs the test binary afresh for the child, so no earlier test has built the real
  // object there.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FakeOs scratch;
  std::string file = scratch.Host("faults.dat");
  // Each failed check sets its own bit in result. The refused write never reaches the file, which
  // holds "ab"; the refused read leaves the position alone, so the third read gets 'b'.
  EXPECT_EXIT(
      {
        setenv("TAVIKRA_FAULTS", "write=2,read=2,sync=1,alloc", 1);
        os::Os& real = os::Real();
        int handle = 0;
        int result = 0;
        if (real.Open(file, os::kModeDenyNone, true, &handle) != 0) result |= 1;
        if (real.Write(handle, "ab", 2) != 0) result |= 2;
        if (real.Write(handle, "cd", 2) != os::kWriteError) result |= 4;
        if (real.Sync(handle) != os::kWriteError || real.Sync(handle) != 0) result |= 8;
        real.Seek(handle, 0);
        char buffer[4];
        size_t got = 0;
        if (real.Read(handle, buffer, 1, &got) != 0 || got != 1) result |= 16;
        if (real.Read(handle, buffer, 1, &got) != os::kReadError) result |= 32;
        if (real.Read(handle, buffer, 1, &got) != 0 || buffer[0] != 'b') result |= 64;
        if (real.AllocateBlock(65536) != nullptr) result |= 128;
        real.Close(handle);
        std::filesystem::remove_all(scratch.root);  // exit skips the destructor
        real.Exit(result == 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(RealOs, RealAllocationAndInstall) {
  void* block = os::Real().AllocateBlock(65536);
  ASSERT_NE(block, nullptr);
  os::Real().FreeBlock(block);
  FakeOs fake;
  os::Install(&fake);
  EXPECT_EQ(&os::Current(), &fake);
  // Install keeps a bare pointer, so it must be cleared before fake goes out of scope.
  os::Install(nullptr);
  EXPECT_EQ(&os::Current(), &os::Real());
}

}  // namespace
