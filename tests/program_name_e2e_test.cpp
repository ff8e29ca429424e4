// The board's files keep their names whatever the command that started the
// program is called: a link named tavikra or tavik!ra in the board's program
// directory, or an installed copy found on PATH by its bare name.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "e2e_support.h"
#include "tmux_screen.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> NamesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// A copy of the built program as an installed one: bin/tavikra.
struct InstalledCopy {
  e2e::TempDir bin;
  InstalledCopy() {
    fs::copy_file(fs::path(e2e::BinDir()) / "tavik!ra", fs::path(bin.path) / "tavikra");
  }
  std::string SearchPath() const {
    const char* path = std::getenv("PATH");
    return bin.path + ":" + (path ? path : "");
  }
};

TEST(ProgramName, BothLinkNamesInTheProgramDirectoryReadTheBoardsConfiguration) {
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  fs::create_symlink(fs::absolute(fs::path(e2e::BinDir()) / "tavik!ra"), bbs.Path("TAVIK/tavikra"));
  const std::set<std::string> before = NamesIn(bbs.TavikDir());
  for (const char* program : {"./tavikra", "./tavik!ra"}) {
    e2e::RunResult help = bbs.Run("--help", {}, program);
    EXPECT_TRUE(e2e::Contains(help.output, bbs.Path("TAVIK/tavik!ra.cf1"))) << program << ":\n" << help.output;
    e2e::RunResult run = bbs.Run("-S", {}, program);
    EXPECT_EQ(run.exitCode, 0) << program << ":\n" << run.output;
  }
  for (const std::string& name : NamesIn(bbs.TavikDir()))
    EXPECT_TRUE(before.count(name) || !name.starts_with("tavikra.")) << "made " << name;
}

TEST(ProgramName, ABareNameFromPathWorksOnTheBoardItStandsIn) {
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  InstalledCopy installed;
  e2e::RunResult run = bbs.Run("-S", {{"PATH", installed.SearchPath()}}, "tavikra");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  EXPECT_EQ(NamesIn(installed.bin.path), std::set<std::string>{"tavikra"});
}

TEST(ProgramName, ABareNameFromPathOutsideABoardEndsWithoutMakingAConfiguration) {
  InstalledCopy installed;
  e2e::TempDir elsewhere;
  const std::string looked = elsewhere.path + "/tavik!ra.cf1";
  for (const char* args : {"-S", ""}) {
    e2e::RunResult run = e2e::RunCommand(elsewhere.path, std::string("tavikra ") + args,
                                         {{"PATH", installed.SearchPath()}});
    EXPECT_EQ(run.exitCode, 1) << args << ":\n" << run.output;
    EXPECT_TRUE(e2e::Contains(run.output, looked)) << args << ":\n" << run.output;
  }

  // On a terminal, where a missing configuration used to open the setup.
  E2E_NEED_TOOL(e2e::OnPath("tmux"), "tmux");
  tmux::Options options;
  options.cwd = elsewhere.path;
  options.env = {{"PATH", installed.SearchPath()}};
  tmux::Screen screen;
  ASSERT_TRUE(screen.Start({"tavikra"}, options));
  ASSERT_TRUE(screen.WaitForEnd()) << screen.CaptureText();
  EXPECT_EQ(screen.ExitStatus(), 1);
  tmux::EndOfRun end = screen.End();
  EXPECT_TRUE(end.screen.Contains(looked)) << end.screen.Dump();

  EXPECT_EQ(NamesIn(installed.bin.path), std::set<std::string>{"tavikra"});
  EXPECT_TRUE(NamesIn(elsewhere.path).empty());
}

}  // namespace
