// doormenu and statmenu run for real in the sample BBS's TAVIK directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_support.h"

namespace {

using e2e::Contains;

// ReadSampleLayouts steps through tavik!ra.cf2 by this size, and its offsets count from the start
// of a record. The 43 layouts the tests ask for take 43 * 2282 = 98126 bytes.
constexpr size_t kLayoutSize = 2282;
// The statmenu test multiplies this by the number of expected records and compares the result with
// the exact size of each menu file.
constexpr size_t kMenuRecord = 464;

struct SampleLayout {
  bool on;
  std::string name;
};

// Switched-off layouts are kept too, so a layout's index in the result is its record number in the
// file; the tests pick ranges and single records by that number. An incomplete record at the end
// is dropped.
std::vector<SampleLayout> ReadSampleLayouts(const std::string& path) {
  std::string bytes = e2e::ReadFile(path);
  std::vector<SampleLayout> layouts;
  for (size_t at = 0; at + kLayoutSize <= bytes.size(); at += kLayoutSize) {
    // The name is a length byte at 2273 followed by its characters. The cast keeps a byte above
    // 127 from turning into a huge size, and the limit of 8 keeps the name inside the record: 2274
    // + 8 = 2282.
    size_t length = std::min<size_t>(static_cast<uint8_t>(bytes[at + 2273]), 8);
    layouts.push_back({bytes[at + 1920] != 0, bytes.substr(at + 2274, length)});
  }
  return layouts;
}

// Starts the program inside the board's TAVIK directory, where it finds its configuration and
// leaves its output. Tests that inject faults pass the test builds' directory as `binDir`.
e2e::RunResult RunGenerator(const e2e::SampleBbs& bbs, const std::string& program,
                            const std::string& args = "",
                            std::vector<std::pair<std::string, std::string>> env = {},
                            const std::string& binDir = e2e::BinDir()) {
  env.emplace_back("TAVIKRA_DRIVE_C", bbs.root);
  return e2e::RunCommand(bbs.TavikDir(), e2e::Quote(binDir + "/" + program) + " " + args, env);
}

TEST(Generators, DoorMenuListsTheSampleStatistics) {
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  // The platform finds the configuration files whatever their case.
  std::filesystem::rename(bbs.Path("TAVIK/tavik!ra.cf1"), bbs.Path("TAVIK/TAVIK!RA.CF1"));
  std::vector<SampleLayout> layouts = ReadSampleLayouts(bbs.Path("TAVIK/tavik!ra.cf2"));
  // Fatal on purpose: the code below indexes up to record 42.
  ASSERT_EQ(layouts.size(), 43u);

  e2e::RunResult r = RunGenerator(bbs, "doormenu");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(Contains(r.output, "---> Menü Generator für Tavik! Doors <---\n")) << r.output;
  EXPECT_TRUE(Contains(r.output, "Das Menü befindet sich in doorstat.ctl\n")) << r.output;
  std::string ctl = e2e::ReadFile(bbs.Path("TAVIK/doorstat.ctl"));
  EXPECT_TRUE(Contains(ctl, "[STATS_U]\r\nREGCOLOR=1\r\nANSI=C:\\RA\\STATS_U\r\n")) << ctl;
  int users = 0;
  // Records 0 to 19 are the ones counted for this menu. A switched-off one is passed over, so
  // `users` must equal the ENTRIES number.
  for (int record = 0; record < 20; ++record) {
    if (!layouts[record].on) continue;
    ++users;
    EXPECT_TRUE(Contains(ctl, " #C:\\TAVIK\\DISPLAY\\" + layouts[record].name + " 1 RND 100 1\r\n"))
        << layouts[record].name;
  }
  EXPECT_TRUE(Contains(ctl, "WINDOWY=1\r\nENTRIES=" + std::to_string(users) + "\r\n"));
  // Seven characters leave room for the day's own character as the eighth, which the loop adds.
  std::string callers = layouts[42].name.substr(0, 7);
  for (const char* day : {"0", "1", "2", "B"})
    EXPECT_TRUE(Contains(ctl, "#C:\\TAVIK\\DISPLAY\\" + callers + day + " 1 RND 100 1\r\n")) << day;

  // The entries name the display files that TAVIK!RA's L and S tasks write.
  r = bbs.Run("-L -S");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // This goes on to record 25, past the 20 checked in the menu.
  for (int record = 0; record < 26; ++record) {
    if (layouts[record].on)
      EXPECT_TRUE(std::filesystem::exists(bbs.Path("TAVIK/DISPLAY/" + layouts[record].name + ".asc")))
          << layouts[record].name;
  }
  EXPECT_TRUE(std::filesystem::exists(bbs.Path("TAVIK/DISPLAY/" + callers + "0.asc")));

  // With the argument 0 an entry ends right after the display file's name, without the price and
  // RND part.
  r = RunGenerator(bbs, "doormenu", "0");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  ctl = e2e::ReadFile(bbs.Path("TAVIK/doorstat.ctl"));
  EXPECT_FALSE(Contains(ctl, "RND"));
  EXPECT_TRUE(Contains(ctl, "#C:\\TAVIK\\DISPLAY\\graph3\r\n"));
}

TEST(Generators, StatMenuWritesTwoMenusWithTheirQuestionnaires) {
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  std::vector<SampleLayout> layouts = ReadSampleLayouts(bbs.Path("TAVIK/tavik!ra.cf2"));
  ASSERT_EQ(layouts.size(), 43u);
  e2e::RunResult r = RunGenerator(bbs, "statmenu");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(r.output, "");

  // Each `on` adds 1 or 0. Records 26, 27 and 42 are in neither sum.
  size_t firstItems = 0, fileItems = 0;
  for (int record = 0; record < 26; ++record) firstItems += layouts[record].on;
  for (int record = 28; record < 42; ++record) fileItems += layouts[record].on;
  // Three records come on top of the layouts: with 10 switched on, the file has 13 * 464 = 6032
  // bytes.
  EXPECT_EQ(e2e::ReadFile(bbs.Path("TAVIK/statz.mnu")).size(), (3 + firstItems) * kMenuRecord);
  // Seven more entries stand here whatever the layouts say; the questionnaire checks below look at
  // keys 1 and 7 among others.
  EXPECT_EQ(e2e::ReadFile(bbs.Path("TAVIK/statz2.mnu")).size(), (3 + 7 + fileItems) * kMenuRecord);
  std::string q1 = e2e::ReadFile(bbs.Path("TAVIK/statz.q-a"));
  std::string q2 = e2e::ReadFile(bbs.Path("TAVIK/statz2.q-a"));
  EXPECT_TRUE(q1.starts_with("menucmnd 5 statz\r\n\r\n:nochmal\r\n")) << q1;
  EXPECT_TRUE(q1.ends_with("menucmnd 5 statz\r\nendif\r\n\r\ngoto nochmal\r\n\r\n:ENDE\r\nquit\r\n"));
  EXPECT_TRUE(Contains(q1, "if 1 = \"1\" then\r\nmenucmnd 5 " + layouts[0].name + "\r\n")) << q1;
  EXPECT_TRUE(Contains(q2, "if 1 = \"1\" then\r\nmenucmnd 5 " + layouts[42].name.substr(0, 7) + "0\r\n"));
  EXPECT_TRUE(Contains(q2, "if 1 = \"7\" then\r\nmenucmnd 5 graph3\r\n"));
  EXPECT_TRUE(Contains(q2, "if 1 = \"A\" then\r\nmenucmnd 5 "));
}

TEST(Generators, AFullDiskLeavesNoHalfWrittenFile) {
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  // The test build is needed because it reacts to TAVIKRA_FAULTS.
  e2e::RunResult r = RunGenerator(bbs, "doormenu", "", {{"TAVIKRA_FAULTS", "full=1"}}, e2e::TestBinDir());
  EXPECT_EQ(r.exitCode, 101) << r.output;
  EXPECT_TRUE(Contains(r.output, "! WRITE ERROR ON DOORSTAT.CTL: DISK FULL\n")) << r.output;
  EXPECT_FALSE(std::filesystem::exists(bbs.Path("TAVIK/doorstat.ctl")));

  r = RunGenerator(bbs, "statmenu", "", {{"TAVIKRA_FAULTS", "full=2"}}, e2e::TestBinDir());
  EXPECT_EQ(r.exitCode, 101) << r.output;
  EXPECT_TRUE(Contains(r.output, "Schreibfehler in statz.q-a: Datenträger voll\n")) << r.output;
  // The failure is reported for statz.q-a, yet statz.mnu must be gone as well: the menus and
  // questionnaires come as a set or not at all.
  EXPECT_FALSE(std::filesystem::exists(bbs.Path("TAVIK/statz.mnu")));
  EXPECT_FALSE(std::filesystem::exists(bbs.Path("TAVIK/statz.q-a")));
  EXPECT_FALSE(std::filesystem::exists(bbs.Path("TAVIK/statz2.mnu")));
}

TEST(Generators, MissingConfigurationFiles) {
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  std::filesystem::remove(bbs.Path("TAVIK/tavik!ra.cf2"));
  e2e::RunResult r = RunGenerator(bbs, "doormenu");
  // The two programs report the same missing file with different exit codes, 1 here and 2 for
  // statmenu.
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_TRUE(Contains(r.output, "! ERROR 002 : TAVIK!RA.CF2 NOT FOUND\n")) << r.output;
  EXPECT_FALSE(std::filesystem::exists(bbs.Path("TAVIK/doorstat.ctl")));
  r = RunGenerator(bbs, "statmenu");
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_EQ(r.output,
            "statmenu: Datei tavik!ra.cf2 nicht gefunden - statmenu im Verzeichnis von tavik!ra starten\n");
  EXPECT_FALSE(std::filesystem::exists(bbs.Path("TAVIK/statz.mnu")));
}

}  // namespace
