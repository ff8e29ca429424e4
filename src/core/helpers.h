// Bits, name checksums, German case, numbers, sorted 8-byte tables, the
// progress bar and placing values into rows of text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

struct FlagCondition;

// Bit n is bit n mod 8 of byte n div 8.
int TestBit(const uint8_t* array, int n);
// The CRC-32 of the records' checksums (reflected, 0xEDB88320, inverted).
uint32_t Crc32Block(const void* data, size_t length);
void SetBit(uint8_t* array, int n, int value);
bool FlagsMatch(const uint8_t* flags, const FlagCondition& condition);

uint32_t NameCrc32(std::string_view text);
uint32_t LowerNameCrc32(std::string_view text);  // the JAM base's CRC

std::string UpperCaseGerman(std::string_view text);  // first 80 characters
uint8_t UpperCaseGermanChar(uint8_t c);
uint8_t LowerCaseGerman(uint8_t c);
void TrimBlanks(std::string& text);
std::string FillString(uint8_t c, int n);
void AppendBackslash(std::string& path);  // capacity 79

std::string WordToStr(uint16_t n);
std::string LongToStr(int32_t n);
std::string TwoDigits(uint16_t n);
uint16_t StrToWord(std::string_view text);
int32_t StrToLong(std::string_view text);
std::string FormatNumber(int32_t value, int code);

// Sorted tables: 8-byte entries, key = bytes 0..5 as unsigned 48-bit little-endian,
// larger first; bytes 6..7 the caller's record number.
struct SortEntry {
  uint8_t key[6];
  uint16_t record;
};
static_assert(sizeof(SortEntry) == 8);
uint64_t SortKeyValue(const uint8_t* key);
void SetSortKeyValue(uint8_t* key, uint64_t value);
int FindSorted(const SortEntry* table, int count, const uint8_t* key);
void InsertSorted(SortEntry* table, int count, const SortEntry& entry);

// Puts text into row `row` (0-based) of a buffer of rows, at 1-based column.
void PlaceText(uint8_t* buffer, int rowLength, int row, int column, std::string_view text);
// Positions are 1-based (position p is buffer[p - 1]); 0 when all equal c.
int LastDiffering(const uint8_t* buffer, int from, int to, uint8_t c);

struct ProgressState {
  uint16_t total = 1;
  uint8_t marks = 0;
};
void ProgressStep(ProgressState& state, uint32_t done);
