#include "setup/notice_box.h"

#include <algorithm>
#include <cstring>

#include "core/cp437.h"
#include "core/setup_config.h"
#include "ui/screen.h"
#include "ui/screen_text_builder.h"

namespace {

constexpr int kTextWidth = 64;  // the widest line; longer ones are wrapped
constexpr uint8_t kEnter = 13, kEsc = 27, kTab = 9;
// The text lines a box holds: it leaves the screen's top and bottom row.
int MostLines() { return ScreenRows() - 6; }
constexpr uint8_t kScanLeft = 0x4B, kScanRight = 0x4D, kScanUp = 0x48, kScanDown = 0x50;

// Lines of at most `width` characters: broken at "\n" and between words, a
// word longer than a line cut where the line ends.
std::vector<std::string> WrapText(std::string_view text, int width) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    std::string_view paragraph = text.substr(start, end == std::string_view::npos ? end : end - start);
    std::string line;
    size_t at = 0;
    while (at < paragraph.size()) {
      size_t blank = paragraph.find(' ', at);
      std::string_view word = paragraph.substr(at, blank == std::string_view::npos ? blank : blank - at);
      at = blank == std::string_view::npos ? paragraph.size() : blank + 1;
      while (!word.empty()) {
        size_t room = static_cast<size_t>(width) - line.size() - (line.empty() ? 0 : 1);
        if (word.size() <= room) {
          if (!line.empty()) line += ' ';
          line += word;
          break;
        }
        if (!line.empty()) {
          lines.push_back(line);
          line.clear();
          continue;
        }
        lines.emplace_back(word.substr(0, static_cast<size_t>(width)));
        word.remove_prefix(static_cast<size_t>(width));
      }
    }
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

// Brackets pick the colour pattern in a box text: doubled they are themselves.
std::string AsBoxLabel(std::string_view text) {
  std::string out;
  for (char c : text) {
    out += c;
    if (c == '[' || c == ']') out += c;
  }
  return out;
}

struct BoxPlace {
  int left = 0, top = 0;  // 0-based cell of the top left corner
  int width = 0;          // as DrawBoxText counts: the box covers width + 1 columns
  int textColumn() const { return left + 3; }
  int textRow(int line) const { return top + 2 + line; }
};

// The box with the lines in the "Text" colours, centred on the screen, a
// blank row above and below the text.
BoxPlace DrawLinesBox(std::string_view title, std::vector<std::string> lines) {
  int rows = ScreenRows();
  if (static_cast<int>(lines.size()) > MostLines()) lines.resize(static_cast<size_t>(MostLines()));
  int longest = static_cast<int>(title.size()) + 4;
  for (const std::string& line : lines) longest = std::max(longest, static_cast<int>(line.size()));
  BoxPlace place;
  place.width = longest + 5;
  int height = static_cast<int>(lines.size()) + 3;
  place.left = (kScreenColumns - place.width - 1) / 2;
  place.top = (rows - height - 1) / 2;
  screen_texts::BoxContent box{place.left + 1, place.top + 1, title, screen_texts::TitleBlanks::kHard, {}};
  for (size_t i = 0; i < lines.size(); ++i)
    if (!lines[i].empty())
      box.labels.emplace_back(place.textColumn(), place.textRow(static_cast<int>(i)), AsBoxLabel(lines[i]));
  DrawBoxText(BoxStyleOf(Config), screen_texts::EncodeBox(box), place.left + 1, place.top + 1, place.width,
              height);
  return place;
}

// The screen as it was before a box, put back when the box is answered.
struct SavedScreen {
  os::Cell cells[kScreenColumns * kScreenMaxRows];
  SavedScreen() { std::memcpy(cells, Screen, sizeof cells); }
  ~SavedScreen() {
    std::memcpy(Screen, cells, sizeof cells);
  }
};

}  // namespace

void ShowNoticeBox(std::string_view cp437Text) {
  SavedScreen saved;
  DrawLinesBox("Hinweis", WrapText(cp437Text, kTextWidth));
  SetCursorShape(0);
  ReadKeyEvent();
}

ConflictAnswer AskConflict(std::string_view cp437What, const std::vector<std::string>& cp437Fields) {
  SavedScreen saved;
  std::vector<std::string> lines = WrapText(cp437What, kTextWidth);
  std::string fields = "Auf beiden Seiten geändert: "_cp.str();
  for (size_t i = 0; i < cp437Fields.size(); ++i) fields += (i ? ", " : "") + cp437Fields[i];
  lines.emplace_back();
  for (std::string& line : WrapText(fields, kTextWidth)) lines.push_back(line);
  lines.emplace_back();
  if (static_cast<int>(lines.size()) >= MostLines()) lines.resize(static_cast<size_t>(MostLines() - 1));
  // The buttons' row: each button is its name between two blanks.
  const std::string names[2] = {"Mine", "Theirs"};
  int buttonColumn[2];
  const std::string gap(4, ' ');
  std::string buttons = " " + names[0] + " " + gap + " " + names[1] + " ";
  int longest = 0;
  for (const std::string& line : lines) longest = std::max(longest, static_cast<int>(line.size()));
  longest = std::max(longest, static_cast<int>(buttons.size()));
  std::string row(static_cast<size_t>((longest - static_cast<int>(buttons.size())) / 2), ' ');
  buttonColumn[0] = static_cast<int>(row.size());
  buttonColumn[1] = buttonColumn[0] + static_cast<int>(names[0].size()) + 2 + static_cast<int>(gap.size());
  lines.push_back(row + buttons);
  BoxPlace place = DrawLinesBox("Konflikt", lines);
  int buttonRow = place.textRow(static_cast<int>(lines.size()) - 1);

  const uint8_t bar = static_cast<uint8_t>(Config.BarColours[2].chars[0]);
  int chosen = 0;
  SetCursorShape(0);
  for (;;) {
    KeyEvent key = ReadKeyUnderBar(place.textColumn() + buttonColumn[chosen], buttonRow,
                                   static_cast<int>(names[chosen].size()) + 2, bar);
    uint8_t c = key.character;
    if (c == kEsc) return ConflictAnswer::kBack;
    if (c == kEnter) return chosen == 0 ? ConflictAnswer::kMine : ConflictAnswer::kTheirs;
    if (c == 'M' || c == 'm') return ConflictAnswer::kMine;
    if (c == 'T' || c == 't') return ConflictAnswer::kTheirs;
    if (c == kTab || (c == 0 && (key.scan == kScanLeft || key.scan == kScanRight || key.scan == kScanUp ||
                                 key.scan == kScanDown)))
      chosen = 1 - chosen;
  }
}
