// The rooms of src/ and what each may use: every include of a program's own
// file points down, and the libraries' dependencies in CMakeLists.txt too,
// without a cycle. docs/architecture.md shows the same table.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// Each folder and the folders below it that it may use.
const std::map<std::string, std::set<std::string>> kMayUse = {
    {"platform", {}},
    {"core", {"platform"}},
    {"ui", {"core", "platform"}},
    {"userbase", {"core", "platform"}},
    {"display", {"core", "platform"}},
    {"statistics", {"core", "platform", "userbase", "display"}},
    {"callers", {"core", "platform", "userbase", "display", "statistics"}},
    {"messaging", {"core", "platform", "userbase"}},
    {"levels", {"core", "platform", "userbase", "messaging"}},
    {"setup", {"core", "platform", "ui", "userbase", "display", "statistics", "callers", "messaging", "levels"}},
    // The door programs build on the OS seam alone; of core and display they
    // take records and inline code only.
    {"doormenu", {"core", "platform", "display"}},
    {"statmenu", {"core", "platform", "display", "doormenu"}},
    {"tavikra",
     {"core", "platform", "ui", "userbase", "display", "statistics", "callers", "messaging", "levels", "setup"}},
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Tests and their fixtures may use whatever they check against.
bool IsTestFile(const std::string& name) {
  return name.ends_with("_test.cpp") || name.find("fixture") != std::string::npos ||
         name.find("test_support") != std::string::npos || name == "test_base.h";
}

const fs::path kSource = TAVIKRA_SOURCE_DIR;

TEST(Layers, EveryFolderOfSrcIsInTheTable) {
  for (const fs::directory_entry& entry : fs::directory_iterator(kSource / "src"))
    if (entry.is_directory()) EXPECT_TRUE(kMayUse.count(entry.path().filename().string())) << entry.path();
}

TEST(Layers, IncludesPointDownOnly) {
  const std::regex include("#include \"([a-z_]+)/[^\"]+\"");
  int files = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(kSource / "src")) {
    const std::string name = entry.path().filename().string();
    if (!entry.is_regular_file() || IsTestFile(name)) continue;
    const std::string folder = fs::relative(entry.path(), kSource / "src").begin()->string();
    auto allowed = kMayUse.find(folder);
    if (allowed == kMayUse.end()) continue;
    ++files;
    const std::string text = ReadText(entry.path());
    for (std::sregex_iterator it(text.begin(), text.end(), include), end; it != end; ++it) {
      const std::string used = (*it)[1];
      EXPECT_TRUE(used == folder || allowed->second.count(used))
          << fs::relative(entry.path(), kSource) << " includes " << it->str();
    }
  }
  EXPECT_GT(files, 100) << "the sources were not found under " << kSource;
}

TEST(Layers, LibraryDependenciesFollowTheTableWithoutACycle) {
  const std::string cmake = ReadText(kSource / "CMakeLists.txt");
  const std::regex subsystem("tavik_subsystem\\((\\w+) DEPS ([^)]*)\\)");
  std::map<std::string, std::set<std::string>> deps;
  for (std::sregex_iterator it(cmake.begin(), cmake.end(), subsystem), end; it != end; ++it) {
    std::istringstream words((*it)[2].str());
    for (std::string word; words >> word;) {
      if (word == "TEST_DEPS") break;  // the tests' own
      if (word.starts_with("$")) continue;  // a system library
      deps[(*it)[1]].insert(word);
    }
  }
  ASSERT_GE(deps.size(), 10u);
  for (const auto& [library, uses] : deps)
    for (const std::string& used : uses)
      EXPECT_TRUE(kMayUse.at(library).count(used)) << library << " depends on " << used;
  // A depth-first walk that meets a library on its own path has found a cycle.
  std::map<std::string, int> state;  // 1 on the path, 2 done
  std::function<void(const std::string&)> visit = [&](const std::string& library) {
    state[library] = 1;
    for (const std::string& used : deps[library]) {
      EXPECT_NE(state[used], 1) << "cycle through " << library << " and " << used;
      if (state[used] == 0) visit(used);
    }
    state[library] = 2;
  };
  for (const auto& entry : deps)
    if (state[entry.first] == 0) visit(entry.first);
}

}  // namespace
