// The suite's version, and the two requests every program answers alone.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#ifndef TAVIKRA_VERSION
#error "TAVIKRA_VERSION comes from the build (project VERSION in CMakeLists.txt)"
#endif

inline constexpr std::string_view kVersion = TAVIKRA_VERSION;

enum class InformationRequest { kNone, kHelp, kVersion };

// "--help" or "--version" anywhere among the parameters; the first one wins.
// Only these exact words: every other parameter keeps its former meaning.
inline InformationRequest FindInformationRequest(const std::vector<std::string>& arguments) {
  for (const std::string& a : arguments) {
    if (a == "--help") return InformationRequest::kHelp;
    if (a == "--version") return InformationRequest::kVersion;
  }
  return InformationRequest::kNone;
}

// "name (TAVIK!RA) 1.0.0" and a line end.
inline std::string VersionLine(std::string_view program) {
  return std::string(program) + " (TAVIK!RA) " + std::string(kVersion) + "\n";
}
