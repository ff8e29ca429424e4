/*
 * Converts whole strings between code page 437 and UTF-8.
 */
#include "platform/cp437.h"

namespace cp437 {

std::string ToUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size() * 2);
  // Unsigned, because bytes from 0x80 up index kToUnicode and could be negative as plain char.
  for (unsigned char c : text) {
    // Keep line ends and tabs usable in plain output.
    if (c == '\n' || c == '\r' || c == '\t')
      out += static_cast<char>(c);
    else
      EncodeUtf8(out, c == 0 ? U' ' : kToUnicode[c]);
  }
  return out;
}

std::string FromUtf8(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    // DecodeUtf8 moves i forward; the loop has no step of its own.
    int b = FromUnicode(DecodeUtf8(utf8.data(), utf8.size(), i));
    out += static_cast<char>(b < 0 ? '?' : b);
  }
  return out;
}

}  // namespace cp437
