#include "display/list_title.h"

#include <cstring>
#include <string_view>

namespace {

constexpr std::string_view kWideGap = "   ";

// Letters of code page 437 (umlauts, accents) count as words as ASCII ones do.
bool IsWordByte(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
         (c >= 0x80 && c <= 0xA5) || c == 0xE1;
}

bool HasPlaceholderCode(std::string_view text) {
  for (size_t i = 0; i + 1 < text.size(); ++i)
    if (text[i] == '%' && text[i + 1] != ' ' && text[i + 1] != '%') return true;
  return false;
}

std::string TitleOfRow(std::string_view text) {
  size_t first = 0;
  while (first < text.size() && !IsWordByte(static_cast<uint8_t>(text[first]))) ++first;
  if (first == text.size()) return {};
  std::string_view rest = text.substr(first);
  rest = rest.substr(0, rest.find(kWideGap));
  size_t last = rest.size();
  while (last > 0 && !IsWordByte(static_cast<uint8_t>(rest[last - 1]))) --last;
  // A closing bracket or mark that belongs to the words stays.
  while (last < rest.size() && std::strchr(")!?.]", rest[last]) != nullptr) ++last;
  return std::string(rest.substr(0, last));
}

}  // namespace

std::string ListTitle(const LayoutConfig& layout) {
  for (const auto& row : layout.Rows) {
    std::string text = row.text.str();
    if (HasPlaceholderCode(text)) continue;
    std::string title = TitleOfRow(text);
    if (!title.empty()) return title;
  }
  return layout.OutputName.str();
}
