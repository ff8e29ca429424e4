// The command lines of the four programs and the report lines a sysop acts
// on: help and version, unknown switches, missing files and drives.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sstream>

#include "e2e_support.h"

namespace {

using e2e::Contains;

// Runs the built programs as a user would, through a shell, and compares exit codes, printed text
// and files with what is expected. The tests that touch a board each generate their own, change or
// remove files in it, start a program in its directory and search the report. Where it matters
// which stream a line goes to, RunApart splits the two; elsewhere the merged output of the support
// helpers is enough. The expected texts are exact, blanks and line ends included, so a reworded
// report has to be changed here too.
struct Streams {
  int exitCode = -1;
  std::string out, err;
};

// Runs a program of the build with standard output and standard error apart.
Streams RunApart(const std::string& cwd, const std::string& program, const std::string& args,
                 const std::vector<std::pair<std::string, std::string>>& env = {}) {
  // mkstemp fills the X's in place and creates the file, which reserves the name. The descriptor
  // is closed at once because the shell opens the file by name.
  char errName[] = "/tmp/tverrXXXXXX";
  int fd = mkstemp(errName);
  if (fd >= 0) close(fd);
  std::string inner = e2e::Quote(program) + " " + args + " 2>" + e2e::Quote(errName);
  // RunCommand appends its own "2>&1" to the command line, and of two redirections the later one
  // wins. The inner shell keeps "2>" out of its reach, so standard error lands in the file and
  // r.output holds standard output alone.
  e2e::RunResult r = e2e::RunCommand(cwd, "sh -c " + e2e::Quote(inner), env);
  Streams s{r.exitCode, r.output, e2e::ReadFile(errName)};
  std::filesystem::remove(errName);
  return s;
}

std::string Bin(const std::string& program) { return e2e::BinDir() + "/" + program; }

// Every file below a directory with its bytes.
std::map<std::string, std::string> Snapshot(const std::string& dir) {
  std::map<std::string, std::string> files;
  // is_regular_file follows links, so a linked program is listed with the bytes of its target.
  // Directories are not listed: a new empty one leaves two snapshots equal.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir))
    if (entry.is_regular_file())
      files[std::filesystem::relative(entry.path(), dir).string()] = e2e::ReadFile(entry.path().string());
  return files;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // A closing line feed adds no empty line at the end, and a last line without one still counts.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(CommandLine, HelpAndVersionAnswerAloneAndChangeNothing) {
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  const std::map<std::string, std::string> before = Snapshot(bbs.root);
  struct Case {
    std::string program, args, usage;
  } cases[] = {
      {"./tavik!ra", "--help", "Aufruf: tavikra [-L] [-S] [-G] [-E] [-N<Zahl>]"},
      // Among task letters, too: nothing runs.
      {"./tavik!ra", "-L -S --help", "Aufruf: tavikra"},
      {"./tavik!ra", "--version", "tavik!ra (TAVIK!RA) "},
      {Bin("doormenu"), "--help", "Aufruf: doormenu [Zahl]"},
      {Bin("doormenu"), "--version", "doormenu (TAVIK!RA) "},
      {Bin("statmenu"), "--help", "Aufruf: statmenu"},
      {Bin("statmenu"), "--version", "statmenu (TAVIK!RA) "},
      {Bin("samplebbs"), "--help", "usage: samplebbs DIR"},
      {Bin("samplebbs"), "--version", "samplebbs (TAVIK!RA) "},
  };
  std::string version;
  for (const Case& c : cases) {
    // The working directory has to be TAVIK because "./tavik!ra" is relative to it.
    Streams s = RunApart(bbs.TavikDir(), c.program, c.args, {{"TAVIKRA_DRIVE_C", bbs.root}});
    std::string what = c.program + " " + c.args;
    EXPECT_EQ(s.exitCode, 0) << what << "\n" << s.out << s.err;
    EXPECT_TRUE(s.out.starts_with(c.usage)) << what << "\n" << s.out;
    EXPECT_TRUE(s.out.ends_with("\n")) << what;
    EXPECT_EQ(s.err, "") << what;
    // The square opens the headings of a real run, so none may show up in an answer to --help or
    // --version.
    EXPECT_FALSE(Contains(s.out, "■")) << what << "\n" << s.out;
    if (c.args == "--version") {
      // One version for all four, the one in the title line.
      std::string v = s.out.substr(c.usage.size());
      // The first --version case sets the value and the later ones are held against it. It still
      // ends in the line feed, which is cut off again for the title line below.
      if (version.empty()) version = v;
      EXPECT_EQ(v, version) << what;
    }
  }
  EXPECT_EQ(Snapshot(bbs.root), before);
  // samplebbs takes a directory as its argument and could read --help as one. The snapshots would
  // miss it if it were empty, hence this check of its own.
  EXPECT_FALSE(std::filesystem::exists(bbs.Path("TAVIK/--help")));
  ASSERT_FALSE(version.empty());
  e2e::RunResult run = bbs.Run("-G");
  EXPECT_TRUE(Contains(run.output, "■ TAVIK!RA " + version.substr(0, version.size() - 1) + " - "))
      << run.output;
}

TEST(CommandLine, TheNewestChangelogEntryIsTheProgramsVersion) {
  std::istringstream changelog(e2e::ReadFile((e2e::SourceDir() / "CHANGELOG.md").string()));
  std::string newest;
  // The loop ends at the first heading, the topmost entry. In "## 1.2.3 - date" the next blank is
  // at index 8, and 8 - 3 gives the five characters "1.2.3".
  for (std::string line; newest.empty() && std::getline(changelog, line);)
    if (line.starts_with("## ")) newest = line.substr(3, line.find(' ', 3) - 3);  // "## 1.2.3 - date"
  ASSERT_FALSE(newest.empty()) << "no entry in CHANGELOG.md";
  e2e::RunResult run = e2e::RunCommand(".", e2e::Quote(Bin("tavik!ra")) + " --version");
  // The output holds both streams, so equality also shows that nothing went to standard error.
  EXPECT_EQ(run.output, "tavik!ra (TAVIK!RA) " + newest + "\n");
}

TEST(CommandLine, SampleBbsTakesNoOptionForItsDirectory) {
  char name[] = "/tmp/tvXXXXXX";
  std::string dir = mkdtemp(name);
  // None of these names a directory: unknown switches, known ones on their own, a lone dash and no
  // argument at all.
  for (const char* args : {"-x", "--users 5", "--quiet", "-", ""}) {
    Streams s = RunApart(dir, Bin("samplebbs"), args);
    EXPECT_EQ(s.exitCode, 2) << args;
    EXPECT_TRUE(s.err.starts_with("usage: samplebbs DIR")) << args << "\n" << s.err;
    EXPECT_EQ(s.out, "") << args;
  }
  // Here a directory is given and the bad switch comes last. The directory must still be empty
  // afterwards, which shows that "bbs" is not created before all arguments have been checked.
  Streams s = RunApart(dir, Bin("samplebbs"), "bbs --quiet --bogus");
  EXPECT_EQ(s.exitCode, 2);
  EXPECT_TRUE(s.err.starts_with("usage: samplebbs DIR")) << s.err;
  EXPECT_TRUE(std::filesystem::is_empty(dir));
  std::filesystem::remove_all(dir);
}

// A typing error in a crontab is named in the report; plain words stay
// silent; the exit code stays 0.
TEST(CommandLine, SwitchesThatMatchNothingAreReported) {
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  const std::string noTask = "  ! Kein Task angegeben (-L, -S, -G oder -E) - nichts zu tun\n";
  struct Case {
    const char* args;
    std::vector<std::string> ignored;
    bool task;
    // The number wraps at 256: 300 runs as 300 - 256 = 44, -1 as 255 and 256 as 0. With two
    // numbers out of range, as in "-N256 -N300", the first is the one reported and used.
    const char* line = "";  // the report of a line number beyond a byte
  } cases[] = {
      {"-G", {}, true},
      {"-G TODAY -N5 /g", {}, true},
      {"-G -X", {"-X"}, true},
      {"-LS", {"-LS"}, false},
      {"--L -Nx /", {"--L", "-Nx", "/"}, false},
      {"TODAY", {}, false},
      {"-N3", {}, false},
      {"-G -N300", {}, true, "  ! Line 300 gibt es nicht (0 bis 255) - läuft als Line 44\n"},
      {"-G -n-1", {}, true, "  ! Line -1 gibt es nicht (0 bis 255) - läuft als Line 255\n"},
      {"-G -N255", {}, true},
      {"-G -N256 -N300", {}, true, "  ! Line 256 gibt es nicht (0 bis 255) - läuft als Line 0\n"},
  };
  for (const Case& c : cases) {
    e2e::RunResult r = bbs.Run(c.args);
    EXPECT_EQ(r.exitCode, 0) << c.args << "\n" << r.output;
    // Built in the order of the report: one line for each unknown parameter, then the missing
    // task, then the line number.
    std::string expected;
    for (const std::string& p : c.ignored) expected += "  ! Parameter " + p + " unbekannt - wird ignoriert\n";
    if (!c.task) expected += noTask;
    expected += c.line;
    // Right below the parameters they are about.
    size_t at = r.output.find("  ∙ Parameter.................: ");
    ASSERT_NE(at, std::string::npos) << r.output;
    size_t end = r.output.find('\n', at) + 1;
    // Compares everything between the parameter line and the "Line" entry, so a report too many
    // fails as well as one too few. For plain "-G" nothing at all may stand there.
    EXPECT_EQ(r.output.substr(end, r.output.find("  ∙ Line", end) - end), expected)
        << c.args << "\n" << r.output;
    EXPECT_TRUE(r.output.ends_with("■ TAVIK!RA beendet\n")) << r.output;
  }
}

// Missing header files half way through the areas: the bar breaks for each
// report and goes on below it.
TEST(ReportLines, AReportDuringAProgressBarStartsALineOfItsOwn) {
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  // Two neighbouring areas, so that the bar is interrupted twice within one step.
  for (const char* file : {"FDB20.HDR", "FDB21.HDR"})
    ASSERT_TRUE(std::filesystem::remove(bbs.Path(std::string("RA/FILEBASE/HDR/") + file))) << file;

  e2e::RunResult r = bbs.Run("-S");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::vector<std::string> reports;
  for (const std::string& line : Lines(r.output)) {
    // No report is tacked on to another line.
    EXPECT_TRUE(line.find("! ") == std::string::npos || line.starts_with("  ! ") || line.starts_with("! "))
        << line;
    if (line.starts_with("  ! Datei ")) reports.push_back(line);
  }
  EXPECT_EQ(reports, (std::vector<std::string>{"  ! Datei C:\\RA\\FILEBASE\\HDR\\fdb20.hdr nicht gefunden",
                                               "  ! Datei C:\\RA\\FILEBASE\\HDR\\fdb21.hdr nicht gefunden"}))
      << r.output;

  const std::string label = "  ∙ Sortiere Daten............: ";
  // Searches backwards from the first report to the nearest label before it, which is the step the
  // report broke into.
  size_t stepStart = r.output.rfind(label, r.output.find(reports.empty() ? "?" : reports[0]));
  ASSERT_NE(stepStart, std::string::npos) << r.output;
  // Five lines are expected: bar, report, bar, report, full bar. The even indexes hold the bars
  // and the odd ones the reports.
  std::vector<std::string> step = Lines(r.output.substr(stepStart));
  ASSERT_GE(step.size(), 5u) << r.output;
  // Label and the marks so far, again below each report; the last one full.
  EXPECT_EQ(step[1], reports[0]);
  EXPECT_EQ(step[3], reports[1]);
  for (int at : {0, 2}) {
    // The min keeps substr from throwing when a line is shorter than the label; the marks are then
    // empty and the check below fails with the line shown.
    std::string marks = step[at].substr(std::min(label.size(), step[at].size()));
    EXPECT_TRUE(step[at].starts_with(label) && marks.size() > 0 && marks.size() < 40 &&
                marks == std::string(marks.size(), 'o'))
        << step[at];
  }
  // The bar drawn again below the first report repeats the marks already reached and may only add
  // to them.
  EXPECT_TRUE(step[2].starts_with(step[0])) << r.output;
  EXPECT_EQ(step[4], label + std::string(40, 'o') + " OK!") << r.output;
}

TEST(ReportLines, WhatIsMissingIsNamed) {
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  {
    // RemoteAccess on a drive that has no directory.
    e2e::RunResult r = bbs.Run("-G", {{"RA", "D:\\RA"}});
    EXPECT_EQ(r.exitCode, 30) << r.output;
    EXPECT_TRUE(Contains(r.output,
                         "  ! Pfad D:\\RA\\ nicht vorhanden\n"
                         "  ! Laufwerk D: ist keinem Verzeichnis zugeordnet - TAVIKRA_DRIVE_D setzen\n"))
        << r.output;
    // Drive D: now has a directory assigned, though one that does not exist. The path is still
    // reported, but the hint to set TAVIKRA_DRIVE_D must be gone.
    r = bbs.Run("-G", {{"RA", "D:\\RA"}, {"TAVIKRA_DRIVE_D", bbs.Path("NONE")}});
    EXPECT_EQ(r.exitCode, 30) << r.output;
    EXPECT_TRUE(Contains(r.output, "  ! Pfad D:\\RA\\ nicht vorhanden\n")) << r.output;
    EXPECT_FALSE(Contains(r.output, "Laufwerk")) << r.output;
  }
  {
    // The configuration the setup would have made, missing or empty.
    const std::string cf1 = bbs.Path("TAVIK/tavik!ra.cf1");
    // Without a configuration even a batch task leads to the setup, which cannot run because
    // RunCommand takes standard input from /dev/null.
    std::filesystem::remove(cf1);
    e2e::RunResult r = bbs.Run("-L");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(Contains(r.output,
                         "■ Das Setup braucht ein Terminal; ohne Terminal laufen nur die Tasks -L -S -G -E\n"
                         "  ! Keine Konfiguration: " + cf1 + " nicht gefunden\n"))
        << r.output;
    EXPECT_FALSE(std::filesystem::exists(cf1));
    // An empty file leads to the setup just as a missing one does, but the report has to tell the
    // two apart.
    e2e::WriteFile(cf1, "");
    r = bbs.Run("-L");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_TRUE(Contains(r.output, "  ! Keine Konfiguration: " + cf1 + " ist leer\n")) << r.output;
    // Asked for, the setup needs no such line.
    r = bbs.Run("-D");
    EXPECT_EQ(r.exitCode, 1) << r.output;
    EXPECT_FALSE(Contains(r.output, "Keine Konfiguration")) << r.output;
  }
  {
    // The message belongs on standard error with exit code 2, and standard output stays empty.
    std::filesystem::remove(bbs.Path("TAVIK/tavik!ra.cf2"));
    Streams s = RunApart(bbs.TavikDir(), Bin("statmenu"), "");
    EXPECT_EQ(s.exitCode, 2);
    EXPECT_EQ(s.out, "");
    EXPECT_EQ(s.err,
              "statmenu: Datei tavik!ra.cf2 nicht gefunden - statmenu im Verzeichnis von tavik!ra starten\n");
  }
}

}  // namespace
