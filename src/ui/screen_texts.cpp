// The encoded texts of the screens: box contents (box text encoding),
// pictures and help lines (picture encoding), each ending in byte 28.
// The boxes are written with ui/screen_text_builder.h; the screens that have
// files of their own add theirs at the end. The screens the menu table
// writes as rows (the main menu, "Lastcallers", "Messages", "Event",
// "Directories") bring their texts with the table.
#include <algorithm>
#include <array>
#include <deque>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "ui/screen.h"
#include "ui/screen_text_builder.h"

namespace {

using namespace screen_texts;

constexpr char kLineEnd = 24, kBlankRun = 25, kCharRun = 26, kEnd = 28;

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
        out += kBlankRun;
        out += static_cast<char>(run - 1);
      } else {
        out += ' ';
      }
      i += run;
      continue;
    }
    // The colour lives in the caller and carries over from row to row, so a foreground byte is
    // written just where a visible glyph differs in colour from the one before it.
    int wanted = colourAt(row, static_cast<int>(i));
    if (wanted != colour) {
      out += static_cast<char>(wanted);
      colour = wanted;
    }
    // A run stops where the colour changes.
    size_t same = 1;
    while (same < run && colourAt(row, static_cast<int>(i + same)) == wanted) ++same;
    // A packed run costs three bytes, so one or two equal glyphs are shorter written out. The five
    // blocks that open the logo become 26, 4 and the block.
    if (same >= 3) {
      out += kCharRun;
      out += static_cast<char>(same - 1);
      out += c;
    } else {
      out.append(same, c);
    }
    // Advances by the part written; the rest of a run in another colour is taken up by the next
    // pass.
    i += same;
  }
}

int LogoColour(int row, int column) {
  // Tested before the column, so that the rule crosses column 28 without turning to colour 14.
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
  // Matches no colour, so the first glyph writes its foreground byte.
  int colour = -1;
  // The bound must match the number of rows in kArt. Line ends go between rows, so none follows
  // the last.
  for (int row = 0; row < 7; ++row) {
    if (row > 0) out += kLineEnd;
    EncodePictureRow(out, kArt[row], LogoColour, row, colour);
  }
  out += kEnd;
  return out;
}

// ---------------------------------------------------------------- the boxes

BoxContent SaveChanges() {
  return {20, 7, "Save changes ?", TitleBlanks::kHard, {{22, 8, "YES"_cp}, {36, 8, "NO"_cp}}};
}

// The error window: an empty box with its title on the top edge.
BoxContent DiskAccess() { return {1, 1, "Plattenzugriff", TitleBlanks::kHard, {}}; }

// The legend under the editors of coloured lines (rows 20 to 23): the keys
// of a character set's 11 characters, the palette, the keypad's keys.
std::string BuildColourLegend() {
  std::string out;
  auto text = [&](int colour, std::string_view t) {
    out += static_cast<char>(colour);
    out += t;
  };
  auto keys = [&](std::string_view labels) {
    for (size_t i = 0; i < labels.size(); ++i) {
      out += labels[i];
      if (i + 1 < labels.size()) out += ' ';
    }
  };
  out += '\x10';  // black background
  text(7, "F-K ");
  out += '\x0f';
  keys("12345678901");
  text(7, "   F:");
  out += kBlankRun;  // the rest of the row: whatever stood there goes
  // The 4 cells of F-K, 21 of keys and 5 of the F: label make 30, and this run of 50 fills the row
  // to 80.
  out += static_cast<char>(49);
  out += kLineEnd;
  out += kBlankRun;
  // This count byte has the same value as kEnd, so the end of a text can't be found by searching
  // for the first 28: a reader must take a run's count along with its code.
  out += static_cast<char>(28);  // 29 blanks
  text(7, "old");
  out += kBlankRun;
  out += static_cast<char>(2);
  // Each sample is three cells in its own foreground: 29 + 3 + 3 + 15 * 3 = 80 cells.
  for (int k = 1; k <= 15; ++k) {
    out += static_cast<char>(k);
    out += "▒█▒"_cp.str();
  }
  out += kLineEnd;
  text(7, "Num ");
  out += '\x0f';
  keys("79130+46285");
  text(7, "   B:");
  out += kBlankRun;
  out += static_cast<char>(49);
  out += kLineEnd;
  out += '\x08';
  out += kCharRun;
  out += static_cast<char>(79);
  out += static_cast<char>(0xC4);
  out += kEnd;
  return out;
}

// One dark-grey dot: the exit flow's mark on the screen.
std::string Dot() { return "\x08\xfa\x1c"; }

std::string Empty() { return std::string(1, kEnd); }

struct TextTable {
  TextArray texts;

  TextTable() {
    for (std::string& t : texts) t = Empty();
    texts[1] = BuildLogo();
    texts[3] = Dot();
    texts[26] = BuildColourLegend();
    texts[28] = EncodeBox(DiskAccess());
    texts[29] = EncodeBox(SaveChanges());
    AddLayoutTexts(texts);
  }

};

const TextTable& Texts() {
  // Built by the first call and const from then on, so views handed out by ScreenText stay valid
  // until static destruction. That first call must not come from another static initialiser: the
  // layout texts read kPositionMeaning, a string that may not be constructed yet.
  static const TextTable table;
  return table;
}

}  // namespace

// A deque: the views handed out stay valid while texts are added.
std::deque<std::string>& AddedTexts() {
  static std::deque<std::string> added;
  return added;
}

std::string_view ScreenText(int index) {
  if (index >= kScreenTextCount && index < ScreenTextTotal())
    return AddedTexts()[static_cast<size_t>(index - kScreenTextCount)];
  if (index < 0 || index >= kScreenTextCount) return "\x1c";
  return Texts().texts[static_cast<size_t>(index)];
}

int AddScreenText(std::string encoded) {
  AddedTexts().push_back(std::move(encoded));
  return ScreenTextTotal() - 1;
}

int ScreenTextTotal() { return kScreenTextCount + static_cast<int>(AddedTexts().size()); }

bool ScreenTextIsEmpty(int index) { return ScreenText(index).size() <= 1; }
