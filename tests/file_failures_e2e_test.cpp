// A board's files as they are met for real: a full file system, a file-size
// limit, a user base the run may not write, files that are symbolic links,
// and display files of another owner. Each batch task's report names the
// file and the cause; what it could not finish changes nothing.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "tmux_screen.h"

namespace {

namespace fs = std::filesystem;

using Files = std::map<std::string, std::string>;

const char* const kTasks[] = {"-E", "-L", "-S", "-G"};
const std::string kClosing = "■ Tavik!Ra mit Errorlevel 101 abgebrochen\n";

// Every regular file below `root` by its relative path; links are followed,
// so a linked file counts with its target's bytes.
Files Snapshot(const std::string& root) {
  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (fs::is_regular_file(entry.path()))
      files[fs::relative(entry.path(), root).string()] = e2e::ReadFile(entry.path().string());
  return files;
}

std::vector<std::string> Temporaries(const std::string& root) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(root))
    if (entry.path().filename().string()[0] == '.') found.push_back(entry.path().string());
  return found;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// Runs a task of the board at `root` the way its event would, the command
// line behind `prefix` (a shell limit, another user).
e2e::RunResult RunTask(const std::string& root, const std::string& task, const std::string& prefix = "") {
  std::string line = e2e::Quote("./tavik!ra") + " " + task;
  if (!prefix.empty()) line = prefix + " " + line;
  return e2e::RunCommand(root + "/TAVIK", line, {{"TAVIKRA_DRIVE_C", root}});
}

bool Generate(const std::string& root, std::string* output) {
  e2e::RunResult r = e2e::RunCommand("/tmp", e2e::Quote(e2e::BinDir() + "/samplebbs") + " " + e2e::Quote(root) +
                                                  " --quiet --users 120");
  *output = r.output;
  return r.exitCode == 0;
}

// A board on which every task has run once (its day files and display
// files exist) and last night's backup lies beside the user base. The
// event's level update is off: it changes users.bbs in place, needing no
// room, and would finish its work whatever the disk.
bool PrepareBoard(const std::string& root, std::string* output) {
  if (!Generate(root, output)) return false;
  e2e::ChangeConfigFile(root + "/TAVIK/tavik!ra.cf1",
                        [](SetupConfig& config) { e2e::SetOption(config, kOptEventLevelUpdate, false); });
  for (const char* task : kTasks)
    if (RunTask(root, task).exitCode != 0) return false;
  e2e::WriteFile(root + "/RA/MSGBASE/users.bak", "last night's backup, whatever it holds");
  return true;
}

// Each task ends with 101, a line of its own before the closing one naming
// the file that failed (by the path the board knows it as) and `cause`, and
// the board as it was: last night's backup, every file, no temporary one.
// Returns each task's report.
std::map<std::string, std::string> ExpectEveryTaskNamesTheFileAndChangesNothing(const std::string& root,
                                                                                const std::string& prefix,
                                                                                const std::string& cause) {
  std::map<std::string, std::string> reports;
  const Files before = Snapshot(root);
  for (const char* task : kTasks) {
    e2e::RunResult r = RunTask(root, task, prefix);
    reports[task] = r.output;
    EXPECT_EQ(r.exitCode, 101) << task << "\n" << r.output;
    std::vector<std::string> lines = Lines(r.output);
    EXPECT_GE(lines.size(), 2u) << task;
    if (lines.empty()) continue;
    EXPECT_EQ(lines.back() + "\n", kClosing) << task;
    int named = 0;
    for (const std::string& line : lines)
      named += line.starts_with("  ! Schreibfehler in ") && line.ends_with(": " + cause) &&
               (line.find("C:\\") != std::string::npos || line.find(root) != std::string::npos);
    EXPECT_EQ(named, 1) << task << "\n" << r.output;
    Files after = Snapshot(root);
    EXPECT_EQ(after.size(), before.size()) << task;
    for (const auto& [name, bytes] : before) EXPECT_TRUE(after[name] == bytes) << task << " changed " << name;
    EXPECT_EQ(Temporaries(root), std::vector<std::string>{}) << task;
  }
  return reports;
}

// A small file system of its own, filled up; unmounted afterwards.
struct SmallFileSystem {
  e2e::TempDir mountPoint;
  bool mounted = false;
  explicit SmallFileSystem(const char* size) {
    mounted = mount("tavikra", mountPoint.path.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) == 0;
  }
  ~SmallFileSystem() {
    if (mounted) umount2(mountPoint.path.c_str(), MNT_DETACH);
  }
  void Fill() {
    e2e::RunCommand(mountPoint.path, "dd if=/dev/zero of=filler bs=64k");
  }
};

TEST(FullFileSystem, EveryTaskNamesTheFileAndTheCauseAndChangesNothing) {
  E2E_NEED_TOOL(geteuid() == 0, "root");
  SmallFileSystem disk("4m");
  ASSERT_TRUE(disk.mounted);
  std::string root = disk.mountPoint.path + "/bbs", output;
  ASSERT_TRUE(PrepareBoard(root, &output)) << output;
  disk.Fill();
  auto reports = ExpectEveryTaskNamesTheFileAndChangesNothing(root, "", "Datenträger voll");
  // The pack sees there is no room for its backups and leaves the base alone.
  EXPECT_TRUE(e2e::Contains(reports["-E"], "  ! Zu wenig Platz für die Sicherungen in C:\\RA\\MSGBASE\\: "))
      << reports["-E"];
}

TEST(FileSizeLimit, EveryTaskNamesTheFileAndTheCauseAndChangesNothing) {
  e2e::TempDir dir;
  std::string root = dir.path + "/bbs", output;
  ASSERT_TRUE(PrepareBoard(root, &output)) << output;
  // One block of 512 bytes: every task's first larger file goes over it,
  // the pack's backup of users.bbs among them.
  auto reports =
      ExpectEveryTaskNamesTheFileAndChangesNothing(root, "bash -c 'ulimit -f 1; exec \"$@\"' limited", "Datei zu groß");
  EXPECT_TRUE(e2e::Contains(reports["-E"], "  ! Schreibfehler in C:\\RA\\MSGBASE\\users.bak: Datei zu groß\n"))
      << reports["-E"];
}

// A user base the run's user may only read: each task that needs to write
// it says so once, under its own heading.
TEST(ReadOnlyUserBase, EachTaskReportsItOnceUnderItsHeading) {
  const bool root = geteuid() == 0;
  // Root ignores file modes: the run goes as another user.
  if (root) E2E_NEED_TOOL(e2e::OnPath("setpriv"), "setpriv");
  e2e::TempDir dir;
  std::string board = dir.path + "/bbs", output;
  ASSERT_TRUE(Generate(board, &output)) << output;
  e2e::RunCommand(dir.path, "chmod -R a+rwX " + e2e::Quote(dir.path));
  ASSERT_EQ(chmod((board + "/RA/MSGBASE/users.bbs").c_str(), 0444), 0);
  const std::string users = e2e::ReadFile(board + "/RA/MSGBASE/users.bbs");
  e2e::RunResult r =
      RunTask(board, "-E", root ? "setpriv --reuid=65534 --regid=65534 --clear-groups" : "");
  const std::string denied = "  ! Zugriff auf C:\\RA\\MSGBASE\\users.bbs verweigert";
  std::vector<std::string> lines = Lines(r.output);
  int reports = 0;
  for (size_t n = 0; n < lines.size(); ++n) {
    if (lines[n] != denied) continue;
    ++reports;
    ASSERT_GT(n, 0u);
    EXPECT_TRUE(lines[n - 1].starts_with("■ ")) << "line " << n << " is not right under a heading:\n" << r.output;
  }
  // The event's lock, the pack, the level update and both greetings.
  EXPECT_GE(reports, 5) << r.output;
  EXPECT_EQ(e2e::ReadFile(board + "/RA/MSGBASE/users.bbs"), users);
}

// 30_days.bbs and a display file that are links into another directory stay
// links; the files they point at are the ones replaced.
TEST(LinkedFiles, StayLinksAndTheirTargetsAreReplaced) {
  e2e::TempDir dir;
  std::string root = dir.path + "/bbs", output;
  ASSERT_TRUE(Generate(root, &output)) << output;
  ASSERT_EQ(RunTask(root, "-L").exitCode, 0);
  const std::string elsewhere = dir.path + "/elsewhere";
  fs::create_directories(elsewhere);
  std::string display;
  for (const auto& entry : fs::directory_iterator(root + "/TAVIK/DISPLAY"))
    if (entry.path().extension() == ".ans") display = entry.path().string();
  ASSERT_FALSE(display.empty());
  struct Linked {
    std::string path, target, former;
  } linked[] = {{root + "/RA/MSGBASE/30_days.bbs", elsewhere + "/30_days.bbs", ""},
                {display, elsewhere + "/list.ans", "a stale list"}};
  for (Linked& l : linked) {
    fs::rename(l.path, l.target);
    if (!l.former.empty()) e2e::WriteFile(l.target, l.former);
    l.former = e2e::ReadFile(l.target);
    fs::create_symlink(l.target, l.path);
  }
  for (const char* task : {"-L", "-E"}) {
    e2e::RunResult r = RunTask(root, task);
    EXPECT_EQ(r.exitCode, 0) << task << "\n" << r.output;
  }
  for (const Linked& l : linked) {
    EXPECT_TRUE(fs::is_symlink(l.path)) << l.path;
    EXPECT_EQ(fs::read_symlink(l.path), l.target);
    EXPECT_NE(e2e::ReadFile(l.target), l.former) << l.target << " was not replaced";
  }
  EXPECT_EQ(Temporaries(dir.path), std::vector<std::string>{});
}

// Root replacing a display file that belongs to the board's own user gives
// the new file back to that user, with its mode.
TEST(ForeignOwner, ADisplayFileReplacedByRootKeepsItsOwnerAndMode) {
  E2E_NEED_TOOL(geteuid() == 0, "root");
  e2e::TempDir dir;
  std::string root = dir.path + "/bbs", output;
  ASSERT_TRUE(Generate(root, &output)) << output;
  ASSERT_EQ(RunTask(root, "-L").exitCode, 0);
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(root + "/TAVIK/DISPLAY")) {
    files.push_back(entry.path().string());
    ASSERT_EQ(chown(entry.path().c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(entry.path().c_str(), 0640), 0);
    e2e::WriteFile(entry.path().string(), "stale");
  }
  ASSERT_FALSE(files.empty());
  ASSERT_EQ(RunTask(root, "-L").exitCode, 0);
  for (const std::string& file : files) {
    struct stat st {};
    ASSERT_EQ(stat(file.c_str(), &st), 0) << file;
    EXPECT_NE(e2e::ReadFile(file), "stale") << file;
    EXPECT_EQ(st.st_uid, 65534u) << file;
    EXPECT_EQ(st.st_gid, 65534u) << file;
    EXPECT_EQ(st.st_mode & 07777, 0640u) << file;
  }
}

// The setup's save on a full disk (the fault injection's): the terminal is given back and the line
// before the closing one names the file and the cause; the file stays.
TEST(SetupOnAFullDisk, TheSaveNamesTheFileBelowWhatTheTerminalShowed) {
  E2E_NEED_TOOL(tmux::Screen::Available(), "tmux");
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  const std::string config = e2e::ReadFile(e2e::ConfigPath(bbs));
  e2e::UseTestBuild(bbs.TavikDir());
  tmux::Screen screen;
  ASSERT_TRUE(screen.Start({"./tavik!ra"}, {80, 25, bbs.TavikDir(),
                                             {{"TAVIKRA_DRIVE_C", bbs.root}, {"TAVIKRA_FAULTS", "full=1"}}}));
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return g.Contains("Main Menu"); })) << screen.Last().Dump();
  // Event, one of its boxes flipped, then out with the question answered YES.
  screen.Press({"Right", "Right", "Down", "Down", "Enter"});
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return g.Contains("Event [Parameter: -E]"); }))
      << screen.Last().Dump();
  screen.Press({"Space", "Escape", "Escape"});
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return g.Contains("Save changes ?"); }))
      << screen.Last().Dump();
  screen.Press({"Enter"});
  ASSERT_TRUE(screen.WaitForEnd()) << screen.Last().Dump();
  EXPECT_EQ(screen.ExitStatus(), 101);
  tmux::EndOfRun end = screen.End();
  int column = 0, row = 0;
  ASSERT_TRUE(end.screen.Find("  ! Schreibfehler in ", &column, &row)) << end.screen.Dump();
  EXPECT_NE(end.screen.Row(row).find("tavik!ra.cf1: Datenträger voll"), std::string::npos) << end.screen.Dump();
  EXPECT_NE(end.screen.Row(row + 1).find("Tavik!Ra mit Errorlevel 101 abgebrochen"), std::string::npos)
      << end.screen.Dump();
  EXPECT_FALSE(end.alternateScreen);
  EXPECT_EQ(e2e::ReadFile(e2e::ConfigPath(bbs)), config);
}

}  // namespace
