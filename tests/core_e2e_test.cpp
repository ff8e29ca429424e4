// The program's start-up, report header, exit codes and closing lines, run for real.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e_support.h"

namespace {

using e2e::Contains;

// Starts the real program on freshly generated boards and checks its report, its exit code and the
// files it leaves behind. Most tests damage or move one thing first, such as a configuration, a
// directory or an environment variable, and then look for the matching report line and code. A
// board is removed when its object goes out of scope, so the failure cases stand in blocks of
// their own and cannot affect each other. The last test leaves the main program aside and compares
// two generated boards byte by byte.
const char* kClosingOk = "■ TAVIK!RA beendet";

TEST(ProgramRun, BatchRunWritesTheHeaderAndEndsWithZero) {
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  e2e::RunResult r = bbs.Run("-L -S -G -E TODAY");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(Contains(r.output, "■ TAVIK!RA")) << r.output;
  EXPECT_TRUE(Contains(r.output, "  ∙ Parameter.................: -L -S -G -E TODAY \n")) << r.output;
  // Neither the directory name TAVIK nor the parameters hold a number, so the line falls back to
  // 1.
  EXPECT_TRUE(Contains(r.output, "  ∙ Line......................: 1\n")) << r.output;
  // The report shows DOS paths, although drive C: is mapped to the temporary directory of the
  // sample.
  EXPECT_TRUE(Contains(r.output, "■ Pfade\n  ∙ System....................: C:\\RA\\\n")) << r.output;
  EXPECT_TRUE(Contains(r.output, "  ∙ Ansi/Ascii................: C:\\TAVIK\\DISPLAY\\\n")) << r.output;
  EXPECT_TRUE(r.output.ends_with(std::string(kClosingOk) + "\n")) << r.output;
  // The run stamped today's date into the configuration.
  std::string cf1 = e2e::ReadFile(bbs.Path("TAVIK/tavik!ra.cf1"));
  // Has to stop the test on failure, since the checks below index into the bytes.
  ASSERT_EQ(cf1.size(), 1913u);
  EXPECT_EQ(cf1[8], 3);
  // The two bytes are joined by OR, so a date with one zero byte passes and only two zeros fail.
  EXPECT_NE(cf1[29] | cf1[30], 0);
}

TEST(ProgramRun, TasksRunInTheirFixedOrder) {
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated);
  // Given in reverse on purpose: the last callers must still come first in the report.
  e2e::RunResult r = bbs.Run("-S -L");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  size_t lastCallers = r.output.find("■ Lastcallers");
  size_t statistics = r.output.find("■ Erstelle User-Statistiken");
  ASSERT_NE(lastCallers, std::string::npos) << r.output;
  ASSERT_NE(statistics, std::string::npos) << r.output;
  EXPECT_LT(lastCallers, statistics);
}

TEST(ProgramRun, LineNumberFromTheDirectoryAndTheSwitch) {
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated);
  std::filesystem::create_directories(bbs.Path("NODE12"));
  // The program goes by the directory it is started from, so a link in NODE12 is enough to give it
  // the number 12.
  std::filesystem::create_symlink(bbs.Path("TAVIK/tavik!ra"), bbs.Path("NODE12/tavik!ra"));
  // The upper-case name also shows that the configuration is found regardless of case.
  std::filesystem::copy_file(bbs.Path("TAVIK/tavik!ra.cf1"), bbs.Path("NODE12/TAVIK!RA.CF1"));
  struct Case {
    const char* args;
    const char* line;
  } cases[] = {{"-G", "12"}, {"-G -N5", "5"}, {"-G -n7", "7"}, {"-G /N7", "7"}, {"-G -N -Nx", "12"}};
  for (const Case& c : cases) {
    // bbs.Run would start in TAVIK, so the command and the drive mapping are given here directly.
    e2e::RunResult r = e2e::RunCommand(bbs.Path("NODE12"), "./tavik!ra " + std::string(c.args),
                                       {{"TAVIKRA_DRIVE_C", bbs.root}});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Contains(r.output, std::string("  ∙ Line......................: ") + c.line + "\n"))
        << c.args << "\n" << r.output;
  }
}

TEST(ProgramRun, ExitCodesOfTheFailures) {
  {
    e2e::SampleBbs bbs;
    std::filesystem::remove(bbs.Path("RA/CONFIG.RA"));
    e2e::RunResult r = bbs.Run("-G");
    EXPECT_EQ(r.exitCode, 30) << r.output;
    EXPECT_TRUE(Contains(r.output, "  ! Datei C:\\RA\\config.ra nicht gefunden\n")) << r.output;
    EXPECT_TRUE(Contains(r.output, "■ Tavik!Ra mit Errorlevel 30 abgebrochen\n")) << r.output;
  }
  {
    e2e::SampleBbs bbs;
    // The file is there but too short, which ends with 100, the code of a failed read, and not
    // with the 30 of a missing file.
    std::filesystem::resize_file(bbs.Path("RA/CONFIG.RA"), 6000);
    e2e::RunResult r = bbs.Run("-G");
    EXPECT_EQ(r.exitCode, 100) << r.output;
    EXPECT_TRUE(Contains(r.output, "■ Tavik!Ra mit Errorlevel 100 abgebrochen\n")) << r.output;
  }
  {
    e2e::SampleBbs bbs;
    std::string cf1 = e2e::ReadFile(bbs.Path("TAVIK/tavik!ra.cf1"));
    // Flips a single bit. The size stays right, so only the checksum can give the damage away.
    cf1[600] ^= 0x40;
    e2e::WriteFile(bbs.Path("TAVIK/tavik!ra.cf1"), cf1);
    e2e::RunResult r = bbs.Run("-G");
    EXPECT_EQ(r.exitCode, 40) << r.output;
    EXPECT_TRUE(Contains(r.output, "Config-File kaputt :-(\n■ Tavik!Ra mit Errorlevel 40 abgebrochen\n"))
        << r.output;
    // An ordinary run saves the configuration at its end; a refused one must leave the damaged
    // file as it was.
    EXPECT_EQ(e2e::ReadFile(bbs.Path("TAVIK/tavik!ra.cf1")), cf1);
  }
  {
    e2e::SampleBbs bbs;
    // TAVIKRA_FAULTS works in the test build only, so the link has to be switched before the run.
    e2e::UseTestBuild(bbs.TavikDir());
    e2e::RunResult r = bbs.Run("-G", {{"TAVIKRA_FAULTS", "alloc"}});
    EXPECT_EQ(r.exitCode, 10) << r.output;
    EXPECT_TRUE(Contains(r.output, "■ Zu wenig Speicher\n")) << r.output;
  }
  {
    // The first write of a -G run is the configuration at its end.
    e2e::SampleBbs bbs;
    e2e::UseTestBuild(bbs.TavikDir());
    e2e::RunResult r = bbs.Run("-G", {{"TAVIKRA_FAULTS", "write=1"}});
    EXPECT_EQ(r.exitCode, 101) << r.output;
    EXPECT_TRUE(Contains(r.output, "■ Tavik!Ra mit Errorlevel 101 abgebrochen\n")) << r.output;
  }
  {
    // A configuration that cannot be opened ends with 0 after its report.
    e2e::SampleBbs bbs;
    std::filesystem::remove(bbs.Path("TAVIK/tavik!ra.cf1"));
    // A directory of the same name cannot be opened as a file, whatever rights the tests run with.
    std::filesystem::create_directory(bbs.Path("TAVIK/tavik!ra.cf1"));
    e2e::RunResult r = bbs.Run("-G");
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Contains(r.output, "verweigert\n")) << r.output;
  }
}

TEST(ProgramRun, SetupWithoutTerminalChangesNothing) {
  e2e::SampleBbs bbs;
  std::filesystem::remove(bbs.Path("TAVIK/tavik!ra.cf1"));
  // With no configuration, -G ends in the setup like the others. The board is shared by all
  // rounds, so a file left by one would also spoil the next.
  for (const char* args : {"", "-D", "-U", "-G"}) {
    e2e::RunResult r = bbs.Run(args);
    EXPECT_EQ(r.exitCode, 1) << args << r.output;
    EXPECT_TRUE(Contains(r.output, "Terminal")) << r.output;
    EXPECT_FALSE(std::filesystem::exists(bbs.Path("TAVIK/tavik!ra.cf1"))) << args;
  }
  // An existing but empty configuration means a new installation: setup again.
  e2e::WriteFile(bbs.Path("TAVIK/tavik!ra.cf1"), "");
  e2e::RunResult r = bbs.Run("-G");
  EXPECT_EQ(r.exitCode, 1) << r.output;
  EXPECT_FALSE(Contains(r.output, "■ TAVIK!RA 1")) << r.output;
  // The refused setup must not write a default configuration into the empty file either.
  EXPECT_EQ(e2e::ReadFile(bbs.Path("TAVIK/tavik!ra.cf1")), "");
}

TEST(ProgramRun, RaVariableWinsOverTheConfiguredSystemDirectory) {
  e2e::SampleBbs bbs;
  std::filesystem::create_directories(bbs.Path("OTHER"));
  // CONFIG.RA is read from the system directory, so OTHER needs a copy; without it the run would
  // end with 30.
  std::filesystem::copy_file(bbs.Path("RA/CONFIG.RA"), bbs.Path("OTHER/CONFIG.RA"));
  e2e::RunResult r = bbs.Run("-G", {{"RA", "C:\\OTHER"}});
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(Contains(r.output, "  ∙ System....................: C:\\OTHER\\\n")) << r.output;
}

}  // namespace

namespace {

// Same seed, same bytes: the sample depends on the seed and the date only.
TEST(SampleBbs, SameSeedGivesTheSameFiles) {
  e2e::SampleBbs first("--seed 11 --users 80");
  e2e::SampleBbs second("--seed 11 --users 80");
  ASSERT_TRUE(first.generated && second.generated);
  int files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(first.root)) {
    // is_regular_file follows links, so links need their own test. The tavik!ra of a board is a
    // link to the built program and not generated data.
    if (!entry.is_regular_file() || entry.is_symlink()) continue;
    std::string relative = std::filesystem::relative(entry.path(), first.root).string();
    // A file missing from the second board reads as empty and so shows up as a difference if the
    // first has bytes in it.
    EXPECT_EQ(e2e::ReadFile(entry.path().string()), e2e::ReadFile(second.Path(relative))) << relative;
    ++files;
  }
  // Without a minimum, a generator that wrote nothing would pass, as the loop would have compared
  // no files.
  EXPECT_GT(files, 20);
}

}  // namespace
