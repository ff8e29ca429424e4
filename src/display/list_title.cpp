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

// A row drawn from a template whose words come before any placeholder: a
// heading, perhaps with a value in it, not an entry.
bool IsHeadingTemplate(std::string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (IsWordByte(static_cast<uint8_t>(text[i]))) return true;
    if (text[i] == '%' && i + 1 < text.size() && text[i + 1] != ' ') return false;
  }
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
  // A number drawn right-aligned leaves a second blank before it.
  std::string title;
  for (char c : rest.substr(0, last))
    if (c != ' ' || title.empty() || title.back() != ' ') title += c;
  return title;
}

}  // namespace

std::string ListTitle(const DisplayDocument& page, const LayoutConfig& layout) {
  for (int r = 0; !IsEndOfDocument(page, r); ++r) {
    const uint8_t* row = DocumentRow(page, r);
    int templateRow = row[kDocumentColumns];
    if (templateRow >= kLayoutRows || !IsHeadingTemplate(layout.Rows[templateRow].text.view())) continue;
    std::string title = TitleOfRow(std::string_view(reinterpret_cast<const char*>(row), kDocumentColumns));
    if (!title.empty()) return title;
  }
  return layout.OutputName.str();
}
