// The web pages as a browser draws them: the sample board's S, L and G runs
// write pages beside the display files, and tests/web/check-pages.mjs shows
// every page in the system's chromium and compares it cell by cell with
// ansilove's picture of the same list's .ans file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "display/display_page.h"
#include "e2e_support.h"
#include "support/message_base_check.h"
#include "userbase/user_record.h"

namespace {

namespace fs = std::filesystem;

const char kCallersMarkup[] = "<img src=x onerror=alert(1)>";

// GNU Unifont's 8 x 16 glyphs, as Debian's fonts-unifont installs them.
std::string UnifontFile() {
  for (const char* p : {"/usr/share/fonts/opentype/unifont/unifont.otf",
                        "/usr/share/fonts/truetype/unifont/unifont.ttf"})
    if (fs::exists(p)) return p;
  return {};
}

fs::path WebCheckDir() { return e2e::SourceDir() / "tests" / "web"; }

// A caller who calls more often than anyone, so that the lists of callers
// name him: his name is markup.
void AddCallerNamedWithMarkup(const e2e::SampleBbs& bbs) {
  const std::string usersPath = bbs.Path("RA/MSGBASE/users.bbs");
  const std::string bytes = e2e::ReadFile(usersPath);
  std::vector<UserRecord> users = basecheck::Records<UserRecord>(bytes);
  ASSERT_FALSE(users.empty());
  const UserRecord* busiest = nullptr;
  for (const UserRecord& u : users)
    if (!IsDeletedUser(u) && (!busiest || u.noCalls > busiest->noCalls)) busiest = &u;
  ASSERT_NE(busiest, nullptr);
  UserRecord user = *busiest;
  user.name.assign(kCallersMarkup);
  user.handle.assign(kCallersMarkup);
  user.noCalls = busiest->noCalls + 1;
  e2e::WriteFile(usersPath, bytes + std::string(reinterpret_cast<const char*>(&user), sizeof user));
  // One 30-day record for every user, as the board keeps it.
  const std::string activityPath = bbs.Path("RA/MSGBASE/30_days.bbs");
  if (fs::exists(activityPath))
    e2e::WriteFile(activityPath, e2e::ReadFile(activityPath) + std::string(kActivityRecordSize, '\0'));
}

// The sample's layouts do not blink. The best callers' list (layout record
// 0) gets blinking text on its blue title row and on its black winner row.
void MakeBestCallersBlink(const e2e::SampleBbs& bbs) {
  const std::string path = bbs.Path("TAVIK/tavik!ra.cf2");
  std::string bytes = e2e::ReadFile(path);
  ASSERT_GE(bytes.size(), sizeof(LayoutConfig));
  LayoutConfig layout;
  std::memcpy(&layout, bytes.data(), sizeof layout);
  ASSERT_EQ(layout.OutputName.str(), "ANRUFER");
  for (int row : {1, 5}) {
    std::string colours = layout.Rows[row].colours.str();
    ASSERT_FALSE(colours.empty());
    for (char& a : colours) a = static_cast<char>(a | 0x80);
    layout.Rows[row].colours.assign(colours);
  }
  bytes.replace(0, sizeof layout, reinterpret_cast<const char*>(&layout), sizeof layout);
  e2e::WriteFile(path, bytes);
}

class WebBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    E2E_NEED_TOOL(e2e::OnPath("chromium"), "chromium");
    E2E_NEED_TOOL(e2e::OnPath("node") && e2e::OnPath("npm"), "node and npm");
    E2E_NEED_TOOL(e2e::OnPath("ansilove"), "ansilove");
    E2E_NEED_TOOL(!UnifontFile().empty(), "fonts-unifont");
    ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
    e2e::RunResult deps = e2e::RunCommand(WebCheckDir().string(), "sh ensure-deps");
    ASSERT_EQ(deps.exitCode, 0) << "npm ci in " << WebCheckDir() << ": " << deps.output;
    AddCallerNamedWithMarkup(bbs);
    MakeBestCallersBlink(bbs);
  }

  // The board's lists written with the web output on, as a sysop sets it in
  // tavik!ra.ini; returns the html directory.
  std::string WritePages(const std::string& bright) {
    const std::string dir = pages.path + "/" + bright;
    fs::create_directories(dir);
    e2e::WriteFile(bbs.Path("TAVIK/tavik!ra.ini"),
                   "; the board's web site\n[web]\nhtml = " + dir +
                       "\nfont = /fonts/" + fs::path(UnifontFile()).filename().string() +
                       "\nbright = " + bright + "\n");
    for (const char* task : {"-S", "-L", "-G"}) {
      e2e::RunResult run = bbs.Run(task);
      EXPECT_EQ(run.exitCode, 0) << task << ": " << run.output;
    }
    return dir;
  }

  // check-pages.mjs over every page; a browser that hangs is stopped by the
  // script's own timers, and by timeout(1) should node itself hang.
  e2e::RunResult Check(const std::string& check, const std::string& dir, const std::string& arg = "") {
    std::string command = "timeout -k 10 300 node check-pages.mjs " + e2e::Quote(check) + " " + e2e::Quote(dir) +
                          " " + e2e::Quote(bbs.Path("TAVIK/DISPLAY")) + " " + e2e::Quote(UnifontFile());
    if (!arg.empty()) command += " " + e2e::Quote(arg);
    return e2e::RunCommand(WebCheckDir().string(), command);
  }

  e2e::SampleBbs bbs;
  e2e::TempDir pages;
};

TEST_F(WebBrowserTest, EveryPageShowsItsAnsiFileCellForCellAndTheIndexLinksEachOne) {
  const std::string dir = WritePages("blink");
  e2e::RunResult result = Check("cells", dir);
  EXPECT_EQ(result.exitCode, 0) << result.output;
  e2e::RunResult index = Check("index", dir);
  EXPECT_EQ(index.exitCode, 0) << index.output;
  // Every list of the display directory got its page.
  for (const auto& entry : fs::directory_iterator(bbs.Path("TAVIK/DISPLAY"))) {
    if (entry.path().extension() != ".ans") continue;
    EXPECT_TRUE(fs::exists(dir + "/" + entry.path().stem().string() + ".html")) << entry.path();
  }
}

TEST_F(WebBrowserTest, BlinkingTextHidesInTheSecondHalfOfEachPeriodAndStopsWithin5Seconds) {
  e2e::RunResult result = Check("blink", WritePages("blink"));
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

TEST_F(WebBrowserTest, UnderReducedMotionAndWithIceColoursNothingMoves) {
  e2e::RunResult still = Check("still", WritePages("blink"));
  EXPECT_EQ(still.exitCode, 0) << still.output;
  e2e::RunResult ice = Check("ice", WritePages("ice"));
  EXPECT_EQ(ice.exitCode, 0) << ice.output;
}

TEST_F(WebBrowserTest, ACallersNameMadeOfMarkupShowsAsText) {
  e2e::RunResult result = Check("text", WritePages("blink"), kCallersMarkup);
  EXPECT_EQ(result.exitCode, 0) << result.output;
}

}  // namespace
