#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>

#include "platform/host_files.h"
#include "platform/os.h"
#include "platform/terminal.h"
#include "support/fake_os.h"

namespace {

TEST(ProgramPath, AbsoluteAgainstWorkingDirectoryOrFoundOnPath) {
  EXPECT_EQ(os::ProgramPathFrom("./tavik!ra", "/bbs/node2", ""), "/bbs/node2/tavik!ra");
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
  EXPECT_EQ(os::ProgramPathFrom("tavik!ra", "/", path), fake.Host("node4/tavik!ra"));
  EXPECT_EQ(os::ProgramPathFrom("tavik!ra", fake.Host("node4"), "/nonexistent::"),
            fake.Host("node4/tavik!ra"));  // an empty entry is the working directory
  EXPECT_EQ(os::ProgramPathFrom("plain", "/", fake.Host("node4")), "");
}

TEST(RealOs, ClockComesFromTheSystem) {
  os::ClockReading now = os::Real().Now();
  int64_t system = static_cast<int64_t>(time(nullptr));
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
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  FakeOs scratch;
  std::string file = scratch.Host("faults.dat");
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
  os::Install(nullptr);
  EXPECT_EQ(&os::Current(), &os::Real());
}

TEST(TerminalKeys, SequencesBecomePcKeys) {
  struct Case {
    std::string bytes;
    uint8_t character, scan;
    size_t used;
  } cases[] = {
      {"\x1b[A", 0, 0x48, 3},     {"\x1b[B", 0, 0x50, 3},    {"\x1bOD", 0, 0x4B, 3},
      {"\x1b[1;5C", 0, 0x4D, 6},  {"\x1b[H", 0, 0x47, 3},    {"\x1b[4~", 0, 0x4F, 4},
      {"\x1b[5~", 0, 0x49, 4},    {"\x1b[6~", 0, 0x51, 4},   {"\x1b[2~", 0, 0x52, 4},
      {"\x1b[3~", 0, 0x53, 4},    {"\x1bOP", 0, 0x3B, 3},    {"\x1b[[E", 0, 0x3F, 4},
      {"\x1b[15~", 0, 0x3F, 5},   {"\x1b[21~", 0, 0x44, 5},  {"\x1b[23~", 0, 0x85, 5},
      {"\x1b[24~", 0, 0x86, 5},   {"\r", 13, 0x1C, 1},       {"\x7f", 8, 0x0E, 1},
      {"a", 'a', 0x1E, 1},        {"Z", 'Z', 0x2C, 1},       {"7", '7', 0x08, 1},
      {"\x1bOw", '7', 0x47, 3},   {"\x1bOk", '+', 0x4E, 3},  {"\x1bx", 0, 0x2D, 2},
      {"\xc3\xa4rger", 0x84, 0x56, 2},                       {"\x1b[99~", 0, 0, 5},
      {"\x80", 0, 0, 1},
  };
  for (const Case& c : cases) {
    os::KeyPress key;
    EXPECT_EQ(os::terminal::DecodeKey(c.bytes, &key), c.used) << c.bytes.substr(1);
    EXPECT_EQ(key.character, c.character) << c.bytes.substr(1);
    EXPECT_EQ(key.scan, c.scan) << c.bytes.substr(1);
  }
  // Sequences cut short wait for the rest.
  os::KeyPress key;
  for (std::string partial : {"\x1b", "\x1b[", "\x1b[2", "\x1bO", "\xc3"})
    EXPECT_EQ(os::terminal::DecodeKey(partial, &key), 0u) << partial.size();
}

TEST(TerminalOutput, CellsBecomeColoursAndGlyphs) {
  os::Cell cells[80 * 2];
  for (os::Cell& c : cells) c = os::Cell{' ', 0x07};
  cells[0] = os::Cell{0x01, 0x1E};  // smiley, yellow on blue
  cells[1] = os::Cell{0xDB, 0x8C};  // block, blinking light red on black
  std::string out = os::terminal::RenderCells(cells, nullptr, 2, 40, 80, 1, 5, 2);
  EXPECT_NE(out.find("\x1b[0;93;44m\xe2\x98\xba"), std::string::npos);
  EXPECT_NE(out.find("\x1b[0;91;40;5m\xe2\x96\x88"), std::string::npos);
  EXPECT_NE(out.find("\x1b[2;6H"), std::string::npos);   // the cursor
  EXPECT_NE(out.find("\x1b[?25h"), std::string::npos);   // shown
  // Unchanged cells are not sent again; a hidden cursor stays hidden.
  os::Cell previous[80 * 2];
  std::copy(cells, cells + 160, previous);
  cells[81].character = 'x';
  std::string update = os::terminal::RenderCells(cells, previous, 2, 40, 80, 0, 0, 0);
  EXPECT_EQ(update.find("\xe2\x98\xba"), std::string::npos);
  EXPECT_NE(update.find("\x1b[2;2H\x1b[0;37;40mx"), std::string::npos);
  EXPECT_EQ(update.find("\x1b[?25h"), std::string::npos);
  // A narrow, short terminal gets only what fits.
  std::string narrow = os::terminal::RenderCells(cells, nullptr, 2, 1, 10, 0, 0, 8);
  EXPECT_EQ(narrow.find("\x1b[2;"), std::string::npos);
  EXPECT_EQ(narrow.find("\x1b[1;11H"), std::string::npos);
}

}  // namespace
