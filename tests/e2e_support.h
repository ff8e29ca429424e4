// Helpers for tests that run the built programs on a generated sample BBS.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "core/setup_config.h"

namespace e2e {

inline std::string BinDir() {
  const char* dir = std::getenv("TAVIKRA_BIN");
  return dir ? dir : "build/bin";
}

// The test builds of the programs, under the same names: the fault injection
// of TAVIKRA_FAULTS ("write=3", "full=1", "stop=7", "alloc", ...) is in them
// and in no installed program.
inline std::string TestBinDir() { return BinDir() + "/../test-bin"; }

// Points the tavik!ra of a board's directory (the link samplebbs makes) at
// the test build, or back at the program as built. The program finds its
// files by its own name and directory, so the link keeps both.
inline void UseTestBuild(const std::string& tavikDir, bool testBuild = true) {
  namespace fs = std::filesystem;
  fs::path link = fs::path(tavikDir) / "tavik!ra";
  std::error_code ignored;
  fs::remove(link, ignored);
  fs::create_symlink(fs::absolute(fs::path(testBuild ? TestBinDir() : BinDir()) / "tavik!ra"), link, ignored);
}

// The sanitizer build runs the programs several times slower.
inline bool SanitizedBuild() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

// The source tree, from where this header lies (TAVIKRA_SOURCE overrides).
inline std::filesystem::path SourceDir() {
  const char* dir = std::getenv("TAVIKRA_SOURCE");
  return dir ? std::filesystem::path(dir) : std::filesystem::path(__FILE__).parent_path().parent_path();
}

inline std::string Quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

struct RunResult {
  int exitCode = -1;
  std::string output;  // stdout and stderr
};

// Runs a shell command line in `cwd`; output goes through a file so that the
// program sees no terminal.
inline RunResult RunCommand(const std::string& cwd, const std::string& commandLine,
                            const std::vector<std::pair<std::string, std::string>>& env = {}) {
  char outName[] = "/tmp/tvoutXXXXXX";
  int fd = mkstemp(outName);
  if (fd >= 0) close(fd);
  std::string cmd = "cd " + Quote(cwd) + " && env";
  for (auto& [k, v] : env) cmd += " " + Quote(k + "=" + v);
  cmd += " " + commandLine + " </dev/null >" + Quote(outName) + " 2>&1";
  int status = std::system(cmd.c_str());
  RunResult r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  std::ifstream in(outName, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  r.output = ss.str();
  std::filesystem::remove(outName);
  return r;
}

// A fresh short temporary directory, removed afterwards.
struct TempDir {
  std::string path;
  TempDir() {
    char name[] = "/tmp/tvdXXXXXX";
    path = mkdtemp(name);
  }
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
};

// A sample BBS in a fresh short temporary directory, removed afterwards.
struct SampleBbs {
  std::string root;
  explicit SampleBbs(const std::string& options = "") {
    char name[] = "/tmp/tvXXXXXX";
    root = mkdtemp(name);
    RunResult r = RunCommand(root, Quote(BinDir() + "/samplebbs") + " " + Quote(root) + " --quiet " + options);
    generated = r.exitCode == 0;
    generatorOutput = r.output;
  }
  ~SampleBbs() {
    std::error_code ec;
    std::filesystem::remove_all(root, ec);
  }
  SampleBbs(const SampleBbs&) = delete;
  SampleBbs& operator=(const SampleBbs&) = delete;

  std::string Path(const std::string& relative) const { return root + "/" + relative; }
  std::string TavikDir() const { return Path("TAVIK"); }

  // Runs TAVIK!RA from its directory with drive C: mapped to the sample.
  RunResult Run(const std::string& args,
                std::vector<std::pair<std::string, std::string>> env = {},
                const std::string& program = "./tavik!ra") const {
    env.emplace_back("TAVIKRA_DRIVE_C", root);
    return RunCommand(TavikDir(), Quote(program) + " " + args, env);
  }

  bool generated = false;
  std::string generatorOutput;
};

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The lines of a display file's bytes, each without its CR LF.
inline std::vector<std::string> CrLfLines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = bytes.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(bytes.substr(start, end - start));
  if (start < bytes.size()) lines.push_back(bytes.substr(start));
  return lines;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// The sample's own configuration file.
inline std::string ConfigPath(const SampleBbs& bbs) { return bbs.Path("TAVIK/tavik!ra.cf1"); }

// A configuration record from a file's bytes (a short file: zeros after them).
inline SetupConfig ConfigOf(const std::string& bytes) {
  SetupConfig config{};
  std::memcpy(&config, bytes.data(), std::min(bytes.size(), sizeof config));
  return config;
}

// The colour of the menus' highlight bar in the sample's configuration.
inline int MenuBarColour(const SampleBbs& bbs) {
  return static_cast<uint8_t>(ConfigOf(ReadFile(ConfigPath(bbs))).BarColours[2].chars[0]);
}

// Bytes every save rewrites: the checksum, Version, LastRunTime, LastRunDate.
inline bool IsSaveStamp(size_t offset) {
  return offset < 4 || offset == offsetof(SetupConfig, Version) ||
         (offset >= offsetof(SetupConfig, LastRunTime) && offset < offsetof(SetupConfig, DayFlags));
}

// Changes a configuration record in place, keeping its checksum valid.
template <class Change>
void ChangeConfigFile(const std::string& path, Change change) {
  SetupConfig config = ConfigOf(ReadFile(path));
  change(config);
  config.Crc = SetupConfigPlaceholder;
  config.Crc = Crc32Block(&config, sizeof config);
  WriteFile(path, std::string(reinterpret_cast<const char*>(&config), sizeof config));
}

// The sample's own configuration.
template <class Change>
void ChangeConfig(const SampleBbs& bbs, Change change) {
  ChangeConfigFile(ConfigPath(bbs), change);
}

inline void SetOption(SetupConfig& config, int bit, bool on) {
  uint8_t mask = static_cast<uint8_t>(1 << (bit % 8));
  config.OptionBits[bit / 8] = static_cast<uint8_t>(on ? config.OptionBits[bit / 8] | mask
                                                       : config.OptionBits[bit / 8] & ~mask);
}

inline bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
}

// Whether the run asks for every test tool (scripts/test does): a missing one
// then fails the test that needs it instead of skipping it.
inline bool ToolsRequired() {
  const char* v = std::getenv("TAVIKRA_REQUIRE_TOOLS");
  return v && *v && std::strcmp(v, "0") != 0;
}

// A program on PATH, as the shell would find it.
inline bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string dir; std::getline(dirs, dir, ':');)
    if (!dir.empty() && access((dir + "/" + program).c_str(), X_OK) == 0) return true;
  return false;
}

// libfaketime's preload library, or empty when it is not installed.
inline std::string FakeTimeLibrary() {
  for (const char* p : {"/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1",
                        "/usr/lib/aarch64-linux-gnu/faketime/libfaketime.so.1",
                        "/usr/lib/faketime/libfaketime.so.1"})
    if (std::filesystem::exists(p)) return p;
  return {};
}

// Environment that makes the program see the given local time ("2026-12-24 08:00:00").
inline std::vector<std::pair<std::string, std::string>> FakeTime(const std::string& when) {
  return {{"LD_PRELOAD", FakeTimeLibrary()}, {"FAKETIME", "@" + when}, {"FAKETIME_DONT_RESET", "1"}};
}

}  // namespace e2e

// Skips the test when `present` is false, or fails it naming the tool where
// the run requires every tool.
#define E2E_NEED_TOOL(present, tool)                                                   \
  do {                                                                                 \
    if (!(present)) {                                                                  \
      if (e2e::ToolsRequired()) GTEST_FAIL() << (tool) << " is missing (TAVIKRA_REQUIRE_TOOLS is set)"; \
      GTEST_SKIP() << (tool) << " is not installed";                                   \
    }                                                                                  \
  } while (0)
