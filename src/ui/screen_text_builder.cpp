/*
 * Turns labels placed at screen cells into the byte strings that box and picture drawing reads,
 * where bytes below 32 are codes for colours, line ends and runs. EncodeBox and EncodePicture sort
 * their labels, then walk a cursor right and down, filling gaps before each text. Cursor and
 * colour must stay in step with the reader, or later labels shift.
 */
#include "ui/screen_text_builder.h"

#include <algorithm>

namespace screen_texts {

namespace {

constexpr char kPatternTitle = 12, kPatternTopic = 13, kPatternText = 14;
constexpr char kLineEnd = 24, kBlankRun = 25, kCharRun = 26, kEnd = 28, kMarker = 29, kHardBlank = 30;

// The length byte holds the run less one: 300 blanks become runs of 256 and 44, bytes 255 and 43.
// Zero or less writes nothing.
void AppendBlanks(std::string& out, int n) {
  if (n == 1) out += ' ';
  while (n >= 2) {
    int run = std::min(n, 256);
    out += kBlankRun;
    out += static_cast<char>(run - 1);
    n -= run;
    if (n == 1) {
      out += ' ';
      n = 0;
    }
  }
}

// Row by row, left to right; labels at one place keep their order.
template <typename Labels>
void SortByPlace(Labels& labels) {
  std::stable_sort(labels.begin(), labels.end(), [](const auto& a, const auto& b) {
    return a.y != b.y ? a.y < b.y : a.x < b.x;
  });
}

// Glyph bytes below blank would be read as codes: drawn as a run of one.
void AppendGlyph(std::string& out, char c) {
  if (static_cast<uint8_t>(c) < 32) {
    out += kCharRun;
    out += '\0';
  }
  out += c;
}

// One label's characters from the current pattern on; returns the cells it takes.
int AppendLabel(std::string& out, std::string_view text, char& pattern) {
  int cells = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    if ((c == '[' || c == ']') && i + 1 < text.size() && text[i + 1] == text[i]) {
      ++i;  // doubled: the bracket itself
      ++cells;
      out += static_cast<char>(c);
      continue;
    }
    // Single brackets take no cell: "a [b]" counts 3. The pattern outlives the label, so the
    // caller knows what is in force.
    if (c == '[' || c == ']') {
      char wanted = c == '[' ? kPatternTopic : kPatternText;
      if (pattern != wanted) out += wanted;
      pattern = wanted;
      continue;
    }
    ++cells;
    if (c == ' ') {
      size_t n = 1;
      while (i + n < text.size() && text[i + n] == ' ') ++n;
      AppendBlanks(out, static_cast<int>(n));
      cells += static_cast<int>(n) - 1;
      i += n - 1;
    } else {
      AppendGlyph(out, text[i]);
    }
  }
  return cells;
}

}  // namespace

std::string EncodeBox(const BoxContent& box) {
  std::string out;
  out += kPatternTitle;
  if (!box.title.empty()) {
    out += kMarker;
    out += kMarker;
    // A plain blank lets the frame's edge show through; a hard one draws a blank.
    for (char c : box.title) out += c == ' ' ? (box.blanks == TitleBlanks::kHard ? kHardBlank : ' ') : c;
    out += kMarker;
    out += kMarker;
  }
  std::vector<Label> labels = box.labels;
  SortByPlace(labels);
  const int topRow = box.y - 1;
  // Where drawing resumes after a line end: box column 1 gives cell 3, column 0 gives cell 0.
  const int textColumn = box.x == 0 ? 0 : box.x - 1 + 3;
  int row = topRow;
  int column = 0;
  char pattern = kPatternTitle;
  for (const Label& label : labels) {
    while (row < label.y) {
      out += kLineEnd;
      ++row;
      column = textColumn;
    }
    // A doubled bracket is the bracket itself, not a topic.
    bool opensTopic = label.text.substr(0, 1) == "[" && label.text.substr(0, 2) != "[[";
    // Ends a topic the previous label left open. A label opening with a topic writes its own code.
    if (pattern != kPatternText && !opensTopic) {
      out += kPatternText;
      pattern = kPatternText;
    }
    AppendBlanks(out, label.x - column);
    column = label.x + AppendLabel(out, label.text, pattern);
  }
  out += kEnd;
  return out;
}

std::string EncodePicture(int column, int row, std::vector<PictureLabel> labels) {
  SortByPlace(labels);
  std::string out;
  int atRow = row, atColumn = column;
  int foreground = 0, background = 0;
  for (const PictureLabel& label : labels) {
    while (atRow < label.y) {
      out += kLineEnd;
      ++atRow;
      atColumn = column;
    }
    // Foreground codes are 0 to 15, background 16 to 23: 0x1E gives 17, then 14. Bit 7 is not
    // encoded.
    int fg = label.attribute & 0x0F, bg = (label.attribute >> 4) & 0x07;
    // Written before the colour codes, so the gap keeps the previous label's colours.
    if (label.x > atColumn) AppendBlanks(out, label.x - atColumn);
    if (bg != background) {
      out += static_cast<char>(16 + bg);
      background = bg;
    }
    if (fg != foreground) {
      out += static_cast<char>(fg);
      foreground = fg;
    }
    for (char c : label.text) AppendGlyph(out, c);
    atColumn = label.x + static_cast<int>(label.text.size());
  }
  out += kEnd;
  return out;
}

// The text is copied unchanged: brackets stay characters and bytes below 32 act as codes.
std::string Help(std::string_view text) {
  std::string out(1, '\x0f');
  out += text;
  out += kEnd;
  return out;
}

}  // namespace screen_texts
