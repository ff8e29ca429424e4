// The installed programs, run as a sysop runs them: `cmake --install` of the
// build under test into a temporary prefix, a board made by the installed
// samplebbs, and the crontab and systemd units of docs/running-on-a-board.md
// run as written, the way cron and systemd start them.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "board_document.h"
#include "callers/call_record.h"
#include "e2e_support.h"
#include "installation.h"
#include "markdown_blocks.h"

namespace {

namespace fs = std::filesystem;
using namespace board_doc;

// These must be regular files in the installed bin directory; tavik!ra is left out because it is a
// link, checked separately.
const char* const kPrograms[] = {"tavikra", "doormenu", "statmenu", "samplebbs"};

using e2e::Block;
using e2e::BuildDir;
using e2e::FencedBlocks;
using e2e::Installation;
using e2e::Replaced;
using e2e::TempDir;
using e2e::Trim;

// A board made by the installed samplebbs, with two lines.
struct InstalledBoard {
  // Members are initialised in the order they are declared: `root` is built from `dir.path`, so
  // `dir` has to stay above it, and the constructor body needs all of them.
  Installation installed;
  TempDir dir;
  std::string root = dir.path + "/c";
  e2e::RunResult generated;
  // samplebbs runs only after a successful install. A constructor cannot use ASSERT, so both
  // results are kept and each test passes the board to Ready first.
  InstalledBoard() {
    if (installed.result.exitCode == 0)
      generated = e2e::RunCommand(dir.path, e2e::Quote(installed.Bin("samplebbs")) + " " + e2e::Quote(root) +
                                                " --quiet --users 60 --lines 2");
  }
  std::string TavikDir() const { return root + "/TAVIK"; }
  // Lines of the calls in today's day file.
  std::set<int> LinesInDayFile() const {
    std::string bytes = e2e::ReadFile(TavikDir() + "/tavik!ra.ls0");
    std::set<int> lines;
    // Only whole records are read, so a file shorter than one record gives an empty set.
    for (size_t at = 0; at + sizeof(CallRecord) <= bytes.size(); at += sizeof(CallRecord))
      lines.insert(static_cast<uint8_t>(bytes[at + offsetof(CallRecord, line)]));
    return lines;
  }
};

::testing::AssertionResult Ready(const InstalledBoard& board) {
  // The install is looked at first, since without it samplebbs was never started and its result
  // says nothing.
  if (board.installed.result.exitCode != 0)
    return ::testing::AssertionFailure() << "install failed:\n" << board.installed.result.output;
  if (board.generated.exitCode != 0)
    return ::testing::AssertionFailure() << "samplebbs failed:\n" << board.generated.output;
  return ::testing::AssertionSuccess();
}

// of today and the day did not change while the test ran).
void ExpectBothLinesInTheDayFile(const InstalledBoard& board, const std::string& dayOfTheSample) {
  std::set<int> lines = board.LinesInDayFile();
  // The lines are compared only if the date is still the one noted before the board was made. An
  // empty set is accepted too, so a day without calls does not fail the test.
  if (Today() == dayOfTheSample && !lines.empty()) {
    EXPECT_EQ(lines, (std::set<int>{1, 2}));
  }
}

// The installed copy is read, so the examples being run are those a sysop gets with the package.
std::string BoardDocument(const Installation& installed) {
  return e2e::ReadFile(installed.DocDir() + "/docs/running-on-a-board.md");
}

// ---- the installation ----

TEST(Install, PutsTheProgramsAndTheDocumentsUnderThePrefix) {
  Installation installed;
  ASSERT_EQ(installed.result.exitCode, 0) << installed.result.output;
  // The paths are made absolute to match those in the library list. The slash added in the checks
  // below keeps a neighbour such as /x/build-old from counting as /x/build.
  const std::string build = BuildDir().string(), source = fs::absolute(e2e::SourceDir()).lexically_normal().string();
  for (const char* program : kPrograms) {
    fs::path path = installed.Bin(program);
    ASSERT_TRUE(fs::is_regular_file(path)) << path;
    EXPECT_NE(fs::status(path).permissions() & fs::perms::owner_exec, fs::perms::none) << path;
    // Only the system's libraries: nothing of the build or source tree.
    for (const std::string& library : LinkedLibraries(path)) {
      EXPECT_FALSE(e2e::Contains(library, "not found")) << path << ": " << library;
      EXPECT_FALSE(e2e::Contains(library, build + "/")) << path << ": " << library;
      EXPECT_FALSE(e2e::Contains(library, source + "/")) << path << ": " << library;
    }
  }
  // The name batch files and crontabs use, beside the one a shell can type.
  ASSERT_TRUE(fs::is_symlink(installed.Bin("tavik!ra")));
  // The link holds a bare name without a directory, so it still works after the whole prefix is
  // moved, as the next test does.
  EXPECT_EQ(fs::read_symlink(installed.Bin("tavik!ra")), "tavikra");

  std::vector<fs::path> documents = {installed.DocDir() + "/README.md"};
  EXPECT_EQ(e2e::ReadFile(documents[0]), e2e::ReadFile(e2e::SourceDir() / "README.md"));
  for (const auto& entry : fs::directory_iterator(e2e::SourceDir() / "docs")) {
    // Only the Markdown files directly in docs are compared here; its subdirectories are not
    // entered.
    if (entry.path().extension() != ".md") continue;
    fs::path copy = installed.DocDir() + "/docs/" + entry.path().filename().string();
    EXPECT_EQ(e2e::ReadFile(copy), e2e::ReadFile(entry.path())) << copy;
    documents.push_back(copy);
  }
  // Every link and picture of the installed documents is installed beside them.
  static const std::regex link(R"(\]\(([^)\s]+)\))");
  int relative = 0;
  for (const fs::path& document : documents) {
    std::string text = e2e::ReadFile(document);
    // The iterator points into `text`, so the string has to be a variable that outlives the loop.
    for (std::sregex_iterator m(text.begin(), text.end(), link), end; m != end; ++m) {
      // The first group is what stands between the brackets: `[setup](docs/a.md#b)` gives
      // docs/a.md#b, and cutting at the # leaves docs/a.md. Without a # the whole target stays.
      std::string target = (*m)[1];
      // Anchors within the page, web addresses and mail links name no installed file.
      if (target.starts_with("#") || e2e::Contains(target, "://") || target.starts_with("mailto:")) continue;
      target = target.substr(0, target.find('#'));
      ++relative;
      EXPECT_TRUE(fs::exists(document.parent_path() / target)) << document << " links " << target;
    }
  }
  // Without this the test would also pass if the expression matched nothing.
  EXPECT_GT(relative, 0) << "the README links its documents and pictures";
}

TEST(Install, TheInstalledSamplebbsTakesItsLayoutsFromThePrefixWhereverItIsMoved) {
  Installation installed;
  ASSERT_EQ(installed.result.exitCode, 0) << installed.result.output;
  const std::string moved = installed.dir.path + "/elsewhere";
  // Moving the prefix after the install breaks any program that relies on a path fixed while it
  // was built or installed.
  fs::rename(installed.prefix, moved);
  TempDir boards;
  e2e::RunResult r =
      e2e::RunCommand(boards.path, e2e::Quote(moved + "/bin/samplebbs") + " " + e2e::Quote(boards.path + "/a") + " --quiet");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // The board's link must lead to the new place, not to the prefix the install was given.
  EXPECT_EQ(fs::read_symlink(boards.path + "/a/TAVIK/tavik!ra"), fs::path(moved + "/bin/tavik!ra"));
  // A second board from the build tree's samplebbs gives the layouts to compare with.
  r = e2e::RunCommand(boards.path, e2e::Quote(e2e::BinDir() + "/samplebbs") + " " + e2e::Quote(boards.path + "/b") +
                                       " --quiet");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::string layouts = e2e::ReadFile(boards.path + "/a/TAVIK/tavik!ra.cf2");
  // Two empty files would pass the comparison that follows.
  EXPECT_FALSE(layouts.empty());
  EXPECT_TRUE(layouts == e2e::ReadFile(boards.path + "/b/TAVIK/tavik!ra.cf2"))
      << "the installed layouts make other lists than the source's";

  // The source tree is still there; the installed program must not need it.
  const std::string palette = moved + "/share/tavikra/layouts/palette.txt";
  // With one layout file gone, the program has to fail and name the path under the moved prefix. A
  // success here would mean that it took the file from elsewhere.
  fs::remove(palette);
  r = e2e::RunCommand(boards.path, e2e::Quote(moved + "/bin/samplebbs") + " " + e2e::Quote(boards.path + "/c") + " --quiet");
  EXPECT_NE(r.exitCode, 0) << r.output;
  EXPECT_TRUE(e2e::Contains(r.output, palette)) << r.output;
}

TEST(Install, TheInstalledProgramsRunASampleBoardThroughItsProgramLink) {
  InstalledBoard board;
  ASSERT_TRUE(Ready(board));
  EXPECT_EQ(fs::read_symlink(board.TavikDir() + "/tavik!ra"), fs::path(board.installed.Bin("tavik!ra")));

  // All four tasks go in one run, started through the board's own link to the installed program.
  e2e::RunResult r = e2e::RunCommand(board.TavikDir(), "'./tavik!ra' -L -S -G -E", {{"TAVIKRA_DRIVE_C", board.root}});
  ExpectPlainCompleteReport(r, "tavik!ra -L -S -G -E");
  for (const char* step : {"■ Lastcallers", "■ Erstelle User-Statistiken", "■ Auslastung", "■ Geburtstagsgrüße"})
    EXPECT_TRUE(e2e::Contains(r.output, step)) << step << "\n" << r.output;
  EXPECT_FALSE(fs::is_empty(board.TavikDir() + "/DISPLAY"));

  // Both generators are started without the drive variable, just from the TAVIK directory.
  r = e2e::RunCommand(board.TavikDir(), e2e::Quote(board.installed.Bin("doormenu")));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(e2e::Contains(e2e::ReadFile(board.TavikDir() + "/doorstat.ctl"), "[END]"));
  r = e2e::RunCommand(board.TavikDir(), e2e::Quote(board.installed.Bin("statmenu")));
  EXPECT_EQ(r.exitCode, 0) << r.output;
  // A missing menu file fails as well, because file_size throws for it.
  for (const char* menu : {"statz.mnu", "statz.q-a", "statz2.mnu", "statz2.q-a"})
    EXPECT_GT(fs::file_size(board.TavikDir() + "/" + menu), 0u) << menu;
}

// The fault injection of the end-to-end tests lives in the test builds only:
// an installed program has not even the name of its switch, and ignores it.
TEST(Install, NoInstalledProgramCanHaveFaultsInjected) {
  InstalledBoard board;
  ASSERT_TRUE(Ready(board));
  for (const char* program : {"tavik!ra", "doormenu", "statmenu"}) {
    // Reading through the tavik!ra link gives the bytes of the program itself, so the search
    // covers the real binary.
    EXPECT_FALSE(e2e::Contains(e2e::ReadFile(board.installed.Bin(program)), "TAVIKRA_FAULTS")) << program;
    // The search would find it where it is.
    EXPECT_TRUE(e2e::Contains(e2e::ReadFile(e2e::TestBinDir() + "/" + program), "TAVIKRA_FAULTS")) << program;
  }
  // Faults are requested, and the report must still be plain and complete.
  e2e::RunResult r = e2e::RunCommand(board.TavikDir(), "'./tavik!ra' -G",
                                     {{"TAVIKRA_DRIVE_C", board.root}, {"TAVIKRA_FAULTS", "alloc,write=1"}});
  ExpectPlainCompleteReport(r, "tavik!ra -G");
}

// ---- the document's cron and systemd examples ----

TEST(RunningOnABoard, TheCrontabRunsAsCronRunsIt) {
  // The date is noted before the board is made, so that a change of day during the test can be
  // noticed at the end.
  const std::string today = Today();
  InstalledBoard board;
  ASSERT_TRUE(Ready(board));
  Crontab tab = ParseCrontab(FencedBlocks(BoardDocument(board.installed)));
  ASSERT_FALSE(tab.commands.empty()) << "no crontab block in the document";

  TempDir home;
  // A cron job gets only a small environment, not that of a login shell. A command in the document
  // that depends on a longer PATH fails here. HOME is a temporary directory.
  Env env = {{"PATH", "/usr/bin:/bin"}, {"HOME", home.path}, {"SHELL", "/bin/sh"}, {"LOGNAME", UserName()}};
  // The documented drive path is replaced by the test board's, here and in the commands; the rest
  // of the text is used as the document has it. The crontab's own variables follow the basic ones.
  for (auto [name, value] : tab.variables) env.emplace_back(name, Replaced(value, kDocumentedDrive, board.root));
  std::set<std::string> tasks;
  for (const std::string& written : tab.commands) {
    // cron makes a % a line end of the standard input.
    EXPECT_EQ(written.find('%'), std::string::npos) << written;
    std::string command = Replaced(written, kDocumentedDrive, board.root);
    ExpectPlainCompleteReport(RunLikeAService(home.path, env, command), written);
    // The space in front makes sure that an option is found and not a part of a file name such as
    // list-E. One command may account for both tasks.
    for (const char* task : {"-E", "-L"}) {
      if (e2e::Contains(written, std::string(" ") + task)) tasks.insert(task);
    }
  }
  // Between them the commands must cover both the event and the list task, else the document
  // leaves a board half served.
  EXPECT_EQ(tasks, (std::set<std::string>{"-E", "-L"}));
  ExpectBothLinesInTheDayFile(board, today);
}

TEST(RunningOnABoard, TheSystemdServicesRunAsTheirTimersStartThem) {
  const std::string today = Today();
  InstalledBoard board;
  ASSERT_TRUE(Ready(board));
  std::vector<Unit> units = ParseUnits(FencedBlocks(BoardDocument(board.installed)));
  int services = 0;
  std::set<std::string> tasks;
  for (const Unit& unit : units) {
    // The blocks also hold timers, which are checked in a test of their own.
    if (!unit.name.ends_with(".service")) continue;
    ++services;
    // Apart from PATH, a service sees only the variables its unit sets, so one missing from the
    // unit shows up as a failing run.
    Env env = {{"PATH", "/usr/bin:/bin"}};
    for (auto [name, value] : EnvironmentOf(unit)) env.emplace_back(name, Replaced(value, kDocumentedDrive, board.root));
    std::vector<std::string> commands = unit.Values("ExecStart");
    EXPECT_FALSE(commands.empty()) << unit.name;
    for (const std::string& written : commands) {
      // What systemd would read otherwise than sh: specifiers, variables, prefixes, shell syntax.
      EXPECT_EQ(written.find_first_of("%$;|&<>`'\"\\"), std::string::npos) << unit.name << ": " << written;
      // An absolute path also rules out the prefixes systemd allows before a program, such as - or
      // @, which the character check above lets through.
      EXPECT_TRUE(written.starts_with("/")) << unit.name << ": " << written;
      std::string command = Replaced(written, kDocumentedDrive, board.root);
      // A system service starts in /, where it may write nothing.
      ExpectPlainCompleteReport(RunLikeAService("/", env, command), unit.name + ": " + written);
      for (const char* task : {"-E", "-L"}) {
        if (e2e::Contains(written, std::string(" ") + task)) tasks.insert(task);
      }
    }
  }
  // This keeps the loop from passing on a document whose units were not recognised.
  EXPECT_GE(services, 2);
  EXPECT_EQ(tasks, (std::set<std::string>{"-E", "-L"}));
  ExpectBothLinesInTheDayFile(board, today);
}

// The files docs/examples/ keeps (and the package installs) are the
// document's crontab and unit blocks, each byte for byte, and no other.
TEST(RunningOnABoard, TheExampleFilesAreTheDocumentsBlocks) {
  Installation installed;
  ASSERT_EQ(installed.result.exitCode, 0) << installed.result.output;
  // The first line of a unit block says where the file belongs, and what follows this text is its
  // name: "# /etc/systemd/system/x.service" stands for x.service.
  const std::string place = "# /etc/systemd/system/";
  std::map<std::string, std::string> shown;
  // The source's document is read here, because both the kept and the installed examples are
  // measured against it.
  for (const Block& block : FencedBlocks(e2e::ReadFile(e2e::SourceDir() / "docs/running-on-a-board.md"))) {
    std::string text;
    for (const std::string& line : block.lines) text += line + "\n";
    // Several crontab blocks are joined in the document's order and have to equal the one file
    // named crontab.
    if (block.info == "crontab") shown["crontab"] += text;
    // Taking the first line is possible because the text starts with `place`, so the block cannot
    // be empty. Other ini blocks are ignored.
    if (block.info == "ini" && text.starts_with(place)) shown[Trim(block.lines[0].substr(place.size()))] += text;
  }
  std::map<std::string, std::string> kept, copied;
  for (const auto& entry : fs::directory_iterator(e2e::SourceDir() / "docs/examples")) {
    std::string name = entry.path().filename().string();
    kept[name] = e2e::ReadFile(entry.path());
    copied[name] = e2e::ReadFile(installed.DocDir() + "/examples/" + name);
  }
  // Comparing whole maps finds a file without a block and a block without a file, besides any
  // difference in content.
  EXPECT_EQ(kept, shown);
  EXPECT_EQ(copied, shown);
}

TEST(RunningOnABoard, EveryTimerStartsAServiceOfTheDocumentAtAValidTime) {
  Installation installed;
  ASSERT_EQ(installed.result.exitCode, 0) << installed.result.output;
  std::vector<Unit> units = ParseUnits(FencedBlocks(BoardDocument(installed)));
  std::set<std::string> names, started;
  // All names are collected first, since a timer may stand before its service in the document.
  for (const Unit& unit : units) names.insert(unit.name);
  // Without systemd-analyze on the machine, the times are not checked, but the links between
  // timers and services still are.
  const bool analyzer = e2e::RunCommand("/", "sh -c 'command -v systemd-analyze'").exitCode == 0;
  for (const Unit& unit : units) {
    if (!unit.name.ends_with(".timer")) continue;
    std::vector<std::string> triggered = unit.Values("Unit");
    // A timer without a Unit= line starts the service of its own name: cutting the 6 characters of
    // ".timer" turns x.timer into x.service. If Unit= is given more than once, the last one is
    // taken.
    std::string service = triggered.empty() ? unit.name.substr(0, unit.name.size() - 6) + ".service" : triggered.back();
    EXPECT_TRUE(names.count(service)) << unit.name << " starts " << service << ", which the document does not show";
    started.insert(service);
    std::vector<std::string> calendars = unit.Values("OnCalendar");
    EXPECT_FALSE(calendars.empty()) << unit.name;
    if (!analyzer) continue;
    for (const std::string& calendar : calendars) {
      // The exit code tells whether systemd can read the expression.
      e2e::RunResult r = e2e::RunCommand("/", "systemd-analyze calendar " + e2e::Quote(calendar));
      EXPECT_EQ(r.exitCode, 0) << unit.name << ": " << calendar << "\n" << r.output;
    }
  }
  // The other direction: a service that no timer starts would never run on a board set up from the
  // document.
  for (const std::string& name : names) {
    if (name.ends_with(".service")) {
      EXPECT_TRUE(started.count(name)) << name << " has no timer";
    }
  }
}

}  // namespace
