// The process's configuration record and what is read from it: apart from
// the record's file, so whatever reads a setting needs nothing that writes one.
#include "core/helpers.h"
#include "core/setup_config.h"

#include <cstring>

SetupConfig Config;
SetupConfig LoadedConfig;
int32_t DayFlagsDay = 0;

bool Option(int bit) { return TestBit(Config.OptionBits, bit) != 0; }

BoxStyle BoxStyleOf(const SetupConfig& config) {
  BoxStyle style;
  std::memcpy(style.frame, config.FrameTemplate, sizeof style.frame);
  std::memcpy(style.titleMarkers, config.TitleMarkers, sizeof style.titleMarkers);
  std::memcpy(style.colourPatterns, config.ColourPatterns, sizeof style.colourPatterns);
  return style;
}
