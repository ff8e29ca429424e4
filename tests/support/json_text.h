// Text as a JSON string, for the expectation files the terminal-emulator
// checks read.
#pragma once

#include <string>
#include <string_view>

inline std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}
