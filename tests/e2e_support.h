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

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Changes the sample's configuration record in place, keeping its checksum valid.
template <class Change>
void ChangeConfig(const SampleBbs& bbs, Change change) {
  std::string path = bbs.Path("TAVIK/tavik!ra.cf1");
  std::string bytes = ReadFile(path);
  SetupConfig config{};
  std::memcpy(&config, bytes.data(), std::min(bytes.size(), sizeof config));
  change(config);
  config.Crc = SetupConfigPlaceholder;
  config.Crc = Crc32Block(&config, sizeof config);
  WriteFile(path, std::string(reinterpret_cast<const char*>(&config), sizeof config));
}

inline void SetOption(SetupConfig& config, int bit, bool on) {
  uint8_t mask = static_cast<uint8_t>(1 << (bit % 8));
  config.OptionBits[bit / 8] = static_cast<uint8_t>(on ? config.OptionBits[bit / 8] | mask
                                                       : config.OptionBits[bit / 8] & ~mask);
}

inline bool Contains(const std::string& haystack, const std::string& needle) {
  return haystack.find(needle) != std::string::npos;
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
