// The manual pages as man shows them to a sysop: without a warning, with the
// German texts' umlauts whole, naming every option and exit code the
// program's own usage knows, and found by `man NAME` once installed.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e_support.h"
#include "installation.h"

namespace {

namespace fs = std::filesystem;

struct Page {
  std::string name;     // the page, as `man NAME` finds it
  std::string program;  // the program in the build's bin directory
  std::vector<std::string> quoted;  // texts of the program's that the page quotes, non-ASCII in them
};

const std::vector<Page>& Pages() {
  static const std::vector<Page> pages = {
      {"tavikra", "tavik!ra", {"Auf beiden Seiten geändert", "Datenträger voll", "■ TAVIK!RA beendet", "80 × 25"}},
      {"doormenu", "doormenu", {}},
      {"statmenu", "statmenu", {"Datenträger voll"}},
      {"samplebbs", "samplebbs", {}},
  };
  return pages;
}

// Standard output and standard error of a command apart.
struct Output {
  int exitCode = -1;
  std::string out, err;
};

Output RunApart(const std::string& commandLine) {
  e2e::TempDir dir;
  const std::string errors = dir.path + "/stderr";
  e2e::RunResult r = e2e::RunCommand(dir.path, "sh -c " + e2e::Quote(commandLine + " 2>" + e2e::Quote(errors)));
  return {r.exitCode, r.output, e2e::ReadFile(errors)};
}

using e2e::ManCommand;

std::string BuiltPage(const std::string& name) { return (e2e::BuildDir() / "man/man1" / (name + ".1")).string(); }

// The text of one section: from its heading to the next one.
std::string Section(const std::string& page, const std::string& heading) {
  size_t start = page.find("\n" + heading + "\n");
  if (start == std::string::npos) return {};
  start += heading.size() + 2;
  static const std::regex nextHeading("\n[A-Z]");
  std::smatch next;
  std::string rest = page.substr(start);
  return std::regex_search(rest, next, nextHeading) ? rest.substr(0, next.position(0) + 1) : rest;
}

// A line of the section that starts, after its indentation, with `item`.
bool HasItem(const std::string& section, const std::string& item) {
  std::istringstream lines(section);
  for (std::string line; std::getline(lines, line);) {
    size_t first = line.find_first_not_of(' ');
    if (first != std::string::npos && line.compare(first, item.size(), item) == 0) return true;
  }
  return false;
}

TEST(ManualPages, EveryPageOfTheSourceIsBuiltAndShownWithoutAWarning) {
  E2E_NEED_TOOL(e2e::OnPath("man"), "man");
  std::set<std::string> sources, listed;
  for (const auto& entry : fs::directory_iterator(e2e::SourceDir() / "docs/man"))
    if (entry.path().string().ends_with(".1.in")) sources.insert(entry.path().filename().string());
  for (const Page& page : Pages()) listed.insert(page.name + ".1.in");
  EXPECT_EQ(sources, listed) << "a page without its row here is checked by no test";

  for (const Page& page : Pages()) {
    SCOPED_TRACE(page.name);
    Output shown = RunApart(ManCommand("--warnings -l " + e2e::Quote(BuiltPage(page.name))));
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.err, "");
    EXPECT_TRUE(e2e::Contains(shown.out, "\nNAME\n       " + page.name)) << shown.out;
    for (const char* heading : {"SYNOPSIS", "DESCRIPTION", "EXIT STATUS", "SEE ALSO"})
      EXPECT_FALSE(Section(shown.out, heading).empty()) << heading << "\n" << shown.out;
    EXPECT_TRUE(e2e::Contains(shown.out, "tavikra " TAVIKRA_VERSION)) << "the footer's version\n" << shown.out;
    // A quoted text may be broken across lines like any other.
    std::string running = std::regex_replace(shown.out, std::regex("\\s+"), " ");
    for (const std::string& text : page.quoted) EXPECT_TRUE(e2e::Contains(running, text)) << text << "\n" << shown.out;
  }
}

// What the usage knows is what the page must describe: an option as an item
// of OPTIONS, an exit code in EXIT STATUS.
TEST(ManualPages, EachPageDescribesEveryOptionAndExitCodeOfItsProgramsUsage) {
  E2E_NEED_TOOL(e2e::OnPath("man"), "man");
  static const std::regex option(R"((?:^|[\s\[|(])(--[a-z]+|-[A-Z])(?![A-Za-z]))");
  static const std::regex code(R"(\b(\d{1,3})\b)");
  for (const Page& page : Pages()) {
    SCOPED_TRACE(page.name);
    e2e::TempDir elsewhere;
    e2e::RunResult usage = e2e::RunCommand(elsewhere.path, e2e::Quote(fs::absolute(e2e::BinDir()).string() + "/" + page.program) + " --help");
    ASSERT_EQ(usage.exitCode, 0) << usage.output;
    std::set<std::string> options, codes;
    for (std::sregex_iterator m(usage.output.begin(), usage.output.end(), option), end; m != end; ++m)
      options.insert((*m)[1]);
    size_t exitCodes = usage.output.find("Exit-Codes:");
    if (exitCodes != std::string::npos) {
      std::string tail = usage.output.substr(exitCodes);
      for (std::sregex_iterator m(tail.begin(), tail.end(), code), end; m != end; ++m) codes.insert((*m)[1]);
    }
    EXPECT_TRUE(options.count("--help") && options.count("--version")) << "read no options from\n" << usage.output;

    std::string shown = RunApart(ManCommand("-l " + e2e::Quote(BuiltPage(page.name)))).out;
    std::string described = Section(shown, "OPTIONS"), status = Section(shown, "EXIT STATUS");
    for (const std::string& name : options) EXPECT_TRUE(HasItem(described, name)) << name << "\n" << described;
    for (const std::string& number : codes)
      EXPECT_TRUE(std::regex_search(status, std::regex("\\b" + number + "\\b"))) << number << "\n" << status;
  }
}

TEST(ManualPages, ManFindsEveryPageByNameAfterCmakeInstall) {
  E2E_NEED_TOOL(e2e::OnPath("man"), "man");
  e2e::Installation installed;
  ASSERT_EQ(installed.result.exitCode, 0) << installed.result.output;
  const std::string searched = "MANPATH=" + e2e::Quote(installed.ManDir()) + " ";
  for (const Page& page : Pages()) {
    SCOPED_TRACE(page.name);
    Output where = RunApart(searched + ManCommand("-w " + page.name));
    EXPECT_EQ(where.out, installed.ManDir() + "/man1/" + page.name + ".1.gz\n") << where.err;
    Output shown = RunApart(searched + ManCommand("--warnings " + page.name));
    EXPECT_EQ(shown.exitCode, 0) << shown.err;
    EXPECT_EQ(shown.err, "");
    EXPECT_EQ(shown.out, RunApart(ManCommand("-l " + e2e::Quote(BuiltPage(page.name)))).out);
  }
  // The link's page is the program's.
  const fs::path link = installed.ManDir() + "/man1/tavik!ra.1.gz";
  ASSERT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::read_symlink(link), "tavikra.1.gz");
  Output linked = RunApart(searched + ManCommand(e2e::Quote("tavik!ra")));
  EXPECT_EQ(linked.err, "");
  EXPECT_TRUE(e2e::Contains(linked.out, "TAVIKRA(1)")) << linked.out;
}

}  // namespace
