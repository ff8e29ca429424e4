#include "platform/terminal.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/cp437.h"

namespace os::terminal {

namespace {

constexpr uint8_t kEsc = 27;

// PC scan code of a key of the US layout, shifted or not.
uint8_t ScanOfAscii(uint8_t c) {
  static constexpr std::string_view kRows[] = {
      "1!2@3#4$5%6^7&8*9(0)-_=+",  // 0x02..0x0D, two characters a key
      "qQwWeErRtTyYuUiIoOpP[{]}",  // 0x10..0x1B
      "aAsSdDfFgGhHjJkKlL;:'\"`~",  // 0x1E..0x29
      "zZxXcCvVbBnNmM,<.>/?",      // 0x2C..0x35
  };
  static constexpr uint8_t kFirst[] = {0x02, 0x10, 0x1E, 0x2C};
  for (int r = 0; r < 4; ++r) {
    size_t at = kRows[r].find(static_cast<char>(c));
    if (at != std::string_view::npos) return static_cast<uint8_t>(kFirst[r] + at / 2);
  }
  if (c == '\\' || c == '|') return 0x2B;
  if (c == ' ') return 0x39;
  return 0x56;  // no key of its own on the US layout (the 102nd key)
}

KeyPress Extended(uint8_t scan) { return KeyPress{0, scan}; }

// Keys of "ESC [ n ~".
KeyPress TildeKey(int n) {
  switch (n) {
    case 1: case 7: return Extended(0x47);  // Home
    case 2: return Extended(0x52);          // Ins
    case 3: return Extended(0x53);          // Del
    case 4: case 8: return Extended(0x4F);  // End
    case 5: return Extended(0x49);          // PgUp
    case 6: return Extended(0x51);          // PgDn
    case 11: case 12: case 13: case 14: case 15: return Extended(static_cast<uint8_t>(0x3B + n - 11));
    case 17: case 18: case 19: case 20: case 21: return Extended(static_cast<uint8_t>(0x40 + n - 17));
    case 23: return Extended(0x85);  // F11
    case 24: return Extended(0x86);  // F12
    default: return KeyPress{};
  }
}

// Keys named by the last byte of "ESC [ ... x" or "ESC O x".
KeyPress LetterKey(char final) {
  switch (final) {
    case 'A': return Extended(0x48);
    case 'B': return Extended(0x50);
    case 'C': return Extended(0x4D);
    case 'D': return Extended(0x4B);
    case 'H': return Extended(0x47);
    case 'F': return Extended(0x4F);
    case 'P': return Extended(0x3B);
    case 'Q': return Extended(0x3C);
    case 'R': return Extended(0x3D);
    case 'S': return Extended(0x3E);
    case 'Z': return Extended(0x0F);  // Shift+Tab
    default: return KeyPress{};
  }
}

// The numeric keypad in application mode ("ESC O x"): the digit or sign with
// the keypad key's scan code, so the layout editor can tell it from the top row.
bool KeypadKey(char final, KeyPress* key) {
  static constexpr uint8_t kDigitScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                             0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (final >= 'p' && final <= 'y') {
    *key = KeyPress{static_cast<uint8_t>('0' + (final - 'p')), kDigitScan[final - 'p']};
    return true;
  }
  switch (final) {
    case 'k': *key = KeyPress{'+', 0x4E}; return true;
    case 'm': *key = KeyPress{'-', 0x4A}; return true;
    case 'j': *key = KeyPress{'*', 0x37}; return true;
    case 'o': *key = KeyPress{'/', 0x35}; return true;
    case 'n': *key = KeyPress{'.', 0x53}; return true;
    case 'M': *key = KeyPress{13, 0x1C}; return true;
    default: return false;
  }
}

size_t DecodeEscape(std::string_view b, KeyPress* key) {
  if (b.size() == 1) return 0;
  if (b[1] == '[') {
    if (b.size() < 3) return 0;
    if (b[2] == '[') {  // Linux console F1..F5: ESC [ [ A..E
      if (b.size() < 4) return 0;
      *key = b[3] >= 'A' && b[3] <= 'E' ? Extended(static_cast<uint8_t>(0x3B + b[3] - 'A')) : KeyPress{};
      return 4;
    }
    size_t i = 2;
    int first = -1;
    int number = 0;
    bool inNumber = false;
    while (i < b.size() && ((b[i] >= '0' && b[i] <= '9') || b[i] == ';')) {
      if (b[i] == ';') {
        if (first < 0) first = inNumber ? number : 1;
        inNumber = false;
        number = 0;
      } else {
        number = number * 10 + (b[i] - '0');
        inNumber = true;
      }
      ++i;
    }
    if (i == b.size()) return 0;
    if (first < 0) first = inNumber ? number : 1;
    // Modifiers (";5" and such) are dropped: the PC keys have no such variants here.
    *key = b[i] == '~' ? TildeKey(first) : LetterKey(b[i]);
    return i + 1;
  }
  if (b[1] == 'O') {
    if (b.size() < 3) return 0;
    if (!KeypadKey(b[2], key)) *key = LetterKey(b[2]);
    return 3;
  }
  // Alt + letter, as terminals send it.
  uint8_t c = static_cast<uint8_t>(b[1]);
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
    *key = Extended(ScanOfAscii(c));
    return 2;
  }
  *key = KeyPress{kEsc, 0x01};
  return 1;
}

size_t Utf8Length(uint8_t lead) { return lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1; }

}  // namespace

size_t DecodeKey(std::string_view b, KeyPress* key) {
  *key = KeyPress{};
  if (b.empty()) return 0;
  uint8_t c = static_cast<uint8_t>(b[0]);
  if (c == kEsc) return DecodeEscape(b, key);
  if (c == '\r' || c == '\n') {
    *key = KeyPress{13, 0x1C};
  } else if (c == 127 || c == 8) {
    *key = KeyPress{8, 0x0E};
  } else if (c == '\t') {
    *key = KeyPress{9, 0x0F};
  } else if (c == 0) {
    *key = KeyPress{0, 0x03};  // Ctrl+@ / Ctrl+Space
  } else if (c < 0x20) {
    *key = KeyPress{c, ScanOfAscii(static_cast<uint8_t>('a' + c - 1))};
  } else if (c < 0x80) {
    *key = KeyPress{c, ScanOfAscii(c)};
  } else if (c < 0xC0) {
    // A stray continuation byte: nothing typed.
  } else {
    size_t n = Utf8Length(c);
    if (b.size() < n) return 0;
    size_t i = 0;
    int byte = cp437::FromUnicode(cp437::DecodeUtf8(b.data(), n, i));
    // Characters code page 437 lacks are dropped rather than guessed.
    if (byte > 0) *key = KeyPress{static_cast<uint8_t>(byte), 0x56};
    return n;
  }
  return 1;
}

namespace {

// PC colour number to ANSI colour number (the PC has blue at 1, ANSI red).
constexpr int kAnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendAttribute(std::string& out, uint8_t attribute) {
  int fg = attribute & 0x0F, bg = (attribute >> 4) & 7;
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "\x1b[0;%d;%d%sm",
                (fg & 8 ? 90 : 30) + kAnsiColour[fg & 7], 40 + kAnsiColour[bg],
                attribute & 0x80 ? ";5" : "");
  out += buffer;
}

void AppendMove(std::string& out, int row, int column) {
  char buffer[48];
  std::snprintf(buffer, sizeof buffer, "\x1b[%d;%dH", row + 1, column + 1);
  out += buffer;
}

}  // namespace

std::string RenderCells(const Cell* cells, const Cell* previous, int rows, int terminalRows,
                        int terminalColumns, int cursorRow, int cursorColumn, int cursorShape) {
  std::string out = "\x1b[?25l\x1b[?7l";  // no cursor flicker, no wrap at the right edge
  int shownRows = rows < terminalRows ? rows : terminalRows;
  int shownColumns = terminalColumns < 80 ? terminalColumns : 80;
  int attribute = -1;
  for (int r = 0; r < shownRows; ++r) {
    int at = -1;  // column the terminal's cursor stands on, -1 unknown
    for (int c = 0; c < shownColumns; ++c) {
      const Cell& cell = cells[r * 80 + c];
      if (previous && previous[r * 80 + c].character == cell.character &&
          previous[r * 80 + c].attribute == cell.attribute)
        continue;
      if (at != c) AppendMove(out, r, c);
      if (cell.attribute != attribute) {
        AppendAttribute(out, cell.attribute);
        attribute = cell.attribute;
      }
      cp437::EncodeUtf8(out, cp437::kToUnicode[cell.character]);
      at = c + 1;
    }
  }
  out += "\x1b[0m\x1b[?7h";
  if (cursorRow >= 0 && cursorRow < shownRows && cursorColumn >= 0 && cursorColumn < shownColumns)
    AppendMove(out, cursorRow, cursorColumn);
  if (cursorShape > 0) {
    // Short shapes are the underline of insert mode, tall ones the block.
    out += cursorShape >= 5 ? "\x1b[2 q" : "\x1b[4 q";
    out += "\x1b[?25h";
  }
  return out;
}

namespace {

struct TerminalState {
  bool rawMode = false;
  bool drawn = false;
  bool hooksInstalled = false;
  termios original{};
  std::string pending;  // bytes read but not yet decoded
  Cell shown[80 * 50];
  int shownRows = 0, shownColumns = 0;
};

TerminalState& State() {
  static TerminalState state;
  return state;
}

void RestoreWithoutStdio();

void RestoreOnSignal(int sig) {
  RestoreWithoutStdio();
  signal(sig, SIG_DFL);
  raise(sig);
}

void InstallHooks() {
  TerminalState& s = State();
  if (s.hooksInstalled) return;
  s.hooksInstalled = true;
  std::atexit(Restore);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) signal(sig, RestoreOnSignal);
}

void EnterRawMode() {
  TerminalState& s = State();
  if (s.rawMode || !isatty(0)) return;
  if (tcgetattr(0, &s.original) != 0) return;
  termios raw = s.original;
  // Ctrl+C still ends the program (ISIG stays); the terminal is restored then.
  raw.c_lflag &= ~(ICANON | ECHO | IEXTEN);
  raw.c_iflag &= ~(IXON | ICRNL | INLCR | ISTRIP);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  InstallHooks();
  if (tcsetattr(0, TCSANOW, &raw) != 0) return;
  s.rawMode = true;
  if (isatty(1)) {
    std::fputs("\x1b=", stdout);  // keypad keys as their own sequences
    std::fflush(stdout);
  }
}

bool WaitForInput(int milliseconds) {
  pollfd p{0, POLLIN, 0};
  int n;
  do n = poll(&p, 1, milliseconds);
  while (n < 0 && errno == EINTR);
  return n > 0;
}

// Appends what has arrived; false at end of input.
bool ReadMore() {
  char buffer[64];
  ssize_t n;
  do n = read(0, buffer, sizeof buffer);
  while (n < 0 && errno == EINTR);
  if (n <= 0) return false;
  State().pending.append(buffer, static_cast<size_t>(n));
  return true;
}

}  // namespace

bool KeyWaiting() {
  if (!isatty(0)) return false;
  EnterRawMode();
  return !State().pending.empty() || WaitForInput(0);
}

KeyPress ReadKey() {
  if (!isatty(0)) return KeyPress{kEsc, 0x01};
  EnterRawMode();
  std::string& pending = State().pending;
  for (;;) {
    if (pending.empty() && !ReadMore()) return KeyPress{kEsc, 0x01};
    KeyPress key;
    size_t used = DecodeKey(pending, &key);
    if (used == 0) {
      // The rest of a sequence comes at once; a lone Esc stays alone.
      if (WaitForInput(50) && ReadMore()) continue;
      if (static_cast<uint8_t>(pending[0]) == kEsc) key = KeyPress{kEsc, 0x01};
      used = 1;
    }
    pending.erase(0, used);
    if (key.character != 0 || key.scan != 0) return key;
  }
}

int Rows() {
  winsize size{};
  for (int fd : {1, 0, 2})
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
  return 25;
}

static int Columns() {
  winsize size{};
  for (int fd : {1, 0, 2})
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

void Present(const Cell* cells, int rows, int cursorRow, int cursorColumn, int cursorShape) {
  if (!isatty(1)) return;
  TerminalState& s = State();
  InstallHooks();
  if (rows > 50) rows = 50;
  int terminalRows = Rows(), terminalColumns = Columns();
  bool sameSize = s.drawn && s.shownRows == terminalRows && s.shownColumns == terminalColumns;
  std::string out = RenderCells(cells, sameSize ? s.shown : nullptr, rows, terminalRows,
                                terminalColumns, cursorRow, cursorColumn, cursorShape);
  if (!s.drawn) {
    // Push what the terminal showed into its scrollback rather than paint over it.
    std::string scroll = "\x1b[999;1H";
    scroll.append(static_cast<size_t>(terminalRows), '\n');
    out.insert(0, scroll);
  }
  std::memcpy(s.shown, cells, sizeof(Cell) * 80 * static_cast<size_t>(rows));
  // Rows not given this time are unknown next time.
  for (int i = rows * 80; i < 80 * 50; ++i) s.shown[i] = Cell{0, 0xFF};
  s.drawn = true;
  s.shownRows = terminalRows;
  s.shownColumns = terminalColumns;
  std::fwrite(out.data(), 1, out.size(), stdout);
  std::fflush(stdout);
}

void Bell() {
  if (!isatty(1)) return;
  std::fputc('\a', stdout);
  std::fflush(stdout);
}

namespace {

// Only async-signal-safe calls: it also runs from signal handlers.
void RestoreWithoutStdio() {
  TerminalState& s = State();
  if (s.rawMode) {
    tcsetattr(0, TCSANOW, &s.original);
    s.rawMode = false;
    if (isatty(1)) (void)!write(1, "\x1b>", 2);
  }
  if (s.drawn && isatty(1)) {
    static const char kSane[] = "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h";
    (void)!write(1, kSane, sizeof kSane - 1);
  }
  s.drawn = false;  // what is on the terminal now is unknown
}

}  // namespace

void Restore() {
  std::fflush(stdout);
  RestoreWithoutStdio();
}

}  // namespace os::terminal
