// string[n] as it lies in every record: a length byte and n character
// positions. Whatever the length byte says, nothing beyond n is ever read or
// written through this type.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#pragma pack(push, 1)
template <size_t N>
struct String {
  static_assert(N >= 1 && N <= 255);
  uint8_t length;
  char chars[N];

  static constexpr size_t capacity() { return N; }
  size_t size() const { return length < N ? length : N; }
  bool empty() const { return size() == 0; }
  std::string_view view() const { return std::string_view(chars, size()); }
  std::string str() const { return std::string(view()); }
  operator std::string_view() const { return view(); }
  // Character k, 1-based as the records count; 0 outside the text.
  uint8_t at(size_t k) const { return k >= 1 && k <= size() ? static_cast<uint8_t>(chars[k - 1]) : 0; }

  // Keeps the first n characters of a longer text; clears the rest.
  void assign(std::string_view text) {
    size_t n = text.size() < N ? text.size() : N;
    if (n) std::memcpy(chars, text.data(), n);
    std::memset(chars + n, 0, N - n);
    length = static_cast<uint8_t>(n);
  }
  String& operator=(std::string_view text) {
    assign(text);
    return *this;
  }
  void clear() { assign({}); }
};
#pragma pack(pop)

static_assert(sizeof(String<1>) == 2);
static_assert(sizeof(String<66>) == 67);

template <size_t N>
bool operator==(const String<N>& a, std::string_view b) {
  return a.view() == b;
}
