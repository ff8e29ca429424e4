// Tests: the layouts the sample BBS installs, read from data/layouts.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "statistics/layout.h"
#include "statistics/layout_text.h"
#include "support/fake_os.h"

namespace layout_test {

// The environment variable wins; without it the root is found from this header's own path, three
// levels up. Moving the header to another depth breaks that.
inline std::filesystem::path SourceDir() {
  const char* dir = std::getenv("TAVIKRA_SOURCE");
  return dir != nullptr ? std::filesystem::path(dir)
                        : std::filesystem::path(__FILE__).parent_path().parent_path().parent_path();
}

struct SampleLayout {
  std::string file;
  uint32_t record = 0;
  LayoutConfig layout{};
};

// Every sample layout; a file that does not parse fails the calling test.
inline std::vector<SampleLayout> ReadSampleLayouts() {
  std::filesystem::path dir = SourceDir() / "data" / "layouts";
  std::vector<SampleLayout> layouts;
  LayoutPalette palette;
  std::string error;
  // The palette comes first because the layouts' colour lines are read through it; if it fails, no
  // layout is tried and the result is empty.
  if (!ParseLayoutPalette(ReadHostBytes((dir / "palette.txt").string()), palette, error)) {
    ADD_FAILURE() << "palette.txt: " << error;
    return layouts;
  }
  // Every other entry counts as a layout, in no particular order. A broken one is reported and
  // skipped, so one run names all of them.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename() == "palette.txt") continue;
    SampleLayout sample;
    sample.file = entry.path().filename().string();
    if (!ParseLayoutText(ReadHostBytes(entry.path().string()), palette, sample.record, sample.layout, error))
      ADD_FAILURE() << sample.file << ": " << error;
    else
      layouts.push_back(sample);
  }
  return layouts;
}

}  // namespace layout_test
