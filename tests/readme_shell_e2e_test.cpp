// The command lines the documents give a sysop to type, typed into an
// interactive bash (history expansion on, as at a sysop's prompt) on a
// terminal: every line of a ```sh block of README.md and
// docs/running-on-a-board.md, in order, each block from the top of the source
// tree, with the board's drive /srv/bbs/c a sample board and /usr/local an
// installation of the build under test, whose bin directory is on PATH (and
// stands for the package's /usr/bin). Installing the package with sudo is a
// stand-in that only takes a package tool's install or remove. No line may
// get an error from the shell, and each must end with 0.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"
#include "installation.h"
#include "markdown_blocks.h"
#include "tmux_screen.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* kDocumentedDrive = "/srv/bbs/c";
// The package's programs, and those of an install from source.
constexpr const char* kDocumentedPackageBin = "/usr/bin/";
constexpr const char* kDocumentedPrefix = "/usr/local";
constexpr const char* kPrompt = "[prompt after ";

// What bash says when it, not the program, refuses a line.
const char* const kShellErrors[] = {"event not found", "command not found", "No such file or directory",
                                    "syntax error", "unexpected EOF", "Permission denied",
                                    "bad substitution", "not a valid identifier", "ambiguous redirect"};

// A command as typed: its lines (more than one when a line ends in "\").
using Command = std::vector<std::string>;

// Each ```sh block, a block's commands in order.
std::vector<std::vector<Command>> ShellBlocks(const std::string& markdown) {
  std::vector<std::vector<Command>> blocks;
  for (const e2e::Block& block : e2e::FencedBlocks(markdown)) {
    if (block.info != "sh") continue;
    std::vector<Command> commands;
    bool continued = false;
    for (const std::string& raw : block.lines) {
      std::string line = e2e::Trim(raw);
      if (!continued && (line.empty() || line[0] == '#')) continue;
      if (!continued) commands.emplace_back();
      commands.back().push_back(line);
      continued = line.ends_with("\\");
    }
    if (!commands.empty()) blocks.push_back(commands);
  }
  return blocks;
}

std::string Joined(const Command& command) {
  std::string text;
  for (const std::string& line : command) text += (text.empty() ? "" : "\n") + line;
  return text;
}

// A sysop's world for one document: a board, the installed programs, and a
// copy of the source tree's top in which the build's own scripts (scripts/test
// runs this test) are stand-ins that only end with 0; build is the build.
struct Desk {
  e2e::Installation installed;
  e2e::TempDir dir;
  std::string board = dir.path + "/c", tree = dir.path + "/tree", home = dir.path + "/home";
  std::string standIns = dir.path + "/stand-ins";
  std::string transcript = dir.path + "/transcript";
  e2e::RunResult generated;

  Desk() {
    fs::create_directories(tree + "/scripts");
    fs::create_directories(home);
    for (const auto& script : fs::directory_iterator(e2e::SourceDir() / "scripts")) {
      fs::path standIn = fs::path(tree) / "scripts" / script.path().filename();
      e2e::WriteFile(standIn, "#!/bin/sh\nexit 0\n");
      fs::permissions(standIn, fs::perms::owner_all);
    }
    fs::create_directory_symlink(e2e::BuildDir(), tree + "/build");
    // The host's packages are not the test's to change.
    fs::create_directories(standIns);
    e2e::WriteFile(standIns + "/sudo",
                   "#!/bin/sh\n"
                   "case \"$1 $2\" in \"apt install\"|\"apt remove\"|\"dpkg -i\"|\"dpkg -r\") exit 0;; esac\n"
                   "echo \"sudo stand-in: no package tool's install or remove: $*\" >&2\nexit 1\n");
    fs::permissions(standIns + "/sudo", fs::perms::owner_all);
    if (installed.result.exitCode == 0)
      generated = e2e::RunCommand(dir.path, e2e::Quote(installed.Bin("samplebbs")) + " " + e2e::Quote(board) +
                                                " --quiet --users 60");
  }
  std::string AsHere(const std::string& written) const {
    std::string here = e2e::Replaced(written, kDocumentedDrive, board);
    here = e2e::Replaced(here, kDocumentedPackageBin, installed.prefix + "/bin/");
    return e2e::Replaced(here, kDocumentedPrefix, installed.prefix);
  }
  bool StartShell(tmux::Screen& screen) const {
    const char* path = std::getenv("PATH");
    tmux::Options options;
    options.columns = 160;
    options.rows = 40;
    options.cwd = tree;
    options.env = {{"PATH", installed.prefix + "/bin:" + standIns + ":" + (path ? path : "/usr/bin:/bin")},
                   {"HOME", home},
                   {"HISTFILE", home + "/.bash_history"},
                   // Each prompt says how the command before it ended, also
                   // after a line the shell refused.
                   {"PS1", std::string(kPrompt) + "$?]$ "}};
    return screen.Start({"bash", "--norc", "--noprofile", "-i"}, options) && screen.WaitForText(kPrompt) &&
           screen.RecordOutput(transcript);
  }
};

struct Typed {
  bool ended = false;
  std::string status;
  std::string shown;  // what the terminal got meanwhile
};

// Types one command and waits for its prompt; a full-screen setup it started
// is left as a sysop leaves it: Esc, "NO" to a save question, Enter on a box.
Typed TypeCommand(tmux::Screen& screen, const Desk& desk, const Command& command) {
  const size_t shownBefore = e2e::ReadFile(desk.transcript).size();
  static const std::regex prompt(R"(\[prompt after (\d+)\]\$ )");
  for (const std::string& line : command) {
    screen.Type(line);
    screen.Press({"Enter"});
  }
  Typed typed;
  const auto until = tmux::Clock::now() + (e2e::SanitizedBuild() ? 4 : 1) * 60s;
  while (tmux::Clock::now() < until) {
    typed.shown = e2e::ReadFile(desk.transcript).substr(shownBefore);
    std::smatch next;
    if (std::regex_search(typed.shown, next, prompt)) {
      typed.ended = true;
      typed.status = next[1];
      typed.shown = typed.shown.substr(0, next.position(0));
      return typed;
    }
    // Only the program reads keys; one pressed at the prompt would be typed.
    if (screen.ForegroundCommand().starts_with("tavik") && screen.WaitForStable(500ms, 5s)) {
      tmux::Grid before = screen.Last();
      screen.Press(before.Contains("Save changes ?") ? std::vector<std::string>{"Right", "Enter"}
                                                     : std::vector<std::string>{"Escape"});
      // A report box that waits for a key may not take Esc.
      if (!screen.WaitForChange(before, 2s)) screen.Press({"Enter"});
    }
    std::this_thread::sleep_for(100ms);
  }
  return typed;
}

std::string ShellErrorIn(const std::string& shown) {
  for (const char* error : kShellErrors)
    if (e2e::Contains(shown, error)) return error;
  return {};
}

TEST(DocumentedCommandLines, TypedIntoAnInteractiveBashGetNoErrorFromTheShell) {
  E2E_NEED_TOOL(tmux::Screen::Available(), "tmux");
  E2E_NEED_TOOL(e2e::OnPath("bash"), "bash");
  for (const char* document : {"README.md", "docs/running-on-a-board.md"}) {
    SCOPED_TRACE(document);
    std::vector<std::vector<Command>> blocks = ShellBlocks(e2e::ReadFile(e2e::SourceDir() / document));
    ASSERT_FALSE(blocks.empty()) << "no ```sh block in " << document;
    bool runsTheProgram = false;
    for (const std::vector<Command>& block : blocks)
      for (const Command& command : block) runsTheProgram |= e2e::Contains(Joined(command), "tavikra");
    EXPECT_TRUE(runsTheProgram) << document << " types the program nowhere";

    Desk desk;
    ASSERT_EQ(desk.installed.result.exitCode, 0) << desk.installed.result.output;
    ASSERT_EQ(desk.generated.exitCode, 0) << desk.generated.output;
    // The document makes the board's link itself, where it says how.
    const fs::path link = desk.board + "/TAVIK/tavik!ra";
    fs::remove(link);
    tmux::Screen screen;
    ASSERT_TRUE(desk.StartShell(screen)) << screen.CaptureText();

    // The shell expands history, and its refusal is seen.
    Typed canary = TypeCommand(screen, desk, {"echo tavik!zz"});
    ASSERT_TRUE(canary.ended) << canary.shown;
    ASSERT_EQ(ShellErrorIn(canary.shown), "event not found") << canary.shown;

    for (const std::vector<Command>& block : blocks) {
      // A block is typed from the top of the source tree, as its text says.
      ASSERT_EQ(TypeCommand(screen, desk, {"cd " + e2e::Quote(desk.tree)}).status, "0");
      for (const Command& written : block) {
        Command here;
        for (const std::string& line : written) here.push_back(desk.AsHere(line));
        Typed typed = TypeCommand(screen, desk, here);
        SCOPED_TRACE(Joined(written));
        ASSERT_TRUE(typed.ended) << "no prompt again\n" << screen.Capture().Dump() << typed.shown;
        EXPECT_EQ(ShellErrorIn(typed.shown), "") << typed.shown;
        EXPECT_EQ(typed.status, "0") << typed.shown;
      }
    }
    if (fs::is_symlink(link)) {
      EXPECT_EQ(fs::read_symlink(link), fs::path(desk.installed.Bin("tavik!ra")));
    }
  }
}

}  // namespace
