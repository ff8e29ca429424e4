// `cmake --install` of the build under test into a temporary prefix, for the
// tests that run or read what an installation holds.
#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "e2e_support.h"

namespace e2e {

// TAVIKRA_BIN is the build's bin directory.
inline std::filesystem::path BuildDir() {
  return std::filesystem::absolute(BinDir()).lexically_normal().parent_path();
}

// The cmake that configured the build, so the install is of the same version.
inline std::string CMakeCommand() {
  std::ifstream cache(BuildDir() / "CMakeCache.txt");
  const std::string key = "CMAKE_COMMAND:INTERNAL=";
  for (std::string line; std::getline(cache, line);)
    if (line.starts_with(key)) return line.substr(key.size());
  return "cmake";
}

// man as it shows a page on a UTF-8 terminal of 80 columns, into a file.
// Without the libfaketime of the suite's run on another day, which man's
// sandbox refuses; a page does not depend on the clock.
inline std::string ManCommand(const std::string& arguments) {
  return "env -u LD_PRELOAD LC_ALL=C.UTF-8 MANWIDTH=80 MANPAGER=cat PAGER=cat man " + arguments;
}

struct Installation {
  TempDir dir;
  std::string prefix = dir.path + "/usr";
  RunResult result;
  Installation() {
    result = RunCommand(dir.path, Quote(CMakeCommand()) + " --install " + Quote(BuildDir().string()) +
                                      " --prefix " + Quote(prefix));
  }
  std::string Bin(const std::string& program) const { return prefix + "/bin/" + program; }
  std::string DocDir() const { return prefix + "/share/doc/tavikra"; }
  std::string ManDir() const { return prefix + "/share/man"; }
};

}  // namespace e2e
