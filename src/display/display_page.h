// The layout record of a published list and the page it is drawn into: what
// the display formats write out, whatever list the page holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/fixed_string.h"
#include "core/setup_config.h"

inline constexpr int kLayoutRows = 12;
inline constexpr uint32_t kLayoutRecordSize = 2282;

// Record numbers in the layout file.
inline constexpr uint32_t kUserLayoutFirst = 0;   // user lists 0..25
inline constexpr int kUserLists = 26;
inline constexpr uint32_t kFileLayoutFirst = 28;  // file lists 0..13 at 28 + list
inline constexpr int kFileLists = 14;
inline constexpr uint32_t kLastCallersLayout = 42;
inline constexpr uint32_t kLayoutRecordCount = 43;

#pragma pack(push, 1)
struct LayoutConfig {
  ColouredLine<79> Rows[kLayoutRows];  // template text and one attribute per column
  uint8_t ListLength;                  // greatest number of entries shown; 0 = off
  uint8_t reserved1921[352];           // written as zero
  String<8> OutputName;                // display files are name + ".ans" etc.
};
#pragma pack(pop)

static_assert(sizeof(ColouredLine<79>) == 160);
static_assert(sizeof(LayoutConfig) == kLayoutRecordSize);
static_assert(offsetof(LayoutConfig, Rows) == 0);
static_assert(offsetof(LayoutConfig, ListLength) == 1920);
static_assert(offsetof(LayoutConfig, reserved1921) == 1921);
static_assert(offsetof(LayoutConfig, OutputName) == 2273);

// ---------------------------------------------------------------------------
// The page: rows of 80 bytes, columns 1..79 the characters, byte 80 the
// index of the layout row whose colours apply. A byte 80 of 32 or more (a
// blank, as ClearDocument leaves it) ends the page; so does its capacity.

inline constexpr int kDocumentRowSize = 80;
inline constexpr int kDocumentColumns = 79;
inline constexpr int kStatisticsDocumentRows = 50;
inline constexpr int kLastCallersDocumentRows = 400;
inline constexpr uint8_t kEndOfDocumentMark = 32;

struct DisplayDocument {
  uint8_t* rows = nullptr;  // capacity * kDocumentRowSize bytes
  int capacity = 0;
};

// A page over caller memory of capacity rows.
DisplayDocument DocumentAt(uint8_t* memory, int capacity);
// The pages in WorkBuffer: each takes the TOP of the block (the statistics page
// its last 4000 bytes, the last-callers page its last 32000), so top lists and
// the name index can live below it.
DisplayDocument StatisticsDocument();
DisplayDocument LastCallersDocument();

void ClearDocument(DisplayDocument& document);  // all blanks: an empty page
uint8_t* DocumentRow(const DisplayDocument& document, int row);  // nullptr outside
bool IsEndOfDocument(const DisplayDocument& document, int row);
int DocumentRowCount(const DisplayDocument& document);  // rows before the end
void SetRowColourIndex(DisplayDocument& document, int row, int layoutRow);
// Template row text at column 1 of a blank row, colour index = templateRow.
void PlaceTemplateRow(DisplayDocument& document, int row, const LayoutConfig& layout,
                      int templateRow);
// A value at a placeholder column (0 = absent: nothing), cut at the next text.
void PlaceValue(DisplayDocument& document, int row, int column, std::string_view text);
void PlaceNumber(DisplayDocument& document, int row, int column, int32_t value, int code);
void PlaceDate(DisplayDocument& document, int row, int column, std::string_view dateText);
