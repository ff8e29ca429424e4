// The Debian package that scripts/package makes of this source (the ctest
// fixture package.build puts it into the build's package/), read with dpkg's
// own tools and lintian, unpacked into a scratch root and installed into
// one with a database of its own: the machine's package database is never
// touched.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board_document.h"
#include "e2e_support.h"

namespace {

namespace fs = std::filesystem;
using namespace board_doc;

const char* const kPrograms[] = {"tavikra", "doormenu", "statmenu", "samplebbs"};
const std::string kDocDir = "usr/share/doc/tavikra/";
// Debian's policy: documents over 4 kB are compressed.
constexpr uintmax_t kLargestPlainDocument = 4096;

std::string Output(const std::string& commandLine) {
  e2e::RunResult r = e2e::RunCommand("/", commandLine);
  EXPECT_EQ(r.exitCode, 0) << commandLine << "\n" << r.output;
  return r.output;
}

std::string Architecture() { return Trim(Replaced(Output("dpkg --print-architecture"), "\n", "")); }

std::string PackageFile() {
  return (BuildDir() / "package" / ("tavikra_" TAVIKRA_VERSION "_" + Architecture() + ".deb")).string();
}

#define NEED_THE_PACKAGE()                                                                   \
  do {                                                                                       \
    E2E_NEED_TOOL(e2e::OnPath("dpkg-deb"), "dpkg-deb");                                      \
    E2E_NEED_TOOL(e2e::OnPath("dpkg-shlibdeps"), "dpkg-shlibdeps");                          \
    ASSERT_TRUE(fs::is_regular_file(PackageFile())) << PackageFile() << " was not made";     \
  } while (0)

// One line of `dpkg-deb -c`.
struct Entry {
  std::string mode, owner, target;
  uintmax_t size = 0;
};

// The package's paths, without the leading "./".
std::map<std::string, Entry> Contents() {
  std::map<std::string, Entry> entries;
  std::istringstream lines(Output("dpkg-deb -c " + e2e::Quote(PackageFile())));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    Entry entry;
    std::string date, time, path;
    fields >> entry.mode >> entry.owner >> entry.size >> date >> time;
    std::getline(fields, path);
    path = Trim(path);
    size_t arrow = path.find(" -> ");
    if (arrow != std::string::npos) {
      entry.target = path.substr(arrow + 4);
      path = path.substr(0, arrow);
    }
    if (path.starts_with("./")) path = path.substr(2);
    if (path.ends_with("/")) path.pop_back();
    if (!path.empty()) entries[path] = entry;
  }
  return entries;
}

// The files below a source directory, by their path relative to it.
std::map<std::string, uintmax_t> FilesBelow(const fs::path& dir) {
  std::map<std::string, uintmax_t> files;
  for (const auto& entry : fs::recursive_directory_iterator(dir))
    if (entry.is_regular_file()) files[fs::relative(entry.path(), dir).string()] = entry.file_size();
  return files;
}

// A manual page's name is its source's up to the first dot: docs/man/tavikra.1.in is tavikra.
std::set<std::string> ManualPageSources() {
  std::set<std::string> names;
  fs::path dir = e2e::SourceDir() / "docs/man";
  if (!fs::is_directory(dir)) return names;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    names.insert(name.substr(0, name.find('.')));
  }
  return names;
}

std::string ManualPage(const std::string& name) { return "usr/share/man/man1/" + name + ".1.gz"; }

// A document as the package holds it, compressed or not.
std::string ReadDocument(const std::string& root, const std::string& path) {
  if (fs::exists(root + "/" + path + ".gz")) return Output("gzip -dc " + e2e::Quote(root + "/" + path + ".gz"));
  return e2e::ReadFile(root + "/" + path);
}

// The package unpacked into a scratch root, as `dpkg-deb -x` leaves it.
struct Unpacked {
  e2e::TempDir dir;
  std::string root = dir.path;
  e2e::RunResult result = e2e::RunCommand("/", "dpkg-deb -x " + e2e::Quote(PackageFile()) + " " + e2e::Quote(root));
  std::string Bin(const std::string& program) const { return root + "/usr/bin/" + program; }
};

// A sample board made by a packaged samplebbs, in a directory of its own.
struct Board {
  e2e::TempDir dir;
  std::string root = dir.path + "/c";
  e2e::RunResult generated;
  explicit Board(const std::string& samplebbs) {
    generated = e2e::RunCommand(dir.path, e2e::Quote(samplebbs) + " " + e2e::Quote(root) + " --quiet --users 60 --lines 2");
  }
  std::string TavikDir() const { return root + "/TAVIK"; }
};

std::set<std::string> NamesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

TEST(Package, HoldsTheProgramsTheDocumentsAndTheLayoutsAsDebianWantsThem) {
  NEED_THE_PACKAGE();
  const std::map<std::string, Entry> entries = Contents();
  ASSERT_FALSE(entries.empty());
  for (const auto& [path, entry] : entries) {
    EXPECT_TRUE(path == "usr" || path.starts_with("usr/")) << path;
    EXPECT_EQ(entry.owner, "root/root") << path;
    if (entry.mode[0] == 'd') {
      EXPECT_EQ(entry.mode, "drwxr-xr-x") << path;
    } else if (entry.mode[0] == '-') {
      EXPECT_EQ(entry.mode, path.starts_with("usr/bin/") ? "-rwxr-xr-x" : "-rw-r--r--") << path;
    } else {
      EXPECT_EQ(entry.mode[0], 'l') << path << ": " << entry.mode;
    }
  }
  auto has = [&](const std::string& path) { return entries.count(path) > 0; };

  for (const char* program : kPrograms) {
    ASSERT_TRUE(has(std::string("usr/bin/") + program)) << program;
    EXPECT_EQ(entries.at(std::string("usr/bin/") + program).mode[0], '-') << program;
  }
  ASSERT_TRUE(has("usr/bin/tavik!ra"));
  EXPECT_EQ(entries.at("usr/bin/tavik!ra").target, "tavikra");

  for (const char* path : {"copyright", "changelog.gz"}) EXPECT_TRUE(has(kDocDir + path)) << path;
  std::map<std::string, uintmax_t> documents = {{"README.md", fs::file_size(e2e::SourceDir() / "README.md")}};
  for (const auto& entry : fs::directory_iterator(e2e::SourceDir() / "docs"))
    if (entry.path().extension() == ".md" || entry.path().string().ends_with(".schema.json"))
      documents["docs/" + entry.path().filename().string()] = entry.file_size();
  for (const auto& [name, size] : documents) {
    bool compressed = size > kLargestPlainDocument;
    EXPECT_TRUE(has(kDocDir + name + (compressed ? ".gz" : ""))) << name << ", " << size << " bytes";
    EXPECT_FALSE(has(kDocDir + name + (compressed ? "" : ".gz"))) << name << ", " << size << " bytes";
  }
  for (const auto& [name, size] : FilesBelow(e2e::SourceDir() / "docs/examples")) {
    ASSERT_TRUE(has(kDocDir + "examples/" + name)) << name;
    EXPECT_EQ(entries.at(kDocDir + "examples/" + name).size, size) << name;
  }
  for (const auto& [name, size] : FilesBelow(e2e::SourceDir() / "data")) {
    ASSERT_TRUE(has("usr/share/tavikra/" + name)) << name;
    EXPECT_EQ(entries.at("usr/share/tavikra/" + name).size, size) << name;
  }
  // Every page kept beside the documents, compressed, in section 1.
  for (const std::string& name : ManualPageSources()) EXPECT_TRUE(has(ManualPage(name))) << name;
  for (const auto& [path, entry] : entries) {
    if (path.starts_with("usr/share/man/") && entry.mode[0] != 'd') {
      EXPECT_TRUE(path.ends_with(".gz")) << path;
    }
  }
}

TEST(Package, ItsFieldsNameTheVersionAndEveryPackageOfALibraryTheProgramsUse) {
  NEED_THE_PACKAGE();
  std::map<std::string, std::string> fields;
  for (const char* field : {"Package", "Version", "Architecture", "Maintainer", "Section", "Priority", "Depends"})
    fields[field] = Trim(Replaced(Output("dpkg-deb -f " + e2e::Quote(PackageFile()) + " " + field), "\n", ""));
  EXPECT_EQ(fields["Package"], "tavikra");
  EXPECT_EQ(fields["Version"], TAVIKRA_VERSION);
  EXPECT_EQ(fields["Architecture"], Architecture());
  EXPECT_TRUE(std::regex_match(fields["Maintainer"], std::regex(R"([^<>@]*[^<>@ ] <[^<>@ ]+@[^<>@ ]+\.[a-z]+>)")))
      << fields["Maintainer"];
  EXPECT_FALSE(fields["Section"].empty());
  EXPECT_FALSE(fields["Priority"].empty());
  std::string description = Output("dpkg-deb -f " + e2e::Quote(PackageFile()) + " Description");
  EXPECT_GE(std::count(description.begin(), description.end(), '\n'), 3) << "no long description:\n" << description;

  // The packages named by Depends, without their versions.
  std::set<std::string> depends;
  std::istringstream clauses(fields["Depends"]);
  for (std::string clause; std::getline(clauses, clause, ',');) {
    std::istringstream words(clause);
    std::string name;
    words >> name;
    depends.insert(name);
  }
  EXPECT_TRUE(depends.count("libc6")) << fields["Depends"];
  EXPECT_TRUE(depends.count("libstdc++6")) << fields["Depends"];

  // Each shared library the packaged programs load belongs to a package that
  // Depends names (as the host's package database says whose it is).
  Unpacked unpacked;
  ASSERT_EQ(unpacked.result.exitCode, 0) << unpacked.result.output;
  E2E_NEED_TOOL(e2e::OnPath("readelf"), "readelf");
  static const std::regex needed(R"(\(NEEDED\)\s+Shared library: \[([^\]]+)\])"), resolved(R"((\S+) => (/\S+) \(0x)");
  for (const char* program : kPrograms) {
    std::map<std::string, std::string> found;  // name: path, of what it loads
    for (const std::string& line : LinkedLibraries(unpacked.Bin(program))) {
      std::smatch library;
      if (std::regex_search(line, library, resolved)) found[library[1].str()] = library[2].str();
    }
    // Only what the program names itself: the libraries of its libraries are theirs to depend on.
    std::string dynamic = Output("readelf -d " + e2e::Quote(unpacked.Bin(program)));
    for (std::sregex_iterator m(dynamic.begin(), dynamic.end(), needed), end; m != end; ++m) {
      std::string name = (*m)[1].str();
      if (!found.count(name)) {
        ADD_FAILURE() << program << ": " << name << " not found";
        continue;
      }
      std::string path = found[name];
      std::vector<std::string> candidates = {path, fs::canonical(path).string()};
      for (const std::string& c : std::vector<std::string>(candidates))
        candidates.push_back(c.starts_with("/usr/") ? c.substr(4) : "/usr" + c);
      std::string owner;
      for (const std::string& candidate : candidates) {
        e2e::RunResult r = e2e::RunCommand("/", "dpkg -S " + e2e::Quote(candidate));
        if (r.exitCode == 0) {
          owner = r.output.substr(0, r.output.find_first_of(":,"));
          break;
        }
      }
      EXPECT_FALSE(owner.empty()) << program << ": no package has " << path;
      if (!owner.empty()) {
        EXPECT_TRUE(depends.count(owner)) << program << " uses " << path << " of " << owner
                                          << ", which Depends does not name: " << fields["Depends"];
      }
    }
  }
}

// No error; a warning only for a program that has no manual page in the package.
TEST(Package, IsCleanUnderLintian) {
  NEED_THE_PACKAGE();
  E2E_NEED_TOOL(e2e::OnPath("lintian"), "lintian");
  const std::map<std::string, Entry> entries = Contents();
  e2e::RunResult r = e2e::RunCommand("/", "lintian " + e2e::Quote(PackageFile()));
  static const std::regex missingPage(R"(W: tavikra: no-manual-page \[usr/bin/([^\]]+)\])");
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("E: ")) ADD_FAILURE() << line;
    if (!line.starts_with("W: ")) continue;
    std::smatch program;
    if (std::regex_match(line, program, missingPage)) {
      EXPECT_FALSE(entries.count(ManualPage(program[1].str()))) << line;
    } else {
      ADD_FAILURE() << line;
    }
  }
  EXPECT_EQ(r.exitCode, 0) << r.output;
}

// As installed, each page reads without a warning of man's formatter.
TEST(Package, EveryManualPageReadsWithoutAWarning) {
  NEED_THE_PACKAGE();
  E2E_NEED_TOOL(e2e::OnPath("man"), "man");
  Unpacked unpacked;
  ASSERT_EQ(unpacked.result.exitCode, 0) << unpacked.result.output;
  const fs::path pages = unpacked.root + "/usr/share/man/man1";
  if (!fs::is_directory(pages)) return;  // none yet: the contents' test names the missing ones
  for (const auto& entry : fs::directory_iterator(pages)) {
    // Only the warnings: the page itself goes to /dev/null.
    e2e::RunResult r = e2e::RunCommand(
        "/", "sh -c " + e2e::Quote(e2e::ManCommand("--warnings -l " + e2e::Quote(entry.path().string())) + " >/dev/null"));
    EXPECT_EQ(r.exitCode, 0) << entry.path() << "\n" << r.output;
    EXPECT_EQ(r.output, "") << entry.path();
  }
}

// The board set-up of docs/running-on-a-board.md, as the package holds it,
// with the unpacked programs standing in for the installed ones: its link in
// the program directory, and the bare name from PATH at a shell.
TEST(Package, TheUnpackedProgramsSetUpAndRunABoardAsTheDocumentSays) {
  NEED_THE_PACKAGE();
  Unpacked unpacked;
  ASSERT_EQ(unpacked.result.exitCode, 0) << unpacked.result.output;
  EXPECT_EQ(Output(e2e::Quote(unpacked.Bin("tavikra")) + " --version"), "tavik!ra (TAVIK!RA) " TAVIKRA_VERSION "\n");

  Board board(unpacked.Bin("samplebbs"));
  ASSERT_EQ(board.generated.exitCode, 0) << board.generated.output;
  // The sysop's own link, not the one samplebbs makes.
  fs::remove(board.TavikDir() + "/tavik!ra");

  std::string document = ReadDocument(unpacked.root, kDocDir + "docs/running-on-a-board.md");
  ASSERT_FALSE(document.empty());
  // The document's drive and /usr/bin, here.
  auto asHere = [&](const std::string& text) {
    std::string here = Replaced(text, kDocumentedDrive, board.root);
    for (const char* before : {" ", "'"})
      here = Replaced(here, std::string(before) + "/usr/bin/", before + unpacked.root + "/usr/bin/");
    return here;
  };
  std::string linkCommands, shellCommand;
  for (const Block& block : FencedBlocks(document)) {
    if (block.info != "sh") continue;
    std::string text;
    for (const std::string& line : block.lines) text += line + "\n";
    if (e2e::Contains(text, "ln -s ")) linkCommands = asHere(text);
    if (e2e::Contains(text, " tavikra -S")) shellCommand = asHere(text);
  }
  ASSERT_FALSE(linkCommands.empty()) << "no block that makes the program's link";
  ASSERT_FALSE(shellCommand.empty()) << "no block that runs tavikra by its bare name";

  e2e::RunResult r = e2e::RunCommand("/", "sh -c " + e2e::Quote(linkCommands));
  ASSERT_EQ(r.exitCode, 0) << linkCommands << "\n" << r.output;
  EXPECT_EQ(fs::canonical(board.TavikDir() + "/tavik!ra"), fs::canonical(unpacked.Bin("tavikra")));

  const std::set<std::string> installed = NamesIn(unpacked.root + "/usr/bin");
  Env env = {{"PATH", unpacked.root + "/usr/bin:/usr/bin:/bin"}, {"HOME", board.dir.path}};
  Env batch = env;
  batch.emplace_back("TAVIKRA_DRIVE_C", board.root);
  ExpectPlainCompleteReport(RunLikeAService("/", batch, e2e::Quote(board.TavikDir() + "/tavik!ra") + " -S -N1"),
                            "the program directory's link: tavik!ra -S -N1");
  ExpectPlainCompleteReport(RunLikeAService(board.dir.path, env, shellCommand), shellCommand);
  EXPECT_EQ(NamesIn(unpacked.root + "/usr/bin"), installed) << "a file made beside the installed programs";
}

// Installed by dpkg into a scratch root with a package database of its own,
// the programs run the sample board's night by the crontab the package
// brings, and removing the package leaves no file of it behind.
TEST(Package, InstallsRunsTheNightByItsExampleCrontabAndRemovesCleanly) {
  NEED_THE_PACKAGE();
  E2E_NEED_TOOL(e2e::OnPath("dpkg"), "dpkg");
  e2e::TempDir scratch;
  const std::string root = scratch.path, admin = root + "/var/lib/dpkg";
  for (const char* dir : {"var/lib/dpkg/info", "var/lib/dpkg/updates", "var/log"}) fs::create_directories(root + "/" + dir);
  for (const char* file : {"status", "available"}) e2e::WriteFile(admin + "/" + file, "");
  // dpkg looks for ldconfig and start-stop-daemon on the PATH.
  const std::string dpkg = "PATH=/usr/sbin:/sbin:/usr/bin:/bin dpkg --root=" + e2e::Quote(root) + " --admindir=" +
                           e2e::Quote(admin) + " --log=" + e2e::Quote(root + "/var/log/dpkg.log") +
                           " --force-not-root --force-depends ";

  e2e::RunResult r = e2e::RunCommand("/", dpkg + "-i " + e2e::Quote(PackageFile()));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(e2e::Contains(Output(dpkg + "-s tavikra"), "Status: install ok installed"));
  EXPECT_TRUE(fs::is_symlink(root + "/usr/bin/tavik!ra"));

  {
    Board board(root + "/usr/bin/samplebbs");
    ASSERT_EQ(board.generated.exitCode, 0) << board.generated.output;
    EXPECT_EQ(fs::canonical(board.TavikDir() + "/tavik!ra"), fs::canonical(root + "/usr/bin/tavikra"));
    std::string crontab = e2e::ReadFile(root + "/" + kDocDir + "examples/crontab");
    Block block{"crontab", {}};
    std::istringstream lines(crontab);
    for (std::string line; std::getline(lines, line);) block.lines.push_back(line);
    Crontab tab = ParseCrontab({block});
    ASSERT_FALSE(tab.commands.empty()) << crontab;
    Env env = {{"PATH", root + "/usr/bin:/usr/bin:/bin"}, {"HOME", board.dir.path}, {"SHELL", "/bin/sh"},
               {"LOGNAME", UserName()}};
    for (auto [name, value] : tab.variables) env.emplace_back(name, Replaced(value, kDocumentedDrive, board.root));
    for (const std::string& written : tab.commands)
      ExpectPlainCompleteReport(RunLikeAService(board.dir.path, env, Replaced(written, kDocumentedDrive, board.root)),
                                written);
    EXPECT_TRUE(fs::exists(board.TavikDir() + "/tavik!ra.ls0"));
  }

  r = e2e::RunCommand("/", dpkg + "-r tavikra");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_NE(e2e::RunCommand("/", dpkg + "-s tavikra").exitCode, 0) << "still known to dpkg";
  std::vector<std::string> left;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    std::string path = fs::relative(entry.path(), root).string();
    if (path != "var" && !path.starts_with("var/")) left.push_back(path);
  }
  EXPECT_TRUE(left.empty()) << "left behind: " << testing::PrintToString(left);
}

}  // namespace
