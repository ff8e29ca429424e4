// The daily usage graph: how busy the line has been at each hour, averaged
// over all days RemoteAccess has counted, as box-drawing text in ASCII and
// colour-banded ANSI. DrawUsageGraph, the G task, is declared in core/tasks.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/fixed_string.h"
#include "display/display_files.h"
#include "display/web_page.h"

#pragma pack(push, 1)
// timelog.bbs as RemoteAccess wrote it up to 2.50, and the form the graph is
// drawn from.
struct TimeLogRecord {
  String<8> startDate;       // "MM-DD-YY"
  uint16_t busyMinutes[24];  // hour 0 first
  uint8_t weekdays[14];      // not used here
};
// timelog.bbs of RemoteAccess 2.60 and later: the start date with its century.
struct TimeLog262Record {
  String<10> startDate;  // "MM-DD-YYYY"
  uint16_t busyMinutes[24];
  uint8_t weekdays[14];
};
#pragma pack(pop)

static_assert(sizeof(TimeLogRecord) == 71);
static_assert(offsetof(TimeLogRecord, busyMinutes) == 9);
static_assert(offsetof(TimeLogRecord, weekdays) == 57);
static_assert(sizeof(TimeLog262Record) == 73);
static_assert(offsetof(TimeLog262Record, busyMinutes) == 11);
static_assert(offsetof(TimeLog262Record, weekdays) == 59);

// The start of timelog.bbs in either form, told apart by the date's length
// byte, as the 71-byte record (the date as "MM-DD-YY"); false when the bytes
// are neither form.
bool DecodeTimeLog(std::string_view bytes, TimeLogRecord& record);

inline constexpr int kGraphTop = 20;
inline constexpr int kGraphColumns = 71;

struct UsageGraph {
  uint8_t heights[24];  // 0..20 rows
  uint8_t scale;        // 1..5 percent a row
  uint8_t average;      // the row of the average height
};

UsageGraph ComputeUsageGraph(const TimeLogRecord& timeLog, uint16_t days);
// Row p (20 at the top down to 0) of the graph, code page 437.
std::string GraphRow(const UsageGraph& graph, int p);

// Both graph files, and the web page when withPage; line counts the lines
// written so far, attribute is the ANSI file's colour.
struct GraphFiles {
  DisplaySink ascii, ansi, html;
  bool withPage = false;
  HtmlRows htmlRows;
  uint8_t attribute = 0x07;
  int line = 0;
};

// The line unchanged into the ASCII file and, colour-banded with its blank
// runs compressed, into the ANSI file; into the page the same cells in the
// same colours.
void WriteGraphLine(GraphFiles& files, std::string_view line);
