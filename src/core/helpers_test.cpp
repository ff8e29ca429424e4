#include "core/helpers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "core/cp437.h"
#include "core/setup_config.h"
#include "support/fake_os.h"

namespace {

TEST(Bits, TestAndSetAddressBitModEightOfByteDivEight) {
  uint8_t bits[32] = {};
  bits[5] = 0x01;
  EXPECT_EQ(TestBit(bits, 40), 1);
  EXPECT_EQ(TestBit(bits, 41), 0);
  SetBit(bits, 255, 1);
  EXPECT_EQ(bits[31], 0x80);
  SetBit(bits, 40, 2);  // only the lowest bit of the value counts
  EXPECT_EQ(bits[5], 0x00);
  SetBit(bits, 42, 3);
  EXPECT_EQ(bits[5], 0x04);
  // Outside the 32 addressed bytes nothing is read or written.
  uint8_t guard[33] = {};
  SetBit(guard, 256, 1);
  EXPECT_EQ(guard[32], 0);
  EXPECT_EQ(TestBit(guard, -1), 0);
}

TEST(Bits, FlagsMatchTestsBothMasksInAllFourGroups) {
  struct Case {
    uint8_t flags[4];
    FlagCondition condition;
    bool match;
  } cases[] = {
      {{0xFF, 0xFF, 0xFF, 0xFF}, {{0, 0, 0, 0}, {0, 0, 0, 0}}, true},  // no condition: everyone
      {{0, 0, 0, 0}, {{0, 0, 0, 0}, {0, 0, 0, 0}}, true},
      {{0x01, 0, 0, 0}, {{0x01, 0, 0, 0}, {0, 0, 0, 0}}, true},
      {{0x02, 0, 0, 0}, {{0x01, 0, 0, 0}, {0, 0, 0, 0}}, false},
      {{0, 0, 0, 0x80}, {{0, 0, 0, 0}, {0, 0, 0, 0x80}}, false},  // D8 must be clear
      {{0, 0, 0, 0x40}, {{0, 0x04, 0, 0}, {0, 0, 0, 0x80}}, false},
      {{0, 0x04, 0, 0x40}, {{0, 0x04, 0, 0}, {0, 0, 0, 0x80}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(FlagsMatch(c.flags, c.condition), c.match);
}

TEST(NameChecksums, IgnoreGermanCaseAndStopAfterEightyCharacters) {
  const std::string lower = "jürgen bäcker-öztürk"_cp.str();
  const std::string upper = "JÜRGEN BÄCKER-ÖZTÜRK"_cp.str();
  EXPECT_EQ(NameCrc32(lower), NameCrc32(upper));
  EXPECT_EQ(NameCrc32(lower), Crc32Block(upper.data(), upper.size()));
  EXPECT_EQ(NameCrc32(""), 0xFFFFFFFFu);
  EXPECT_EQ(LowerNameCrc32(""), 0xFFFFFFFFu);
  EXPECT_NE(NameCrc32("Jurgen"), NameCrc32(upper));
  std::string long1(80, 'a'), long2(80, 'A');
  EXPECT_EQ(NameCrc32(long1 + "x"), NameCrc32(long2 + "y"));
  EXPECT_EQ(LowerNameCrc32(long1 + "x"), LowerNameCrc32(long2 + "y"));
}

// The JAM base's CRC lower-cases A to Z and nothing else, as JAM readers do.
TEST(NameChecksums, JamCrcLowerCasesOnlyAToZ) {
  struct Case {
    std::string text;
    uint32_t crc;
  } cases[] = {
      {"Ömer Übel"_cp.str(), 0xAFABE6CDu},  // not the D9FCD104h of "ömer übel"
      {"123456789", 0x340BC6D9u},
      {"", 0xFFFFFFFFu},
  };
  for (const Case& c : cases) EXPECT_EQ(LowerNameCrc32(c.text), c.crc) << c.text;
  const std::string mixed = "JÜRGEN Bäcker-@[Z]"_cp.str(), lowered = "jÜrgen bäcker-@[z]"_cp.str();
  EXPECT_EQ(LowerNameCrc32(mixed), Crc32Block(lowered.data(), lowered.size()));
  EXPECT_NE(LowerNameCrc32("Ö"_cp), LowerNameCrc32("ö"_cp));
}

TEST(GermanCase, PairsConvertBothWaysAndOthersStay) {
  // Lower, upper in code page 437.
  const uint8_t pairs[][2] = {{'a', 'A'},   {'z', 'Z'},   {0x81, 0x9A}, {0x82, 0x90}, {0x84, 0x8E},
                              {0x87, 0x80}, {0x91, 0x92}, {0x94, 0x99}, {0xA4, 0xA5}};
  for (const auto& p : pairs) {
    EXPECT_EQ(UpperCaseGermanChar(p[0]), p[1]) << int(p[0]);
    EXPECT_EQ(LowerCaseGerman(p[1]), p[0]) << int(p[1]);
    EXPECT_EQ(UpperCaseGermanChar(p[1]), p[1]);
    EXPECT_EQ(LowerCaseGerman(p[0]), p[0]);
  }
  for (uint8_t c : {uint8_t('1'), uint8_t('@'), uint8_t('['), uint8_t(0x83), uint8_t(0x8F), uint8_t(0xE1)}) {
    EXPECT_EQ(UpperCaseGermanChar(c), c);
    EXPECT_EQ(LowerCaseGerman(c), c);
  }
  EXPECT_EQ(UpperCaseGerman("straße ä"_cp), "STRAßE Ä"_cp.str());
  EXPECT_EQ(UpperCaseGerman(std::string(90, 'q')), std::string(80, 'Q'));
}

TEST(Texts, TrimFillAndBackslash) {
  struct TrimCase {
    const char* in;
    const char* out;
  } trims[] = {{"  a b  ", "a b"}, {"   ", ""}, {"", ""}, {"\ta ", "\ta"}, {"x", "x"}};
  for (const TrimCase& c : trims) {
    std::string s = c.in;
    TrimBlanks(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
  EXPECT_EQ(FillString('-', 3), "---");
  EXPECT_EQ(FillString('-', -1), "");
  EXPECT_EQ(FillString('=', 300), std::string(255, '='));

  struct PathCase {
    std::string in, out;
  } paths[] = {
      {"C:\\RA", "C:\\RA\\"},
      {"C:\\RA\\", "C:\\RA\\"},
      {"", ""},  // an empty directory means the current one
      {"/srv/bbs/", "/srv/bbs/"},
      {std::string(78, 'x'), std::string(78, 'x') + "\\"},
      {std::string(79, 'x'), std::string(79, 'x')},  // no room left
  };
  for (const PathCase& c : paths) {
    std::string s = c.in;
    AppendBackslash(s);
    EXPECT_EQ(s, c.out) << c.in;
  }
}

TEST(Numbers, DecimalTextsAndConversions) {
  EXPECT_EQ(WordToStr(0), "0");
  EXPECT_EQ(WordToStr(65535), "65535");
  EXPECT_EQ(LongToStr(-2147483647 - 1), "-2147483648");
  EXPECT_EQ(LongToStr(2147483647), "2147483647");
  EXPECT_EQ(TwoDigits(0), "00");
  EXPECT_EQ(TwoDigits(5), "05");
  EXPECT_EQ(TwoDigits(12), "12");
  EXPECT_EQ(TwoDigits(123), "123");

  struct Case {
    const char* text;
    uint16_t word;
    int32_t lng;
  } cases[] = {
      {"12", 12, 12},
      {"07", 7, 7},
      {" 7", 7, 7},
      {"-3", 0, -3},  // a negative word is 0
      {"+4", 4, 4},
      {"", 0, 0},
      {"  ", 0, 0},  // the blanks of "  -  -  "
      {"1a", 0, 0},
      {"7 ", 0, 0},
      {"65535", 65535, 65535},
      {"65536", 0, 65536},
      {"-2147483648", 0, -2147483647 - 1},
      {"2147483648", 0, 0},  // beyond 32 bits: not a number
      {"00000000042x", 42, 42},  // only the first 11 characters count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StrToWord(c.text), c.word) << '"' << c.text << '"';
    EXPECT_EQ(StrToLong(c.text), c.lng) << '"' << c.text << '"';
  }
}

TEST(Numbers, FormatNumberCodesPackDashPadAndWidth) {
  struct Case {
    int32_t value;
    int code;
    const char* text;
  } cases[] = {
      {7, 5, "    7"},       {7, 13, "007"},         {0, 25, "    -"},     {123456, 5, "12345"},
      {0, 5, "    0"},       {-42, 5, "  -42"},      {5, 25, "    5"},     {0, 33, "00-"},
      {9, 0, ""},            {12, 2, "12"},          {4096, 8, "    4096"}, {-2147483647 - 1, 41, "-2147483648"},
      {1, 10, "         1"}, {1, 20, "0000000001"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatNumber(c.value, c.code), c.text) << c.value << "/" << c.code;
}

SortEntry Entry(uint64_t key, uint16_t record) {
  SortEntry e{};
  SetSortKeyValue(e.key, key);
  e.record = record;
  return e;
}

uint64_t KeyOf(const SortEntry& e) { return SortKeyValue(e.key); }

TEST(SortedTables, KeysAreLittleEndianFortyEightBit) {
  SortEntry e = Entry(0x0000A1B2C3D4E5F6ull, 9);
  const uint8_t expected[8] = {0xF6, 0xE5, 0xD4, 0xC3, 0xB2, 0xA1, 9, 0};
  EXPECT_EQ(std::memcmp(&e, expected, 8), 0);
  EXPECT_EQ(KeyOf(e), 0xA1B2C3D4E5F6ull);
}

TEST(SortedTables, FindAndInsertOnSmallTables) {
  std::vector<SortEntry> table(8192);
  uint8_t key[6];
  SetSortKeyValue(key, 7);
  EXPECT_EQ(FindSorted(table.data(), 0, key), 0);

  const uint64_t keys[] = {9, 7, 7, 3};
  for (int i = 0; i < 4; ++i) table[i] = Entry(keys[i], static_cast<uint16_t>(i));
  struct Case {
    uint64_t key;
    int index;
  } finds[] = {{7, 1}, {2, 4}, {10, 0}, {9, 0}, {8, 1}, {3, 3}, {4, 3}};
  for (const Case& c : finds) {
    SetSortKeyValue(key, c.key);
    EXPECT_EQ(FindSorted(table.data(), 4, key), c.index) << c.key;
  }
  InsertSorted(table.data(), 4, Entry(7, 99));  // after the equal keys
  EXPECT_EQ(KeyOf(table[3]), 7u);
  EXPECT_EQ(table[3].record, 99);
  EXPECT_EQ(table[4].record, 3);  // the 3 moved up
  EXPECT_EQ(table[2].record, 2);
}

// Straightforward references: the first entry not greater (find), the first
// entry smaller (insert).
int ReferenceFind(const std::vector<SortEntry>& t, int count, uint64_t key) {
  int i = 0;
  while (i < count && KeyOf(t[i]) > key) ++i;
  return i;
}

TEST(SortedTables, AgreeWithReferenceOnLargeRandomTables) {
  std::mt19937_64 rng(20260101);
  for (uint64_t range : {uint64_t(50), uint64_t(1) << 48}) {
    std::vector<SortEntry> table(8192);
    std::vector<SortEntry> inserted;
    for (int n = 0; n < 8191; ++n) {
      SortEntry e = Entry(rng() % range, static_cast<uint16_t>(n));
      InsertSorted(table.data(), n, e);
      inserted.push_back(e);
    }
    // Stable: entries with equal keys stay in the order they came.
    std::stable_sort(inserted.begin(), inserted.end(),
                     [](const SortEntry& a, const SortEntry& b) { return KeyOf(a) > KeyOf(b); });
    for (int i = 0; i < 8191; ++i) {
      ASSERT_EQ(KeyOf(table[i]), KeyOf(inserted[i])) << i;
      ASSERT_EQ(table[i].record, inserted[i].record) << i;
    }
    for (int trial = 0; trial < 2000; ++trial) {
      int count = trial < 3 ? (trial == 0 ? 8191 : trial) : static_cast<int>(rng() % 8192);
      uint64_t k = trial % 2 ? KeyOf(table[rng() % 8191]) : rng() % (range + 1);
      uint8_t key[6];
      SetSortKeyValue(key, k);
      ASSERT_EQ(FindSorted(table.data(), count, key), ReferenceFind(table, count, k)) << count << " " << k;
    }
  }
}

TEST(SortedTables, HalvingStartsAtEntry4095AndStaysInTheBlock) {
  // A single smaller key in an unsorted table shows which entries are probed:
  // 4095, 2047, ... 127 (beyond count), 63, then upwards to 62.
  std::vector<SortEntry> table(8193);
  for (int i = 0; i < 8191; ++i) table[i] = Entry(5, static_cast<uint16_t>(i));
  table[63] = Entry(1, 0);
  uint8_t key[6];
  SetSortKeyValue(key, 3);
  EXPECT_EQ(FindSorted(table.data(), 100, key), 63);
  // Entry 63 is never probed on the way up from 4095.
  EXPECT_EQ(FindSorted(table.data(), 8191, key), 8191);

  // A full table of 8192 greater keys still gives an index inside the block.
  for (int i = 0; i < 8192; ++i) table[i] = Entry(9, 1);
  EXPECT_EQ(FindSorted(table.data(), 8192, key), 8191);
  // Inserting into a full table would move an entry past the 64 KB block.
  table[8192] = Entry(0xABCDEF, 7);
  InsertSorted(table.data(), 8192, Entry(3, 2));
  EXPECT_EQ(KeyOf(table[8191]), 9u);
  EXPECT_EQ(KeyOf(table[8192]), 0xABCDEFu);
}

TEST(Rows, PlaceTextCutsAtTheNextTemplateText) {
  constexpr int kRow = 20;
  struct Case {
    const char* row;  // the template row (filled with blanks to 20)
    int column;
    const char* text;
    const char* expected;
  } cases[] = {
      {"%N      |", 0, "Karl", "%N      |"},       // column 0: nothing
      {"%N      |", 1, "Karl-Heinz", "Karl-Hei|"},  // cut where the "|" begins
      {"%N|", 1, "Karl", "Ka|"},                   // text right after: two cells only
      {"%P x", 1, "7", "7  x"},                    // short value leaves the second cell blank
      {"ab %N", 4, "Kalle Klein", "ab Kalle Klein"},
      {"%N", 1, "", ""},
      {"x %N %A", 3, "Huber", "x Hub%A"},          // the next placeholder counts as text too
      {"                  %N", 19, "Meier", "                  Me"},  // end of the row
      {"                   %", 20, "Meier", "                   M"},  // last cell alone
  };
  for (const Case& c : cases) {
    uint8_t buffer[2 * kRow];
    std::memset(buffer, ' ', sizeof buffer);
    std::memcpy(buffer + kRow, c.row, std::strlen(c.row));
    std::memset(buffer, '#', kRow);  // row 0 must stay as it is
    PlaceText(buffer, kRow, 1, c.column, c.text);
    std::string row(reinterpret_cast<char*>(buffer + kRow), kRow);
    row.erase(row.find_last_not_of(' ') + 1);
    EXPECT_EQ(row, c.expected) << c.row << " @" << c.column;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), kRow), std::string(kRow, '#'));
  }
  // Zero bytes count as empty cells, and the last row does not write beyond the buffer.
  uint8_t row[kRow + 1] = {};
  row[kRow] = 0xEE;
  PlaceText(row, kRow, 0, 1, std::string(30, 'z'));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(row), kRow), std::string(kRow, 'z'));
  EXPECT_EQ(row[kRow], 0xEE);
  PlaceText(row, kRow, 0, kRow + 1, "y");
  EXPECT_EQ(row[kRow], 0xEE);
}

TEST(Rows, LastDifferingFindsTheEndOfTheText) {
  const uint8_t* row = reinterpret_cast<const uint8_t*>("ab c    ");
  EXPECT_EQ(LastDiffering(row, 1, 8, ' '), 4);
  EXPECT_EQ(LastDiffering(row, 1, 3, ' '), 2);
  EXPECT_EQ(LastDiffering(row, 5, 8, ' '), 0);
  EXPECT_EQ(LastDiffering(row, 1, 1, 'a'), 0);
}

TEST(Progress, FortyMarksOverAFullRun) {
  ScopedFakeOs fake;
  struct Case {
    uint16_t total;
    std::vector<uint32_t> steps;
    std::vector<size_t> marks;  // after each step
  } cases[] = {
      {10, {0, 1, 5, 10}, {0, 4, 20, 40}},
      {3, {1, 2, 3}, {13, 26, 40}},
      {1000, {1, 24, 25, 1000}, {0, 0, 1, 40}},
      {2, {5, 2}, {40, 40}},  // past the end the bar stays full
      {65535, {65535}, {40}},
  };
  for (const Case& c : cases) {
    ProgressState state;
    state.total = c.total;
    for (size_t i = 0; i < c.steps.size(); ++i) {
      fake->output.clear();
      uint8_t before = state.marks;
      ProgressStep(state, c.steps[i]);
      EXPECT_EQ(state.marks, c.marks[i]) << c.total << " " << c.steps[i];
      EXPECT_EQ(fake->output, std::string(c.marks[i] - before, 'o'));
    }
  }
  ProgressState none;
  none.total = 0;
  ProgressStep(none, 5);
  EXPECT_EQ(none.marks, 0);
}

}  // namespace
