// Configuration files for the tests of both generators: a tavik!ra.cf1 with
// its two directories and a tavik!ra.cf2 of layout records, written below
// the fake drive C: in \TAVIK.
#pragma once

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/setup_config.h"
#include "statistics/layout.h"
#include "support/fake_os.h"

namespace generator_fixture {

inline constexpr const char* kDir = "C:\\TAVIK\\";

struct Layout {
  int record;
  int listLength;
  std::string name;
};

// Every record up to `records` (exclusive) is written; those not listed are off.
inline std::string LayoutBytes(const std::vector<Layout>& layouts, int records = 43) {
  std::vector<LayoutConfig> file(static_cast<size_t>(records));
  std::memset(file.data(), 0, file.size() * sizeof(LayoutConfig));
  for (const Layout& l : layouts) {
    LayoutConfig& record = file.at(static_cast<size_t>(l.record));
    record.ListLength = static_cast<uint8_t>(l.listLength);
    record.OutputName = l.name;
    record.Rows[0].text = "%N";  // the generators look at nothing but length and name
  }
  return std::string(reinterpret_cast<const char*>(file.data()), file.size() * sizeof(LayoutConfig));
}

inline void WriteLayouts(FakeOs& fake, const std::vector<Layout>& layouts, int records = 43) {
  WriteHostBytes(fake.Host("TAVIK/tavik!ra.cf2"), LayoutBytes(layouts, records));
}

inline SetupConfig ConfigWithPaths(std::string_view systemDir, std::string_view ansiDir) {
  SetupConfig config;
  std::memset(&config, 0, sizeof config);
  config.Version = 3;
  config.SystemPaths[0] = systemDir;
  config.SystemPaths[1] = ansiDir;
  config.SystemPaths[2] = "C:\\WRONG\\AVATAR";
  return config;
}

inline void WriteConfig(FakeOs& fake, const SetupConfig& config, size_t length = sizeof(SetupConfig)) {
  WriteHostBytes(fake.Host("TAVIK/tavik!ra.cf1"),
                 std::string_view(reinterpret_cast<const char*>(&config), length));
}

}  // namespace generator_fixture
