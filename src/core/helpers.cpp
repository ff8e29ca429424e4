#include "core/helpers.h"

#include <array>
#include <cstring>

#include "core/report.h"
#include "core/setup_config.h"

namespace {

constexpr size_t kNameLength = 80;
constexpr int kTableEntries = 8192;

// Small and capital letter in code page 437: ü é ä ç æ ö ñ.
constexpr uint8_t kGermanCasePairs[][2] = {{0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E}, {0x87, 0x80},
                                           {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};

// Decimal text of a 64-bit value; the callers narrow it to their own range.
std::string Decimal(int64_t n) {
  bool negative = n < 0;
  uint64_t u = negative ? static_cast<uint64_t>(-(n + 1)) + 1 : static_cast<uint64_t>(n);
  char digits[24];
  int k = 0;
  do {
    digits[k++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  std::string out = negative ? "-" : "";
  while (k > 0) out += digits[--k];
  return out;
}

// Decimal number with optional leading blanks and sign, nothing after the
// digits; false when the text is not such a number or leaves the range.
bool ParseDecimal(std::string_view text, int64_t low, int64_t high, int64_t& value) {
  text = text.substr(0, 11);
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  int64_t n = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    n = n * 10 + (text[i] - '0');  // 11 characters cannot overflow 64 bits
  }
  if (negative) n = -n;
  if (n < low || n > high) return false;
  value = n;
  return true;
}

// The halving search over indices 0..8191. A probe at or beyond count is
// smaller than any key; equal keys move lower when `equalGoesLower`.
int HalvingSearch(const SortEntry* table, int count, uint64_t key, bool equalGoesLower) {
  int position = 4095;
  int step = 2048;
  for (;;) {
    bool lower;
    if (position >= count) {
      lower = true;
    } else {
      uint64_t probe = SortKeyValue(table[position].key);
      lower = probe < key || (probe == key && equalGoesLower);
    }
    if (step == 0) return lower ? position : position + 1;
    position += lower ? -step : step;
    step /= 2;
  }
}

}  // namespace

int TestBit(const uint8_t* array, int n) {
  if (n < 0 || n > 255) return 0;
  return (array[n / 8] >> (n % 8)) & 1;
}

void SetBit(uint8_t* array, int n, int value) {
  if (n < 0 || n > 255) return;
  uint8_t mask = static_cast<uint8_t>(1 << (n % 8));
  if (value & 1)
    array[n / 8] = static_cast<uint8_t>(array[n / 8] | mask);
  else
    array[n / 8] = static_cast<uint8_t>(array[n / 8] & ~mask);
}

bool FlagsMatch(const uint8_t* flags, const FlagCondition& condition) {
  for (int i = 0; i < 4; ++i) {
    uint8_t wrong = static_cast<uint8_t>((flags[i] & condition.mustBeClear[i]) |
                                         (~flags[i] & condition.mustBeSet[i]));
    if (wrong != 0) return false;
  }
  return true;
}

uint32_t NameCrc32(std::string_view text) {
  std::string upper = UpperCaseGerman(text);
  return Crc32Block(upper.data(), upper.size());
}

// JAM readers look names up by this CRC and lower-case A to Z only: an
// umlaut lower-cased here would make a different CRC than theirs.
uint32_t LowerNameCrc32(std::string_view text) {
  std::string lower(text.substr(0, kNameLength));
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return Crc32Block(lower.data(), lower.size());
}

uint8_t UpperCaseGermanChar(uint8_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 32);
  for (const auto& pair : kGermanCasePairs)
    if (c == pair[0]) return pair[1];
  return c;
}

uint8_t LowerCaseGerman(uint8_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c + 32);
  for (const auto& pair : kGermanCasePairs)
    if (c == pair[1]) return pair[0];
  return c;
}

std::string UpperCaseGerman(std::string_view text) {
  std::string upper(text.substr(0, kNameLength));
  for (char& c : upper) c = static_cast<char>(UpperCaseGermanChar(static_cast<uint8_t>(c)));
  return upper;
}

void TrimBlanks(std::string& text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(text.find_last_not_of(' ') + 1);
  text.erase(0, first);
}

std::string FillString(uint8_t c, int n) {
  if (n < 0) n = 0;
  if (n > 255) n = 255;
  return std::string(static_cast<size_t>(n), static_cast<char>(c));
}

void AppendBackslash(std::string& path) {
  // A host path may end in "/", which the file layer reads as the same separator.
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path += '\\';
  if (path.size() > 79) path.resize(79);
}

std::string WordToStr(uint16_t n) { return Decimal(n); }

std::string LongToStr(int32_t n) { return Decimal(n); }

std::string TwoDigits(uint16_t n) {
  std::string text = Decimal(n);
  if (text.size() == 1) text.insert(text.begin(), '0');
  return text;
}

uint16_t StrToWord(std::string_view text) {
  int64_t value = 0;
  return ParseDecimal(text, 0, 65535, value) ? static_cast<uint16_t>(value) : 0;
}

int32_t StrToLong(std::string_view text) {
  int64_t value = 0;
  return ParseDecimal(text, INT32_MIN, INT32_MAX, value) ? static_cast<int32_t>(value) : 0;
}

std::string FormatNumber(int32_t value, int code) {
  std::string text;
  if (code > 20) {
    text = value == 0 ? "-" : Decimal(value);
    code -= 20;
  } else {
    text = Decimal(value);
  }
  char pad = ' ';
  if (code > 10) {
    pad = '0';
    code -= 10;
  }
  size_t width = code < 0 ? 0 : code > 11 ? 11 : static_cast<size_t>(code);
  if (text.size() > width) text.resize(width);
  text.insert(0, width - text.size(), pad);
  return text;
}

uint64_t SortKeyValue(const uint8_t* key) {
  uint64_t value = 0;
  for (int i = 5; i >= 0; --i) value = (value << 8) | key[i];
  return value;
}

void SetSortKeyValue(uint8_t* key, uint64_t value) {
  for (int i = 0; i < 6; ++i) {
    key[i] = static_cast<uint8_t>(value & 0xFF);
    value >>= 8;
  }
}

int FindSorted(const SortEntry* table, int count, const uint8_t* key) {
  return HalvingSearch(table, count, SortKeyValue(key), true);
}

void InsertSorted(SortEntry* table, int count, const SortEntry& entry) {
  if (count < 0) count = 0;
  // A full table has no room: moving its last entry up would leave the 64 KB block.
  if (count >= kTableEntries) return;
  int position = HalvingSearch(table, count, SortKeyValue(entry.key), false);
  if (position > count) position = count;
  std::memmove(&table[position + 1], &table[position],
               static_cast<size_t>(count - position) * sizeof(SortEntry));
  table[position] = entry;
}

void PlaceText(uint8_t* buffer, int rowLength, int row, int column, std::string_view text) {
  if (column < 1 || column > rowLength || row < 0) return;
  uint8_t* cells = buffer + static_cast<size_t>(row) * static_cast<size_t>(rowLength);
  int room = rowLength - column + 1;
  for (int p = column + 2; p <= rowLength; ++p) {
    if (cells[p - 1] != ' ' && cells[p - 1] != 0) {
      room = p - column;
      break;
    }
  }
  cells[column - 1] = ' ';
  if (column < rowLength) cells[column] = ' ';
  size_t n = text.size() < static_cast<size_t>(room) ? text.size() : static_cast<size_t>(room);
  if (n) std::memcpy(cells + column - 1, text.data(), n);
}

int LastDiffering(const uint8_t* buffer, int from, int to, uint8_t c) {
  if (from < 1) from = 1;
  for (int p = to; p >= from; --p)
    if (buffer[p - 1] != c) return p;
  return 0;
}

void ProgressStep(ProgressState& state, uint32_t done) {
  if (state.total == 0) return;
  uint64_t target = static_cast<uint64_t>(done) * 40 / state.total;
  // Past the end the bar stays full instead of running on.
  if (target > 40) target = 40;
  while (state.marks < target) {
    WriteText("o");
    ++state.marks;
  }
}

namespace {

constexpr std::array<uint32_t, 256> MakeCrcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[i] = c;
  }
  return table;
}
constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

}  // namespace

uint32_t Crc32Block(const void* data, size_t length) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t reg = 0xFFFFFFFFu;
  auto step = [&](uint8_t byte) { reg = kCrcTable[(reg ^ byte) & 0xFF] ^ (reg >> 8); };
  // Eight bytes a round: the setup sums its records at every screen, and a
  // fuzzed build pays for each loop test.
  size_t i = 0;
  for (; i + 8 <= length; i += 8) {
    uint8_t b[8];
    std::memcpy(b, p + i, sizeof b);
    for (uint8_t byte : b) step(byte);
  }
  for (; i < length; ++i) step(p[i]);
  return reg;
}
