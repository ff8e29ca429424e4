/*
 * Chooses between the configured layout and the built-in one, and does the same for the two bar
 * colours.
 */
#include "setup/user_list_lines.h"

#include <string>

#include "core/cp437.h"
#include "core/setup_config.h"

namespace {

// The text may be shorter than the line, but all 80 places get the colour.
ColouredLine<80> MakeLine(std::string_view text, uint8_t attribute) {
  ColouredLine<80> line{};
  line.text.assign(text);
  line.colours.assign(std::string(80, static_cast<char>(attribute)));
  return line;
}

}  // namespace

const ColouredLine<80>& UserListLine(int which) {
  static const ColouredLine<80> kDefaults[3] = {
      MakeLine("   Nr.  Name                      Ort                 Level Calls  Letzter"_cp, 0x0F),
      MakeLine(std::string(80, static_cast<char>(0xC4)), 0x08),
      MakeLine("%E%P    %N                        %G                  %l    %C     %L"_cp, 0x07),
  };
  const ColouredLine<80>* stored[3] = {&Config.EditorTitleLine1, &Config.EditorTitleLine2, &Config.EditorListLine};
  // The template alone decides for all three lines, so configured titles never stand above
  // built-in columns.
  return Config.EditorListLine.text.empty() ? kDefaults[which] : *stored[which];
}

uint8_t UserListBar(int element) {
  if (!Config.BarColours[element].empty()) return static_cast<uint8_t>(Config.BarColours[element].chars[0]);
  return element == 0 ? 0x1F : 0x4F;
}
