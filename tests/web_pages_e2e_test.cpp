// The web pages written for real by -S, -L and -G on a sample BBS whose
// tavik!ra.ini names an html directory: a page for every ANSI file, the same
// cells, the index across runs, the stylesheet.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/setup_config.h"
#include "e2e_support.h"
#include "support/page_cells.h"
#include "userbase/user_record.h"

namespace {

namespace fs = std::filesystem;
using e2e::Contains;

const std::string kHostile = "<img src=x onerror=alert(1)>";

// The program reads its web settings from tavik!ra.ini only where it was
// built with the reader of that file.
bool ProgramReadsTheIni() {
  return Contains(e2e::ReadFile(e2e::BinDir() + "/tavik!ra"), "tavik!ra.ini");
}

// The sample with the busiest caller named as a script would be.
struct WebSample {
  e2e::SampleBbs bbs;
  std::string web;
  WebSample() {
    if (!bbs.generated) return;
    web = bbs.Path("www/bbs");
    fs::create_directories(web);
    e2e::WriteFile(bbs.Path("TAVIK/tavik!ra.ini"), "; published lists\n[web]\nhtml = " + web + "\n");
    SetupConfig config = e2e::ConfigOf(e2e::ReadFile(e2e::ConfigPath(bbs)));
    std::string bytes = e2e::ReadFile(bbs.Path("RA/MSGBASE/users.bbs"));
    UserRecord top;
    std::memcpy(&top, bytes.data() + sizeof top, sizeof top);
    top.name = kHostile;
    top.handle = kHostile;
    top.noCalls = 999999;
    top.attribute = 0;
    top.attribute2 = 0;
    std::memcpy(top.flags, config.StatsFlagFilter.mustBeSet, sizeof top.flags);
    bytes.replace(sizeof top, sizeof top, reinterpret_cast<const char*>(&top), sizeof top);
    e2e::WriteFile(bbs.Path("RA/MSGBASE/users.bbs"), bytes);
  }
  std::vector<std::string> AnsiFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(bbs.Path("TAVIK/DISPLAY")))
      if (entry.path().extension() == ".ans") names.push_back(entry.path().stem().string());
    return names;
  }
};

// The ANSI file's screen without its closing Enter prompt, which the page leaves out.
std::string WithoutPrompt(const std::string& ansi) {
  size_t enter = ansi.rfind('\x01');
  if (enter == std::string::npos) return ansi;
  size_t start = ansi.rfind('\n', enter);
  return ansi.substr(0, start == std::string::npos ? 0 : start + 1);
}

TEST(WebPagesRun, EveryListAsAPageCellForCellAndOneIndex) {
  if (!ProgramReadsTheIni()) GTEST_SKIP() << "this build of tavik!ra reads no tavik!ra.ini";
  WebSample sample;
  ASSERT_TRUE(sample.bbs.generated) << sample.bbs.generatorOutput;
  e2e::RunResult r = sample.bbs.Run("-S -G");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::vector<std::string> lists = sample.AnsiFiles();
  ASSERT_FALSE(lists.empty());
  bool hostileShown = false;
  for (const std::string& name : lists) {
    std::string html = e2e::ReadFile(sample.web + "/" + name + ".html");
    ASSERT_FALSE(html.empty()) << name;
    SCOPED_TRACE(name);
    pagecells::ExpectSameScreen(WithoutPrompt(e2e::ReadFile(sample.bbs.Path("TAVIK/DISPLAY/" + name + ".ans"))),
                                html, false);
    EXPECT_FALSE(Contains(html, "<img")) << name;
    hostileShown = hostileShown || Contains(html, "&lt;img src=x onerror=alert(1)&gt;");
  }
  EXPECT_TRUE(hostileShown);
  std::string index = e2e::ReadFile(sample.web + "/index.html");
  for (const std::string& name : lists) EXPECT_TRUE(Contains(index, "href=\"" + name + ".html\"")) << name;
  EXPECT_TRUE(fs::exists(sample.web + "/tavikra.css"));

  // An hourly -L adds the last callers and keeps the statistics' entries.
  fs::remove(sample.web + "/tavikra.css");
  e2e::WriteFile(sample.web + "/tavikra.css", ".screen{color:red}");
  r = sample.bbs.Run("-L");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  std::string after = e2e::ReadFile(sample.web + "/index.html");
  for (const std::string& name : lists) EXPECT_TRUE(Contains(after, "href=\"" + name + ".html\"")) << name;
  EXPECT_GT(sample.AnsiFiles().size(), lists.size());
  for (const std::string& name : sample.AnsiFiles())
    EXPECT_TRUE(Contains(after, "href=\"" + name + ".html\"")) << name;
  EXPECT_EQ(e2e::ReadFile(sample.web + "/tavikra.css"), ".screen{color:red}");
}

TEST(WebPagesRun, AnUnwritableWebDirectoryCostsOnlyThePages) {
  if (!ProgramReadsTheIni()) GTEST_SKIP() << "this build of tavik!ra reads no tavik!ra.ini";
  WebSample sample;
  ASSERT_TRUE(sample.bbs.generated) << sample.bbs.generatorOutput;
  fs::remove_all(sample.web);
  e2e::RunResult r = sample.bbs.Run("-S");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_FALSE(sample.AnsiFiles().empty());
  EXPECT_TRUE(Contains(r.output, "www/bbs/ nicht vorhanden")) << r.output;
}

}  // namespace
