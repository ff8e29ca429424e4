// The board document's examples as the tests read and run them: its fenced
// blocks, the crontab and the systemd units in them, run the way cron and
// systemd start a command; and what a run of the installed programs reports.
#pragma once

#include <gtest/gtest.h>
#include <pwd.h>

#include <ctime>
#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "e2e_support.h"
#include "installation.h"
#include "markdown_blocks.h"

namespace board_doc {

namespace fs = std::filesystem;

inline constexpr const char* kDocumentedDrive = "/srv/bbs/c";  // the board's C: in the document

using e2e::Block;
using e2e::BuildDir;
using e2e::FencedBlocks;
using e2e::Replaced;
using e2e::Trim;

inline bool IsUtf8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (n == 0 || i + n > s.size()) return false;
    for (size_t k = 1; k < n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) >> 6) != 2) return false;
    i += n;
  }
  return true;
}

inline std::string Today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

// A batch report as cron mails it or the journal keeps it: plain UTF-8, ended
// by the closing line of a run that did all it was asked.
inline void ExpectPlainCompleteReport(const e2e::RunResult& r, const std::string& what) {
  EXPECT_EQ(r.exitCode, 0) << what << "\n" << r.output;
  EXPECT_TRUE(IsUtf8(r.output)) << what;
  EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << what << ": terminal controls in\n" << r.output;
  EXPECT_TRUE(r.output.ends_with("■ TAVIK!RA beendet\n")) << what << "\n" << r.output;
  EXPECT_FALSE(e2e::Contains(r.output, "\n  ! ")) << what << ": a report of something not done\n" << r.output;
  // The line the command names, through flock and the shell.
  std::smatch line;
  if (std::regex_search(what, line, std::regex(R"( -N(\d+))"))) {
    std::regex label("\n  ∙ Line\\.*: " + line[1].str() + "\n");
    EXPECT_TRUE(std::regex_search(r.output, label)) << what << "\n" << r.output;
  }
}

// Both lines' calls go to the board's one day file (when the sample has calls

using Env = std::vector<std::pair<std::string, std::string>>;

// Runs a command line with `sh -c` in a cleared environment holding only `env`
// (and the sanitizer build's own options, which neither cron nor systemd adds).
inline e2e::RunResult RunLikeAService(const std::string& cwd, const Env& env, const std::string& commandLine) {
  std::string cmd = "env -i";
  Env all = env;
  for (const char* sanitizer : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"})
    if (const char* value = std::getenv(sanitizer)) all.emplace_back(sanitizer, value);
  for (auto& [k, v] : all) cmd += " " + e2e::Quote(k + "=" + v);
  return e2e::RunCommand(cwd, cmd + " /bin/sh -c " + e2e::Quote(commandLine));
}

inline std::string UserName() {
  const struct passwd* pw = getpwuid(getuid());
  return pw ? pw->pw_name : "root";
}

// ---- cron ----

struct Crontab {
  Env variables;
  std::vector<std::string> commands;
};

inline bool IsCronVariable(const std::string& line) {
  static const std::regex assignment(R"(^[A-Za-z_][A-Za-z0-9_]*\s*=.*)");
  return std::regex_match(line, assignment);
}

inline Crontab ParseCrontab(const std::vector<Block>& blocks) {
  Crontab tab;
  for (const Block& block : blocks) {
    if (block.info != "crontab") continue;
    for (const std::string& raw : block.lines) {
      std::string line = Trim(raw);
      if (line.empty() || line[0] == '#') continue;
      if (IsCronVariable(line)) {
        size_t eq = line.find('=');
        std::string value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
          value = value.substr(1, value.size() - 2);
        tab.variables.emplace_back(Trim(line.substr(0, eq)), value);
        continue;
      }
      // Five time fields, or one @keyword, then the command.
      std::istringstream fields(line);
      std::string field;
      int timeFields = line[0] == '@' ? 1 : 5;
      for (int n = 0; n < timeFields; ++n) fields >> field;
      std::string command;
      std::getline(fields, command);
      tab.commands.push_back(Trim(command));
    }
  }
  return tab;
}

// ---- systemd ----

struct Unit {
  std::string name;
  std::map<std::string, std::vector<std::string>> settings;  // key: every value in order
  std::vector<std::string> Values(const std::string& key) const {
    auto found = settings.find(key);
    return found == settings.end() ? std::vector<std::string>{} : found->second;
  }
};

inline std::vector<Unit> ParseUnits(const std::vector<Block>& blocks) {
  const std::string place = "# /etc/systemd/system/";
  std::vector<Unit> units;
  for (const Block& block : blocks) {
    if (block.info != "ini" || block.lines.empty() || !block.lines[0].starts_with(place)) continue;
    Unit unit{Trim(block.lines[0].substr(place.size())), {}};
    for (const std::string& raw : block.lines) {
      std::string line = Trim(raw);
      size_t eq = line.find('=');
      if (line.empty() || line[0] == '#' || line[0] == '[' || eq == std::string::npos) continue;
      unit.settings[Trim(line.substr(0, eq))].push_back(Trim(line.substr(eq + 1)));
    }
    units.push_back(unit);
  }
  return units;
}

// Environment= holds assignments separated by spaces, each may be in double quotes.
inline Env EnvironmentOf(const Unit& unit) {
  Env env;
  for (const std::string& value : unit.Values("Environment")) {
    std::string word;
    bool quoted = false;
    auto flush = [&] {
      size_t eq = word.find('=');
      if (eq != std::string::npos) env.emplace_back(word.substr(0, eq), word.substr(eq + 1));
      word.clear();
    };
    for (char c : value) {
      if (c == '"') quoted = !quoted;
      else if (c == ' ' && !quoted) flush();
      else word += c;
    }
    flush();
  }
  return env;
}

inline std::set<std::string> LinkedLibraries(const std::string& program) {
  e2e::RunResult r = e2e::RunCommand("/", "ldd " + e2e::Quote(program));
  EXPECT_EQ(r.exitCode, 0) << program << "\n" << r.output;
  std::set<std::string> found;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) found.insert(Trim(line));
  return found;
}

}  // namespace board_doc
