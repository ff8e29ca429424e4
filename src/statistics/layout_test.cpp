/*
 * Checks how list pages are rendered, how placeholder codes are found and replaced, and how layout
 * records are read from disk. The rendering tests build a layout in memory, let a callback write
 * rank-dependent values into a page buffer, and compare the page's rows as text. Further tests go
 * one level down, filling a single user line without the list renderer and reading layout records
 * from a file on a fake host. Clock, options, batch mode and base path are shared globals, so a
 * test that depends on one sets it first.
 */
#include "statistics/layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/helpers.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "statistics/user_statistics_fixture.h"
#include "support/fake_os.h"
#include "userbase/user_record.h"

namespace {

LayoutConfig MakeLayout(const std::vector<std::string>& rows, int listLength) {
  return stats_test::Layout(rows, listLength, "TEST");
}

// "index|text" of every page row up to the end, trailing blanks dropped.
std::vector<std::string> Dump(const DisplayDocument& document) {
  std::vector<std::string> rows;
  for (int r = 0; !IsEndOfDocument(document, r); ++r) {
    // The byte behind the text cells holds the number of the template row that the page row came
    // from. Repeated entry rows therefore show the same number.
    const uint8_t* cells = DocumentRow(document, r);
    std::string text(reinterpret_cast<const char*>(cells), kDocumentColumns);
    // On an all-blank row the search returns npos, and npos + 1 wraps to 0, so the whole text is
    // erased.
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(std::to_string(cells[kDocumentColumns]) + "|" + text);
  }
  return rows;
}

// Writes rank and a name "Name<rank>" into the row.
void FillRank(DisplayDocument& document, int row, const PlaceholderColumns& columns, int rank) {
  // A template may hold only one of the two codes, as "Top: %P" does. The other column is then 0,
  // and the expected rows rely on nothing being written for it.
  PlaceNumber(document, row, columns[kUserRank], rank, 2);
  PlaceValue(document, row, columns[kUserName], "Name" + std::to_string(rank));
}

struct Page {
  // Must stay declared before the document: members are initialised in declaration order, and the
  // document points into this buffer. A copied Page would still draw into the buffer of the first
  // one.
  std::vector<uint8_t> memory = std::vector<uint8_t>(kStatisticsDocumentRows * kDocumentRowSize);
  DisplayDocument document = DocumentAt(memory.data(), kStatisticsDocumentRows);
};

// One layout with its entry count and the full page it must give. An empty expected list demands
// both a false result and a page without rows.
struct RenderCase {
  const char* what;
  std::vector<std::string> layoutRows;
  int listLength;
  int entries;
  std::vector<std::string> expected;  // empty: nothing rendered
};

TEST(RenderStatisticsList, HeaderEntryAndTrailingRows) {
  // The number before the bar shows how template rows map to page rows. With four entries and name
  // codes on rows 2 and 5, row 2 takes rank 1 and row 5 repeats for ranks 2 to 4. Without entries
  // the entry row is left out, so the numbers jump from 0 to 2. Unused template rows up to 11
  // still follow as blank rows.
  const RenderCase cases[] = {
      {"one entry row, header filled with entry 1",
       {"Top: %P", "%P %N", "-- end"}, 10, 3,
       {"0|Top:  1", "1| 1 Name1", "1| 2 Name2", "1| 3 Name3", "2|-- end", "3|", "4|", "5|",
        "6|", "7|", "8|", "9|", "10|", "11|"}},
      {"list length cuts the entries",
       {"%P %N", "end"}, 2, 12,
       {"0| 1 Name1", "0| 2 Name2", "1|end", "2|", "3|", "4|", "5|", "6|", "7|", "8|", "9|", "10|",
        "11|"}},
      {"entry code on rows 2 and 5: a winner row, ranks from 2",
       {"Title", "", "Winner %N", "x", "y", "%P %N", "after"}, 10, 4,
       {"0|Title", "1|", "2|Winner Name1", "3|x", "4|y", "5| 2 Name2", "5| 3 Name3",
        "5| 4 Name4", "6|after", "7|", "8|", "9|", "10|", "11|"}},
      {"no entries: header codes show blanks",
       {"Top: %P!", "%P %N", "end"}, 10, 0,
       {"0|Top:   !", "2|end", "3|", "4|", "5|", "6|", "7|", "8|", "9|", "10|", "11|"}},
      {"no entries with a winner row: trailing rows follow the header rows",
       {"Title", "Winner %N", "%P %N", "end"}, 10, 0,
       {"0|Title", "1|Winner", "3|end", "4|", "5|", "6|", "7|", "8|", "9|", "10|", "11|"}},
      {"one entry with a winner row: only the winner row shows it",
       {"Winner %N", "%P %N", "end"}, 10, 1,
       {"0|Winner Name1", "2|end", "3|", "4|", "5|", "6|", "7|", "8|", "9|", "10|", "11|"}},
      {"code of another list kind stays as text",
       {"%P %N      %K"}, 5, 1,
       {"0| 1 Name1   %K", "1|", "2|", "3|", "4|", "5|", "6|", "7|", "8|", "9|", "10|", "11|"}},
      {"list length 0 switches the list off", {"%P %N"}, 0, 5, {}},
      {"no entry code: nothing", {"%P %C"}, 10, 5, {}},
  };
  for (const RenderCase& c : cases) {
    // A fresh page for each case, so that no row of an earlier case can satisfy a later one.
    Page page;
    LayoutConfig layout = MakeLayout(c.layoutRows, c.listLength);
    bool rendered = RenderStatisticsList(page.document, layout, kUserList, c.entries, FillRank);
    EXPECT_EQ(rendered, !c.expected.empty()) << c.what;
    EXPECT_EQ(Dump(page.document), c.expected) << c.what;
  }
}

TEST(RenderStatisticsList, HandleAlsoMarksTheEntryRowAndFileListsTheirOwnCode) {
  Page page;
  // The handle code makes row 0 a winner row although it has no name code, so page row 1 already
  // shows rank 2.
  LayoutConfig layout = MakeLayout({"%H wins", "%P %N"}, 3);
  RenderStatisticsList(page.document, layout, kUserList, 3, FillRank);
  EXPECT_EQ(Dump(page.document)[1], "1| 2 Name2");  // two entry rows: ranks start at 2

  // The same page is drawn again without clearing it here, so each render has to start the
  // document anew.
  layout = MakeLayout({"Files %F", "%P %F"}, 3);
  int filled = 0;
  auto countFills = [&](DisplayDocument&, int, const PlaceholderColumns& columns, int) {
    ++filled;
    // The callback gets the columns of the row it fills. Both template rows hold the file name
    // code, so its column must not be 0 in any call.
    EXPECT_NE(columns[kFileName], 0);
  };
  EXPECT_TRUE(RenderStatisticsList(page.document, layout, kFileList, 3, countFills));
  EXPECT_EQ(filled, 3);  // winner row, ranks 2 and 3
  EXPECT_FALSE(RenderStatisticsList(page.document, layout, kAreaList, 3, countFills));
  // The file list just left rows in this page. A render that finds no entry row for its list kind
  // must leave an empty document, not those old rows.
  EXPECT_EQ(DocumentRowCount(page.document), 0);
}

TEST(RenderStatisticsList, HeaderRowWithoutPlaceholdersIsNotFilled) {
  Page page;
  LayoutConfig layout = MakeLayout({"Plain title", "%P %F"}, 5);
  // Collects page rows, not template rows: template row 1 is drawn twice, at page rows 1 and 2.
  // The title at row 0 has no code and must not reach the callback.
  std::vector<int> rows;
  RenderStatisticsList(page.document, layout, kFileList, 2,
                       [&](DisplayDocument&, int row, const PlaceholderColumns&, int) {
                         rows.push_back(row);
                       });
  EXPECT_EQ(rows, (std::vector<int>{1, 2}));
}

TEST(RenderStatisticsList, PageNeverOverflowsItsCapacity) {
  // 255 entries would need 266 rows; the page has 50 and the byte after it
  // must stay untouched.
  std::vector<uint8_t> memory(kStatisticsDocumentRows * kDocumentRowSize + 16, 0xEE);
  // The document is told only of the page's own rows; the 16 bytes behind them are a guard filled
  // with 0xEE.
  DisplayDocument document = DocumentAt(memory.data(), kStatisticsDocumentRows);
  LayoutConfig layout = MakeLayout({"Head %N", "%P %N", "tail"}, 255);
  EXPECT_TRUE(RenderStatisticsList(document, layout, kUserList, 255, FillRank));
  EXPECT_EQ(DocumentRowCount(document), kStatisticsDocumentRows);
  for (size_t i = kStatisticsDocumentRows * kDocumentRowSize; i < memory.size(); ++i)
    ASSERT_EQ(memory[i], 0xEE) << i;
  // The header takes page row 0 and rank 1, so page row 1 shows rank 2 and the last one, row 49,
  // shows rank 50.
  EXPECT_EQ(Dump(document).back(), "1|50 Name50");  // "Head %N" shows rank 1
}

TEST(RenderStatisticsList, OversizedLengthBytesAndLongValuesKeepTheRowIntact) {
  Page page;
  // The rows are filled by hand below so that a length byte can disagree with the text it belongs
  // to.
  LayoutConfig layout = MakeLayout({}, 5);
  // Row 0: a length byte far above capacity; row 1: the name code near the end.
  std::memset(layout.Rows[0].text.chars, 'X', 79);
  layout.Rows[0].text.chars[0] = '%';
  layout.Rows[0].text.chars[1] = 'N';
  layout.Rows[0].text.length = 250;
  layout.Rows[1].text = std::string(76, '.') + "%N";
  // Forty characters are more than either template row has room for, so both ways of cutting are
  // reached: at the next text and at the page edge.
  auto longName = [](DisplayDocument& document, int row, const PlaceholderColumns& columns, int) {
    PlaceValue(document, row, columns[kUserName], std::string(40, 'n'));
  };
  ASSERT_TRUE(RenderStatisticsList(page.document, layout, kUserList, 3, longName));
  std::vector<std::string> rows = Dump(page.document);
  EXPECT_EQ(rows[0], "0|nn" + std::string(77, 'X'));  // cut at the next text
  // The code stands in columns 77 and 78 and column 79 is blank, so three characters fit before
  // the row ends.
  EXPECT_EQ(rows[1], "1|" + std::string(76, '.') + "nnn");
  EXPECT_EQ(rows[2], "1|" + std::string(76, '.') + "nnn");
  // One winner row, two entry rows for ranks 2 and 3, and the ten blank template rows 2 to 11.
  EXPECT_EQ(rows.size(), 3u + 10u);
}

TEST(Placeholders, FirstOccurrenceInTheTemplate) {
  // Columns count from 1, so 0 is free to mean that the code is absent. A lone percent sign at the
  // end is no match.
  EXPECT_EQ(FindPlaceholder("ab%Ncd%N", "%N"), 3);
  EXPECT_EQ(FindPlaceholder("abc", "%N"), 0);
  EXPECT_EQ(FindPlaceholder("%", "%N"), 0);
  // Upper and lower case are different codes: %L is the last date at column 7, %l the security
  // level at column 10.
  UserLinePositions p = FindUserPlaceholders("%P %N %L %l %K");
  EXPECT_EQ(p[kUserRank], 1);
  EXPECT_EQ(p[kUserName], 4);
  EXPECT_EQ(p[kUserLastDate], 7);
  EXPECT_EQ(p[kUserSecurity], 10);
  EXPECT_EQ(p[kUserCalls], 0);
  // The same letters mean different things in different lists: %K is no user code but gives the
  // size column of a file list.
  PlaceholderColumns files = FindPlaceholders("%K %U", kFileList);
  EXPECT_EQ(files[kFileSizeK], 1);
  EXPECT_EQ(files[kFileDate], 4);
  EXPECT_EQ(PlaceholderSet(kAreaList).size(), static_cast<size_t>(kAreaCodeCount));
}

UserRecord SampleUser() {
  UserRecord user;
  // Clears the fields not set below, so the handle stays empty and the tests can see what is shown
  // in its place.
  std::memset(&user, 0, sizeof user);
  user.name = "Karl-Heinz Oberschachtsiek";  // 26 characters
  user.location = "Bremen";
  user.security = 100;
  user.noCalls = 123456;
  user.uploads = 12;
  user.uploadsK = 4096;
  user.downloads = 7;
  user.downloadsK = 65000;
  user.msgsPosted = 55;
  user.credit = -20;
  user.birthDate = "03-10-70";
  user.firstDate = "01-01-95";
  user.lastDate = "12-24-96";
  return user;
}

TEST(FillUserLine, ValuesWidthsAndCuts) {
  ScopedFakeOs fake;
  // Ages and membership days depend on today. On this date the sample user turns exactly 27 and
  // has been a member for 799 days, which gives 799 / 30 = 26 months.
  fake->SetClock(1997, 3, 10);
  UserRecord user = SampleUser();
  struct Case {
    const char* templateText;
    const char* expected;
    bool dayFirst;
  } cases[] = {
      {"%P|%N          |", " 7|Karl-Heinz O|", false},  // cut at the next text
      {"%H", "Karl-Heinz Oberschachtsiek", false},       // empty handle: the name
      {"%C   |%l   |%u   |%d   |%M   |%c   |", "12345|  100|   12|    7|   55|  -20|", false},
      {"%U      |%D      |", "    4096|   65000|", false},
      {"%A %B       %F       %L", "27 03-10-70 01-01-95 12-24-96", false},
      {"%A %B       %F       %L", "27 10.03.70 01.01.95 24.12.96", true},
      {"%T %m", "799 26", false},
      {"%G%N", "BrKarl-Heinz Oberschachtsiek", false},  // room of two cells only
      {"%P %K", " 7 %K", false},
  };
  for (const Case& c : cases) {
    // Set for each case, also to false, because the option is global and would carry over from the
    // case before.
    SetBit(Config.OptionBits, kOptDateFormatDMY, c.dayFirst);
    // Two rows, with the line drawn into the second one, so that the row number has to be applied
    // to the buffer's start.
    uint8_t row[kDocumentRowSize * 2];
    std::memset(row, ' ', sizeof row);
    std::string_view t = c.templateText;
    // The template goes into the cells first, because values are cut where its next text begins.
    // "Bremen" over "%G%N" has two cells and becomes "Br".
    PlaceText(row, kDocumentRowSize, 1, 1, t);
    FillUserLine(row, 1, FindUserPlaceholders(t), user, 7, 2, EmptyHandle::kShowsName);
    std::string text(reinterpret_cast<const char*>(row + kDocumentRowSize), kDocumentColumns);
    text.erase(text.find_last_not_of(' ') + 1);
    EXPECT_EQ(text, c.expected) << c.templateText;
  }
  // The user editor's list shows a missing handle as missing, and its own
  // record numbers in four places.
  struct HandleCase {
    const char* handle;
    EmptyHandle emptyHandle;
    const char* expected;
  } handles[] = {
      {"Kalle", EmptyHandle::kShowsName, "   1 Kalle |"},
      {"Kalle", EmptyHandle::kStaysEmpty, "   1 Kalle |"},
      {"", EmptyHandle::kStaysEmpty, "   1       |"},
  };
  for (const HandleCase& c : handles) {
    user.handle = c.handle;
    uint8_t row[kDocumentRowSize];
    std::memset(row, ' ', sizeof row);
    PlaceText(row, kDocumentRowSize, 0, 1, "%P   %H    |");
    // With an empty handle kept empty, the two cells of %H must still turn blank; otherwise the
    // code itself would show.
    FillUserLine(row, 0, FindUserPlaceholders("%P   %H    |"), user, 1, 4, c.emptyHandle);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(row), 12), c.expected) << c.handle;
  }
}

TEST(LayoutFile, RecordsBeyondTheEndAreMissing) {
  ScopedFakeOs fake;
  BatchMode = true;
  ProgramBasePath = "C:\\TAVIK!RA.";
  LayoutConfig missing;
  EXPECT_FALSE(ReadLayout(0, missing));  // no file: reported
  EXPECT_NE(fake->output.find("TAVIK!RA.cf2 nicht gefunden"), std::string::npos);

  LayoutConfig records[2];
  records[0] = MakeLayout({"first %N"}, 10);
  records[1] = MakeLayout({"second %N"}, 20);
  std::memset(records[1].reserved1921, 0xAB, sizeof records[1].reserved1921);
  // The file is the plain memory image of the records, so record 1 starts at sizeof(LayoutConfig).
  std::string bytes(reinterpret_cast<const char*>(records), sizeof records);
  bytes += std::string(100, 'x');  // a short record at the end does not count
  WriteHostBytes(fake->Host("TAVIK!RA.cf2"), bytes);

  DosFile file;
  ASSERT_TRUE(OpenLayoutFile(file));
  LayoutConfig layout;
  ASSERT_TRUE(ReadLayoutRecord(file, 1, layout));
  EXPECT_EQ(layout.Rows[0].text.view(), "second %N");
  EXPECT_EQ(layout.ListLength, 20);
  EXPECT_EQ(layout.reserved1921[0], 0);  // ignored when read
  // Going back from record 1 to record 0 shows that a read depends on the record number and not on
  // the file position left behind.
  ASSERT_TRUE(ReadLayoutRecord(file, 0, layout));
  EXPECT_EQ(layout.ListLength, 10);
  EXPECT_FALSE(ReadLayoutRecord(file, 2, layout));
  // An index far behind the end must fail just like the first missing one.
  EXPECT_FALSE(ReadLayoutRecord(file, kLastCallersLayout, layout));
  CloseFile(file);
}

}  // namespace
