/*
 * Checks the usage graph at three levels: the arithmetic and single rows on records built in
 * memory, the decoding of both timelog.bbs forms, and whole runs of DrawUsageGraph against a fake
 * file system and clock. TimeLog builds the short record that most tests start from, and
 * Y2kTimeLog turns it into the long form. The whole runs depend on global directories, line number
 * and web settings, which the fixture or the test sets before drawing. Rows are mostly compared as
 * UTF-8, so that expected box characters can be read in the source.
 */
#include "callers/usage_graph.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "core/cp437.h"
#include "core/helpers.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"
#include "core/web_settings.h"
#include "support/fake_os.h"
#include "support/page_cells.h"

namespace {

TimeLogRecord TimeLog(std::initializer_list<std::pair<int, uint16_t>> minutes,
                      const char* start = "12-22-26") {
  TimeLogRecord record;
  // Zeroes the whole record, since later tests compare and write it byte by byte.
  std::memset(&record, 0, sizeof record);
  record.startDate.assign(start);
  for (auto [hour, count] : minutes) record.busyMinutes[hour] = count;
  return record;
}

std::string Utf8(const std::string& cp437) { return cp437::ToUtf8(cp437); }

TEST(UsageGraph, HeightsAndScale) {
  struct Case {
    TimeLogRecord timeLog;
    uint16_t days;
    uint8_t scale;
    std::vector<std::pair<int, int>> heights;  // hour, height
  } cases[] = {
      // The start day itself: percent is ten times the minutes.
      {TimeLog({{5, 3}}), 0, 2, {{5, 15}, {4, 0}}},
      {TimeLog({}), 30, 1, {{0, 0}, {23, 0}}},
      // 35 % at the busiest hour: 2 % a row.
      {TimeLog({{20, 67}, {21, 10}}), 3, 2, {{20, 17}, {21, 2}}},
      // Ten times 7000 minutes is beyond 16 bits.
      {TimeLog({{13, 7000}}), 120, 5, {{13, 19}}},
      // More minutes than the hours had (a damaged file) stop at the top.
      {TimeLog({{1, 60000}}), 1, 5, {{1, 20}}},
  };
  // Traces of the less obvious cases: 67 minutes in 3 days give n = 19 and 35 percent, so scale 2
  // and height 670 / 38 = 17. 7000 minutes in 120 days give n = 721 and 97 percent, so scale 5 and
  // height 70000 / 3605 = 19. 60000 minutes in one day would reach 17142 rows and are cut to 20.
  for (const Case& c : cases) {
    UsageGraph graph = ComputeUsageGraph(c.timeLog, c.days);
    EXPECT_EQ(graph.scale, c.scale) << c.days;
    for (auto [hour, height] : c.heights) EXPECT_EQ(graph.heights[hour], height) << hour;
  }
}

TEST(UsageGraph, RowsOfTheCurve) {
  UsageGraph quiet = ComputeUsageGraph(TimeLog({}), 10);
  EXPECT_EQ(quiet.average, 0);
  // Row 0 is curve, average row and labelled row at once; the curve character wins over the
  // average's dashes.
  EXPECT_EQ(Utf8(GraphRow(quiet, 0)), "  0%┼" + Utf8(std::string(71, '\xc4')) + "┼ φ");
  std::string blanks(71, ' ');
  // The grid columns lie at the steps into hours 6, 12 and 18.
  for (int column : {18, 36, 54}) blanks[column - 1] = '\xfa';
  EXPECT_EQ(Utf8(GraphRow(quiet, 1)), "    │" + Utf8(blanks) + "│");
  std::string dots(71, '\xfa');
  EXPECT_EQ(Utf8(GraphRow(quiet, 20)), " 20%┼" + Utf8(dots) + "│");

  // Hour 0 at height 0, hour 1 at 5: the step is in column 3.
  UsageGraph step{};
  step.scale = 1;
  // Set by hand to a row that is neither labelled nor touched by the curve, so the average's
  // dashes stay out of the rows checked for the step.
  step.average = 7;
  for (int h = 1; h < 24; ++h) step.heights[h] = 5;
  std::string row0 = GraphRow(step, 0), row5 = GraphRow(step, 5), row3 = GraphRow(step, 3);
  EXPECT_EQ(Utf8(row0.substr(5, 4)), "──┘·");
  EXPECT_EQ(Utf8(row5.substr(5, 4)), "··┌─");
  EXPECT_EQ(Utf8(row3.substr(5, 4)), "  │ ");
  EXPECT_EQ(Utf8(row3.substr(5 + 17, 1)), "·");  // grid mark in column 18
  EXPECT_EQ(Utf8(GraphRow(step, 7)), "    │" + std::string(71, '-') + "┼ φ");
  UsageGraph down{};
  down.scale = 2;
  // What ComputeUsageGraph would find too: a single hour of height 20 averages 20 / 24 = 0.
  down.average = 0;
  down.heights[0] = 20;
  EXPECT_EQ(Utf8(GraphRow(down, 20).substr(0, 9)), " 40%┼──┐·");
  EXPECT_EQ(Utf8(GraphRow(down, 0).substr(5, 4)), "--└─");
}

TEST(UsageGraph, AnsiLinesAreBandedAndCompressed) {
  struct Case {
    int line;
    std::string text, ansi;
  } cases[] = {
      {0, "ab", "\x1b[0m\x1b[2J\x1b[0;36mab\r\n"},
      {1, "abcdefgh", "abcde\x1b[0;1;36mfgh\r\n"},
      {7, "    x     y", "    x\x1b[5C\x1b[0;1my\r\n"},
      {18, "a     ", "\x1b[0;1;36ma     \r\n"},
      {23, std::string(80, 'z'), ""},
  };
  for (const Case& c : cases) {
    GraphFiles files;
    // Any line but 0 also leaves out the reset and screen clearing that begin the ANSI file.
    files.line = c.line;
    WriteGraphLine(files, c.text);
    if (c.text.size() >= 80) {
      // The 80-column case checks just the missing line break; its ansi member is not compared.
      EXPECT_EQ(files.ascii.pending, c.text);
      EXPECT_EQ(files.ansi.pending.find('\r'), std::string::npos);
    } else {
      EXPECT_EQ(files.ascii.pending, c.text + "\r\n");
      EXPECT_EQ(files.ansi.pending, c.ansi) << c.line;
    }
    EXPECT_EQ(files.line, c.line + 1);
  }
}

class DrawUsageGraphTest : public ::testing::Test {
 protected:
  ScopedFakeOs fake;
  void SetUp() override {
    std::filesystem::create_directories(fake->Host("RA"));
    std::filesystem::create_directories(fake->Host("DISPLAY"));
    SystemDir = "C:\\RA\\";
    AnsiDir = "C:\\DISPLAY\\";
    LineNumber = 3;
  }
  // A smaller size writes a log that is cut short.
  void WriteTimeLog(const TimeLogRecord& record, size_t size = sizeof(TimeLogRecord)) {
    WriteHostBytes(fake->Host("RA/timelog.bbs"),
                   std::string_view(reinterpret_cast<const char*>(&record), size));
  }
};

TEST_F(DrawUsageGraphTest, WritesBothFilesOfTheLine) {
  SetBit(Config.OptionBits, kOptDateFormatDMY, 1);
  fake->SetClock(2026, 12, 22);
  WriteTimeLog(TimeLog({{10, 600}}, "12-02-26"));  // 20 days: N = 121, 49 % at 10 o'clock
  DrawUsageGraph();
  std::string ascii = ReadHostBytes(fake->Host("DISPLAY/graph3.asc"));
  std::string ansi = ReadHostBytes(fake->Host("DISPLAY/graph3.ans"));
  std::vector<std::string> lines;
  // Collects only text ended by a line break; anything after the last one would not be counted.
  for (size_t p = 0, e; (e = ascii.find("\r\n", p)) != std::string::npos; p = e + 2)
    lines.push_back(Utf8(ascii.substr(p, e - p)));
  // The heading, rows 20 down to 0 and the hour axis make 23 lines.
  ASSERT_EQ(lines.size(), 23u);
  EXPECT_EQ(lines[0], "                       Dαil¥ UsαGε GτapH s¡∩cε 02.12.26");
  // 49 percent needs scale 3, so the top row is labelled 20 * 3 = 60.
  EXPECT_EQ(lines[1].rfind(" 60%┼·", 0), 0u);
  EXPECT_EQ(lines[21].rfind("  0%┼", 0), 0u);
  EXPECT_EQ(lines[22], "    └00-01-02-03-04-05-06-07-08-09-10-11-12-13-14-15-16-17-18-19-20-21-22-23┘");
  EXPECT_EQ(ansi.rfind("\x1b[0m\x1b[2J", 0), 0u);
  EXPECT_EQ(ansi.size() - ansi.find_last_of('\n'), 1u);
  EXPECT_NE(fake->output.find("■ Auslastung"), std::string::npos);
}

TEST_F(DrawUsageGraphTest, ThePageHoldsTheAnsiFilesCells) {
  fake->SetClock(2026, 12, 22);
  WriteTimeLog(TimeLog({{3, 40}, {10, 600}, {11, 200}, {22, 90}}, "12-02-26"));
  std::string web = fake->Host("www/bbs");
  std::filesystem::create_directories(web);
  // The settings are global, so they are put back after each drawing, before the checks.
  SetActiveWebSettings({web, "", "", BrightMode::kBlink});
  DrawUsageGraph();
  SetActiveWebSettings({});
  std::string html = ReadHostBytes(web + "/graph3.html");
  pagecells::ExpectSameScreen(ReadHostBytes(fake->Host("DISPLAY/graph3.ans")), html, false);
  EXPECT_NE(html.find("<title>Dαil¥ UsαGε GτapH s¡∩cε 12-02-26</title>"), std::string::npos);
  // Messages about trouble carry an exclamation mark, so none may show up in a run that succeeds.
  EXPECT_EQ(fake->output.find("!"), std::string::npos) << fake->output;

  // A directory that cannot be written costs the page, not the graph.
  std::filesystem::remove(fake->Host("DISPLAY/graph3.ans"));
  SetActiveWebSettings({fake->Host("nowhere"), "", "", BrightMode::kBlink});
  DrawUsageGraph();
  SetActiveWebSettings({});
  EXPECT_TRUE(HostFileExists(fake->Host("DISPLAY/graph3.ans")));
  EXPECT_NE(fake->output.find("nicht vorhanden"), std::string::npos) << fake->output;
}

TEST_F(DrawUsageGraphTest, MissingTimeLogOrDisplayDirectory) {
  // No log has been written yet; the task returns before it creates any graph file.
  DrawUsageGraph();
  EXPECT_NE(fake->output.find("Datei C:\\RA\\timelog.bbs nicht gefunden"), std::string::npos);
  EXPECT_FALSE(HostFileExists(fake->Host("DISPLAY/graph3.asc")));
  WriteTimeLog(TimeLog({}));
  AnsiDir = "C:\\NOWHERE\\";
  // Halt ends the process, so this runs as a death test in a child process that must exit with
  // 101.
  EXPECT_EXIT(DrawUsageGraph(), ::testing::ExitedWithCode(101), "");
}

// The same counters in the 2.62 form, with the start date "MM-DD-YYYY".
std::string Y2kTimeLog(const TimeLogRecord& shortForm, const char* start) {
  TimeLog262Record record;
  std::memset(&record, 0, sizeof record);
  record.startDate.assign(start);
  std::memcpy(record.busyMinutes, shortForm.busyMinutes, sizeof record.busyMinutes);
  std::memcpy(record.weekdays, shortForm.weekdays, sizeof record.weekdays);
  return std::string(reinterpret_cast<const char*>(&record), sizeof record);
}

TEST(DecodeTimeLog, BothFormsByTheDateLengthAnythingElseIsDamaged) {
  // The last hour and the last weekday byte hold values of their own, so a copy that is too short
  // or shifted shows in the comparison.
  TimeLogRecord counters = TimeLog({{0, 7}, {23, 65535}}, "11-30-99");
  counters.weekdays[13] = 0x42;
  const std::string shortForm(reinterpret_cast<const char*>(&counters), sizeof counters);
  const std::string y2k = Y2kTimeLog(counters, "11-30-1999");
  auto withLength = [](std::string bytes, uint8_t length) {
    bytes[0] = static_cast<char>(length);
    return bytes;
  };
  struct Case {
    const char* what;
    std::string bytes;
    bool valid;
  } cases[] = {
      {"2.50 form", shortForm, true},
      {"2.50 form with more bytes behind it", shortForm + "xy", true},
      {"2.62 form", y2k, true},
      {"2.62 form with more bytes behind it", y2k + std::string(20, '\1'), true},
      {"2.50 form cut short", shortForm.substr(0, 70), false},
      {"2.62 form cut short", y2k.substr(0, 72), false},
      {"2.62 date length in a file of 71 bytes", withLength(shortForm, 10), false},
      {"date length 9", withLength(y2k, 9), false},
      {"date length 0", withLength(y2k, 0), false},
      {"empty", "", false},
  };
  for (const Case& c : cases) {
    TimeLogRecord record;
    ASSERT_EQ(DecodeTimeLog(c.bytes, record), c.valid) << c.what;
    if (!c.valid) continue;
    // Both forms must give the same 71 bytes, with the date shortened to 11-30-99.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&record), sizeof record), shortForm) << c.what;
  }
}

TEST_F(DrawUsageGraphTest, BothFormsOfTheTimeLogDrawTheSameGraph) {
  SetBit(Config.OptionBits, kOptDateFormatDMY, 1);
  fake->SetClock(2026, 12, 22);
  const TimeLogRecord counters = TimeLog({{9, 300}, {10, 600}, {21, 45}}, "12-02-26");
  std::string graphs[2];
  for (int form = 0; form < 2; ++form) {
    if (form == 0) WriteTimeLog(counters);
    else WriteHostBytes(fake->Host("RA/timelog.bbs"), Y2kTimeLog(counters, "12-02-2026"));
    DrawUsageGraph();
    // Read inside the loop, because the next run replaces the same two files.
    graphs[form] = ReadHostBytes(fake->Host("DISPLAY/graph3.asc")) + ReadHostBytes(fake->Host("DISPLAY/graph3.ans"));
  }
  // The line break right after the date shows that no century reaches the heading.
  EXPECT_NE(graphs[0].find("s¡∩cε 02.12.26\r\n"_cp.str()), std::string::npos);
  EXPECT_EQ(graphs[1], graphs[0]);
}

TEST_F(DrawUsageGraphTest, ADamagedTimeLogIsReportedAndDrawsNoGraph) {
  const TimeLogRecord counters = TimeLog({{10, 600}});
  const std::string shortForm(reinterpret_cast<const char*>(&counters), sizeof counters);
  // Each form one byte short, a date length of 9 in a file long enough for either form, and an
  // empty file.
  for (const std::string& bytes : {shortForm.substr(0, 70), Y2kTimeLog(counters, "12-02-2026").substr(0, 72),
                                   std::string(80, '\x09'), std::string()}) {
    WriteHostBytes(fake->Host("RA/timelog.bbs"), bytes);
    // Cleared each time, so that a message from the round before cannot satisfy the check.
    fake->output.clear();
    DrawUsageGraph();
    EXPECT_NE(fake->output.find("  ! Datei C:\\RA\\timelog.bbs beschädigt, kein Graph\n"), std::string::npos)
        << fake->output;
    EXPECT_FALSE(HostFileExists(fake->Host("DISPLAY/graph3.asc"))) << bytes.size();
    EXPECT_FALSE(HostFileExists(fake->Host("DISPLAY/graph3.ans"))) << bytes.size();
  }
}

}  // namespace
