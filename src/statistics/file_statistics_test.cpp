/*
 * Runs BuildFileStatistics over area and header files written to a faked disk and checks what
 * comes out: ranked entries and area totals in memory, console output, drawn ASCII pages and JSON
 * files. A test writes its input and layouts first and builds next, because the accessors read the
 * results of the latest build. Where a handle or location from the user base is expected,
 * BuildUserStatistics runs before BuildFileStatistics, since uploaders are looked up in the name
 * index it leaves behind.
 */
#include "statistics/file_statistics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "core/tasks.h"
#include "statistics/user_statistics_fixture.h"

namespace {

using stats_test::Layout;
using testbase::User;

// An area left at number 0 goes by its position in files.ra, counted from 1: in {Area("Gone"),
// Area("Here")} the second is area 2 and its files belong in fdb2.hdr.
FileAreaRecord Area(const std::string& name, uint16_t number = 0, uint16_t level = 0,
                    uint8_t attribute = 0) {
  FileAreaRecord area;
  // The record is written to disk byte for byte, so unset fields must be zero; a zero listFlags
  // demands no flag of the sample user.
  std::memset(&area, 0, sizeof area);
  area.name = name;
  area.areaNumber = number;
  area.listSecurity = level;
  area.attribute = attribute;
  return area;
}

// Packs a DOS date into the high word and leaves the time in the low word at midnight. For
// 2026-03-01 that is (46 << 9) | (3 << 5) | 1 = 0x5C61, so the stamp is 0x5C610000. With the year
// in the top bits, a later date is a larger number.
uint32_t Stamp(int year, int month, int day) {
  return static_cast<uint32_t>(((year - 1980) << 9) | (month << 5) | day) << 16;
}

// Files made with the default stamp share one date, so in the date lists they tie and fall back to
// area and position.
FileHeaderRecord File(const std::string& name, uint32_t size, uint16_t downloads,
                      uint32_t stamp = Stamp(2026, 3, 1), const std::string& uploader = "") {
  FileHeaderRecord file;
  std::memset(&file, 0, sizeof file);
  file.name = name;
  file.size = size;
  file.timesDownloaded = downloads;
  file.uploadStamp = stamp;
  file.uploader = uploader;
  return file;
}

using Ranks = std::vector<std::pair<int, int>>;  // area number, position in its header file

class FileStatistics : public stats_test::StatisticsTest {
 protected:
  void SetUp() override {
    StatisticsTest::SetUp();
    // The level tests hang on this value: an area asking for 100 is listed, one asking for 101 or
    // 200 is not.
    Config.SampleUserLevel = 100;
  }
  void WriteAreas(const std::vector<FileAreaRecord>& areas) {
    WriteHostBytes(fake->Host("RA/files.ra"), stats_test::Bytes(areas));
  }
  // The file name carries the area's number, not its place in files.ra; the two differ as soon as
  // areas have numbers of their own.
  void WriteHeaders(int area, const std::vector<FileHeaderRecord>& files) {
    WriteHostBytes(fake->Host("RA/FILES/HDR/fdb" + std::to_string(area) + ".hdr"), stats_test::Bytes(files));
  }
  // Reads the list as the last build left it, best rank first. Positions in the header file count
  // from 0, whereas area numbers start at 1.
  Ranks Ranked(int list) {
    Ranks ranks;
    for (int i = 0; i < FileTopListCount(list); ++i)
      ranks.emplace_back(EntryAreaNumber(FileTopList(list)[i]), FileTopList(list)[i].record);
    return ranks;
  }
  // For area lists, where just the order of the areas matters; the record part of the entry is
  // dropped.
  std::vector<int> AreasRanked(int list) {
    std::vector<int> areas;
    for (auto& [area, position] : Ranked(list)) areas.push_back(area);
    return areas;
  }
};

// Equal values are settled by the smaller area number, then by the earlier position, in rising and
// falling lists alike. A3.ZIP, A7.ZIP and B7.ZIP all have 12 downloads and come out as {3,0},
// {7,0}, {7,1}. A list of smallest values is therefore not simply the reverse of its counterpart.
TEST_F(FileStatistics, RanksFilesAndAreasWithTiesToTheSmallerArea) {
  // files.ra lists area 7 before area 3; each has its own number.
  AreaIndexAvailable = true;
  WriteAreas({Area("Seven", 7), Area("Three", 3)});
  WriteHeaders(7, {File("A7.ZIP", 5000, 12, Stamp(2026, 3, 1)), File("B7.ZIP", 100, 12, Stamp(2020, 1, 1))});
  WriteHeaders(3, {File("A3.ZIP", 5000, 12, Stamp(2026, 3, 9)), File("B3.ZIP", 900000, 1, Stamp(2026, 3, 1))});
  BuildFileStatistics();
  struct Case {
    int list;
    Ranks expected;
  } files[] = {
      {kMostDownloaded, {{3, 0}, {7, 0}, {7, 1}, {3, 1}}},
      {kNewestFiles, {{3, 0}, {3, 1}, {7, 0}, {7, 1}}},
      {kLargestFiles, {{3, 1}, {3, 0}, {7, 0}, {7, 1}}},
      {kOldestFiles, {{7, 1}, {3, 1}, {7, 0}, {3, 0}}},
      {kSmallestFiles, {{7, 1}, {3, 0}, {7, 0}, {3, 1}}},
      {kUnusedFileList, {}},
  };
  // The unused list keeps its slot between the others but has to stay empty.
  for (const Case& c : files) EXPECT_EQ(Ranked(c.list), c.expected) << "list " << c.list;

  struct AreaCase {
    int list;
    std::vector<int> expected;
  } areas[] = {
      {kAreasMostFiles, {3, 7}},     {kAreasLargest, {3, 7}},
      {kAreasMostDownloads, {7, 3}}, {kAreasMostDownloadedK, {3, 7}},
      {kAreasFewestFiles, {3, 7}},   {kAreasSmallest, {7, 3}},
      {kAreasFewestDownloads, {3, 7}}, {kAreasFewestDownloadedK, {7, 3}},
  };
  // Both areas hold two files, so most files and fewest files give the same order, 3 before 7. By
  // downloads area 7 leads with 12 + 12 = 24 against 12 + 1 = 13.
  for (const AreaCase& c : areas) EXPECT_EQ(AreasRanked(c.list), c.expected) << "list " << c.list;
  // The totals travel with their area.
  const AreaTotals& busiest = AreaListTotals(kAreasMostDownloads, 1);
  // Rank 1 is area 7, with 5000 + 100 = 5100 bytes.
  EXPECT_EQ(busiest.files, 2u);
  EXPECT_EQ(busiest.bytes, 5100u);
  EXPECT_EQ(busiest.downloads, 24u);
  // Size times downloads is summed file by file: 5000 x 12 + 100 x 12 = 61200. Area 3 reaches 5000
  // x 12 + 900000 x 1 = 960000 with fewer downloads.
  EXPECT_EQ(busiest.downloadedBytes, 61200u);
  EXPECT_EQ(AreaListTotals(kAreasMostDownloads, 2).downloadedBytes, 960000u);
}

// Attribute bits 0, 1, 3 and 5 each keep a file out, as does an empty name; bits 2, 4, 6 and 7
// have no such effect. Each bit is tried alone so that a wrong mask shows up as one wrong
// position.
TEST_F(FileStatistics, SkipsFilesByNameAndAttribute) {
  struct Case {
    const char* name;
    uint8_t attribute;
    bool counted;
  } cases[] = {
      {"BIT0.ZIP", 1 << 0, false}, {"BIT1.ZIP", 1 << 1, false}, {"BIT2.ZIP", 1 << 2, true},
      {"BIT3.ZIP", 1 << 3, false}, {"BIT4.ZIP", 1 << 4, true},  {"BIT5.ZIP", 1 << 5, false},
      {"BIT6.ZIP", 1 << 6, true},  {"BIT7.ZIP", 1 << 7, true},  {"", 0, false},
  };
  WriteAreas({Area("Files")});
  std::vector<FileHeaderRecord> headers;
  for (const Case& c : cases) {
    // Equal sizes and download counts leave the header file's order as the expected ranking.
    FileHeaderRecord file = File(c.name, 1000, 5);
    file.attribute = c.attribute;
    headers.push_back(file);
  }
  WriteHeaders(1, headers);
  BuildFileStatistics();
  // Positions count every record, skipped ones included.
  Ranks expected;
  // The loop index doubles as the record position, which gives 2, 4, 6 and 7 for the counted
  // files.
  for (size_t p = 0; p < std::size(cases); ++p)
    if (cases[p].counted) expected.emplace_back(1, static_cast<int>(p));
  EXPECT_EQ(Ranked(kMostDownloaded), expected);
  // The area totals have to leave out the same files as the file lists: four of the nine count.
  EXPECT_EQ(AreaListTotals(kAreasMostFiles, 1).files, 4u);
}

// Checks the visibility rule by itself first, then that a build applies it before touching an
// area's files.
TEST_F(FileStatistics, CountsOnlyAreasTheSampleUserMaySee) {
  // The last row sets every attribute bit except 0x08 and still expects a visible area, so no
  // other bit may be taken for the CD-ROM mark.
  struct Case {
    const char* what;
    FileAreaRecord area;
    uint8_t sampleFlagA;
    bool cdRomWanted;
    bool visible;
  } cases[] = {
      {"open area", Area("Open"), 0, false, true},
      {"no name", Area(""), 0, false, false},
      {"level just reached", Area("Level", 0, 100), 0, false, true},
      {"level too high", Area("Level", 0, 101), 0, false, false},
      {"CD-ROM", Area("CD", 0, 0, kFileAreaCdRom), 0, false, false},
      {"CD-ROM wanted", Area("CD", 0, 0, kFileAreaCdRom), 0, true, true},
      {"other attribute bits", Area("Bits", 0, 0, 0xF7), 0, false, true},
  };
  for (const Case& c : cases) {
    // Both settings are global and are written anew for each case, or the wanted CD-ROM areas of
    // one case would carry over into the next.
    Config.SampleUserFlags[0] = c.sampleFlagA;
    SetBit(Config.OptionBits, kOptCdRom, c.cdRomWanted);
    EXPECT_EQ(IsAreaVisible(c.area), c.visible) << c.what;
  }
  // The sample user needs all bits of mustBeSet and none of mustBeClear. Flags 0x03 fail against a
  // forbidden 0x02, while 0x01 passes.
  struct FlagCase {
    uint8_t sampleFlagA, mustBeSet, mustBeClear;
    bool visible;
  } flags[] = {{0x01, 0x01, 0, true}, {0x00, 0x01, 0, false}, {0x03, 0, 0x02, false}, {0x01, 0, 0x02, true}};
  for (const FlagCase& c : flags) {
    FileAreaRecord area = Area("Flags");
    area.listFlags = FlagCondition{{c.mustBeSet, 0, 0, 0}, {c.mustBeClear, 0, 0, 0}};
    Config.SampleUserFlags[0] = c.sampleFlagA;
    EXPECT_EQ(IsAreaVisible(area), c.visible) << int(c.sampleFlagA) << "/" << int(c.mustBeSet) << "/"
                                              << int(c.mustBeClear);
  }

  // A hidden area's header file is not even opened and it is in no list.
  Config.SampleUserFlags[0] = 0;
  // The hidden area asks for level 200 against the sample user's 100. Its file has 999 downloads
  // and would lead the list if it were counted.
  WriteAreas({Area("Sysop", 0, 200), Area("Public")});
  WriteHeaders(1, {File("SECRET.ZIP", 99999, 999)});
  WriteHeaders(2, {File("PUBLIC.ZIP", 10, 1)});
  BuildFileStatistics();
  EXPECT_EQ(Ranked(kMostDownloaded), (Ranks{{2, 0}}));
  EXPECT_EQ(AreasRanked(kAreasFewestFiles), (std::vector<int>{2}));
  // The header file does exist on the faked disk, so a count of 0 shows that the area was passed
  // over, not that opening failed.
  EXPECT_EQ(std::count(fake->openedPaths.begin(), fake->openedPaths.end(), "C:\\RA\\FILES\\HDR\\fdb1.hdr"), 0);
}

// Area 1 gets no header file. The build reports that and carries on with area 2.
TEST_F(FileStatistics, AMissingHeaderFileSkipsOnlyItsArea) {
  WriteAreas({Area("Gone"), Area("Here")});
  WriteHeaders(2, {File("HERE.ZIP", 10, 1)});
  BuildFileStatistics();
  // The area without a header file is missing from the list altogether; it does not appear as an
  // area with zero files.
  EXPECT_EQ(AreasRanked(kAreasMostFiles), (std::vector<int>{2}));
  EXPECT_NE(fake->output.find("  ! Datei C:\\RA\\FILES\\HDR\\fdb1.hdr nicht gefunden\n"), std::string::npos)
      << fake->output;
  // rfind with position 0 matches at the very start or not at all, so this is a test for how the
  // output begins.
  EXPECT_EQ(fake->output.rfind("■ Erstelle File-Statistiken\n  ∙ Sortiere Daten............: ", 0), 0u)
      << fake->output;
}

// The whole output is compared: without files.ra not even the heading of the statistics is
// printed.
TEST_F(FileStatistics, WithoutFilesRaNothingHappens) {
  BuildFileStatistics();
  EXPECT_EQ(fake->output, "  ! Datei C:\\RA\\files.ra nicht gefunden\n");
}

// Covers the ways an uploader can resolve: found despite different case, found without a handle,
// unknown, and empty. "%N" keeps the spelling of the header file, "anna alt", while handle and
// location come from the user record.
TEST_F(FileStatistics, FileRowsShowUploadersFromTheUserBase) {
  UserRecord anna = User("Anna Alt"), bernd = User("Bernd Bauer");
  anna.handle = "Annie";
  anna.location = "Kiel";
  bernd.location = "Husum";
  bernd.attribute = kUserDeleted;  // still found by name
  WriteUsers({anna, bernd});
  WriteAreas({Area("Uploads")});
  // The sizes probe the K column, which divides by 1000 and drops the rest: 1500 gives 1, 999
  // gives 0 and 1000 gives 1.
  WriteHeaders(1, {File("A.ZIP", 1500, 9, Stamp(2026, 3, 1), "anna alt"),
                   File("B.ZIP", 999, 8, Stamp(2026, 3, 1), "Bernd Bauer"),
                   File("C.ZIP", 1000, 7, Stamp(2026, 3, 1), "Unbekannt Jemand"),
                   File("D.ZIP", 0, 6, Stamp(2026, 3, 1), "")});
  WriteLayouts({{kFileLayoutFirst + kMostDownloaded,
                 Layout({"%P %F      %N                %H                %G      %K"}, 10, "TOPDL")}});
  // Has to come first: this run builds the name index that the file rows search for their
  // uploaders.
  BuildUserStatistics();
  BuildFileStatistics();
  // Without a handle "%H" falls back to the name, also for an uploader the user base doesn't know.
  // "<?>" stands where nothing is known, so an empty uploader yields it in all three columns.
  EXPECT_EQ(AsciiLines("TOPDL"), (std::vector<std::string>{
                                     " 1 A.ZIP   anna alt          Annie             Kiel           1",
                                     " 2 B.ZIP   Bernd Bauer       Bernd Bauer       Husum          0",
                                     " 3 C.ZIP   Unbekannt Jemand  Unbekannt Jemand  <?>            1",
                                     " 4 D.ZIP   <?>               <?>               <?>            0",
                                 }));

  // Without the user statistics of this run no uploader is found.
  ForgetNameIndex();
  // The second build writes TOPDL again, now without an index: the handle column repeats the
  // uploader's name and the location is unknown.
  BuildFileStatistics();
  EXPECT_EQ(AsciiLines("TOPDL")[0], " 1 A.ZIP   anna alt          anna alt          <?>            1");
}

// The JSON rows take their values from the same entries as the page but carry file names without
// padding, ISO dates and UTF-8 text.
TEST_F(FileStatistics, JsonFilesOfFileAndAreaListsLeaveOutTheAreasTheSampleUserCannotSee) {
  UserRecord anna = User("Anna Alt");
  anna.handle = "Annie";
  anna.location = "Kiel";
  WriteUsers({anna});
  // The area name is CP437, where 0x8E is "Ä" and 0xE1 is "ß"; the quotes inside it must come out
  // escaped in the JSON.
  WriteAreas({Area("Sysop", 0, 200), Area("\x8e" "rger & \"Spa\xe1\"")});
  WriteHeaders(1, {File("SECRET.ZIP", 99999, 999)});
  WriteHeaders(2, {File("GAME.ZIP", 123456, 12, Stamp(2025, 12, 31), "Anna Alt"),
                   File("README.TXT", 999, 3, Stamp(2026, 3, 9), "")});
  SetBit(Config.OptionBits, kOptExtensionRight, 1);
  WriteLayouts({{kFileLayoutFirst + kMostDownloaded,
                 Layout({"Top Downloads", "%P %F %H %G %d %K %U %A"}, 10, "TOPDL")},
                {kFileLayoutFirst + kAreasLargest, Layout({"%P %A %F %K %d %D"}, 10, "AREAS")}});
  PublishJson();
  BuildUserStatistics();
  BuildFileStatistics();
  // The file's own name, whichever way the page aligns its extension.
  EXPECT_NE(JsonFile("TOPDL").find(
                "  \"kind\": \"fileList\",\n"
                "  \"title\": \"Top Downloads\",\n"
                "  \"rows\": [\n"
                "    {\"rank\": 1, \"file\": \"GAME.ZIP\", \"handle\": \"Annie\", \"location\": \"Kiel\", "
                "\"downloads\": 12, \"sizeKb\": 123, \"date\": \"2025-12-31\", \"area\": \"Ärger & \\\"Spaß\\\"\"},\n"
                "    {\"rank\": 2, \"file\": \"README.TXT\", \"handle\": \"<?>\", \"location\": \"<?>\", "
                "\"downloads\": 3, \"sizeKb\": 0, \"date\": \"2026-03-09\", \"area\": \"Ärger & \\\"Spaß\\\"\"}\n"
                "  ]\n}\n"),
            std::string::npos)
      << JsonFile("TOPDL");
  // The area sums are divided by 1000 once, at the end: 123456 + 999 = 124455 bytes give 124,
  // where adding rounded files would give 123. Likewise 123456 x 12 + 999 x 3 = 1484469 gives
  // 1484. This layout has no heading row, so the title is the output name.
  EXPECT_NE(JsonFile("AREAS").find(
                "  \"kind\": \"areaList\",\n"
                "  \"title\": \"AREAS\",\n"
                "  \"rows\": [\n"
                "    {\"rank\": 1, \"area\": \"Ärger & \\\"Spaß\\\"\", \"files\": 2, \"sizeKb\": 124, "
                "\"downloads\": 15, \"downloadsKb\": 1484}\n"
                "  ]\n}\n"),
            std::string::npos)
      << JsonFile("AREAS");
}

// Download counts 9, 8, 7 and 6 alternate between the two areas, so each row needs another header
// file than the row before. A filler that held on to the previous area or uploader would show up
// here.
TEST_F(FileStatistics, RowsTakingTurnsBetweenAreasEachShowTheirOwnFileAndUploader) {
  UserRecord anna = User("Anna Alt"), bernd = User("Bernd Bauer");
  anna.location = "Kiel";
  bernd.location = "Husum";
  WriteUsers({anna, bernd});
  WriteAreas({Area("Eins"), Area("Zwei")});
  WriteHeaders(1, {File("A.ZIP", 1000, 9, Stamp(2026, 3, 1), "Anna Alt"),
                   File("C.ZIP", 1000, 7, Stamp(2026, 3, 1), "Bernd Bauer")});
  WriteHeaders(2, {File("B.ZIP", 1000, 8, Stamp(2026, 3, 1), "Bernd Bauer"),
                   File("D.ZIP", 1000, 6, Stamp(2026, 3, 1), "Anna Alt")});
  // The heading shows entry 1 before the entries follow.
  WriteLayouts({{kFileLayoutFirst + kMostDownloaded,
                 Layout({"Top: %A", "%P %F        %A     %G"}, 10, "TOPDL")},
                {kFileLayoutFirst + kNewestFiles, Layout({"%P %F        %A     %G"}, 2, "NEWEST")}});
  BuildUserStatistics();
  BuildFileStatistics();
  EXPECT_EQ(AsciiLines("TOPDL"), (std::vector<std::string>{
                                     "Top: Eins",
                                     " 1 A.ZIP     Eins   Kiel",
                                     " 2 B.ZIP     Zwei   Husum",
                                     " 3 C.ZIP     Eins   Husum",
                                     " 4 D.ZIP     Zwei   Kiel",
                                 }));
  // The next list reads the same files again.
  EXPECT_EQ(AsciiLines("NEWEST"), (std::vector<std::string>{
                                      " 1 A.ZIP     Eins   Kiel",
                                      " 2 C.ZIP     Eins   Husum",
                                  }));
}

// Area numbers run against the positions in files.ra, so a lookup by position would swap the two
// names.
TEST_F(FileStatistics, RowsNameTheAreaByItsNumber) {
  // Position 1 holds area 2 and position 2 area 1.
  AreaIndexAvailable = true;
  WriteAreas({Area("Zwei", 2), Area("Eins", 1)});
  WriteHeaders(1, {File("ONE.ZIP", 1000, 5)});
  WriteHeaders(2, {File("TWO.ZIP", 2000, 3), File("TWO2.ZIP", 3000, 1)});
  // The aligned name is 12 characters wide even for short names, which is why the template leaves
  // that much room after "%F".
  SetBit(Config.OptionBits, kOptExtensionRight, 1);
  WriteLayouts({{kFileLayoutFirst + kMostDownloaded, Layout({"%P %F           %A       %U"}, 10, "TOPDL")},
                {kFileLayoutFirst + kAreasMostFiles,
                 Layout({"Bretter", "%P %A        %F   %K       %d   %D"}, 10, "AREAS")}});
  BuildFileStatistics();
  EXPECT_EQ(AsciiLines("TOPDL"), (std::vector<std::string>{
                                     " 1 ONE      ZIP Eins     03-01-26",
                                     " 2 TWO      ZIP Zwei     03-01-26",
                                     " 3 TWO2     ZIP Zwei     03-01-26",
                                 }));
  EXPECT_EQ(AsciiLines("AREAS"), (std::vector<std::string>{
                                     "Bretter",
                                     " 1 Zwei          2       5     4       9",
                                     " 2 Eins          1       1     5       5",
                                 }));
}

// Length bytes larger than the field must not make the drawing read beyond it, and a date with
// month 13 and day 0 must not upset the ranking.
TEST_F(FileStatistics, OversizedStringsAndInvalidDatesStayInBounds) {
  FileAreaRecord area = Area(std::string(40, 'N'));
  area.name.length = 255;
  WriteAreas({area});
  // Month 13 still fits the four month bits of the stamp, so the year stays 2026 and it is the
  // month and day that are impossible.
  FileHeaderRecord wide = File("ABCDEFGH.ZIP", 10, 2, Stamp(2026, 13, 0), std::string(35, 'U'));
  wide.name.length = 200;
  wide.uploader.length = 250;
  FileHeaderRecord plain = File("PLAIN.ZIP", 20, 1, Stamp(2026, 3, 9));
  WriteHeaders(1, {wide, plain});
  WriteLayouts({{kFileLayoutFirst + kMostDownloaded, Layout({"%P %F" + std::string(11, ' ') + "%N" + std::string(34, ' ') + "%A"}, 10, "WIDE")}});
  BuildFileStatistics();
  // An impossible date counts as uploaded today.
  EXPECT_EQ(Ranked(kNewestFiles), (Ranks{{1, 0}, {1, 1}}));
  EXPECT_EQ(Ranked(kOldestFiles), (Ranks{{1, 1}, {1, 0}}));
  std::vector<std::string> lines = AsciiLines("WIDE");
  // An assertion that ends the test, because the next check indexes into the lines.
  ASSERT_EQ(lines.size(), 2u);
  // Each text at most its capacity; the area name is cut at the end of the row.
  EXPECT_EQ(lines[0], " 1 ABCDEFGH.ZIP " + std::string(35, 'U') + " " + std::string(27, 'N'));
}

// Two files of 4000000000 bytes add up to more than 32 bits can hold, so both byte sums have to
// stop at 0xFFFFFFFF.
TEST_F(FileStatistics, AreaTotalsStopAtTheirLargestValue) {
  WriteAreas({Area("Huge"), Area("Small")});
  WriteHeaders(1, {File("BIG1.ISO", 4000000000u, 60000), File("BIG2.ISO", 4000000000u, 60000)});
  WriteHeaders(2, {File("TINY.TXT", 10, 1)});
  BuildFileStatistics();
  const AreaTotals& huge = AreaListTotals(kAreasLargest, 1);
  EXPECT_EQ(huge.bytes, 0xFFFFFFFFu);
  // This sum fits and stays exact, though 120000 is more than the 16-bit counter of a single file
  // could hold.
  EXPECT_EQ(huge.downloads, 120000u);
  EXPECT_EQ(huge.downloadedBytes, 0xFFFFFFFFu);
  EXPECT_EQ(AreasRanked(kAreasLargest), (std::vector<int>{1, 2}));
  EXPECT_EQ(AreasRanked(kAreasMostDownloadedK), (std::vector<int>{1, 2}));
  EXPECT_EQ(AreasRanked(kAreasFewestDownloads), (std::vector<int>{2, 1}));
}

// Aligned names pad the base to 8 characters, add a space and pad the extension to 3, making 12 in
// all; a name without an extension is filled up with blanks. Without alignment the name comes back
// unchanged.
TEST(FileNameForList, AlignsTheExtension) {
  struct Case {
    const char* name;
    const char* aligned;
  } cases[] = {{"FOO.ZIP", "FOO      ZIP"}, {"ABCDEFGH.ARJ", "ABCDEFGH ARJ"}, {"README", "README      "},
               {"A.B", "A        B  "}};
  for (const Case& c : cases) {
    EXPECT_EQ(FileNameForList(c.name, true), c.aligned);
    EXPECT_EQ(FileNameForList(c.name, false), c.name);
  }
}

}  // namespace
