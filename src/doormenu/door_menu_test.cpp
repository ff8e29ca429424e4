/*
 * Runs the menu generator on a fake DOS drive and checks the exit code, the screen text and the
 * bytes left in doorstat.ctl. The fixture writes tavik!ra.cf1 before a test body starts; the body
 * adds a layout file, calls Run and reads the control file back. The two failure tests build a
 * fresh fake for each case, since a case spoils an input or arms an I/O error that must not reach
 * the next one. Which menu a statistic lands in follows from its record number in tavik!ra.cf2, so
 * the numbers in the layout lists matter as much as the names.
 */
#include "doormenu/door_menu.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

#include "core/cp437.h"
#include "doormenu/generator_fixture.h"
#include "support/fake_os.h"

namespace {

using generator_fixture::ConfigWithPaths;
using generator_fixture::kDir;
using generator_fixture::WriteConfig;
using generator_fixture::WriteLayouts;

// UTF-8 text with "\n" line ends as the CP437, CR LF bytes of the file.
std::string FileText(std::string_view utf8) {
  std::string out;
  // The conversion comes first, so each char is one finished CP437 byte and the block characters
  // of ANIMLEFT count one byte apiece. A CR goes before every line feed, so the text passed in
  // must not hold CR LF already.
  for (char c : cp437::FromUtf8(utf8)) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// Goes by the host path. The whole-file test counts openModes after this read and still expects
// only the two configuration files there.
std::string ReadControl(FakeOs& fake) { return ReadHostBytes(fake.Host("TAVIK/doorstat.ctl")); }

// The lines of one section, from its "[NAME]" to its "[END]".
std::string Section(const std::string& file, const std::string& name) {
  // The brackets and the line end are part of the search: "[STATS]" does not match "[STATS_U]",
  // and the "#*GOSUB STATS_U" lines of the main menu are passed over.
  size_t start = file.find("[" + name + "]\r\n");
  // A missing section gives an empty string. A check that some text is absent would pass on that,
  // so it needs a check beside it that some other text is present.
  if (start == std::string::npos) return {};
  size_t end = file.find("[END]\r\n", start);
  // 7 is the length of "[END]" with its CR LF, so the closing line belongs to the result. Without
  // an end mark the rest of the file is returned, which shows up in the failure message.
  return file.substr(start, end == std::string::npos ? std::string::npos : end + 7 - start);
}

// Gives each test its own fake drive with a usable tavik!ra.cf1. No layout file is written here,
// because its records decide what the test expects.
class DoorMenuTest : public ::testing::Test {
 protected:
  // Built with the fixture object and therefore in place before SetUp writes through it.
  ScopedFakeOs fake;
  // One directory comes without a final backslash and one with it. The expected C:\RA\STATS and
  // C:\RA\TXT\BEST show that both end up with exactly one.
  void SetUp() override { WriteConfig(fake.fake, ConfigWithPaths("C:\\RA", "C:\\RA\\TXT\\")); }
  int Run(std::vector<std::string> args = {}) { return doormenu::RunDoorMenu(kDir, args); }
};

TEST_F(DoorMenuTest, WritesTheWholeControlFileForASmallConfiguration) {
  // OLD has list length 0 and is off. Records 26 and 31 are switched on but appear in no menu.
  // Record 42 also has length 0, yet its name still gives the four last-callers lines, LASTC
  // followed by 0, 1, 2 and B.
  WriteLayouts(fake.fake, {{0, 10, "BEST"},
                           {5, 5, "MSGS"},
                           {7, 0, "OLD"},
                           {20, 10, "TODAY"},
                           {25, 3, "MSGS_T"},
                           {26, 3, "IGNORED"},
                           {28, 15, "LEECHED"},
                           {31, 15, "NOLIST"},
                           {41, 15, "LEASTKB"},
                           {42, 0, "LASTC"}});
  ASSERT_EQ(Run(), 0);
  const std::string kHeadTail =
      "LIGHTFORE=15\nLIGHTBACK=1\nNORMFORE=2\nNORMBACK=0\n"
      "ANIMLEFT=█■∙·∙■\nANIMRIGHT=█■∙·∙■\nANIMSPEED=3\n";
  std::string expected =
      "[STATS]\nREGCOLOR=1\nANSI=C:\\RA\\STATS\nWINDOWX=25\nWINDOWY=10\nENTRIES=5\n" + kHeadTail +
      "MENU= USER STATS        #*GOSUB STATS_U\n"
      "MENU= LAST WEEK'S STATS #*GOSUB STATS_W\n"
      "MENU= FILE STATS        #*GOSUB STATS_F\n"
      "MENU= SYSTEM STATS      #*GOSUB STATS_S\n"
      "MENU= BACK 2 BBS        #*QUIT\n"
      "ESC=*QUIT\n[END]\n\n"
      "[STATS_U]\nREGCOLOR=1\nANSI=C:\\RA\\STATS_U\nWINDOWX=25\nWINDOWY=1\nENTRIES=2\n" + kHeadTail +
      "MENU= Best Callers        #C:\\RA\\TXT\\BEST 1 RND 100 1\n"
      "MENU= Best Messiwriters   #C:\\RA\\TXT\\MSGS 1 RND 100 1\n"
      "ESC=*RETURN\n[END]\n\n"
      "[STATS_W]\nREGCOLOR=1\nANSI=C:\\RA\\STATS_W\nWINDOWX=25\nWINDOWY=10\nENTRIES=2\n" + kHeadTail +
      "MENU= Best Callers        #C:\\RA\\TXT\\TODAY 1 RND 100 1\n"
      "MENU= Best Messiwriters   #C:\\RA\\TXT\\MSGS_T 1 RND 100 1\n"
      "ESC=*RETURN\n[END]\n\n"
      "[STATS_F]\nREGCOLOR=1\nANSI=C:\\RA\\STATS_F\nWINDOWX=25\nWINDOWY=10\nENTRIES=2\n" + kHeadTail +
      "MENU= Most leeched Filez      #C:\\RA\\TXT\\LEECHED 1 RND 100 1\n"
      "MENU= Least downloads [KB]    #C:\\RA\\TXT\\LEASTKB 1 RND 100 1\n"
      "ESC=*RETURN\n[END]\n\n"
      "[STATS_S]\nREGCOLOR=1\nANSI=C:\\RA\\STATS_S\nWINDOWX=25\nWINDOWY=8\nENTRIES=7\n" + kHeadTail +
      "MENU= Lastcallers today        #C:\\RA\\TXT\\LASTC0 1 RND 100 1\n"
      "MENU= Lastcallers yesterday    #C:\\RA\\TXT\\LASTC1 1 RND 100 1\n"
      "MENU= Before yesterday         #C:\\RA\\TXT\\LASTC2 1 RND 100 1\n"
      "MENU= Best day                 #C:\\RA\\TXT\\LASTCB 1 RND 100 1\n"
      "MENU= Daily Usage Graph Line 1 #C:\\RA\\TXT\\graph1 1 RND 100 1\n"
      "MENU= Daily Usage Graph Line 2 #C:\\RA\\TXT\\graph2 1 RND 100 1\n"
      "MENU= Daily Usage Graph Line 3 #C:\\RA\\TXT\\graph3 1 RND 100 1\n"
      "ESC=*RETURN\n[END]\n\n";
  // Compares the whole file, so padding before "#", the order of the sections and the empty line
  // after each "[END]" all count. ENTRIES must match the MENU lines: STATS_S has 7, four for last
  // callers and three graph lines.
  EXPECT_EQ(ReadControl(fake.fake), FileText(expected));
  EXPECT_EQ(fake->output,
            "\n---> Menü Generator für Tavik! Doors <---\n\n"
            "Als Parameter kann die Zahl der vorhandenen Enter-Prompts angegeben werden\n"
            "Konfiguration für Tavik! Doors wird erstellt...\n"
            "Das Menü befindet sich in doorstat.ctl\n"
            "Der Pfad in den \"ANSI=\" Einträgen muß noch eingestellt werden\n");
  // Both configuration files are opened deny-none read/write, as the door's own tools do.
  ASSERT_EQ(fake->openModes.size(), 2u);
  // 66 is 0x42, the DOS sharing mode 0x40 (deny none) plus access mode 2 (read/write). The size is
  // asserted first because this loop would pass on an empty list.
  for (uint8_t mode : fake->openModes) EXPECT_EQ(mode, 66);
}

// Only the first parameter counts, and it must be a number as a whole: "5x" is not read as 5. The
// range ends at 65535; 65536 and -3 give no suffix, just like 0. An empty parameter is not the
// same as none: it gives no suffix, while an empty list gives 100.
TEST(EnterSuffix, FromTheFirstParameter) {
  struct Case {
    std::vector<std::string> args;
    const char* suffix;
  } cases[] = {
      {{}, " 1 RND 100 1"},       {{"7"}, " 1 RND 7 1"},     {{"12", "3"}, " 1 RND 12 1"},
      {{"0"}, ""},                {{"abc"}, ""},             {{"5x"}, ""},
      {{"-3"}, ""},               {{"65535"}, " 1 RND 65535 1"}, {{"65536"}, ""},
      {{""}, ""},
  };
  // The message checks for an empty list before it takes args[0], since the first case has no
  // argument to print.
  for (const Case& c : cases)
    EXPECT_EQ(doormenu::EnterSuffix(c.args), c.suffix) << (c.args.empty() ? "(none)" : c.args[0]);
}

TEST_F(DoorMenuTest, ParameterZeroEndsEntryLinesAtTheFileName) {
  WriteLayouts(fake.fake, {{0, 10, "BEST"}, {42, 0, "LASTC"}});
  ASSERT_EQ(Run({"0"}), 0);
  std::string file = ReadControl(fake.fake);
  // The CR LF directly after BEST is the point of the search: not even a trailing blank may remain
  // of the suffix. ESC follows at once because BEST is the only entry of its menu.
  EXPECT_NE(file.find("\r\nMENU= Best Callers        #C:\\RA\\TXT\\BEST\r\nESC=*RETURN\r\n"),
            std::string::npos)
      << file;
  // The fixed graph lines take the same suffix as the lines from the layout file.
  EXPECT_NE(file.find("#C:\\RA\\TXT\\graph3\r\n"), std::string::npos);
}

TEST_F(DoorMenuTest, SectionsWithoutSwitchedOnStatisticsHaveNoMenuLines) {
  // Three ways to stay out of the menus: record 3 has length 0, while 26 and 31 are switched on
  // but belong to no menu.
  WriteLayouts(fake.fake, {{3, 0, "OFF"}, {26, 10, "NOTSHOWN"}, {31, 10, "NOLIST"}, {42, 0, "LC"}});
  ASSERT_EQ(Run(), 0);
  std::string file = ReadControl(fake.fake);
  for (const char* name : {"STATS_U", "STATS_W", "STATS_F"}) {
    std::string section = Section(file, name);
    EXPECT_NE(section.find("ENTRIES=0\r\n"), std::string::npos) << name;
    // With no entries the ESC line follows the last head line directly, without an empty MENU line
    // between them.
    EXPECT_NE(section.find("ANIMSPEED=3\r\nESC=*RETURN\r\n[END]\r\n"), std::string::npos) << section;
  }
  // Still seven, because neither the last-callers nor the graph lines depend on a list length.
  EXPECT_NE(Section(file, "STATS_S").find("ENTRIES=7\r\n"), std::string::npos);
  EXPECT_TRUE(file.ends_with("graph3 1 RND 100 1\r\nESC=*RETURN\r\n[END]\r\n\r\n"));
}

TEST_F(DoorMenuTest, LayoutFileEndingBeforeTheLastCallersRecord) {
  // 30 records: the statistics steps stop at the end, STATS_S keeps its graph lines.
  WriteLayouts(fake.fake, {{0, 10, "BEST"}, {29, 10, "NEWEST"}}, 30);
  ASSERT_EQ(Run(), 0);
  std::string file = ReadControl(fake.fake);
  // Record 29 is the last of 30 counted from 0, so it is still read before the file ends.
  EXPECT_NE(Section(file, "STATS_F").find("ENTRIES=1\r\n"), std::string::npos);
  EXPECT_NE(file.find("MENU= Newest Filez            #C:\\RA\\TXT\\NEWEST"), std::string::npos);
  std::string system = Section(file, "STATS_S");
  // Only the three graph lines are left of the seven; the other four take their name from record
  // 42, which this file does not reach.
  EXPECT_NE(system.find("ENTRIES=3\r\n"), std::string::npos) << system;
  EXPECT_EQ(system.find("Lastcallers"), std::string::npos);
  EXPECT_NE(system.find("ANIMSPEED=3\r\nMENU= Daily Usage Graph Line 1 #"), std::string::npos);
  // The missing record is only reported: the exit code stays 0 and the closing lines still appear.
  EXPECT_NE(fake->output.find("Kein Lastcaller-Layout in tavik!ra.cf2"), std::string::npos);
  EXPECT_TRUE(fake->output.ends_with("eingestellt werden\n"));
}

TEST_F(DoorMenuTest, OversizedLengthBytesCountOnlyTheCapacity) {
  std::string layouts = generator_fixture::LayoutBytes({{0, 10, "ABCDEFGH"}, {42, 0, "LASTCALL"}});
  // A layout record has 2282 bytes. The length byte of the name is at 2273 and its eight
  // characters fill 2274 to 2281, the end of the record, so a length of 255 taken literally would
  // run into the next record.
  layouts[2273] = static_cast<char>(255);               // name of record 0
  layouts[42 * 2282 + 2273] = static_cast<char>(200);   // last-callers name
  // A digit or letter is added to this name, and a DOS name holds eight characters, so seven
  // remain: LASTCAL becomes LASTCAL0. The X would show in the result if the eighth were used.
  layouts[42 * 2282 + 2274 + 7] = 'X';                  // its eighth character is not used
  WriteHostBytes(fake->Host("TAVIK/tavik!ra.cf2"), layouts);
  SetupConfig config = ConfigWithPaths(std::string(66, 'S'), "C:\\TXT");
  // Byte 0 of the string is its length. It claims 250 while 66 characters are stored, and the ANSI
  // line must show those 66 and then the backslash.
  reinterpret_cast<uint8_t*>(&config.SystemPaths[0])[0] = 250;
  WriteConfig(fake.fake, config);
  // Parameter 0 leaves the file name at the end of the line, so the CR LF in the searches proves
  // that no further character was taken along.
  ASSERT_EQ(Run({"0"}), 0);
  std::string file = ReadControl(fake.fake);
  EXPECT_NE(file.find("\r\nANSI=" + std::string(66, 'S') + "\\STATS_U\r\n"), std::string::npos);
  EXPECT_NE(file.find("#C:\\TXT\\ABCDEFGH\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("#C:\\TXT\\LASTCAL0\r\n"), std::string::npos);
  EXPECT_NE(file.find("#C:\\TXT\\LASTCALB\r\n"), std::string::npos);
}

TEST_F(DoorMenuTest, OlderShorterConfigurationStillGivesItsDirectories) {
  WriteLayouts(fake.fake, {{0, 10, "BEST"}, {42, 0, "LASTC"}});
  // Replaces the file from SetUp. Only the length is the older one, as ConfigWithPaths sets
  // Version to 3 here too; the directories must lie within the shorter part.
  WriteConfig(fake.fake, ConfigWithPaths("D:\\BBS", "D:\\BBS\\ANSI"), kSetupConfigVersion2Size);
  ASSERT_EQ(Run(), 0);
  EXPECT_NE(ReadControl(fake.fake).find("#D:\\BBS\\ANSI\\BEST 1 RND"), std::string::npos);
}

TEST(DoorMenuFailures, InputFilesThatCannotBeUsedEndWithExitCodeOne) {
  struct Case {
    const char* what;
    std::function<void(FakeOs&)> prepare;
    const char* report;
  } cases[] = {
      {"no cf1", [](FakeOs& f) { std::filesystem::remove(f.Host("TAVIK/tavik!ra.cf1")); },
       "! ERROR 002 : C:\\TAVIK\\TAVIK!RA.CF1 NOT FOUND\n"},
      {"no cf2", [](FakeOs& f) { std::filesystem::remove(f.Host("TAVIK/tavik!ra.cf2")); },
       "! ERROR 002 : C:\\TAVIK\\TAVIK!RA.CF2 NOT FOUND\n"},
      {"cf1 too short for the directories",
       [](FakeOs& f) { WriteConfig(f, ConfigWithPaths("C:\\RA", "C:\\RA\\TXT"), 233); },
       "! READ ERROR ON C:\\TAVIK\\TAVIK!RA.CF1: FILE ENDS TOO EARLY\n"},
      {"empty cf1", [](FakeOs& f) { WriteHostBytes(f.Host("TAVIK/tavik!ra.cf1"), ""); },
       "! READ ERROR ON C:\\TAVIK\\TAVIK!RA.CF1: FILE ENDS TOO EARLY\n"},
      {"doorstat.ctl is a directory",
       [](FakeOs& f) { std::filesystem::create_directories(f.Host("TAVIK/doorstat.ctl")); },
       "! ERROR 005 : ACCESS TO C:\\TAVIK\\DOORSTAT.CTL DENIED\n"},
  };
  for (const Case& c : cases) {
    ScopedFakeOs local;
    WriteConfig(local.fake, ConfigWithPaths("C:\\RA", "C:\\RA\\TXT"));
    WriteLayouts(local.fake, {{0, 10, "BEST"}});
    // Runs after both good files are written, so each case differs from a working setup in one
    // point only.
    c.prepare(local.fake);
    EXPECT_EQ(doormenu::RunDoorMenu(kDir, {}), 1) << c.what;
    // Only the end is compared, since other screen lines may stand before the report.
    EXPECT_TRUE(local->output.ends_with(c.report)) << c.what << "\n" << local->output;
    // Asks for a regular file, not for mere existence: in the last case a directory of that name
    // is there and stays.
    EXPECT_FALSE(std::filesystem::is_regular_file(local->Host("TAVIK/doorstat.ctl"))) << c.what;
  }
}

TEST_F(DoorMenuTest, FilesAreFoundWhateverTheirCase) {
  std::filesystem::rename(fake->Host("TAVIK/tavik!ra.cf1"), fake->Host("TAVIK/TAVIK!RA.CF1"));
  // Written directly because WriteLayouts uses the lower-case name. A list length of 1 is enough
  // to switch the statistic on.
  WriteHostBytes(fake->Host("TAVIK/Tavik!Ra.Cf2"), generator_fixture::LayoutBytes({{0, 1, "B"}}));
  ASSERT_EQ(Run(), 0) << fake->output;
  EXPECT_NE(ReadControl(fake.fake).find("#C:\\RA\\TXT\\B 1 RND"), std::string::npos);
}

// Whatever step fails, the former doorstat.ctl must keep its bytes. The exit code tells the kinds
// apart: 100 for reading, 101 for writing.
TEST(DoorMenuFailures, InputOutputErrorsLeaveTheFormerControlFile) {
  struct Case {
    bool write;
    int failAfter;
    int exitCode;
    const char* report;
  } cases[] = {
      {true, 1, 101, "! WRITE ERROR ON C:\\TAVIK\\DOORSTAT.CTL: INPUT/OUTPUT ERROR\n"},
      {false, 1, 100, "! READ ERROR ON C:\\TAVIK\\TAVIK!RA.CF1: INPUT/OUTPUT ERROR\n"},
      {false, 5, 100, "! READ ERROR ON C:\\TAVIK\\TAVIK!RA.CF2: INPUT/OUTPUT ERROR\n"},  // layout record 3
  };
  for (const Case& c : cases) {
    ScopedFakeOs local;
    WriteConfig(local.fake, ConfigWithPaths("C:\\RA", "C:\\RA\\TXT"));
    WriteLayouts(local.fake, {{0, 10, "BEST"}, {42, 0, "LASTC"}});
    WriteHostBytes(local->Host("TAVIK/doorstat.ctl"), "an older file");
    // Armed after the files are prepared, so the count applies to what the generator itself reads
    // or writes.
    if (c.write)
      local->FailWriteAfter(c.failAfter);
    else
      local->FailReadAfter(c.failAfter);
    EXPECT_EQ(doormenu::RunDoorMenu(kDir, {}), c.exitCode);
    EXPECT_TRUE(local->output.ends_with(c.report)) << local->output;
    EXPECT_EQ(ReadHostBytes(local->Host("TAVIK/doorstat.ctl")), "an older file") << c.report;
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(local->Host("TAVIK")))
      names.insert(entry.path().filename().string());
    // The exact set of names also catches a half-written file left behind under another name.
    EXPECT_EQ(names, (std::set<std::string>{"doorstat.ctl", "tavik!ra.cf1", "tavik!ra.cf2"})) << c.report;
  }
}

}  // namespace
