/*
 * Draws the hourly usage curve from RemoteAccess's timelog.bbs into an ASCII file, an ANSI file
 * and, where a web page can be opened, an HTML page. DrawUsageGraph reads and decodes the log
 * before it creates an output, so a missing or damaged log leaves existing graphs alone. The
 * counters become row heights once, GraphRow renders them row by row, and WriteGraphLine feeds
 * each line to the outputs. GraphFiles carries line count and colour onward, so lines must be
 * written from the top down.
 */
#include "callers/usage_graph.h"

#include <algorithm>
#include <cstring>

#include "core/cp437.h"
#include "core/dates.h"
#include "core/file_access.h"
#include "core/helpers.h"
#include "core/program.h"
#include "core/replace_file.h"
#include "core/report.h"
#include "core/state.h"
#include "core/tasks.h"

namespace {

constexpr uint8_t kDot = 0xFA;  // "·"
// Shares its index with kBandAttributes, so both change together. Each sequence starts with 0 to
// drop the brightness of the band before.
constexpr std::string_view kBandColours[4] = {"\x1b[0;36m", "\x1b[0;1;36m", "\x1b[0;1m",
                                              "\x1b[0;1;36m"};
constexpr uint8_t kBandAttributes[4] = {0x03, 0x0B, 0x0F, 0x0B};  // the same as PC attributes
constexpr size_t kGraphFlushAbove = 2048;

// The character of column i where the curve runs from height a to height b.
uint8_t CurveCharacter(int a, int b, int p, uint8_t otherwise) {
  if ((a > p && p > b) || (a < p && p < b)) return 0xB3;  // │
  if (a == p && p == b) return 0xC4;                      // ─
  if (a == p && p > b) return 0xBF;                       // ┐
  if (a == p && p < b) return 0xD9;                       // ┘
  if (a < p && p == b) return 0xDA;                       // ┌
  if (a > p && p == b) return 0xC0;                       // └
  return otherwise;
}

// From five blanks on, the cursor move is shorter: ESC[5C takes four bytes, no more than four
// blanks do.
void PutHeldBlanks(DisplaySink& out, int count) {
  if (count >= 5)
    out.Put("\x1b[" + LongToStr(count) + "C");
  else
    out.Put(std::string(static_cast<size_t>(count), ' '));
}

bool OpenTimeLog(DosFile& file) {
  // Where RemoteAccess was started, else its system directory.
  std::string name = "timelog.bbs";
  if (!FileExists(name)) name = SystemDir + name;
  return OpenFileOrReport(file, name, 1, os::kModeDenyNone, kOpenExisting);
}

std::string GraphPageName() { return "graph" + WordToStr(LineNumber) + ".html"; }

// Shown to callers at any moment: replaced whole, never rewritten in place.
void CreateGraphFile(ReplacementFile& file, DisplaySink& sink, std::string_view extension) {
  std::string name = AnsiDir + "graph" + WordToStr(LineNumber) + std::string(extension);
  if (!OpenReplacementOrReport(file, name)) Halt(101);
  // The sink points into the replacement file, which therefore has to outlive it.
  sink.file = &file.file;
  sink.flushAbove = kGraphFlushAbove;
}

std::string GraphHeading(const TimeLogRecord& timeLog) {
  return "Dαil¥ UsαGε GτapH s¡∩cε "_cp.str() + DisplayDate(timeLog.startDate.view());
}

void WriteGraph(GraphFiles& files, const UsageGraph& graph, const TimeLogRecord& timeLog) {
  WriteGraphLine(files, std::string(23, ' ') + GraphHeading(timeLog));
  for (int p = kGraphTop; p >= 0; --p) WriteGraphLine(files, GraphRow(graph, p));
  // Hour h has its digits in columns 3h+1 and 3h+2 and its dash in column 3h+3, where GraphRow
  // draws the step to the next hour.
  WriteGraphLine(
      files, "    └00-01-02-03-04-05-06-07-08-09-10-11-12-13-14-15-16-17-18-19-20-21-22-23┘"_cp);
}

}  // namespace

bool DecodeTimeLog(std::string_view bytes, TimeLogRecord& record) {
  std::memset(&record, 0, sizeof record);
  const uint8_t dateLength = bytes.empty() ? 0 : static_cast<uint8_t>(bytes[0]);
  if (dateLength == 8 && bytes.size() >= sizeof(TimeLogRecord)) {
    std::memcpy(&record, bytes.data(), sizeof record);
    return true;
  }
  if (dateLength != 10 || bytes.size() < sizeof(TimeLog262Record)) return false;
  TimeLog262Record y2k;
  std::memcpy(&y2k, bytes.data(), sizeof y2k);
  // The graph shows and counts the same date as from the short form.
  const std::string_view date = y2k.startDate.view();
  // Leaves out the century: 11-30-1999 becomes 11-30-99. TextToDate reads eight characters at most
  // and would take 19 for the year of the long text.
  record.startDate.assign(std::string(date.substr(0, 6)) + std::string(date.substr(8, 2)));
  std::memcpy(record.busyMinutes, y2k.busyMinutes, sizeof record.busyMinutes);
  std::memcpy(record.weekdays, y2k.weekdays, sizeof record.weekdays);
  return true;
}

UsageGraph ComputeUsageGraph(const TimeLogRecord& timeLog, uint16_t days) {
  UsageGraph graph{};
  // minutes * 10 / n approximates minutes * 100 / (60 * days); the added 1 keeps the divisor above
  // zero on the start day. 600 minutes in 20 days give n = 121 and 6000 / 121 = 49 percent.
  uint32_t n = 6u * days + 1u;
  uint32_t highest = 0;
  for (uint16_t minutes : timeLog.busyMinutes) highest = std::max(highest, minutes * 10u / n);
  graph.scale = 5;
  // Takes the smallest scale whose 20 rows reach above the peak: for 49 percent, 20 and 40 are too
  // low and 60 fits, so the scale is 3 and the height 6000 / 363 = 16. From 100 percent up none
  // fits and 5 remains, the one case where the limit below can cut.
  for (uint8_t s = 1; s <= 5; ++s) {
    if (20u * s > highest) {
      graph.scale = s;
      break;
    }
  }
  uint32_t sum = 0;
  for (int h = 0; h < 24; ++h) {
    // Counts beyond any real day (a damaged file) stop at the top row.
    uint32_t height = timeLog.busyMinutes[h] * 10u / (n * graph.scale);
    graph.heights[h] = static_cast<uint8_t>(std::min<uint32_t>(height, kGraphTop));
    sum += graph.heights[h];
  }
  graph.average = static_cast<uint8_t>(sum / 24);
  return graph;
}

std::string GraphRow(const UsageGraph& graph, int p) {
  bool labelled = p % 5 == 0;
  bool averageRow = p == graph.average;
  std::string row = labelled ? FormatNumber(p * graph.scale, 3) + "%┼"_cp.str() : "    │"_cp.str();
  uint8_t fill = averageRow ? '-' : labelled ? kDot : ' ';
  uint8_t grid = averageRow ? '-' : kDot;
  for (int i = 1; i <= kGraphColumns; ++i) {
    // The two heights can differ just where i is a multiple of 3: column 3 runs from hour 0 to
    // hour 1. Column 71 yields index 23 twice, so the last hour is never passed.
    int a = graph.heights[(i - 1) / 3];
    int b = graph.heights[i / 3];
    row += static_cast<char>(CurveCharacter(a, b, p, i % 18 == 0 ? grid : fill));
  }
  row += averageRow ? "┼ φ"_cp.str() : "│"_cp.str();
  return row;
}

void WriteGraphLine(GraphFiles& files, std::string_view line) {
  files.ascii.Put(line);
  if (files.line == 0) files.ansi.Put("\x1b[0m\x1b[2J");
  uint8_t cells[80], attributes[80];
  const size_t cellCount = std::min<size_t>(line.size(), sizeof cells);
  // The bands move one column to the left with every line.
  int counter = files.line;
  int held = 0;
  bool changeDue = false;
  for (size_t j = 0; j < line.size(); ++j, ++counter) {
    // A band border inside a blank run is only noted; the colour goes out with the next character
    // written, chosen by the counter there.
    if (counter % 6 == 0) changeDue = true;
    if (j < cellCount) {
      cells[j] = static_cast<uint8_t>(line[j]);
      attributes[j] = files.attribute;  // a held blank shows nothing but black
    }
    // The last character is written even when blank, which also releases the blanks held before
    // it.
    if (line[j] == ' ' && j + 1 < line.size()) {
      ++held;
      continue;
    }
    PutHeldBlanks(files.ansi, held);
    held = 0;
    if (changeDue) {
      files.ansi.Put(kBandColours[(counter % 24) / 6]);
      files.attribute = kBandAttributes[(counter % 24) / 6];
      if (j < cellCount) attributes[j] = files.attribute;
    }
    changeDue = false;
    files.ansi.Put(line[j]);
  }
  if (files.withPage) {
    int length = static_cast<int>(cellCount);
    while (length > 0 && cells[length - 1] == ' ') --length;
    PutHtmlRow(files.html, files.htmlRows, cells, attributes, length);
  }
  // A line of 80 fills the screen width and the terminal wraps by itself; a line break would add
  // an empty row.
  if (line.size() < 80) {
    files.ascii.Put("\r\n");
    files.ansi.Put("\r\n");
  }
  ++files.line;
}

void DrawUsageGraph() {
  WriteHeading("Auslastung"_cp);
  DosFile source;
  if (!OpenTimeLog(source)) return;
  char bytes[sizeof(TimeLog262Record)];
  const size_t got = ReadBytes(source, bytes, sizeof bytes);
  CloseFile(source);
  TimeLogRecord timeLog;
  if (!DecodeTimeLog(std::string_view(bytes, got), timeLog)) {
    WriteLine("  ! Datei "_cp.str() + source.name + " beschädigt, kein Graph"_cp.str());
    return;
  }
  UsageGraph graph = ComputeUsageGraph(timeLog, DaysSinceText(timeLog.startDate.view()));

  ReplacementFile ascii, ansi, page;
  GraphFiles files;
  CreateGraphFile(ascii, files.ascii, ".asc");
  CreateGraphFile(ansi, files.ansi, ".ans");
  // The page is one more output of the same lines; its directory failing
  // costs only the page.
  files.withPage = OpenWebPage(page, files.html, GraphPageName());
  if (files.withPage) PutHtmlHead(files.html, GraphHeading(timeLog), IsoTimeNow());
  WriteGraph(files, graph, timeLog);
  files.ascii.Flush();
  files.ansi.Flush();
  ReplacementFile* both[] = {&ascii, &ansi};
  // Runs after both flushes, because bytes still pending in a sink would be missing from the files
  // put in place.
  if (!CommitReplacementsOrReport(both, 2)) Halt(101);
  if (!files.withPage) return;
  PutHtmlEnd(files.html);
  FinishWebPage(page, files.html);
}
