#include "core/setup_config.h"

#include <array>
#include <cstring>

#include "core/cp437.h"
#include "core/dates.h"
#include "core/file_access.h"
#include "core/helpers.h"
#include "core/report.h"
#include "core/state.h"

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

uint32_t RecordChecksum(size_t length) {
  Config.Crc = SetupConfigPlaceholder;
  return Crc32Block(&Config, length);
}

}  // namespace

uint32_t Crc32Block(const void* data, size_t length) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t reg = 0xFFFFFFFFu;
  for (size_t i = 0; i < length; ++i) reg = kCrcTable[(reg ^ p[i]) & 0xFF] ^ (reg >> 8);
  return reg;
}

bool Option(int bit) { return TestBit(Config.OptionBits, bit) != 0; }

void CheckSetupConfig(size_t length) {
  if (length > sizeof Config) length = sizeof Config;
  if (Config.Version == 1) WriteLine("erst CONVERT.EXE starten!"_cp);
  uint32_t stored = Config.Crc;
  ConfigValid = length > 0 && RecordChecksum(length) == stored;
  if (!ConfigValid) WriteLine("Config-File kaputt :-("_cp);
}

void SaveSetupConfig() {
  Config.Version = 3;
  DateRec today = Today();
  Config.LastRunDate = {static_cast<uint16_t>(today.year), static_cast<uint16_t>(today.month),
                        static_cast<uint16_t>(today.day), static_cast<uint16_t>(today.dayOfWeek)};
  os::ClockReading now = os::Current().Now();
  Config.LastRunTime = {static_cast<uint16_t>(now.hour), static_cast<uint16_t>(now.minute),
                        static_cast<uint16_t>(now.second), static_cast<uint16_t>(now.hundredths)};
  Config.Crc = RecordChecksum(sizeof Config);

  DosFile file;
  if (OpenFileChecked(file, ProgramBasePath + "cf1", sizeof Config, os::kModeCompatibility,
                      kOpenExisting))
    return;
  WriteRecord(file, &Config);
  // The record is the only copy of the settings: make it durable before we report success.
  FlushFile(file);
  CloseFile(file);
}

void ScreenLayoutDefaults() {
  Config.BarColours[2].length = 1;
  Config.BarColours[2].chars[0] = 0x70;
  const auto top = "┌────────┐"_cp;
  const auto mid = "│        │"_cp;
  const auto bottom = "└────────┘"_cp;
  for (int row = 0; row < 6; ++row) {
    ColouredLine<10>& line = Config.FrameTemplate[row];
    line.text.assign(row == 0 ? std::string_view(top) : row == 5 ? std::string_view(bottom)
                                                                 : std::string_view(mid));
    // All 11 bytes of the colour part, its length byte included.
    std::memset(&line.colours, 0x1F, sizeof line.colours);
  }
  Config.TitleMarkers[0].text.assign("■ "_cp);
  Config.TitleMarkers[1].text.assign(" ■"_cp);
  for (TitleMarker& marker : Config.TitleMarkers) {
    marker.text.length = 2;
    std::memset(&marker.colours, 0x1F, sizeof marker.colours);
  }
  for (String<8>& pattern : Config.ColourPatterns) {
    pattern.length = 8;
    std::memset(pattern.chars, 0x1F, sizeof pattern.chars);
  }
}
