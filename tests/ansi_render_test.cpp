// The statistics of the sample BBS on a real terminal: the S task's ANSI
// files, fed to a headless terminal emulator, show the same text as the
// ASCII files, in colour.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_support.h"

namespace {

namespace fs = std::filesystem;

fs::path RenderDir() { return e2e::SourceDir() / "tests" / "render"; }

// The emulator is an npm package; a fresh checkout installs it from the lock file.
bool EmulatorInstalled(const fs::path& renderDir) {
  return e2e::RunCommand(renderDir.string(), "sh ensure-deps").exitCode == 0;
}

int CountFiles(const fs::path& dir, const std::string& extension) {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir))
    if (entry.path().extension() == extension) ++count;
  return count;
}

TEST(AnsiRender, StatisticsShowTheirTextInColourOnATerminal) {
  fs::path renderDir = RenderDir();
  ASSERT_TRUE(EmulatorInstalled(renderDir)) << "npm ci in " << renderDir << " failed";
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  e2e::RunResult run = bbs.Run("-S");
  ASSERT_EQ(run.exitCode, 0) << run.output;

  fs::path display = bbs.Path("TAVIK/DISPLAY");
  EXPECT_GE(CountFiles(display, ".ans"), 26) << run.output;
  EXPECT_EQ(CountFiles(display, ".ans"), CountFiles(display, ".asc"));
  EXPECT_EQ(CountFiles(display, ".ans"), CountFiles(display, ".avt"));
  EXPECT_EQ(CountFiles(display, ".ans"), CountFiles(display, ".rip"));

  e2e::RunResult check = e2e::RunCommand(
      renderDir.string(), "node check-ansi.mjs --asc " + e2e::Quote(display.string()));
  EXPECT_EQ(check.exitCode, 0) << check.output;
  EXPECT_TRUE(e2e::Contains(check.output, " 0 failed")) << check.output;
}

}  // namespace
