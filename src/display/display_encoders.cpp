// The display formats and the web page. Each makes one pass over the page and keeps only the
// pending output and the row being written.
#include <string>

#include "core/helpers.h"
#include "core/setup_config.h"
#include "display/display_files.h"
#include "display/display_rows.h"
#include "display/list_title.h"
#include "display/web_page.h"

namespace {

constexpr const char* kCrLf = "\r\n";
// Indexed by PC colour, whose red and blue bits are swapped against ANSI: index 1, blue, is 34.
constexpr const char* kAnsiForeground[8] = {"30", "34", "32", "36", "31", "35", "33", "37"};
constexpr const char* kAnsiBackground[8] = {"40", "44", "42", "46", "41", "45", "43", "47"};
constexpr char kEnterCode = '\x01';
constexpr uint8_t kAvatarCommand = 0x16;
constexpr uint8_t kAvatarAttribute = 0x01;
constexpr uint8_t kAvatarRepeat = 0x19;
// This is row 161, starting at pixel 1288; row 162 would start at 1296, beyond the largest
// two-digit value.
constexpr int kRipLastAddressableRow = 1295 / 8;

// Blank rows wait until a row with text follows; at the end they are dropped.
struct LineEnds {
  int pending = 0;
  void Flush(DisplaySink& out) {
    for (; pending > 0; --pending) out.Put(kCrLf);
  }
};

// --- ANSI ------------------------------------------------------------------

void PutAnsiAttribute(DisplaySink& out, uint8_t& current, uint8_t wanted) {
  // Callers must pass a wanted attribute that differs from current. With no difference no number
  // is added, and the final replacement would overwrite the bracket.
  uint8_t diff = current ^ wanted;
  std::string code = "\x1b[";
  if (diff & 0x88) {
    bool brightOff = (current & 0x08) && !(wanted & 0x08);
    bool blinkOff = (current & 0x80) && !(wanted & 0x80);
    // Bright and blink can only be switched off by a reset.
    if (brightOff || blinkOff) {
      code += "0;";
      // A reset also loses the colours, so the difference is taken again from 7. Going from 0x1F
      // to 0x17 sends "0;44m": the blue background did not change but has to be set anew.
      current = 7;
      diff = static_cast<uint8_t>(7 ^ wanted);
    }
    if (diff & 0x08) code += "1;";
    if (diff & 0x80) code += "5;";
  }
  if (diff & 0x07) code += std::string(kAnsiForeground[wanted & 7]) + ";";
  if (diff & 0x70) code += std::string(kAnsiBackground[(wanted >> 4) & 7]) + ";";
  // Each part ends in a semicolon, and the last one becomes the end of the sequence.
  code.back() = 'm';
  out.Put(code);
  current = wanted;
}

// Positions count from 1; the run ends at the first other character or attribute, or at the end of
// the text.
int BlankRun(const PreparedRow& row, int from, uint8_t attribute) {
  int run = 0;
  while (from + run <= row.textLength && IsBlank(row.chars[from + run - 1]) &&
         row.attributes[from + run - 1] == attribute)
    ++run;
  return run;
}

// The blanks from column i on that the ANSI file skips with a cursor
// forward (a run of 5 or more alike on black); 0 when it writes column i.
int CursorForwardRun(const PreparedRow& row, int i) {
  uint8_t a = row.attributes[i - 1];
  if (!IsBlank(row.chars[i - 1]) || HasBackground(a)) return 0;
  int run = BlankRun(row, i, a);
  return run >= 5 ? run : 0;
}

void PutAnsiRow(DisplaySink& out, const uint8_t* chars, std::string_view colours,
                uint8_t& current, LineEnds& lineEnds) {
  PreparedRow row;
  PrepareRow(chars, colours, current, row);
  if (row.textLength == 0) {
    ++lineEnds.pending;
    return;
  }
  lineEnds.Flush(out);
  for (int i = 1; i <= row.textLength;) {
    uint8_t a = row.attributes[i - 1];
    if (a != current) PutAnsiAttribute(out, current, a);
    if (int run = CursorForwardRun(row, i)) {
      out.Put("\x1b[" + std::to_string(run) + "C");
      i += run;
      continue;
    }
    out.Put(static_cast<char>(row.chars[i - 1]));
    ++i;
  }
  if (HasBackground(current)) {
    out.Put("\x1b[40m");
    current &= kAllButBackground;
  }
  out.Put(kCrLf);
}

// --- Avatar ----------------------------------------------------------------

int SameRun(const PreparedRow& row, int from) {
  int run = 1;
  while (from + run <= row.textLength && row.chars[from + run - 1] == row.chars[from - 1] &&
         row.attributes[from + run - 1] == row.attributes[from - 1])
    ++run;
  return run;
}

void PutAvatarRow(DisplaySink& out, const uint8_t* chars, std::string_view colours,
                  uint8_t& current, LineEnds& lineEnds) {
  PreparedRow row;
  PrepareRow(chars, colours, -1, row);
  if (row.textLength == 0) {
    ++lineEnds.pending;
    return;
  }
  lineEnds.Flush(out);
  for (int i = 1; i <= row.textLength;) {
    uint8_t ch = row.chars[i - 1];
    uint8_t a = row.attributes[i - 1];
    // Only the background of a blank can be seen, so it borrows the foreground in force. With
    // current 0x1E a blank of 0x17 becomes 0x1E and needs no command.
    if (IsBlank(ch)) a = static_cast<uint8_t>((current & kAllButBackground) | (a & kBackgroundBits));
    if (a != current) {
      out.Put(static_cast<char>(kAvatarCommand));
      out.Put(static_cast<char>(kAvatarAttribute));
      out.Put(static_cast<char>(a));
    }
    int run = SameRun(row, i);
    // The repeat command takes three bytes, so shorter runs are written as they are. The run is at
    // most one row long, which fits its count byte.
    if (run >= 3) {
      out.Put(static_cast<char>(kAvatarRepeat));
      out.Put(static_cast<char>(ch));
      out.Put(static_cast<char>(run));
      i += run;
    } else {
      out.Put(static_cast<char>(ch));
      ++i;
    }
    current = a;
  }
  if (HasBackground(current)) {
    // Avatar sets the whole attribute at once, so unlike the ANSI row this one also returns the
    // foreground to 7.
    out.Put("\x16\x01\x07");
    current = 7;
  }
  out.Put(kCrLf);
}

// --- RIP -------------------------------------------------------------------

struct RipState {
  std::string line = "!|*|c00|S0107|c0F";
  uint8_t current = 0;
  // True while the next character would land directly behind the last one drawn; a colour command,
  // a skipped blank or the end of a row makes a new position necessary.
  bool positioned = false;
};

// These characters introduce or separate RIP commands and need a backslash to appear as text.
bool NeedsRipEscape(uint8_t ch) { return ch == '!' || ch == '\\' || ch == '|'; }

void AppendRipChar(std::string& line, uint8_t ch) {
  if (NeedsRipEscape(ch)) line += '\\';
  line += static_cast<char>(ch);
}

// Breaks only between commands. The limits keep a line at 78 characters or less: 74 plus a colour
// command of 4, or 72 plus a position of 6.
void BreakRipLineAt(DisplaySink& out, RipState& rip, size_t limit) {
  if (rip.line.size() < limit) return;
  rip.line += kCrLf;
  out.Put(rip.line);
  rip.line = "!";
}

void PutRipRow(DisplaySink& out, const uint8_t* chars, std::string_view colours, int r,
               RipState& rip) {
  PreparedRow row;
  PrepareRow(chars, colours, -1, row);
  // A finished row leaves the line empty; a blank row writes nothing and leaves its "!" for the
  // row after it.
  if (rip.line.empty()) rip.line = "!";
  for (int i = 1; i <= row.textLength; ++i) {
    uint8_t ch = row.chars[i - 1];
    uint8_t a = row.attributes[i - 1];
    if (IsBlank(ch)) a = static_cast<uint8_t>((rip.current & kAllButBackground) | (a & kBackgroundBits));
    if (a != rip.current) {
      BreakRipLineAt(out, rip, 75);
      // Only the four foreground bits are sent; RIP text here carries no background.
      rip.line += "|c" + MegaNum2(a & 0x0F);
      rip.positioned = false;
    }
    if (!IsBlank(ch) && !rip.positioned) {
      BreakRipLineAt(out, rip, 73);
      // Cells are 8 by 8 pixels: column 11 in row 2 is x 80 and y 16, written as "|@280G".
      rip.line += "|@" + MegaNum2((i - 1) * 8) + MegaNum2(r * 8);
      rip.positioned = true;
    }
    if (rip.line.size() >= 78) {
      // Continued on the next line, which carries the character, blank or not.
      rip.line += "\\";
      rip.line += kCrLf;
      out.Put(rip.line);
      rip.line.clear();
      AppendRipChar(rip.line, ch);
    } else if (IsBlank(ch)) {
      rip.positioned = false;  // blanks are not drawn
    } else {
      AppendRipChar(rip.line, ch);
    }
    rip.current = a;
  }
  if (row.textLength > 0) {
    rip.line += kCrLf;
    out.Put(rip.line);
    rip.line.clear();
    rip.positioned = false;
  }
}

uint8_t FirstAttribute(const LayoutConfig& layout) { return layout.Rows[0].colours.at(1); }

}  // namespace

// Two base-36 digits cover 0 to 1295, and values outside are clamped: 100 gives "2S", 1295 gives
// "ZZ".
std::string MegaNum2(int value) {
  static constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  if (value < 0) value = 0;
  if (value > 36 * 36 - 1) value = 36 * 36 - 1;
  return {kDigits[value / 36], kDigits[value % 36]};
}

void EncodeAscii(const DisplayDocument& document, const LayoutConfig&, DisplaySink& out) {
  LineEnds lineEnds;
  for (int r = 0; !IsEndOfDocument(document, r); ++r) {
    const uint8_t* cells = DocumentRow(document, r);
    int length = LastDiffering(cells, 1, kDocumentColumns, ' ');
    if (length == 0) {
      ++lineEnds.pending;
      continue;
    }
    lineEnds.Flush(out);
    out.Put(std::string_view(reinterpret_cast<const char*>(cells), static_cast<size_t>(length)));
    out.Put(kCrLf);
  }
  // Pending blank rows are not flushed here, so the prompt follows the last row with text.
  std::string_view prompt = Config.EnterPrompt.text.view();
  if (!prompt.empty()) {
    out.Put(prompt);
    out.Put(kEnterCode);
  }
}

void EncodeAnsi(const DisplayDocument& document, const LayoutConfig& layout, DisplaySink& out) {
  out.Put("\x1b[0m");
  if (Config.VideoPreparation == 1) out.Put("\x1b[2J");
  if (Config.VideoPreparation == 2) out.Put("\x1b[1;1H");
  // The reset above leaves the terminal in attribute 7, and current must agree with it from the
  // start.
  uint8_t current = 7;
  LineEnds lineEnds;
  for (int r = 0; !IsEndOfDocument(document, r); ++r)
    PutAnsiRow(out, DocumentRow(document, r), RowColours(document, r, layout), current, lineEnds);
  uint8_t chars[kDocumentColumns];
  std::string colours;
  if (ClosingLine(chars, colours)) {
    // Drops the blank rows at the end of the page so that the prompt follows the text directly.
    lineEnds.pending = 0;
    PutAnsiRow(out, chars, colours, current, lineEnds);
  }
}

void EncodeAvatar(const DisplayDocument& document, const LayoutConfig& layout, DisplaySink& out) {
  if (Config.VideoPreparation == 1) out.Put('\x0c');
  if (Config.VideoPreparation == 2) out.Put(std::string_view("\x16\x08\x01\x01", 4));
  // Flipping a background bit makes current differ from the first colour, so a first cell in that
  // colour gets its attribute command even when it is blank.
  uint8_t current = static_cast<uint8_t>(FirstAttribute(layout) ^ 0x10);
  LineEnds lineEnds;
  for (int r = 0; !IsEndOfDocument(document, r); ++r)
    PutAvatarRow(out, DocumentRow(document, r), RowColours(document, r, layout), current, lineEnds);
  uint8_t chars[kDocumentColumns];
  std::string colours;
  if (ClosingLine(chars, colours)) {
    lineEnds.pending = 0;
    PutAvatarRow(out, chars, colours, current, lineEnds);
  }
}

void EncodeRip(const DisplayDocument& document, const LayoutConfig& layout, DisplaySink& out) {
  RipState rip;
  // Here a foreground bit is flipped, because the colour command carries only the foreground.
  rip.current = static_cast<uint8_t>(FirstAttribute(layout) ^ 0x01);
  // Text positions are two base-36 digits: rows below 1295 pixels cannot be
  // addressed and are left out, so the file still ends with its trailer.
  for (int r = 0; !IsEndOfDocument(document, r) && r <= kRipLastAddressableRow; ++r)
    PutRipRow(out, DocumentRow(document, r), RowColours(document, r, layout), r, rip);
  rip.line += "!|#|#|#";
  // Also writes what is still held in the line; for a page without text that includes the opening
  // commands.
  out.Put(rip.line);
}

namespace {
// The attribute the ANSI file holds after a row: its last column's, the
// background cleared at the line end. A blank in column 1 of the next row
// takes its blink, which iCE colours show as a bright background.
uint8_t AnsiAttributeAfter(const PreparedRow& row, uint8_t current) {
  return row.textLength == 0 ? current : static_cast<uint8_t>(row.attributes[row.textLength - 1] & kAllButBackground);
}

// Cells the ANSI file skips are never painted: they stay black even where
// their blink bit would make an iCE background bright.
void ClearBlinkOfSkippedBlanks(PreparedRow& row) {
  for (int i = 1; i <= row.textLength;) {
    int run = CursorForwardRun(row, i);
    for (int k = 0; k < run; ++k) row.attributes[i - 1 + k] &= 0x7F;
    i += run ? run : 1;
  }
}
}  // namespace

void EncodeHtml(const DisplayDocument& document, const LayoutConfig& layout, DisplaySink& out) {
  PutHtmlHead(out, ListTitle(document, layout), IsoTimeNow());
  HtmlRows rows;
  // The rows as the ANSI file draws them, column 1 included; the Enter
  // prompt is the board's and has no place on a web page.
  uint8_t ansiCurrent = 7;
  for (int r = 0; !IsEndOfDocument(document, r); ++r) {
    PreparedRow row;
    PrepareRow(DocumentRow(document, r), RowColours(document, r, layout), ansiCurrent, row);
    ansiCurrent = AnsiAttributeAfter(row, ansiCurrent);
    ClearBlinkOfSkippedBlanks(row);
    PutHtmlRow(out, rows, row.chars, row.attributes, row.textLength);
  }
  PutHtmlEnd(out);
}
