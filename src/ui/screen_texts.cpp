// The encoded texts of the screens: box contents (box text encoding) and
// pictures (picture encoding), each ending in byte 28.
#include <string>

#include "core/cp437.h"
#include "ui/screen.h"

namespace {

// Picture bytes of one row of art: a foreground byte where the colour
// changes, runs of blanks and of repeated characters packed.
void EncodePictureRow(std::string& out, std::string_view art, int (*colourAt)(int row, int column),
                      int row, int& colour) {
  for (size_t i = 0; i < art.size();) {
    char c = art[i];
    size_t run = 1;
    while (i + run < art.size() && art[i + run] == c && run < 256) ++run;
    if (c == ' ') {
      // On the black background the foreground of a blank does not matter.
      if (run >= 2) {
        out += '\x19';
        out += static_cast<char>(run - 1);
      } else {
        out += ' ';
      }
      i += run;
      continue;
    }
    int wanted = colourAt(row, static_cast<int>(i));
    if (wanted != colour) {
      out += static_cast<char>(wanted);
      colour = wanted;
    }
    // A run stops where the colour changes.
    size_t same = 1;
    while (same < run && colourAt(row, static_cast<int>(i + same)) == wanted) ++same;
    if (same >= 3) {
      out += '\x1a';
      out += static_cast<char>(same - 1);
      out += c;
    } else {
      out.append(same, c);
    }
    i += same;
  }
}

int LogoColour(int row, int column) {
  if (row >= 5) return row == 5 ? 1 : 7;  // the rule and the line below it
  if (column == 28) return 14;             // the "!"
  return row < 2 ? 15 : row == 2 ? 11 : 3;
}

std::string BuildLogo() {
  const std::string kArt[] = {
      "█████  ███  █   █ ███ █   █ █ ████   ███ "_cp.str(),
      "  █   █   █ █   █  █  █  █  █ █   █ █   █"_cp.str(),
      "  █   █████ █   █  █  ███   █ ████  █████"_cp.str(),
      "  █   █   █  █ █   █  █  █    █  █  █   █"_cp.str(),
      "  █   █   █   █   ███ █   █ █ █   █ █   █"_cp.str(),
      "▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀"_cp.str(),
      "      Statistik · Userbase · Setup"_cp.str(),
  };
  std::string out;
  out += '\x10';  // black background
  int colour = -1;
  for (int row = 0; row < 7; ++row) {
    if (row > 0) out += '\x18';
    EncodePictureRow(out, kArt[row], LogoColour, row, colour);
  }
  out += '\x1c';
  return out;
}

// The error window: an empty box with its title on the top edge.
constexpr std::string_view kDiskAccessBox = "\x0c\x1d\x1dPlattenzugriff\x1d\x1d\x1c";
constexpr std::string_view kEmpty = "\x1c";

}  // namespace

std::string_view ScreenText(int index) {
  static const std::string logo = BuildLogo();
  switch (index) {
    case 1: return logo;
    case 28: return kDiskAccessBox;
    default: return kEmpty;
  }
}
