// tavik!ra.cf2: the layouts of every published list, kept as text in
// data/layouts (template rows with their colour rows beneath), and the
// display settings of tavik!ra.cf1 that show them off.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "core/cp437.h"
#include "core/helpers.h"
#include "core/setup_config.h"
#include "samplebbs/samplebbs.h"
#include "statistics/layout.h"
#include "statistics/layout_text.h"

#ifndef TAVIKRA_DATA_DIR
// Used when the build sets no path; being relative, it then depends on the directory the program
// is started in.
#define TAVIKRA_DATA_DIR "data"
#endif
#ifndef TAVIKRA_INSTALLED_DATA_DIR
// Relative to the directory of the program itself, not to the working directory.
#define TAVIKRA_INSTALLED_DATA_DIR "../share/tavikra"
#endif

namespace {

// Names the file at fault and ends the program, so one bad layout stops the run before
// tavik!ra.cf2 is written.
[[noreturn]] void Fail(const std::filesystem::path& file, const std::string& what) {
  std::fprintf(stderr, "samplebbs: %s: %s\n", file.string().c_str(), what.c_str());
  std::exit(1);
}

std::string ReadText(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path, "cannot be read");
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Installed, the data lie beside the program (so it still runs when the
// source tree is gone); run from the build tree, they are the source's.
std::filesystem::path DataDir() {
  std::error_code ec;
  // On Linux this link leads to the running program. Where it cannot be read, ec is set instead of
  // an exception thrown, and the build's own path is used.
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    std::filesystem::path installed = self.parent_path() / TAVIKRA_INSTALLED_DATA_DIR;
    // Tests for the layouts directory itself, so a program lying elsewhere falls through to the
    // path below. Normalising removes the ".." from the joined path.
    if (std::filesystem::is_directory(installed / "layouts", ec)) return installed.lexically_normal();
  }
  return TAVIKRA_DATA_DIR;
}

void DisplaySettings(SetupConfig& config) {
  for (int bit : {kOptAscii, kOptAnsi, kOptAvatar, kOptRip}) SetBit(config.OptionBits, bit, 1);
  config.VideoPreparation = 1;  // clear screen
  std::string prompt = cp437::FromUtf8("  ■ Weiter mit <Enter> ");
  config.EnterPrompt.text = prompt;
  // One colour byte for each character, so the length is taken from the converted text; in UTF-8
  // the square alone would count as three.
  std::string colours(prompt.size(), '\x0B');
  colours[2] = '\x0E';
  std::fill(colours.begin() + 14, colours.begin() + 21, '\x0F');  // "<Enter>"
  config.EnterPrompt.colours = colours;
}

// Reads the palette first, as each layout is parsed with it, then places every parsed layout at
// the record number it gives. The file name plays no part in that position.
void Layouts(SampleBbs& bbs) {
  std::filesystem::path dir = DataDir() / "layouts";
  LayoutPalette palette;
  std::string error;
  if (!ParseLayoutPalette(ReadText(dir / "palette.txt"), palette, error)) Fail(dir / "palette.txt", error);

  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    if (entry.path().extension() == ".txt" && entry.path().filename() != "palette.txt")
      files.push_back(entry.path());
  // The iterator's order is unspecified; sorting makes the same file be reported each time when
  // several have errors.
  std::sort(files.begin(), files.end());

  // The file has a fixed number of records, and those without a layout text stay zero.
  std::vector<LayoutConfig> records(kLayoutRecordCount);
  std::memset(records.data(), 0, records.size() * sizeof(LayoutConfig));
  std::vector<bool> taken(kLayoutRecordCount, false);
  for (const auto& path : files) {
    // Set by ParseLayoutText and then used as an index into both vectors, so it has to be below
    // kLayoutRecordCount.
    uint32_t record = 0;
    LayoutConfig layout;
    if (!ParseLayoutText(ReadText(path), palette, record, layout, error)) Fail(path, error);
    // Without this check the later of two files with the same number would silently replace the
    // earlier one.
    if (taken[record]) Fail(path, "layout record " + std::to_string(record) + " given twice");
    taken[record] = true;
    records[record] = layout;
  }
  WriteHostFile(bbs.tavikDir + "/tavik!ra.cf2", records.data(), records.size() * sizeof(LayoutConfig));
  DisplaySettings(bbs.config);
}

RegisterGenerator reg(60, "layouts", Layouts);

}  // namespace
