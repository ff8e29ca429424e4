// The fenced blocks of the Markdown documents, for the tests that run what
// the documents tell a sysop to type or install.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace e2e {

inline std::string Trim(const std::string& s) {
  size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

inline std::string Replaced(std::string s, const std::string& from, const std::string& to) {
  for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) s.replace(at, from.size(), to);
  return s;
}

struct Block {
  std::string info;
  std::vector<std::string> lines;
};

// The fenced blocks of a Markdown text, indented ones (in list items) too.
inline std::vector<Block> FencedBlocks(const std::string& text) {
  std::vector<Block> blocks;
  std::istringstream in(text);
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    std::string trimmed = Trim(line);
    if (!inside && trimmed.starts_with("```")) {
      blocks.push_back({Trim(trimmed.substr(3)), {}});
      inside = true;
    } else if (inside && trimmed == "```") {
      inside = false;
    } else if (inside) {
      blocks.back().lines.push_back(line);
    }
  }
  return blocks;
}

}  // namespace e2e
