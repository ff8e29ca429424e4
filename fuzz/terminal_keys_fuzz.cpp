// Random bytes as a terminal sends them, for one of the kinds of terminal:
// every key decoded is one a PC keyboard gives, and the keys do not depend on
// where the bytes were split between reads.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_os.h"
#include "platform/terminal.h"

namespace {

// Independent of the decoder's own tables: the US layout as the keyboard has it.
uint8_t UsScan(uint8_t c) {
  static const std::string_view kRows[] = {"1!2@3#4$5%6^7&8*9(0)-_=+", "qQwWeErRtTyYuUiIoOpP[{]}",
                                           "aAsSdDfFgGhHjJkKlL;:'\"`~", "zZxXcCvVbBnNmM,<.>/?"};
  static const uint8_t kFirst[] = {0x02, 0x10, 0x1E, 0x2C};
  for (int r = 0; r < 4; ++r) {
    size_t at = kRows[r].find(static_cast<char>(c));
    if (at != std::string_view::npos) return static_cast<uint8_t>(kFirst[r] + at / 2);
  }
  return c == '\\' || c == '|' ? 0x2B : c == ' ' ? 0x39 : 0;
}

// Scan codes of keys that give character 0 on the enhanced keyboard.
bool IsExtendedScan(uint8_t s) {
  return s == 0x01 || s == 0x03 || (s >= 0x0E && s <= 0x1C) || (s >= 0x1E && s <= 0x29) ||
         (s >= 0x2B && s <= 0x35) || (s >= 0x3B && s <= 0x44) ||
         (s >= 0x47 && s <= 0x53 && s != 0x4A && s != 0x4C && s != 0x4E) || (s >= 0x54 && s <= 0x71) ||
         (s >= 0x73 && s <= 0x8D) || (s >= 0x91 && s <= 0x94) || s == 0x97 || s == 0x98 || s == 0x99 ||
         s == 0x9B || s == 0x9D || (s >= 0x9F && s <= 0xA3) || s == 0xA5;
}

bool IsKeypadKey(os::KeyPress k) {
  static const uint8_t kDigitScan[10] = {0x52, 0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49};
  if (k.character >= '0' && k.character <= '9') return k.scan == kDigitScan[k.character - '0'];
  return (k.character == '+' && k.scan == 0x4E) || (k.character == '-' && k.scan == 0x4A) ||
         (k.character == '*' && k.scan == 0x37) || (k.character == '/' && k.scan == 0x35) ||
         ((k.character == '.' || k.character == ',') && k.scan == 0x53);
}

bool IsControlKey(os::KeyPress k) {
  if (k.character >= 1 && k.character <= 26 && k.scan == UsScan(static_cast<uint8_t>('a' + k.character - 1)))
    return true;
  static const os::KeyPress kKeys[] = {{8, 0x0E},   {9, 0x0F},    {13, 0x1C},   {10, 0x1C},
                                       {27, 0x01},  {0x7F, 0x0E}, {27, 0x1A},   {0x1C, 0x2B},
                                       {0x1D, 0x1B}, {0x1E, 0x07}, {0x1F, 0x0C}};
  for (os::KeyPress key : kKeys)
    if (key.character == k.character && key.scan == k.scan) return true;
  return false;
}

bool IsPcKey(os::KeyPress k) {
  if (k.character == 0) return IsExtendedScan(k.scan);
  // Typed without a key of its own (Alt + digits): never plain ASCII.
  if (k.scan == 0) return k.character < 0x20 || k.character >= 0x7F;
  if (k.character >= 0x20 && k.character < 0x7F)
    return k.scan == UsScan(k.character) || IsKeypadKey(k);
  return IsControlKey(k);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const char* const kTerms[] = {"xterm-256color", "screen", "tmux-256color", "linux", "vt100", ""};
  if (size < 2) return 0;
  const char* term = kTerms[data[0] % (sizeof kTerms / sizeof kTerms[0])];
  std::string_view bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  std::vector<os::KeyPress> keys = os::terminal::DecodeKeys(bytes, term);
  for (os::KeyPress k : keys) FuzzCheck(IsPcKey(k), "a key no PC keyboard gives");

  // The same bytes in two reads, the first one waited on as for the rest of a sequence.
  size_t split = data[1] % (bytes.size() + 1);
  os::terminal::KeyDecoder decoder(term);
  std::vector<os::KeyPress> again;
  os::terminal::DecodeInto(decoder, bytes.substr(0, split), false, &again);
  os::terminal::DecodeInto(decoder, bytes.substr(split), true, &again);
  FuzzCheck(again.size() == keys.size(), "a split changed the number of keys");
  for (size_t i = 0; i < keys.size() && i < again.size(); ++i)
    FuzzCheck(again[i].character == keys[i].character && again[i].scan == keys[i].scan,
              "a split changed a key");
  return 0;
}
