/*
 * Exercises the two layout parsers, first on small texts written into the tests, then on the
 * sample layouts. The small cases share one three-letter palette and compare parsed rows,
 * attributes and exact error messages with their line numbers. The last test takes the layouts
 * from ReadSampleLayouts and checks them as a set, so a layout that parses but has no entry row,
 * or a list without a layout, fails here too.
 */
#include "statistics/layout_text.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "statistics/sample_layouts_fixture.h"

namespace {

// Defines '.' as 07, 'Y' as 0E and '1' as 1F; the '#' line and the words behind the attributes
// must be skipped. Other letters stay undefined, which the 'Z' case below relies on.
LayoutPalette SmallPalette() {
  LayoutPalette palette;
  std::string error;
  EXPECT_TRUE(ParseLayoutPalette("# letters\n.  07  grey\nY 0E\n1  1F  bar\n", palette, error)) << error;
  return palette;
}

TEST(LayoutText, RowsColoursAndSettings) {
  LayoutPalette palette = SmallPalette();
  // Starts at a value the text does not contain, so the check for 28 proves that the parser wrote
  // it.
  uint32_t record = 99;
  LayoutConfig layout;
  std::string error;
  ASSERT_TRUE(ParseLayoutText("# comment\nrecord 28\nname   FILES\nlength 12\n\n"
                              "row    ║ %P %F\ncolour .Y....111\nrow\ncolour\nrow    end   \n"
                              "colour ...\n",
                              palette, record, layout, error))
      << error;
  EXPECT_EQ(record, 28u);
  EXPECT_EQ(layout.OutputName.view(), "FILES");
  EXPECT_EQ(layout.ListLength, 12);
  EXPECT_EQ(layout.Rows[0].text.view(), "\xBA %P %F");  // code page 437
  // Nine attributes for a row of seven characters: a colour line may be longer than its row, but
  // not shorter.
  EXPECT_EQ(layout.Rows[0].colours.view(), "\x07\x0E\x07\x07\x07\x07\x1F\x1F\x1F");
  EXPECT_EQ(layout.Rows[1].text.size(), 0u);
  EXPECT_EQ(layout.Rows[2].text.view(), "end");  // trailing blanks do not count
  EXPECT_EQ(layout.Rows[3].text.size(), 0u);
}

TEST(LayoutText, BadInputIsRefusedWithItsLine) {
  LayoutPalette palette = SmallPalette();
  struct Case {
    std::string text;
    const char* error;
  } cases[] = {
      {"row    x\n", "line 1: no record number"},
      {"record 43\n", "line 1: no such layout record"},
      {"record x\n", "line 1: no such layout record"},
      {"record 1\nname   NINECHARS\n", "line 2: an output name has 1 to 8 letters"},
      {"record 1\nlength 256\n", "line 2: list length is 0 to 255"},
      {"record 1\nrow    abc\ncolour ..\n", "line 3: colour line shorter than its row"},
      {"record 1\nrow    abc\ncolour ..Z\n", "line 3: unknown colour letter"},
      {"record 1\ncolour ..\n", "line 2: a colour line belongs under its row"},
      {"record 1\nrow    " + std::string(80, 'x') + "\n", "line 2: a row holds 79 characters"},
      {"record 1\nrows   x\n", "line 2: unknown line"},
  };
  for (const Case& c : cases) {
    uint32_t record = 0;
    LayoutConfig layout;
    std::string error;
    EXPECT_FALSE(ParseLayoutText(c.text, palette, record, layout, error)) << c.text;
    EXPECT_EQ(error, c.error) << c.text;
  }
  std::string thirteen = "record 1\n";
  for (int i = 0; i < 13; ++i) thirteen += "row    r\ncolour .\n";
  uint32_t record = 0;
  LayoutConfig layout;
  std::string error;
  EXPECT_FALSE(ParseLayoutText(thirteen, palette, record, layout, error));
  EXPECT_EQ(error, "line 26: a layout has 12 rows");
  EXPECT_FALSE(ParseLayoutPalette("x 7\n", palette, error));
  EXPECT_EQ(error, "line 1: expected a letter and a two-digit hex attribute");
}

// The layouts the sample BBS installs: one for every list, each drawable.
TEST(LayoutText, SampleLayoutsCoverEveryList) {
  std::set<uint32_t> records;
  std::set<std::string> names;
  for (const layout_test::SampleLayout& sample : layout_test::ReadSampleLayouts()) {
    EXPECT_TRUE(records.insert(sample.record).second) << sample.file;
    EXPECT_TRUE(names.insert(sample.layout.OutputName.str()).second) << sample.file;
    EXPECT_GE(FindEntryRow(sample.layout, LayoutKind(sample.record)), 0) << sample.file;
    EXPECT_EQ(sample.layout.ListLength == 0, sample.record == kLastCallersLayout) << sample.file;
    for (const auto& row : sample.layout.Rows) {
      std::string_view text = row.text.view();
      for (char c : text) EXPECT_GE(static_cast<uint8_t>(c), 0x20) << sample.file;
      // A number is cut at the next text: each needs room for its width.
      for (const Placeholder& p : PlaceholderSet(LayoutKind(sample.record))) {
        int column = FindPlaceholder(text, std::string_view(p.code, 2));
        if (column == 0 || p.width == 0) continue;
        // column counts from 1 and a code covers two characters, so the search starts right behind
        // it. In "%P. %N" the "%P" has column 1, the point is found at index 2 and the room is 2 +
        // 1 - 1 = 2. With nothing behind the code the room reaches to column 80.
        size_t next = text.find_first_not_of(' ', static_cast<size_t>(column) + 1);
        int room = next == std::string_view::npos ? 80 - column + 1 : static_cast<int>(next) + 1 - column;
        EXPECT_GE(room, static_cast<int>(p.width)) << sample.file << ": " << p.code << " in " << text;
      }
    }
  }
  std::set<uint32_t> wanted;
  for (uint32_t r = 0; r < kLayoutRecordCount; ++r)
    if (r != 26 && r != 27 && r != 31) wanted.insert(r);
  EXPECT_EQ(records, wanted);
}

}  // namespace
