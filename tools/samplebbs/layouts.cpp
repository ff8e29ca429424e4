// tavik!ra.cf2: the layouts of every published list, read from the text
// files in data/layouts (template rows with their colour rows beneath), and
// the display settings of tavik!ra.cf1 that show them off.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/setup_config.h"
#include "samplebbs/samplebbs.h"
#include "statistics/layout.h"

#ifndef TAVIKRA_DATA_DIR
#define TAVIKRA_DATA_DIR "data"
#endif

namespace {

constexpr size_t kPrefixLength = 7;  // "row    " and "colour " line up the columns

[[noreturn]] void Fail(const std::string& file, int line, const std::string& what) {
  std::fprintf(stderr, "samplebbs: %s:%d: %s\n", file.c_str(), line, what.c_str());
  std::exit(1);
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
  std::ifstream in(path);
  if (!in) Fail(path.string(), 0, "cannot be read");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

bool StartsWith(const std::string& line, std::string_view word) {
  return line.compare(0, word.size(), word) == 0 &&
         (line.size() == word.size() || line[word.size()] == ' ');
}

std::string After(const std::string& line, size_t n) { return line.size() > n ? line.substr(n) : ""; }

std::string Trimmed(std::string s) {
  size_t a = s.find_first_not_of(' ');
  size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

using Palette = std::map<char, uint8_t>;

Palette ReadPalette(const std::filesystem::path& path) {
  Palette palette;
  int number = 0;
  for (const std::string& line : ReadLines(path)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    std::string value = Trimmed(After(line, 1)).substr(0, 2);
    char* end = nullptr;
    long attribute = std::strtol(value.c_str(), &end, 16);
    if (value.size() != 2 || *end != '\0') Fail(path.string(), number, "expected a letter and two hex digits");
    palette[line[0]] = static_cast<uint8_t>(attribute);
  }
  return palette;
}

struct LayoutFile {
  uint32_t record = 0;
  LayoutConfig layout{};
};

LayoutFile ReadLayoutText(const std::filesystem::path& path, const Palette& palette) {
  LayoutFile result;
  LayoutConfig& layout = result.layout;
  std::memset(&layout, 0, sizeof layout);
  std::string file = path.filename().string();
  bool haveRecord = false;
  int rows = 0, number = 0;
  for (const std::string& line : ReadLines(path)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    if (StartsWith(line, "record")) {
      result.record = static_cast<uint32_t>(std::atoi(After(line, 6).c_str()));
      if (result.record >= kLayoutRecordCount) Fail(file, number, "no such layout record");
      haveRecord = true;
    } else if (StartsWith(line, "name")) {
      std::string name = Trimmed(After(line, 4));
      if (name.empty() || name.size() > 8) Fail(file, number, "the output name takes 1 to 8 letters");
      layout.OutputName = name;
    } else if (StartsWith(line, "length")) {
      int length = std::atoi(After(line, 6).c_str());
      if (length < 0 || length > 255) Fail(file, number, "list length out of range");
      layout.ListLength = static_cast<uint8_t>(length);
    } else if (StartsWith(line, "row")) {
      if (rows == kLayoutRows) Fail(file, number, "more than 12 rows");
      std::string text = cp437::FromUtf8(After(line, kPrefixLength));
      while (!text.empty() && text.back() == ' ') text.pop_back();
      if (text.size() > 79) Fail(file, number, "a row holds at most 79 characters");
      layout.Rows[rows++].text = text;
    } else if (StartsWith(line, "colour")) {
      if (rows == 0) Fail(file, number, "a colour line belongs under a row");
      std::string letters = Trimmed(After(line, kPrefixLength));
      if (letters.size() > 79) Fail(file, number, "a colour line holds at most 79 letters");
      ColouredLine<79>& row = layout.Rows[rows - 1];
      if (letters.size() < row.text.size()) Fail(file, number, "colour line shorter than its row");
      std::string attributes;
      for (char letter : letters) {
        auto found = palette.find(letter);
        if (found == palette.end()) Fail(file, number, std::string("unknown colour letter ") + letter);
        attributes += static_cast<char>(found->second);
      }
      row.colours = attributes;
    } else {
      Fail(file, number, "unknown line");
    }
  }
  if (!haveRecord) Fail(file, 0, "no record number");
  return result;
}

void SetOption(SetupConfig& config, int bit) {
  config.OptionBits[bit / 8] = static_cast<uint8_t>(config.OptionBits[bit / 8] | (1 << (bit % 8)));
}

void DisplaySettings(SetupConfig& config) {
  for (int bit : {kOptAscii, kOptAnsi, kOptAvatar, kOptRip}) SetOption(config, bit);
  config.VideoPreparation = 1;  // clear screen
  std::string prompt = cp437::FromUtf8("  ■ Weiter mit <Enter> ");
  config.EnterPrompt.text = prompt;
  std::string colours(prompt.size(), '\x0B');
  colours[2] = '\x0E';
  for (size_t i = 14; i < 21; ++i) colours[i] = '\x0F';  // "<Enter>"
  config.EnterPrompt.colours = colours;
  // The last-callers layout shows four groups; give them levels when the
  // configuration has none yet.
  if (config.GroupLevels[0] == 0 && config.GroupLevels[1] == 0 && config.GroupLevels[2] == 0) {
    config.GroupLevels[0] = 20;
    config.GroupLevels[1] = 100;
    config.GroupLevels[2] = 200;
  }
}

void Layouts(SampleBbs& bbs) {
  std::filesystem::path dir = std::filesystem::path(TAVIKRA_DATA_DIR) / "layouts";
  Palette palette = ReadPalette(dir / "palette.txt");
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".txt" && entry.path().filename() != "palette.txt")
      files.push_back(entry.path());
  std::vector<LayoutConfig> records(kLayoutRecordCount);
  std::memset(records.data(), 0, records.size() * sizeof(LayoutConfig));
  std::vector<bool> taken(kLayoutRecordCount, false);
  for (const auto& path : files) {
    LayoutFile read = ReadLayoutText(path, palette);
    if (taken[read.record]) Fail(path.filename().string(), 0, "record given twice");
    taken[read.record] = true;
    records[read.record] = read.layout;
  }
  WriteHostFile(bbs.tavikDir + "/tavik!ra.cf2", records.data(), records.size() * sizeof(LayoutConfig));
  DisplaySettings(bbs.config);
}

RegisterGenerator reg(60, "layouts", Layouts);

}  // namespace
