/*
 * Lays config.ra and sysinfo.bbs images into a fake file system, fills the global Config, runs
 * ReadRemoteAccessSystem or ImportRemoteAccessPaths and compares the globals they leave behind.
 * Config, LineNumber and the RA variable are inputs, so they have to be in place before the call.
 * Runs that must end the program happen in a child process, where the exit code tells which step
 * gave up.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "core/cp437.h"
#include "core/ra_config.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "support/fake_os.h"

namespace {

// A config.ra with the fields we read; everything else zero.
struct ConfigRa {
  // A raw image rather than an RaConfig: the literal offsets check the record's layout from
  // outside, and a test can shorten the image or overwrite a length byte.
  std::string bytes = std::string(kRaConfigSize, '\0');
  ConfigRa() {
    Put(812, "C:\\RA\\TXT");
    Put(873, "C:\\RA\\ATTACH");
    Put(995, "C:\\RA\\MSGBASE");
    Put(1056, "C:\\RA");
    Put(1258, "Nordlicht BBS");
    Put(1374, "Jürgen Maaß"_cp);
    Put(1410, "C:\\RA\\LOG*N.TXT");
    Put(3089, "C:\\RA\\FILEBASE\\");
    // The values 1 to 80 all differ and none is zero, so a shifted or short copy shows up in
    // NetAddresses.
    for (int i = 0; i < 80; ++i) bytes[1178 + i] = static_cast<char>(i + 1);
  }
  // Writes a length byte and then the characters. Nothing is clipped: text longer than its field
  // runs into the next one, and offset + 1 + size must stay within the image.
  void Put(size_t offset, std::string_view text) {
    bytes[offset] = static_cast<char>(text.size());
    std::memcpy(&bytes[offset + 1], text.data(), text.size());
  }
  void Write(FakeOs& fake, const std::string& dir) const { WriteHostBytes(fake.Host(dir + "/CONFIG.RA"), bytes); }
};

// Copies the number in the host's byte order, while ReadTotalCalls takes the lowest byte first.
// The two agree on a little-endian host, where 123456 becomes 40 E2 01 00.
void WriteTotalCalls(FakeOs& fake, const std::string& dir, int32_t calls) {
  char raw[4];
  std::memcpy(raw, &calls, 4);
  WriteHostBytes(fake.Host(dir + "/SYSINFO.BBS"), std::string_view(raw, 4));
}

// Mixes entries with a trailing backslash, without one and empty, the three inputs WorkingDir has
// to handle. Entry 4 feeds no working value; being filled, it lets the import test see it cleared.
void ConfigurePaths() {
  Config.SystemPaths[0] = "C:\\RA";
  Config.SystemPaths[1] = "C:\\TAVIK\\DISPLAY\\";
  Config.SystemPaths[2] = "";
  Config.SystemPaths[3] = "C:\\TAVIK\\RIP";
  Config.SystemPaths[4] = "C:\\TAVIK\\NEWUSER.ZIP";
  Config.SystemPaths[5] = "C:\\TAVIK\\MSGTXT";
}

TEST(ReadRemoteAccessSystem, BuildsEveryWorkingValue) {
  ScopedFakeOs fake;
  BatchMode = true;
  ConfigurePaths();
  LineNumber = 3;
  ConfigRa().Write(fake.fake, "RA");
  WriteTotalCalls(fake.fake, "RA", 123456);
  ReadRemoteAccessSystem();
  EXPECT_EQ(SystemDir, "C:\\RA\\");
  EXPECT_EQ(AnsiDir, "C:\\TAVIK\\DISPLAY\\");
  EXPECT_EQ(AvatarDir, "");  // an empty entry means the current directory
  EXPECT_EQ(RipDir, "C:\\TAVIK\\RIP\\");
  EXPECT_EQ(MessageTextDir, "C:\\TAVIK\\MSGTXT\\");
  EXPECT_EQ(MessageBaseDir, "C:\\RA\\MSGBASE\\");
  EXPECT_EQ(FileBaseDir, "C:\\RA\\FILEBASE\\");
  EXPECT_EQ(AttachDir, "C:\\RA\\ATTACH\\");
  EXPECT_EQ(LogFileName, "C:\\RA\\LOG3.TXT");
  EXPECT_EQ(SysopName, "Jürgen Maaß"_cp.str());
  EXPECT_EQ(BbsName, "Nordlicht BBS");
  for (int i = 0; i < 80; ++i) EXPECT_EQ(NetAddresses[i], i + 1);
  EXPECT_EQ(TotalCalls, 123456);
  // RemoteAccess's files are shared with the other lines.
  EXPECT_EQ(fake->openModes, (std::vector<uint8_t>{os::kModeDenyNone, os::kModeDenyNone}));
  EXPECT_EQ(fake->output, "");
}

TEST(ReadRemoteAccessSystem, RaVariableWinsOverTheConfiguredDirectory) {
  struct Case {
    const char* ra;  // nullptr: not set
    const char* systemDir;
  } cases[] = {
      {"C:\\RA2", "C:\\RA2\\"},
      {"C:\\RA2\\", "C:\\RA2\\"},
      {"", "C:\\RA\\"},
      {nullptr, "C:\\RA\\"},
  };
  for (const Case& c : cases) {
    ScopedFakeOs fake;
    BatchMode = true;
    ConfigurePaths();
    ConfigRa().Write(fake.fake, "RA");
    // Both directories hold a complete config.ra, so a wrong choice would still load; the opened
    // path and the differing call totals give it away.
    ConfigRa().Write(fake.fake, "RA2");
    WriteTotalCalls(fake.fake, "RA", 1);
    WriteTotalCalls(fake.fake, "RA2", 2);
    if (c.ra) fake->SetEnv("RA", c.ra);
    ReadRemoteAccessSystem();
    EXPECT_EQ(SystemDir, c.systemDir) << (c.ra ? c.ra : "unset");
    EXPECT_EQ(fake->openedPaths.at(0), std::string(c.systemDir) + "config.ra");
    EXPECT_EQ(TotalCalls, SystemDir == "C:\\RA2\\" ? 2 : 1);
  }
}

TEST(ReadRemoteAccessSystem, LogNameGetsTheLineNumber) {
  struct Case {
    std::string logName;
    uint8_t line;
    std::string expected;
  } cases[] = {
      {"C:\\RA\\LOG*N.TXT", 3, "C:\\RA\\LOG3.TXT"},
      {"C:\\RA\\*N\\LOG*N.TXT", 12, "C:\\RA\\12\\LOG12.TXT"},
      {"C:\\RA\\log*n.txt", 3, "C:\\RA\\log*n.txt"},  // lower case n stays
      {"C:\\RA\\**NN", 7, "C:\\RA\\*7N"},
      {"", 1, ""},
      // Thirty "*N" growing to three digits each: cut to 79 after every step.
      {std::string(60, '\0'), 255, ""},
  };
  for (size_t i = 0; i < 60; i += 2) {
    cases[5].logName[i] = '*';
    cases[5].logName[i + 1] = 'N';
  }
  // Each replacement adds one character, so 60 grow to 79 in 19 steps. From the 20th on, each step
  // makes 80 and loses the last character, which eats into the pairs not yet replaced. After 26
  // steps, 78 digits and a lone "*" remain. A single cut at the end would leave a "2" there
  // instead.
  for (int i = 0; i < 26; ++i) cases[5].expected += "255";
  cases[5].expected += "*";
  for (const Case& c : cases) {
    ScopedFakeOs fake;
    BatchMode = true;
    ConfigurePaths();
    LineNumber = c.line;
    ConfigRa ra;
    ra.Put(1410, c.logName);
    ra.Write(fake.fake, "RA");
    ReadRemoteAccessSystem();
    EXPECT_EQ(LogFileName, c.expected) << c.logName;
  }
}

TEST(ReadRemoteAccessSystem, LengthBytesBeyondTheCapacityCountOnlyTheCapacity) {
  ScopedFakeOs fake;
  BatchMode = true;
  ConfigurePaths();
  ConfigRa ra;
  ra.Put(1258, std::string(30, 'B'));
  // The field is full and its length byte now claims 255, so a reader that took the byte at its
  // word would run on into the fields behind it.
  ra.bytes[1258] = static_cast<char>(255);
  ra.Put(1374, std::string(35, 'S'));
  ra.bytes[1374] = static_cast<char>(200);
  ra.Put(995, std::string(60, 'M'));
  ra.bytes[995] = static_cast<char>(250);
  ra.Write(fake.fake, "RA");
  ReadRemoteAccessSystem();
  EXPECT_EQ(BbsName, std::string(30, 'B'));
  EXPECT_EQ(SysopName, std::string(35, 'S'));
  EXPECT_EQ(MessageBaseDir, std::string(60, 'M') + "\\");
}

TEST(ReadRemoteAccessSystem, MissingSysinfoIsReportedAndCountsNoCalls) {
  ScopedFakeOs fake;
  BatchMode = true;
  ConfigurePaths();
  ConfigRa().Write(fake.fake, "RA");
  TotalCalls = 77;
  ReadRemoteAccessSystem();
  EXPECT_EQ(TotalCalls, 0);
  EXPECT_EQ(fake->output, "  ! Datei C:\\RA\\sysinfo.bbs nicht gefunden\n");
  EXPECT_EQ(LogFileName, "C:\\RA\\LOG1.TXT");
}

// Without config.ra, ReadRaConfig returns false and ReadRemoteAccessSystem halts with 30. With one
// byte too few the open succeeds, and ReadRecord itself ends the run with 100.
TEST(ReadRemoteAccessSystem, MissingOrShortConfigEndsTheProgram) {
  EXPECT_EXIT(
      {
        ScopedFakeOs fake;
        BatchMode = true;
        ConfigurePaths();
        ReadRemoteAccessSystem();
      },
      testing::ExitedWithCode(30), "");
  EXPECT_EXIT(
      {
        ScopedFakeOs fake;
        BatchMode = true;
        ConfigurePaths();
        ConfigRa ra;
        ra.bytes.resize(kRaConfigSize - 1);
        ra.Write(fake.fake, "RA");
        ReadRemoteAccessSystem();
      },
      testing::ExitedWithCode(100), "");
}

TEST(ImportRemoteAccessPaths, WithoutRaVariableNothingChanges) {
  ScopedFakeOs fake;
  BatchMode = true;
  ConfigurePaths();
  SetupConfig before = Config;
  ImportRemoteAccessPaths();
  EXPECT_EQ(std::memcmp(&before, &Config, sizeof Config), 0);
  EXPECT_TRUE(fake->openedPaths.empty());
}

// For "C:\TAVIK\" the search starts at index 7, before the final separator, and finds the one at
// index 2, which leaves "C:". In the long case the cut at 66 characters ends the path in "\SU", so
// the separator before it decides.
TEST(ImportRemoteAccessPaths, CopiesRemoteAccessDirectoriesAndTheProgramsOwn) {
  struct Case {
    std::string programPath;
    std::string messageTextDir;
  } cases[] = {
      {"C:\\TAVIK\\TAVIK!RA.EXE", "C:\\TAVIK"},
      {"/srv/bbs/node2/tavik!ra", "/srv/bbs/node2"},
      {"TAVIK!RA.EXE", ""},
      {"C:\\TAVIK\\", "C:"},  // a separator in the last place is not looked at
      // Only the first 66 characters of the path count.
      {"C:\\" + std::string(60, 'D') + "\\SUB\\TAVIK!RA.EXE", "C:\\" + std::string(60, 'D')},
  };
  for (const Case& c : cases) {
    ScopedFakeOs fake;
    BatchMode = true;
    ConfigurePaths();
    Config.SystemPaths[0] = "C:\\OLD";
    fake->SetEnv("RA", "C:\\RA");
    fake->SetProgramPath(c.programPath);
    ConfigRa().Write(fake.fake, "RA");
    WriteTotalCalls(fake.fake, "RA", 5);
    ImportRemoteAccessPaths();
    EXPECT_EQ(Config.SystemPaths[0].str(), "C:\\RA");
    for (int i = 1; i <= 3; ++i) EXPECT_EQ(Config.SystemPaths[i].str(), "C:\\RA\\TXT");
    EXPECT_TRUE(Config.SystemPaths[4].empty());
    EXPECT_EQ(Config.SystemPaths[5].str(), c.messageTextDir) << c.programPath;
    // The working values follow at once.
    EXPECT_EQ(AnsiDir, "C:\\RA\\TXT\\");
    EXPECT_EQ(AvatarDir, AnsiDir);
    EXPECT_EQ(RipDir, AnsiDir);
    EXPECT_EQ(TotalCalls, 5);
  }
}

// The setup's "Auto Config" with an RA variable that names no RemoteAccess:
// reported, the paths as they were, and the setup goes on.
TEST(ImportRemoteAccessPaths, UnreadableConfigKeepsThePathsAndReports) {
  ScopedFakeOs fake;
  BatchMode = true;
  ConfigurePaths();
  ConfigRa().Write(fake.fake, "RA");  // the configured one exists
  fake->SetEnv("RA", "C:\\NORA");
  const std::string system = Config.SystemPaths[0].str();
  ImportRemoteAccessPaths();
  // Entry 5 is left out of the check: the import sets it to the program's directory even when
  // config.ra cannot be read.
  EXPECT_EQ(Config.SystemPaths[0].str(), system);
  EXPECT_NE(fake->output.find("NORA"), std::string::npos) << fake->output;
  // RA still names the absent directory and wins over entry 0, so a second load fails too, by its
  // return value and not by ending the program.
  EXPECT_FALSE(RereadRemoteAccessSystem());
}

}  // namespace
