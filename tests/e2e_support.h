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

// Helpers for tests that stop, race and rerun the batch tasks.
#include <fcntl.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <map>
#include <set>
#include <string_view>
#include <tuple>

#include "core/helpers.h"
#include "userbase/user_record.h"

namespace e2e {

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


// Starts a program without a shell, so that a signal sent to the returned
// pid reaches the program itself. Its output goes to `outputPath`; `env` is
// added to the test's own environment.
inline pid_t StartProgram(const std::string& cwd, const std::vector<std::string>& argv,
                          const std::vector<std::pair<std::string, std::string>>& env, const std::string& outputPath) {
  std::vector<std::string> vars;
  for (auto& [k, v] : env) vars.push_back(k + "=" + v);
  for (char** e = environ; *e; ++e) {
    std::string var = *e;
    bool overridden = false;
    for (auto& [k, v] : env) overridden = overridden || var.starts_with(k + "=");
    if (!overridden) vars.push_back(var);
  }
  std::vector<char*> args, envp;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  for (std::string& v : vars) envp.push_back(v.data());
  args.push_back(nullptr);
  envp.push_back(nullptr);
  // Emptied here, not in the child: a child stopped at once leaves no former output behind.
  int out = open(outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (out < 0) return -1;
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    if (in < 0 || chdir(cwd.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(out, 2);
    execvpe(args[0], args.data(), envp.data());
    _exit(127);
  }
  close(out);
  return pid;
}

struct Ended {
  int exitCode = -1;  // or 128 + the signal that ended it
  bool bySignal = false;
};
inline Ended WaitFor(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) return {128 + WTERMSIG(status), true};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, false};
}

// ---- A user base whose side-file records name their user ----

// A record's worth of a pattern made of a tag and a user's name.
inline std::string UserStamp(std::string_view tag, std::string_view name, size_t size) {
  std::string unit = std::string(tag) + std::string(name) + "|", out;
  while (out.size() < size) out += unit;
  out.resize(size);
  return out;
}

inline bool HasUserStamp(const std::string& data, size_t offset, size_t size, std::string_view tag,
                         std::string_view name) {
  if (data.size() < offset + size) return false;
  const std::string unit = std::string(tag) + std::string(name) + "|";
  for (size_t i = 0; i < size; i += unit.size())
    if (std::memcmp(data.data() + offset + i, unit.data(), std::min(unit.size(), size - i)) != 0) return false;
  return true;
}

// ReadFile for files of many megabytes.
inline std::string ReadLargeFile(const std::string& path) {
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    std::error_code ec;
    bytes.resize(static_cast<size_t>(std::filesystem::file_size(path, ec)));
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), f));
    std::fclose(f);
  }
  return bytes;
}

inline std::vector<UserRecord> UserRecords(const std::string& bytes) {
  std::vector<UserRecord> users(bytes.size() / sizeof(UserRecord));
  if (!users.empty()) std::memcpy(static_cast<void*>(users.data()), bytes.data(), users.size() * sizeof(UserRecord));
  return users;
}

// Makes the user base in `dir` (a MessageBaseDir) checkable after a pack:
// its first `moved` users go to the end of users.bbs, as the newest users
// of a real board lie at its end, 30_days.bbs moves along (one record for
// every user), each usersxi.bbs and lastread.bbs record (by xiRecord) and
// the uninterpreted half of each 30_days.bbs record is stamped with its
// user's name, and usersidx.bbs is made anew. Returns the names of the
// users a pack keeps; empty when two users share a name.
inline std::set<std::string> StampUserBase(const std::string& dir, size_t moved) {
  std::vector<UserRecord> users = UserRecords(ReadLargeFile(dir + "/users.bbs"));
  moved = std::min(moved, users.size());
  std::vector<size_t> formerRecord(users.size());
  for (size_t j = 0; j < users.size(); ++j) formerRecord[j] = (j + moved) % users.size();
  std::string activity = ReadLargeFile(dir + "/30_days.bbs");
  std::string xi = ReadLargeFile(dir + "/usersxi.bbs"), lastRead = ReadLargeFile(dir + "/lastread.bbs");
  std::string newUsers, newActivity, index;
  std::set<std::string> kept, names;
  for (size_t j = 0; j < users.size(); ++j) {
    const UserRecord& user = users[formerRecord[j]];
    const std::string name = user.name.str();
    if (!names.insert(name).second) return {};
    if (!IsDeletedUser(user)) kept.insert(name);
    newUsers.append(reinterpret_cast<const char*>(&user), sizeof user);
    std::string record = activity.size() >= (formerRecord[j] + 1) * kActivityRecordSize
                             ? activity.substr(formerRecord[j] * kActivityRecordSize, kActivityRecordSize)
                             : std::string(kActivityRecordSize, '\0');
    record.replace(offsetof(ActivityRecord, reserved256), 256, UserStamp("30:", name, 256));
    newActivity += record;
    UserIndexRecord entry{NameCrc32(user.name.view()), NameCrc32(user.handle.view())};
    index.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    if (user.xiRecord < 0) continue;
    for (auto [file, tag, size] :
         {std::tuple{&xi, "xi:", kUserXiRecordSize}, {&lastRead, "lr:", kLastReadRecordSize}}) {
      size_t at = static_cast<size_t>(user.xiRecord) * size;
      if (file->size() < at + size) file->resize(at + size, '\0');
      file->replace(at, size, UserStamp(tag, name, size));
    }
  }
  WriteFile(dir + "/users.bbs", newUsers);
  WriteFile(dir + "/30_days.bbs", newActivity);
  WriteFile(dir + "/usersxi.bbs", xi);
  WriteFile(dir + "/lastread.bbs", lastRead);
  WriteFile(dir + "/usersidx.bbs", index);
  return kept;
}

// What is wrong with a base stamped by StampUserBase after a pack; empty
// when each of the `kept` users is in users.bbs once and nobody else is,
// every xiRecord is its record number and every record of usersxi.bbs,
// lastread.bbs, 30_days.bbs and usersidx.bbs is that of the user at its
// place.
inline std::string UserBaseProblems(const std::string& dir, const std::set<std::string>& kept) {
  const std::string bytes = ReadLargeFile(dir + "/users.bbs");
  const std::string xi = ReadLargeFile(dir + "/usersxi.bbs"), lastRead = ReadLargeFile(dir + "/lastread.bbs");
  const std::string activity = ReadLargeFile(dir + "/30_days.bbs"), index = ReadLargeFile(dir + "/usersidx.bbs");
  std::vector<UserRecord> users = UserRecords(bytes);
  std::string problems;
  int count = 0;
  auto note = [&](const std::string& text) {
    if (++count <= 12) problems += "  " + text + "\n";
  };
  if (bytes.size() % sizeof(UserRecord)) note("users.bbs ends in a part of a record");
  auto sized = [&](const char* file, const std::string& data, size_t size) {
    if (data.size() != users.size() * size)
      note(std::string(file) + " holds " + std::to_string(data.size()) + " bytes for " + std::to_string(users.size()) +
           " users");
  };
  sized("usersxi.bbs", xi, kUserXiRecordSize);
  sized("lastread.bbs", lastRead, kLastReadRecordSize);
  sized("30_days.bbs", activity, kActivityRecordSize);
  sized("usersidx.bbs", index, kUserIndexRecordSize);
  std::map<std::string, int> seen;
  for (size_t n = 0; n < users.size(); ++n) {
    const std::string name = users[n].name.str(), at = "record " + std::to_string(n) + " (" + name + "): ";
    if (++seen[name] == 2) note(name + " is in users.bbs more than once");
    if (!kept.count(name)) note(at + "not a user the pack keeps");
    if (users[n].xiRecord != static_cast<int32_t>(n)) note(at + "xiRecord " + std::to_string(users[n].xiRecord));
    auto belongs = [&](const char* file, const std::string& data, size_t offset, size_t size, const char* tag) {
      if (data.size() >= offset + size && !HasUserStamp(data, offset, size, tag, name))
        note(at + file + " record is another user's");
    };
    belongs("usersxi.bbs", xi, n * kUserXiRecordSize, kUserXiRecordSize, "xi:");
    belongs("lastread.bbs", lastRead, n * kLastReadRecordSize, kLastReadRecordSize, "lr:");
    belongs("30_days.bbs", activity, n * kActivityRecordSize + offsetof(ActivityRecord, reserved256), 256, "30:");
    UserIndexRecord entry{NameCrc32(users[n].name.view()), NameCrc32(users[n].handle.view())};
    if (index.size() >= (n + 1) * sizeof entry &&
        index.compare(n * sizeof entry, sizeof entry,
                      std::string_view(reinterpret_cast<const char*>(&entry), sizeof entry)) != 0)
      note(at + "usersidx.bbs entry does not match");
  }
  for (const std::string& name : kept)
    if (!seen.count(name)) note(name + " is missing from users.bbs");
  if (count > 12) problems += "  and " + std::to_string(count - 12) + " more\n";
  return problems;
}

}  // namespace e2e
