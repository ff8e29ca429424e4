// The L and G tasks run for real on a generated sample BBS: the day files
// rotating at midnight (libfaketime), two lines appending to one ls0 at the
// same moment, and where the graph takes timelog.bbs from.
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "callers/call_record.h"
#include "callers/usage_graph.h"
#include "caller_log_text.h"
#include "e2e_support.h"
#include "support/message_base_check.h"
#include "statistics/layout.h"
#include "userbase/user_record.h"

namespace {

using e2e::Clock;
using e2e::KnownNames;
using e2e::Two;

// The weekday stays "Tue" and the year 26 whatever day is passed; day, month and line number are
// what the callers vary.
std::string DateLine(int day, const char* month, int line) {
  return "----------  Tue " + Two(day) + " " + month + " 26, test (line #" + std::to_string(line) + ")\r\n";
}

// Times are seconds since midnight: 36000 and 36900 give on-line at 10:00:00, the download at
// 10:00:20 and off-line at 10:15:00. Keep off at least 20 above on, or the lines fall out of time
// order. The last two lines carry no name, so their place after the on-line line is what ties them
// to the caller.
std::string CallLines(int on, int off, const std::string& name) {
  return "> " + Clock(on) + " " + name + " on-line at 14400\r\n> " + Clock(on + 20) +
         " Download FILE.ZIP\r\n> " + Clock(off) + " User off-line\r\n";
}

// The output name of the sample's last-callers layout, cut as the lists are.
std::string ListName(const e2e::SampleBbs& bbs) {
  // The layouts lie back to back in this file, so the record's offset is its index times the
  // record size; the copy relies on the generated file reaching that far.
  std::string layouts = e2e::ReadFile(bbs.Path("TAVIK/tavik!ra.cf2"));
  LayoutConfig layout{};
  std::memcpy(&layout, layouts.data() + kLastCallersLayout * sizeof(LayoutConfig), sizeof layout);
  // Seven characters leave room for the day letter as the eighth, the limit of a DOS base name.
  return layout.OutputName.str().substr(0, 7);
}

// Looks at the day files and their text lists by day letter. It keeps a reference, so the sample
// must outlive it. Case matters on the host: the data file ends in a small b, the list in a
// capital B.
struct DayFiles {
  const e2e::SampleBbs& bbs;
  std::vector<CallRecord> Read(char letter) const {
    return basecheck::Records<CallRecord>(e2e::ReadFile(bbs.Path(std::string("TAVIK/tavik!ra.ls") + letter)));
  }
  bool ListExists(char letter) const {
    return std::filesystem::exists(bbs.Path("TAVIK/DISPLAY/" + ListName(bbs) + letter + ".asc"));
  }
  // Clears the lists so that one found later must come from the next run. Removing a file that
  // does not exist is no error.
  void RemoveLists() const {
    for (char letter : {'0', '1', '2', 'B'})
      std::filesystem::remove(bbs.Path("TAVIK/DISPLAY/" + ListName(bbs) + letter + ".asc"));
  }
};

TEST(LastCallersRun, TheFirstRunAfterMidnightRotatesTheDayFiles) {
  E2E_NEED_TOOL(!e2e::FakeTimeLibrary().empty(), "libfaketime");
  e2e::SampleBbs bbs("--users 40 --calls 5 --days 1 --lines 1");
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  std::vector<std::string> names = KnownNames(bbs, 3);
  ASSERT_EQ(names.size(), 3u);
  std::string log = DateLine(21, "Dec", 1) + CallLines(10 * 3600, 10 * 3600 + 900, names[0]) +
                    CallLines(22 * 3600, 22 * 3600 + 600, names[1]);
  e2e::WriteFile(bbs.Path("RA/LOG1.TXT"), log);
  DayFiles days{bbs};

  e2e::RunResult r = bbs.Run("-L", e2e::FakeTime("2026-12-21 23:00:00"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(e2e::Contains(r.output, "∙ 2 Anrufer heute")) << r.output;
  EXPECT_EQ(days.Read('0').size(), 2u);
  EXPECT_TRUE(days.ListExists('0'));
  EXPECT_FALSE(days.ListExists('1'));

  // The whole log is written again with the new lines at its end, so the second run meets the
  // first two calls once more. The 23:30 call still belongs to the 21st; the one from 00:10 to
  // 00:20 follows the new date line.
  log += CallLines(23 * 3600 + 30 * 60, 23 * 3600 + 40 * 60, names[2]) + DateLine(22, "Dec", 1) +
         CallLines(600, 1200, names[0]);
  e2e::WriteFile(bbs.Path("RA/LOG1.TXT"), log);
  days.RemoveLists();
  r = bbs.Run("-L", e2e::FakeTime("2026-12-22 00:30:00"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // Two calls from the first run plus the late one; a higher count would mean that the log's
  // earlier calls were taken in twice.
  EXPECT_EQ(days.Read('1').size(), 3u);  // with the call that ended 23:40
  EXPECT_EQ(days.Read('0').size(), 1u);
  EXPECT_EQ(days.Read('b').size(), 3u);  // lsb made at the first day change
  EXPECT_TRUE(days.Read('2').empty());
  for (char letter : {'0', '1', '2', 'B'}) EXPECT_TRUE(days.ListExists(letter)) << letter;

  // A further run on the same day must not rotate again: ls0 keeps its single call and the other
  // three lists are not rewritten.
  days.RemoveLists();
  r = bbs.Run("-L", e2e::FakeTime("2026-12-22 09:00:00"));
  ASSERT_EQ(r.exitCode, 0) << r.output;
  EXPECT_EQ(days.Read('0').size(), 1u);
  EXPECT_TRUE(days.ListExists('0'));
  for (char letter : {'1', '2', 'B'}) EXPECT_FALSE(days.ListExists(letter)) << letter;
}

TEST(LastCallersRun, TwoLinesAppendToOneDayFileAtOnce) {
  e2e::SampleBbs bbs("--users 200 --calls 5 --days 1 --lines 2");
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  std::vector<std::string> names = KnownNames(bbs, 50);
  ASSERT_GE(names.size(), 10u);
  // Today, for the program's clock; faked when possible so midnight cannot interfere.
  std::vector<std::pair<std::string, std::string>> env;
  int day = 22, month = 12;
  if (!e2e::FakeTimeLibrary().empty()) {
    env = e2e::FakeTime("2026-12-22 23:59:00");
  } else {
    ASSERT_FALSE(e2e::ToolsRequired()) << "libfaketime is missing (TAVIKRA_REQUIRE_TOOLS is set)";
    std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    day = local.tm_mday;
    month = local.tm_mon + 1;
  }
  static const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                  "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const int calls = 3000;
  for (int line = 1; line <= 2; ++line) {
    std::string log = DateLine(day, kMonths[month - 1], line);
    for (int n = 0; n < calls; ++n)
      log += CallLines(n * 28 + line, n * 28 + line + 25, names[static_cast<size_t>(n) % names.size()]);
    e2e::WriteFile(bbs.Path("RA/LOG" + std::to_string(line) + ".TXT"), log);
  }
  // The first program runs in the background while the second starts. wait yields the first one's
  // exit code, and OR-ing both makes the command fail if either did.
  e2e::RunResult r = bbs.Run(
      "-c " + e2e::Quote("./tavik!ra -L -N1 & one=$!; ./tavik!ra -L -N2; two=$?; wait $one; "
                         "exit $(( $? | two ))"),
      env, "sh");
  ASSERT_EQ(r.exitCode, 0) << r.output;

  std::string bytes = e2e::ReadFile(bbs.Path("TAVIK/tavik!ra.ls0"));
  // 6000 records exactly: an append that overwrote the other line's would leave the file shorter.
  ASSERT_EQ(bytes.size(), 2u * calls * sizeof(CallRecord));
  std::set<std::string> known(names.begin(), names.end());
  std::map<int, std::set<std::string>> logoffs;
  for (const CallRecord& call : basecheck::Records<CallRecord>(bytes)) {
    ASSERT_TRUE(call.line == 1 || call.line == 2);
    ASSERT_TRUE(known.count(call.name.str())) << call.name.str();
    ASSERT_EQ(call.LogoffDay, day);
    ASSERT_EQ(call.rate, 14400);
    // The seconds are needed in the key, as two calls of a line can end within the same minute. A
    // lost or doubled call would leave the set smaller than 3000.
    logoffs[call.line].insert(call.logoffTime.str() + ":" + std::to_string(call.LogoffSeconds));
  }
  EXPECT_EQ(logoffs[1].size(), static_cast<size_t>(calls));
  EXPECT_EQ(logoffs[2].size(), static_cast<size_t>(calls));
}

// Zeroed first, so the start date and one busy entry are all that is set. The date serves as a
// marker for which file the graph was made from.
TimeLogRecord GraphSource(const char* start) {
  TimeLogRecord record;
  std::memset(&record, 0, sizeof record);
  record.startDate.assign(start);
  record.busyMinutes[20] = 300;
  return record;
}

// A smaller size writes a file cut short; it must not exceed the record, whose bytes are read
// directly.
void WriteTimeLog(const std::string& path, const TimeLogRecord& record, size_t size = sizeof(TimeLogRecord)) {
  e2e::WriteFile(path, std::string(reinterpret_cast<const char*>(&record), size));
}

TEST(UsageGraphRun, TimeLogOfTheWorkingDirectoryFirstThenTheSystemDirectory) {
  e2e::SampleBbs bbs("--users 20 --calls 20 --days 2 --lines 1");
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  // With day-month order off, the checks below expect the date in the graph just as it was stored.
  e2e::ChangeConfig(bbs, [](SetupConfig& c) { e2e::SetOption(c, kOptDateFormatDMY, false); });
  WriteTimeLog(bbs.Path("RA/TIMELOG.BBS"), GraphSource("01-02-26"));
  WriteTimeLog(bbs.Path("TAVIK/timelog.bbs"), GraphSource("03-04-26"));
  std::string graph = bbs.Path("TAVIK/DISPLAY/graph1.asc");

  ASSERT_EQ(bbs.Run("-G").exitCode, 0);
  EXPECT_TRUE(e2e::Contains(e2e::ReadFile(graph), "03-04-26\r\n"));
  std::filesystem::remove(bbs.Path("TAVIK/timelog.bbs"));
  ASSERT_EQ(bbs.Run("-G -N1").exitCode, 0);
  EXPECT_TRUE(e2e::Contains(e2e::ReadFile(graph), "01-02-26\r\n"));

  // Cut short: neither form of the file, the former graph stays.
  WriteTimeLog(bbs.Path("RA/TIMELOG.BBS"), GraphSource("05-06-26"), 70);
  // The damaged file is reported, yet the run still ends with 0. The graph keeps the date of the
  // run before, not 05-06-26.
  e2e::RunResult r = bbs.Run("-G");
  EXPECT_EQ(r.exitCode, 0) << r.output;
  EXPECT_TRUE(e2e::Contains(r.output, "timelog.bbs beschädigt, kein Graph")) << r.output;
  EXPECT_TRUE(e2e::Contains(e2e::ReadFile(graph), "01-02-26\r\n"));
}

}  // namespace
