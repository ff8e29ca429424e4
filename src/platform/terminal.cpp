#include "platform/terminal.h"

#include <errno.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <termkey.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <iterator>

#include "platform/cp437.h"

namespace os::terminal {

namespace {

constexpr KeyPress kNoKey{0, 0};
constexpr KeyPress kEscKey{27, 0x01};
constexpr int kDefaultEscapeWait = 50;

// PC scan code of the US-layout key that types `c`, shifted or not; 0 for none.
uint8_t ScanOfAscii(uint8_t c) {
  static constexpr std::string_view kRows[] = {
      "1!2@3#4$5%6^7&8*9(0)-_=+",  // 0x02..0x0D, two characters a key
      "qQwWeErRtTyYuUiIoOpP[{]}",  // 0x10..0x1B
      "aAsSdDfFgGhHjJkKlL;:'\"`~",  // 0x1E..0x29
      "zZxXcCvVbBnNmM,<.>/?",      // 0x2C..0x35
  };
  static constexpr uint8_t kFirst[] = {0x02, 0x10, 0x1E, 0x2C};
  if (c == 0) return 0;
  for (int r = 0; r < 4; ++r) {
    size_t at = kRows[r].find(static_cast<char>(c));
    if (at != std::string_view::npos) return static_cast<uint8_t>(kFirst[r] + at / 2);
  }
  if (c == '\\' || c == '|') return 0x2B;
  if (c == ' ') return 0x39;
  return 0;
}

bool Has(int modifiers, int modifier) { return (modifiers & modifier) != 0; }

// A key of the cursor block: its scan code alone, with Shift, Ctrl and Alt.
struct BlockKey {
  uint8_t plain, shift, ctrl, alt;
};

KeyPress Extended(const BlockKey& key, int modifiers) {
  // The BIOS looks at Alt first, then Ctrl, then Shift.
  if (Has(modifiers, TERMKEY_KEYMOD_ALT)) return KeyPress{0, key.alt};
  if (Has(modifiers, TERMKEY_KEYMOD_CTRL)) return KeyPress{0, key.ctrl};
  if (Has(modifiers, TERMKEY_KEYMOD_SHIFT)) return KeyPress{0, key.shift};
  return KeyPress{0, key.plain};
}

// The numeric keypad: the character with the keypad key's scan code, so the
// program tells it from the top row.
KeyPress KeypadKey(int sym) {
  static constexpr uint8_t kDigitScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B,
                                             0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (sym >= TERMKEY_SYM_KP0 && sym <= TERMKEY_SYM_KP9) {
    int digit = sym - TERMKEY_SYM_KP0;
    return KeyPress{static_cast<uint8_t>('0' + digit), kDigitScan[digit]};
  }
  switch (sym) {
    case TERMKEY_SYM_KPPLUS: return KeyPress{'+', 0x4E};
    case TERMKEY_SYM_KPMINUS: return KeyPress{'-', 0x4A};
    case TERMKEY_SYM_KPMULT: return KeyPress{'*', 0x37};
    case TERMKEY_SYM_KPDIV: return KeyPress{'/', 0x35};
    case TERMKEY_SYM_KPPERIOD: return KeyPress{'.', 0x53};
    case TERMKEY_SYM_KPCOMMA: return KeyPress{',', 0x53};  // the decimal key of a German keypad
    case TERMKEY_SYM_KPENTER: return KeyPress{13, 0x1C};
    default: return kNoKey;
  }
}

KeyPress SymbolKey(int sym, int modifiers) {
  bool alt = Has(modifiers, TERMKEY_KEYMOD_ALT), ctrl = Has(modifiers, TERMKEY_KEYMOD_CTRL);
  switch (sym) {
    case TERMKEY_SYM_UP: return Extended({0x48, 0x48, 0x8D, 0x98}, modifiers);
    case TERMKEY_SYM_DOWN: return Extended({0x50, 0x50, 0x91, 0xA0}, modifiers);
    case TERMKEY_SYM_LEFT: return Extended({0x4B, 0x4B, 0x73, 0x9B}, modifiers);
    case TERMKEY_SYM_RIGHT: return Extended({0x4D, 0x4D, 0x74, 0x9D}, modifiers);
    // "ESC [ 1 ~" and "ESC [ 4 ~" are Find and Select on a VT220, Home and End elsewhere.
    case TERMKEY_SYM_HOME: case TERMKEY_SYM_FIND: return Extended({0x47, 0x47, 0x77, 0x97}, modifiers);
    case TERMKEY_SYM_END: case TERMKEY_SYM_SELECT: return Extended({0x4F, 0x4F, 0x75, 0x9F}, modifiers);
    case TERMKEY_SYM_PAGEUP: return Extended({0x49, 0x49, 0x84, 0x99}, modifiers);
    case TERMKEY_SYM_PAGEDOWN: return Extended({0x51, 0x51, 0x76, 0xA1}, modifiers);
    case TERMKEY_SYM_INSERT: return Extended({0x52, 0x52, 0x92, 0xA2}, modifiers);
    case TERMKEY_SYM_DELETE: return Extended({0x53, 0x53, 0x93, 0xA3}, modifiers);
    case TERMKEY_SYM_BACKSPACE:
    case TERMKEY_SYM_DEL:
      return alt ? KeyPress{0, 0x0E} : ctrl ? KeyPress{0x7F, 0x0E} : KeyPress{8, 0x0E};
    case TERMKEY_SYM_TAB:
      if (alt) return KeyPress{0, 0xA5};
      if (ctrl) return KeyPress{0, 0x94};
      return Has(modifiers, TERMKEY_KEYMOD_SHIFT) ? KeyPress{0, 0x0F} : KeyPress{9, 0x0F};
    case TERMKEY_SYM_ENTER:
    case TERMKEY_SYM_KPENTER:
      return alt ? KeyPress{0, 0x1C} : ctrl ? KeyPress{10, 0x1C} : KeyPress{13, 0x1C};
    case TERMKEY_SYM_ESCAPE: return kEscKey;
    default: return KeypadKey(sym);
  }
}

// Terminfo numbers the modified F-keys past F12: xterm's kind in groups of
// twelve (Shift, Ctrl, Ctrl+Shift, Alt, Alt+Shift); the Linux console's
// Shift+F3..F10 as F13..F20 (its Shift+F1 and F2 are F11 and F12).
KeyPress FunctionKey(int number, int modifiers, bool linuxConsole) {
  if (number > 12) {
    if (linuxConsole) {
      if (number > 20) return kNoKey;
      number -= 10;
      modifiers |= TERMKEY_KEYMOD_SHIFT;
    } else {
      static constexpr int kGroup[] = {TERMKEY_KEYMOD_SHIFT, TERMKEY_KEYMOD_CTRL,
                                       TERMKEY_KEYMOD_CTRL | TERMKEY_KEYMOD_SHIFT, TERMKEY_KEYMOD_ALT,
                                       TERMKEY_KEYMOD_ALT | TERMKEY_KEYMOD_SHIFT};
      int group = (number - 13) / 12;
      if (group >= static_cast<int>(std::size(kGroup))) return kNoKey;
      modifiers |= kGroup[group];
      number = (number - 13) % 12 + 1;
    }
  }
  if (number < 1) return kNoKey;
  if (number <= 10) {
    uint8_t first = Extended({0x3B, 0x54, 0x5E, 0x68}, modifiers).scan;
    return KeyPress{0, static_cast<uint8_t>(first + number - 1)};
  }
  if (number == 11) return Extended({0x85, 0x87, 0x89, 0x8B}, modifiers);
  return Extended({0x86, 0x88, 0x8A, 0x8C}, modifiers);
}

KeyPress AltCharacterKey(long cp) {
  if (cp < 0x20 || cp >= 0x7F) return kNoKey;  // no PC key types it with Alt
  if (cp == ' ') return KeyPress{' ', 0x39};
  uint8_t scan = ScanOfAscii(static_cast<uint8_t>(cp));
  // The top row has codes of its own with Alt.
  if (scan >= 0x02 && scan <= 0x0D) scan = static_cast<uint8_t>(scan + 0x76);
  return KeyPress{0, scan};
}

KeyPress CtrlCharacterKey(long cp) {
  if (cp >= 'A' && cp <= 'Z') cp += 'a' - 'A';
  // Terminals send Ctrl+Enter as Ctrl+J, and Backspace often as Ctrl+H.
  if (cp == 'j') return KeyPress{10, 0x1C};
  if (cp == 'h') return KeyPress{8, 0x0E};
  if (cp >= 'a' && cp <= 'z')
    return KeyPress{static_cast<uint8_t>(cp - 'a' + 1), ScanOfAscii(static_cast<uint8_t>(cp))};
  switch (cp) {
    case ' ': case '@': case '2': return KeyPress{0, 0x03};
    case '[': return KeyPress{27, 0x1A};
    case '\\': return KeyPress{0x1C, 0x2B};
    case ']': return KeyPress{0x1D, 0x1B};
    case '^': case '6': return KeyPress{0x1E, 0x07};
    case '_': case '-': return KeyPress{0x1F, 0x0C};
    default: return kNoKey;
  }
}

KeyPress CharacterKey(long cp, int modifiers) {
  if (Has(modifiers, TERMKEY_KEYMOD_ALT)) return AltCharacterKey(cp);
  if (Has(modifiers, TERMKEY_KEYMOD_CTRL)) return CtrlCharacterKey(cp);
  if (cp < 0x20 || cp == 0x7F) return kNoKey;
  if (cp < 0x80) return KeyPress{static_cast<uint8_t>(cp), ScanOfAscii(static_cast<uint8_t>(cp))};
  // No key of its own: the scan code of a character typed as Alt + digits.
  // Characters code page 437 lacks are dropped rather than guessed.
  int byte = cp437::FromUnicode(static_cast<char32_t>(cp));
  return byte > 0 ? KeyPress{static_cast<uint8_t>(byte), 0} : kNoKey;
}

// The kind and the symbol as numbers: libtermkey may leave a value outside
// its enumerations.
int TypeOf(const TermKeyKey& key) {
  int type = 0;
  std::memcpy(&type, &key.type, sizeof type);
  return type;
}

int SymbolOf(const TermKeyKey& key) {
  int sym = 0;
  std::memcpy(&sym, &key.code, sizeof sym);
  return sym;
}

// "ESC [", "ESC O", "ESC ]" and "ESC P" begin sequences; forced out cut
// short, libtermkey gives them as Alt + that byte.
bool BeginsSequence(const TermKeyKey& key) {
  if (TypeOf(key) != TERMKEY_TYPE_UNICODE || key.modifiers != TERMKEY_KEYMOD_ALT) return false;
  return key.code.codepoint == '[' || key.code.codepoint == 'O' || key.code.codepoint == ']' ||
         key.code.codepoint == 'P';
}

// The Linux console's keypad in application mode sends "+", "-", "*" and "/"
// as ESC O l, S, R and Q; xterm's k, m, j and o mean the same to libtermkey.
unsigned char LinuxKeypadFinal(unsigned char final) {
  switch (final) {
    case 'l': return 'k';
    case 'S': return 'm';
    case 'R': return 'j';
    case 'Q': return 'o';
    default: return final;
  }
}

// Longer than any key's sequence; what is longer is no key.
constexpr size_t kLongestSequence = 32;

// The parameters of "ESC [ n ; m ... final", well-formed when each is a plain
// number of up to six digits.
struct CsiNumbers {
  int count = 0;
  long first = -1;
  bool wellFormed = true;
};

CsiNumbers ReadCsiNumbers(std::string_view text) {
  CsiNumbers numbers;
  if (text.empty()) return numbers;
  for (;;) {
    size_t end = text.find(';');
    std::string_view part = text.substr(0, end);
    if (part.empty() || part.size() > 6 || part.find_first_not_of("0123456789") != std::string_view::npos) {
      numbers.wellFormed = false;
      return numbers;
    }
    if (numbers.count++ == 0) {
      numbers.first = 0;
      for (char c : part) numbers.first = numbers.first * 10 + (c - '0');
    }
    if (end == std::string_view::npos) return numbers;
    text.remove_prefix(end + 1);
  }
}

// Whether `byte` may follow in a well-formed UTF-8 character begun by `lead`,
// as byte number `at` (1 = the one after the lead).
bool IsUtf8Continuation(unsigned char lead, size_t at, unsigned char byte) {
  unsigned char low = 0x80, high = 0xBF;
  if (at == 1) {
    // No overlong forms, no surrogates, nothing past U+10FFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  return byte >= low && byte <= high;
}

}  // namespace

KeyDecoder::KeyDecoder(std::string_view term) {
  std::string name(term);
  keys_ = termkey_new_abstract(name.c_str(), TERMKEY_FLAG_UTF8 | TERMKEY_FLAG_NOTERMIOS);
  if (keys_) termkey_set_waittime(keys_, kDefaultEscapeWait);
  linuxConsole_ = name.rfind("linux", 0) == 0;
  rxvt_ = name.rfind("rxvt", 0) == 0;
}

KeyDecoder::~KeyDecoder() {
  if (keys_) termkey_destroy(keys_);
}

size_t KeyDecoder::Room() const {
  if (!keys_) return 0;
  size_t room = termkey_get_buffer_remaining(keys_);
  size_t reserved = held_.size() + 2 + 2;  // the held unit, its Escs, and rxvt's longer forms
  return room > reserved ? room - reserved : 0;
}

size_t KeyDecoder::Push(std::string_view bytes) {
  size_t taken = bytes.size() < Room() ? bytes.size() : Room();
  std::string out;
  for (size_t i = 0; i < taken; ++i) Filter(static_cast<unsigned char>(bytes[i]), out);
  if (!out.empty()) termkey_push_bytes(keys_, out.data(), out.size());
  return taken;
}

// Passes on text, well-formed UTF-8 and well-formed sequences, each whole,
// and an Esc only together with what follows it: libtermkey is spared the
// malformed ones, some of which (an intermediate byte before a letter, an
// 8-bit CSI) make it read past its tables, and a dropped unit never splices
// an Esc onto the bytes after it.
void KeyDecoder::Filter(unsigned char byte, std::string& out) {
  switch (scan_) {
    case Scan::kText: return FilterText(byte, out);
    case Scan::kUtf8:
      if (!IsUtf8Continuation(static_cast<unsigned char>(held_[0]), held_.size(), byte)) {
        DropUnit();
        return FilterText(byte, out);
      }
      held_ += static_cast<char>(byte);
      if (--utf8Left_ == 0) EmitUnit(out);
      return;
    case Scan::kSs3:
      if (byte < 0x40 || byte > 0x7E) {
        DropUnit();
        return FilterText(byte, out);
      }
      held_ += static_cast<char>(linuxConsole_ ? LinuxKeypadFinal(byte) : byte);
      return EmitUnit(out);
    case Scan::kCsi:
      if (byte == '[' && held_.size() == 2) {  // the Linux console's F1..F5: ESC [ [ letter
        held_ += '[';
        return;
      }
      if ((byte >= 0x40 && byte <= 0x7E) || (rxvt_ && byte == '$' && !intermediate_))
        return FinishCsi(byte, out);
      if (byte >= 0x20 && byte <= 0x3F && held_.size() < kLongestSequence && held_ != "\x1b[[") {
        intermediate_ = intermediate_ || byte <= 0x2F;
        held_ += static_cast<char>(byte);
        return;
      }
      DropUnit();
      if (byte >= 0x20 && byte <= 0x3F) {
        scan_ = Scan::kSkipCsi;  // too long for a key, or not the Linux console's form
        return;
      }
      return FilterText(byte, out);  // a byte no sequence has: what came before was not typed
    case Scan::kSkipCsi:
      if (byte >= 0x20 && byte <= 0x3F) return;
      scan_ = Scan::kText;
      if (byte >= 0x40 && byte <= 0x7E) return;
      return FilterText(byte, out);
    case Scan::kSkipBytes:
      if (--skipLeft_ == 0) scan_ = Scan::kText;
      return;
  }
}

void KeyDecoder::FilterText(unsigned char byte, std::string& out) {
  if (byte == 0x1B) {
    if (escapes_ < 2) ++escapes_;  // a third in a row is no key anyone typed
    return;
  }
  if (escapes_ > 0 && (byte == '[' || byte == 'O')) {
    StartUnit(escapes_ - 1, byte == '[' ? Scan::kCsi : Scan::kSs3);
    held_.assign(1, static_cast<char>(0x1B));
    held_ += static_cast<char>(byte);
    intermediate_ = false;
    return;
  }
  if (byte < 0x80) {
    out.append(static_cast<size_t>(escapes_), '\x1b');
    out += static_cast<char>(byte);
    escapes_ = 0;
    return;
  }
  if (byte >= 0xC2 && byte <= 0xF4) {
    StartUnit(escapes_, Scan::kUtf8);
    held_.assign(1, static_cast<char>(byte));
    utf8Left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : 1;
    return;
  }
  // Not UTF-8 (at the start of a key libtermkey would take it for a C1
  // control); the Escs before it go with it.
  escapes_ = 0;
  if (byte == 0x9B) scan_ = Scan::kSkipCsi;  // the 8-bit CSI, which no key sends
}

void KeyDecoder::StartUnit(int escapes, Scan scan) {
  prefix_ = escapes;
  escapes_ = 0;
  scan_ = scan;
}

void KeyDecoder::EmitUnit(std::string& out) {
  out.append(static_cast<size_t>(prefix_), '\x1b');
  out += held_;
  DropUnit();
}

void KeyDecoder::DropUnit() {
  held_.clear();
  prefix_ = 0;
  scan_ = Scan::kText;
}

void KeyDecoder::FinishCsi(unsigned char final, std::string& out) {
  if (held_ == "\x1b[[") {  // the Linux console's F1..F5
    if (final < 'A' || final > 'E') return DropUnit();
    held_ += static_cast<char>(final);
    return EmitUnit(out);
  }
  CsiNumbers numbers = ReadCsiNumbers(std::string_view(held_).substr(2));
  bool rxvtKey = rxvt_ && (final == '$' || final == '^' || final == '@');
  bool numbered = final == '~' || final == 'u' || rxvtKey;  // the key's number comes first
  bool keyFinal = numbered || std::strchr("ABCDEFHPQRSZ", final) != nullptr;
  // Keys have plain numbers, at most two (Ctrl+Enter's "27;5;13~" three);
  // the rest are reports, and libtermkey reads numbers some of them lack.
  bool otherKey = final == '~' && numbers.first == 27;
  bool fits = numbers.wellFormed && (otherKey ? numbers.count == 3 : numbers.count <= 2) &&
              (!numbered || numbers.count >= 1) && (!rxvtKey || numbers.count == 1);
  bool mouse = final == 'M' && held_.size() == 2;
  if (intermediate_ || !keyFinal || !fits) {
    DropUnit();
    if (mouse) {  // three bytes of a click follow
      scan_ = Scan::kSkipBytes;
      skipLeft_ = 3;
    }
    return;
  }
  // rxvt marks Shift, Ctrl and both by the final byte of "ESC [ n ~".
  if (rxvtKey)
    held_.append(final == '$' ? ";2~" : final == '^' ? ";5~" : ";6~");
  else
    held_.push_back(static_cast<char>(final));
  EmitUnit(out);
}

void KeyDecoder::AppendKeys(const void* libraryKey, std::vector<KeyPress>* keys) {
  const TermKeyKey& key = *static_cast<const TermKeyKey*>(libraryKey);
  if (afterString_) {
    afterString_ = false;
    // libtermkey ends the string at the ESC of ESC \ and leaves the "\".
    if (TypeOf(key) == TERMKEY_TYPE_UNICODE && key.code.codepoint == '\\' && key.modifiers == 0) return;
  }
  KeyPress pc = kNoKey;
  switch (TypeOf(key)) {
    case TERMKEY_TYPE_UNICODE: pc = CharacterKey(key.code.codepoint, key.modifiers); break;
    case TERMKEY_TYPE_FUNCTION: pc = FunctionKey(key.code.number, key.modifiers, linuxConsole_); break;
    case TERMKEY_TYPE_KEYSYM: {
      int sym = SymbolOf(key);
      // Two Escs in a row reach libtermkey as Alt+Esc.
      if (sym == TERMKEY_SYM_ESCAPE && Has(key.modifiers, TERMKEY_KEYMOD_ALT)) keys->push_back(kEscKey);
      pc = SymbolKey(sym, key.modifiers);
      break;
    }
    case TERMKEY_TYPE_DCS:
    case TERMKEY_TYPE_OSC: afterString_ = true; break;
    default: break;  // mouse, reports, unknown sequences: nothing typed
  }
  if (pc.character != 0 || pc.scan != 0) keys->push_back(pc);
}

void KeyDecoder::ForceRest(std::vector<KeyPress>* keys) {
  std::vector<TermKeyKey> rest;
  TermKeyKey key{};
  while (termkey_getkey_force(keys_, &key) == TERMKEY_RES_KEY) rest.push_back(key);
  // A sequence cut short: its introducer and the bytes after it were not typed.
  if (rest.size() > 1 && BeginsSequence(rest[0])) return;
  for (const TermKeyKey& k : rest) AppendKeys(&k, keys);
}

bool KeyDecoder::Decode(bool force, std::vector<KeyPress>* keys) {
  if (!keys_) return false;
  if (force) {
    // An Esc alone, or Alt+O, stands; a sequence or character cut short is dropped.
    std::string out(static_cast<size_t>(escapes_), '\x1b');
    escapes_ = 0;
    if (scan_ == Scan::kSs3) EmitUnit(out);
    DropUnit();
    if (!out.empty()) termkey_push_bytes(keys_, out.data(), out.size());
  }
  TermKeyKey key{};
  for (;;) {
    TermKeyResult result = termkey_getkey(keys_, &key);
    if (result == TERMKEY_RES_KEY) {
      AppendKeys(&key, keys);
      continue;
    }
    if (result != TERMKEY_RES_AGAIN) return scan_ != Scan::kText || escapes_ > 0;
    if (!force) return true;
    ForceRest(keys);
    return false;
  }
}

int KeyDecoder::WaitMilliseconds() const { return keys_ ? termkey_get_waittime(keys_) : kDefaultEscapeWait; }

void KeyDecoder::SetWaitMilliseconds(int milliseconds) {
  if (keys_) termkey_set_waittime(keys_, milliseconds < 0 ? 0 : milliseconds);
}

void DecodeInto(KeyDecoder& decoder, std::string_view bytes, bool complete, std::vector<KeyPress>* keys) {
  if (!decoder.Valid()) return;
  while (!bytes.empty()) {
    size_t taken = decoder.Push(bytes);
    bytes.remove_prefix(taken);
    bool partial = decoder.Decode(false, keys);
    // A sequence that fills the whole buffer never ends: it counts as it stands.
    if (taken == 0 && partial) decoder.Decode(true, keys);
  }
  if (complete) decoder.Decode(true, keys);
}

std::vector<KeyPress> DecodeKeys(std::string_view bytes, std::string_view term) {
  KeyDecoder decoder(term);
  std::vector<KeyPress> keys;
  DecodeInto(decoder, bytes, true, &keys);
  return keys;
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

// Alternate screen, cursor and keypad keys in application mode, no cursor,
// a clear screen in the terminal's own colours.
constexpr char kEnterSequence[] = "\x1b[?1049h\x1b[?1h\x1b=\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
// Colours, wrap, cursor shape and visibility, keypad and the main screen as
// they are by default.
constexpr char kLeaveSequence[] = "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h\x1b[?1l\x1b>\x1b[?1049l\x1b[0m";
// What a screen drawn on the main screen (the batch run's) may have changed.
constexpr char kSaneSequence[] = "\x1b[0m\x1b[?7h\x1b[0 q\x1b[?25h";

// Read by the signal handlers, so of the one type they may touch.
volatile sig_atomic_t rawMode = 0;     // termios changed from `original`
volatile sig_atomic_t fullScreen = 0;
volatile sig_atomic_t drawn = 0;       // the terminal shows `shown`
volatile sig_atomic_t resized = 0;     // SIGWINCH since the last draw
volatile sig_atomic_t redrawDue = 0;   // the terminal lost what it showed
volatile sig_atomic_t suspended = 0;   // stopped by Ctrl+Z: 1 raw, 2 also full screen
termios original{};
int inputIsTerminal = -1, outputIsTerminal = -1;

struct Frame {
  Cell cells[80 * 50];
  int rows = 0, cursorRow = 0, cursorColumn = 0, cursorShape = 0;
};

struct TerminalState {
  bool hooksInstalled = false;
  bool sizeRequestShown = false;  // instead of the screen, which does not fit
  Frame shown;                    // as the terminal shows it (rows not given are unknown)
  int shownRows = 0, shownColumns = 0;
  Frame last;                     // what was asked for last, drawn again after a resize
  bool haveLast = false;
  KeyDecoder* decoder = nullptr;
  std::deque<KeyPress> ready;     // decoded, not yet read
  bool partial = false;           // the decoder holds the start of a sequence
  int64_t lastInputAt = 0;        // milliseconds, monotonic
  int escapeWait = kDefaultEscapeWait;
  bool inputEnded = false;        // read gave the end or a lasting error
  struct sigaction previousFatal[NSIG];
};

TerminalState& State() {
  static TerminalState* state = new TerminalState;  // exit hooks still use it
  return *state;
}

bool InputIsTerminal() {
  if (inputIsTerminal < 0) inputIsTerminal = isatty(0) ? 1 : 0;
  return inputIsTerminal == 1;
}

bool OutputIsTerminal() {
  if (outputIsTerminal < 0) outputIsTerminal = isatty(1) ? 1 : 0;
  return outputIsTerminal == 1;
}

int64_t NowMilliseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// Only async-signal-safe calls from here to the handlers: they use them too.
void WriteAll(const char* text, size_t length) {
  while (length > 0) {
    ssize_t n = write(1, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<size_t>(n);
  }
}

template <size_t N>
void WriteSequence(const char (&sequence)[N]) {
  WriteAll(sequence, N - 1);
}

// Keys unbuffered and unechoed; Ctrl+C, Ctrl+Z and Ctrl+\ still signal.
void ApplyRawMode() {
  termios raw = original;
  raw.c_lflag &= ~(ICANON | ECHO | IEXTEN);
  raw.c_iflag &= ~(IXON | ICRNL | INLCR | IGNCR | ISTRIP);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  if (tcsetattr(0, TCSANOW, &raw) == 0) rawMode = 1;
}

void LeaveWithoutStdio() {
  if (fullScreen) {
    WriteSequence(kLeaveSequence);
    fullScreen = 0;
  } else if (drawn && outputIsTerminal == 1) {
    WriteSequence(kSaneSequence);
  }
  if (rawMode) {
    tcsetattr(0, TCSANOW, &original);
    rawMode = 0;
  }
  drawn = 0;
}

void ResumeAfterStop() {
  int was = suspended;
  if (was == 0) return;
  suspended = 0;
  ApplyRawMode();
  if (was == 2) {
    WriteSequence(kEnterSequence);
    fullScreen = 1;
  }
  redrawDue = 1;
}

void RestoreAndReraise(int signal) {
  LeaveWithoutStdio();
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
  raise(signal);  // delivered, by default now, once this handler returns
}

// Fatal signals go on to whoever handled them before (a sanitizer's report).
void RestoreOnFatal(int signal, siginfo_t* info, void* context) {
  LeaveWithoutStdio();
  const struct sigaction previous = State().previousFatal[signal];
  sigaction(signal, &previous, nullptr);
  if ((previous.sa_flags & SA_SIGINFO) && previous.sa_sigaction) {
    previous.sa_sigaction(signal, info, context);
  } else if (previous.sa_handler != SIG_DFL && previous.sa_handler != SIG_IGN) {
    previous.sa_handler(signal);
  } else {
    raise(signal);
  }
}

void NoteResize(int) { resized = 1; }

void StopWithTerminalRestored(int signal) {
  int savedErrno = errno;
  int was = fullScreen ? 2 : rawMode ? 1 : 0;
  LeaveWithoutStdio();
  suspended = was;
  struct sigaction ours {}, stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  sigaction(signal, &stop, &ours);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  // Continued.
  sigaction(signal, &ours, nullptr);
  ResumeAfterStop();
  errno = savedErrno;
}

void ResumeOnContinue(int) {
  int savedErrno = errno;
  if (suspended) {
    ResumeAfterStop();
  } else if (fullScreen) {
    // Stopped some other way; whoever had the terminal meanwhile may have changed it.
    ApplyRawMode();
    WriteSequence(kEnterSequence);
    redrawDue = 1;
  }
  errno = savedErrno;
}

bool DispositionIsDefault(int signal) {
  struct sigaction current {};
  return sigaction(signal, nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
         current.sa_handler == SIG_DFL;
}

void InstallHandler(int signal, void (*handler)(int), int flags = 0) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

// A handler that restores the terminal only where the program has none of
// its own: a program that catches a stop signal restores it on its way out.
void InstallHooks() {
  TerminalState& s = State();
  if (s.hooksInstalled) return;
  s.hooksInstalled = true;
  std::atexit(LeaveFullScreen);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT})
    if (DispositionIsDefault(signal)) InstallHandler(signal, RestoreAndReraise);
  for (int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGABRT, SIGILL}) {
    struct sigaction previous {};
    if (sigaction(signal, nullptr, &previous) != 0) continue;
    if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) continue;
    s.previousFatal[signal] = previous;
    struct sigaction action {};
    action.sa_sigaction = RestoreOnFatal;
    action.sa_flags = SA_SIGINFO | (previous.sa_flags & SA_ONSTACK);
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
  }
  // These come at any time; a write or read they interrupt goes on.
  if (DispositionIsDefault(SIGWINCH)) InstallHandler(SIGWINCH, NoteResize, SA_RESTART);
  if (DispositionIsDefault(SIGTSTP)) InstallHandler(SIGTSTP, StopWithTerminalRestored, SA_RESTART);
  if (DispositionIsDefault(SIGCONT)) InstallHandler(SIGCONT, ResumeOnContinue, SA_RESTART);
}

void EnterRawMode() {
  if (rawMode || !InputIsTerminal() || tcgetattr(0, &original) != 0) return;
  ApplyRawMode();
}

int Columns() {
  winsize size{};
  for (int fd : {1, 0, 2})
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  return 80;
}

// Past stdio, which may drop what a signal interrupted.
void WriteOut(const std::string& out) {
  std::fflush(stdout);
  WriteAll(out.data(), out.size());
}

// In place of a screen the terminal is too small for.
std::string SizeRequest(int rows) {
  return "\x1b[?25l\x1b[0m\x1b[?7h\x1b[H\x1b[2JBitte das Terminal auf mindestens 80 x " +
         std::to_string(rows) + " vergrößern";
}

void Draw(const Frame& screen, bool everything) {
  TerminalState& s = State();
  int terminalRows = Rows(), terminalColumns = Columns();
  if (fullScreen && (terminalColumns < 80 || terminalRows < screen.rows)) {
    WriteOut(SizeRequest(screen.rows));
    s.sizeRequestShown = true;
    drawn = 0;
    return;
  }
  bool sameSize = drawn && s.shownRows == terminalRows && s.shownColumns == terminalColumns;
  everything = everything || !sameSize || s.sizeRequestShown;
  s.sizeRequestShown = false;
  std::string out;
  if (fullScreen && everything) {
    out = "\x1b[0m\x1b[H\x1b[2J";  // also what lies beyond the 80 columns
  } else if (!fullScreen && !drawn) {
    // Push what the terminal showed into its scrollback rather than paint over it.
    out = "\x1b[999;1H";
    out.append(static_cast<size_t>(terminalRows), '\n');
  }
  out += RenderCells(screen.cells, everything ? nullptr : s.shown.cells, screen.rows, terminalRows,
                     terminalColumns, screen.cursorRow, screen.cursorColumn, screen.cursorShape);
  std::memcpy(s.shown.cells, screen.cells, sizeof(Cell) * 80 * static_cast<size_t>(screen.rows));
  // Rows not given this time are unknown next time.
  for (int i = screen.rows * 80; i < 80 * 50; ++i) s.shown.cells[i] = Cell{0, 0xFF};
  drawn = 1;
  s.shownRows = terminalRows;
  s.shownColumns = terminalColumns;
  WriteOut(out);
}

// After a resize, a Ctrl+Z or a terminal that was too small: the whole last
// screen again, or the request to enlarge the terminal.
void DrawAgainIfDue() {
  TerminalState& s = State();
  if (!fullScreen) return;
  bool due = resized || redrawDue;
  resized = 0;
  redrawDue = 0;
  if (!s.haveLast) return;  // the first screen is drawn whole anyway
  if (s.sizeRequestShown && !due)
    due = Columns() >= 80 && Rows() >= s.last.rows;  // a resize whose signal went elsewhere
  if (due) Draw(s.last, true);
}

bool PrepareInput() {
  TerminalState& s = State();
  InstallHooks();
  EnterRawMode();
  if (!s.decoder) {
    const char* term = std::getenv("TERM");
    s.decoder = new KeyDecoder(term ? term : "");
    s.decoder->SetWaitMilliseconds(s.escapeWait);
  }
  return s.decoder->Valid();
}

enum class Woken { kInput, kTimeout, kSignal };

// Waits for input without missing a signal that comes just before the wait:
// the signals are held until ppoll takes them with the wait.
Woken WaitForInput(int milliseconds, int (*pendingStop)()) {
  sigset_t held, before;
  sigemptyset(&held);
  for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT}) sigaddset(&held, signal);
  pthread_sigmask(SIG_BLOCK, &held, &before);
  Woken woken = Woken::kSignal;
  bool drawDue = fullScreen && (resized || redrawDue);
  if (!(pendingStop && pendingStop()) && !drawDue) {
    pollfd p{0, POLLIN, 0};
    timespec wait{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
    int n = ppoll(&p, 1, milliseconds < 0 ? nullptr : &wait, &before);
    woken = n > 0 ? Woken::kInput : n == 0 ? Woken::kTimeout : Woken::kSignal;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  return woken;
}

void TakeDecoded(std::vector<KeyPress>& keys) {
  TerminalState& s = State();
  if (!s.sizeRequestShown) s.ready.insert(s.ready.end(), keys.begin(), keys.end());
  keys.clear();
}

// Reads what has arrived into the decoder; false at the end of input.
bool ReadInput() {
  TerminalState& s = State();
  std::vector<KeyPress> keys;
  if (s.decoder->Room() == 0) {
    s.decoder->Decode(true, &keys);  // a sequence as long as the buffer never ends
    s.partial = false;
  }
  char buffer[256];
  size_t room = s.decoder->Room() < sizeof buffer ? s.decoder->Room() : sizeof buffer;
  if (room == 0) return true;  // what the decoder holds first
  ssize_t n;
  do n = read(0, buffer, room);
  while (n < 0 && errno == EINTR);
  if (n <= 0) {
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) s.inputEnded = true;
    return false;
  }
  s.decoder->Push(std::string_view(buffer, static_cast<size_t>(n)));
  s.lastInputAt = NowMilliseconds();
  s.partial = s.decoder->Decode(false, &keys);
  TakeDecoded(keys);
  return true;
}

// Milliseconds a begun sequence still waits for its rest; 0 when its time is up.
int PartialWaitLeft() {
  TerminalState& s = State();
  int64_t left = s.lastInputAt + s.decoder->WaitMilliseconds() - NowMilliseconds();
  return left > 0 ? static_cast<int>(left) : 0;
}

void DecodeWhatStands() {
  TerminalState& s = State();
  std::vector<KeyPress> keys;
  s.decoder->Decode(true, &keys);
  s.partial = false;
  TakeDecoded(keys);
}

}  // namespace

void EnterFullScreen() {
  TerminalState& s = State();
  if (fullScreen) return;
  InstallHooks();
  EnterRawMode();
  if (!OutputIsTerminal()) return;
  std::fflush(stdout);
  WriteSequence(kEnterSequence);
  fullScreen = 1;
  drawn = 0;
  resized = 0;
  redrawDue = 0;
  s.sizeRequestShown = false;
  if (s.haveLast) Draw(s.last, true);
}

void LeaveFullScreen() {
  std::fflush(stdout);
  LeaveWithoutStdio();
  suspended = 0;
  State().sizeRequestShown = false;
}

bool KeyWaiting(int (*pendingStop)()) {
  // A pending stop ends a wait for a key as a key would.
  if (pendingStop && pendingStop()) return true;
  if (!InputIsTerminal() || !PrepareInput()) return false;
  TerminalState& s = State();
  DrawAgainIfDue();
  for (int reads = 0; reads < 8 && WaitForInput(0, pendingStop) == Woken::kInput; ++reads)
    if (!ReadInput()) break;
  if (s.partial && PartialWaitLeft() == 0) DecodeWhatStands();
  if (s.sizeRequestShown) s.ready.clear();
  return !s.ready.empty() || (pendingStop && pendingStop());
}

KeyPress ReadKey(int (*pendingStop)()) {
  if (pendingStop && pendingStop()) return kNoKey;
  if (!InputIsTerminal() || !PrepareInput()) return kEscKey;
  TerminalState& s = State();
  for (;;) {
    if (pendingStop && pendingStop()) return kNoKey;
    DrawAgainIfDue();
    if (s.sizeRequestShown) s.ready.clear();  // keys do not count on a screen not shown
    if (!s.ready.empty()) {
      KeyPress key = s.ready.front();
      s.ready.pop_front();
      return key;
    }
    int wait = s.partial ? PartialWaitLeft() : -1;
    // Looks at the size now and then, should the resize signal go elsewhere.
    if (s.sizeRequestShown && (wait < 0 || wait > 250)) wait = 250;
    switch (WaitForInput(wait, pendingStop)) {
      case Woken::kInput:
        if (!ReadInput()) return pendingStop && pendingStop() ? kNoKey : kEscKey;
        break;
      case Woken::kTimeout:
        if (s.partial && PartialWaitLeft() == 0) DecodeWhatStands();
        break;
      case Woken::kSignal: break;
    }
  }
}

bool InputEnded() { return State().inputEnded; }

void Present(const Cell* cells, int rows, int cursorRow, int cursorColumn, int cursorShape) {
  if (!OutputIsTerminal()) return;
  TerminalState& s = State();
  InstallHooks();
  if (rows > 50) rows = 50;
  if (rows < 1) rows = 1;
  std::memcpy(s.last.cells, cells, sizeof(Cell) * 80 * static_cast<size_t>(rows));
  s.last.rows = rows;
  s.last.cursorRow = cursorRow;
  s.last.cursorColumn = cursorColumn;
  s.last.cursorShape = cursorShape;
  s.haveLast = true;
  bool everything = resized || redrawDue;
  resized = 0;
  redrawDue = 0;
  Draw(s.last, everything);
}

void Bell() {
  if (!OutputIsTerminal()) return;
  std::fputc('\a', stdout);
  std::fflush(stdout);
}

int Rows() {
  winsize size{};
  for (int fd : {1, 0, 2})
    if (ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
  return 25;
}

void SetEscapeWait(int milliseconds) {
  TerminalState& s = State();
  s.escapeWait = milliseconds < 0 ? 0 : milliseconds;
  if (s.decoder) s.decoder->SetWaitMilliseconds(s.escapeWait);
}

}  // namespace os::terminal
