/*
 * Checks the host side of the seam against real files and the system clock. The path tests pass
 * ProgramPathFrom its argv[0], working directory and search path directly, so the process's own
 * environment plays no part. The install test changes process-wide state, so it hands every
 * concern back to the host before its FakeOs goes out of scope.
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
  // A name with a slash skips the search: "/bbs/node2/../node3/tavik!ra" loses "node2" to the ".."
  // by name alone.
  EXPECT_EQ(os::ProgramPathFrom("../node3/tavik!ra", "/bbs/node2", ""), "/bbs/node3/tavik!ra");
  EXPECT_EQ(os::ProgramPathFrom("/bbs//node12/./tavik!ra", "/x", ""), "/bbs/node12/tavik!ra");

  FakeOs fake;  // for its temporary directory
  std::filesystem::create_directories(fake.Host("bin"));
  std::filesystem::create_directories(fake.Host("node4"));
  WriteHostBytes(fake.Host("bin/tavik!ra"), "#!/bin/sh\n");
  // The search accepts only regular files with execute permission; it checks through the link, so
  // this covers node4's entry too.
  std::filesystem::permissions(fake.Host("bin/tavik!ra"), std::filesystem::perms::owner_all);
  std::filesystem::create_symlink(fake.Host("bin/tavik!ra"), fake.Host("node4/tavik!ra"));
  WriteHostBytes(fake.Host("node4/plain"), "not executable");

  // The link is kept as found: each node's link gives its own directory.
  std::string path = "/nonexistent:" + fake.Host("node4") + ":" + fake.Host("bin");
  EXPECT_EQ(os::ProgramPathFrom("tavik!ra", "/", path), fake.Host("node4/tavik!ra"));
  // The empty entry becomes ".", and the candidate "./tavik!ra" is then joined to the working
  // directory.
  EXPECT_EQ(os::ProgramPathFrom("tavik!ra", fake.Host("node4"), "/nonexistent::"),
            fake.Host("node4/tavik!ra"));  // an empty entry is the working directory
  EXPECT_EQ(os::ProgramPathFrom("plain", "/", fake.Host("node4")), "");
}

TEST(HostSeam, ClockComesFromTheSystem) {
  os::ClockReading now = os::HostSeam().clock->Now();
  int64_t system = static_cast<int64_t>(time(nullptr));
  // The clocks are read one after the other, so a second may turn over in between.
  EXPECT_LE(std::llabs(now.unixSeconds - system), 2);
  tm local{};
  // Converts the reading's own second, so the fields cannot differ by a later tick.
  time_t seconds = static_cast<time_t>(now.unixSeconds);
  localtime_r(&seconds, &local);
  EXPECT_EQ(now.year, local.tm_year + 1900);
  EXPECT_EQ(now.dayOfWeek, local.tm_wday);
  EXPECT_EQ(now.hour, local.tm_hour);
  EXPECT_LT(now.hundredths, 100);
}

TEST(HostSeam, AllocationAndInstallEachConcern) {
  os::Seam host = os::HostSeam();
  void* block = host.memory->AllocateBlock(65536);
  ASSERT_NE(block, nullptr);
  host.memory->FreeBlock(block);

  FakeOs fake;
  os::Install(fake.AsSeam());
  EXPECT_EQ(&os::CurrentFiles(), static_cast<os::Files*>(&fake));
  EXPECT_EQ(&os::CurrentClock(), static_cast<os::Clock*>(&fake));
  EXPECT_EQ(&os::CurrentProcess(), static_cast<os::Process*>(&fake));
  EXPECT_EQ(&os::CurrentMemory(), static_cast<os::Memory*>(&fake));
  EXPECT_EQ(&os::CurrentConsole(), static_cast<os::Console*>(&fake));
  // One concern alone: the others stay the host's.
  os::Seam onlyClock;
  onlyClock.clock = &fake;
  // Install replaces the whole seam: the null members fall back to the host, not to the fake
  // installed before.
  os::Install(onlyClock);
  EXPECT_EQ(&os::CurrentClock(), static_cast<os::Clock*>(&fake));
  EXPECT_EQ(&os::CurrentFiles(), host.files);
  EXPECT_EQ(&os::CurrentConsole(), host.console);
  os::Install({});
  EXPECT_EQ(&os::CurrentClock(), host.clock);
  EXPECT_EQ(&os::CurrentProcess(), host.process);
  EXPECT_EQ(&os::CurrentMemory(), host.memory);
}

}  // namespace
