/*
 * Turns the 80-column template rows of a layout into a ranked list page, and reads those layouts
 * from their file. Placeholder codes are looked up once per template row, giving an array of
 * columns in the order of the list kind's set. RenderStatisticsList decides which rank lands on
 * which row and leaves the values to the caller's RowFiller; WriteListFiles then publishes the
 * page and its JSON rows. The placeholder sets and the code enums share their indexes, so both
 * must change together.
 */
#include "statistics/layout.h"

#include <algorithm>
#include <cstring>

#include "core/dates.h"
#include "core/helpers.h"
#include "core/state.h"
#include "display/display_files.h"
#include "display/list_title.h"

namespace {

// Entries stand in the order of UserCode, and the first kUserLineCodes of them form the user line.
// Codes are case-sensitive: "%u" is the number of uploads, "%U" their size.
constexpr Placeholder kUserSet[] = {
    {"%P", 2, "rank"},          {"%N", 0, "name"},           {"%H", 0, "handle"},
    {"%G", 0, "location"},      {"%l", 5, "security"},       {"%C", 5, "calls"},
    {"%u", 5, "uploads"},       {"%U", 8, "uploadsKb"},      {"%d", 5, "downloads"},
    {"%D", 8, "downloadsKb"},   {"%M", 5, "messages"},       {"%c", 5, "credit"},
    {"%A", 2, "age"},           {"%B", 0, "birthDate"},      {"%T", 3, "daysMember"},
    {"%m", 3, "monthsMember"},  {"%F", 0, "firstCallDate"},  {"%L", 0, "lastCallDate"},
    {"&C", 5, "recentCalls"},   {"&M", 5, "recentMessages"}, {"&u", 5, "recentUploads"},
    {"&U", 8, "recentUploadsKb"}, {"&d", 5, "recentDownloads"}, {"&D", 8, "recentDownloadsKb"},
    {"%t", 2, "recentDays"}};
// A code has its meaning only within its set: "%A" is the area here but the age in a user list,
// and "%F" is the file here but a number of files in an area list.
constexpr Placeholder kFileSet[] = {
    {"%P", 2, "rank"},      {"%F", 0, "file"},      {"%N", 0, "uploader"},
    {"%H", 0, "handle"},    {"%G", 0, "location"},  {"%d", 4, "downloads"},
    {"%K", 8, "sizeKb"},    {"%U", 0, "date"},      {"%A", 0, "area"}};
constexpr Placeholder kAreaSet[] = {{"%P", 2, "rank"},      {"%A", 0, "area"},
                                    {"%F", 5, "files"},     {"%K", 8, "sizeKb"},
                                    {"%d", 5, "downloads"}, {"%D", 8, "downloadsKb"}};
constexpr Placeholder kCallerSet[] = {
    {"%P", 2, "number"}, {"%N", 0, "name"},   {"%H", 0, "handle"}, {"%G", 0, "location"},
    {"%I", 0, "login"},  {"%O", 0, "logoff"}, {"%B", 5, "rate"},   {"%C", 4, "calls"},
    {"%F", 0, "flags"},  {"%L", 2, "line"}};

// These catch a code added to a set or its enum alone. Two entries in the wrong order still
// compile and would swap their columns.
static_assert(std::size(kUserSet) == kUserCodeCount);
static_assert(std::size(kFileSet) == kFileCodeCount);
static_assert(std::size(kAreaSet) == kAreaCodeCount);
static_assert(std::size(kCallerSet) == kCallerCodeCount);

std::string_view CodeOf(const Placeholder& p) { return std::string_view(p.code, 2); }

// Where entry k of ranks first..n lands, and where trailing row j goes.
struct RowPlan {
  int entryRow = -1;  // E
  // Becomes 2 when a header row already shows entry 1 as the winner, so that it isn't repeated
  // below.
  int firstRank = 1;  // s
  // The last rank drawn, not the number of entry rows; that is n - s + 1.
  int shown = 0;      // n
};

int CountEntryRows(const LayoutConfig& layout, ListKind kind) {
  int count = 0;
  for (int r = 0; r < kLayoutRows; ++r)
    if (HasEntryCode(layout.Rows[r].text.view(), kind)) ++count;
  return count;
}

// Draws template row templateRow at page row `row`, which differ once the entry row repeats. Rank
// 0 stands for "no entry". A row beyond the page's capacity is dropped here, before anything is
// written.
void FillTemplateRow(DisplayDocument& document, int row, const LayoutConfig& layout,
                     int templateRow, ListKind kind, int rank, const RowFiller& fill) {
  if (DocumentRow(document, row) == nullptr) return;
  PlaceTemplateRow(document, row, layout, templateRow);
  PlaceholderColumns columns = FindPlaceholders(layout.Rows[templateRow].text.view(), kind);
  if (rank > 0) {
    fill(document, row, columns, rank);
  } else {
    // No entry to show: the codes become blanks instead of raw "%N" text.
    for (uint8_t column : columns) PlaceValue(document, row, column, {});
  }
  // A value reaching column 80 must not take the colour index with it.
  SetRowColourIndex(document, row, templateRow);
}

}  // namespace

// ---------------------------------------------------------------------------
// Placeholders

std::span<const Placeholder> PlaceholderSet(ListKind kind) {
  switch (kind) {
    case kUserList: return kUserSet;
    case kFileList: return kFileSet;
    case kAreaList: return kAreaSet;
    case kLastCallerList: return kCallerSet;
  }
  return {};
}

// The last callers are tested before the file and area split, which would otherwise claim them as
// an area list. With the file lists starting at record 28, records 28 to 33 are file lists and 34
// is the first area list.
ListKind LayoutKind(uint32_t record) {
  if (record < kFileLayoutFirst) return kUserList;
  if (record >= kLastCallersLayout) return kLastCallerList;
  return record < kFileLayoutFirst + 6 ? kFileList : kAreaList;
}

// Columns count from 1 so that 0 can mean absent: in "%P %F" the code "%F" is at 4. A code that
// begins in column 80 is cut in half and not found.
int FindPlaceholder(std::string_view templateText, std::string_view code) {
  std::string_view text = templateText.substr(0, std::min<size_t>(templateText.size(), 80));
  size_t at = text.find(code);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

// The array is sized for the largest set; with a smaller one the slots behind its end stay 0.
PlaceholderColumns FindPlaceholders(std::string_view templateText, ListKind kind) {
  PlaceholderColumns columns{};
  std::span<const Placeholder> set = PlaceholderSet(kind);
  for (size_t i = 0; i < set.size(); ++i)
    columns[i] = static_cast<uint8_t>(FindPlaceholder(templateText, CodeOf(set[i])));
  return columns;
}

bool HasAnyPlaceholder(const PlaceholderColumns& columns, ListKind kind) {
  size_t count = PlaceholderSet(kind).size();
  return std::any_of(columns.begin(), columns.begin() + count, [](uint8_t c) { return c != 0; });
}

// The code that makes a row an entry row depends on the kind: "%N" alone doesn't do it in a file
// list, where it is the uploader.
bool HasEntryCode(std::string_view templateText, ListKind kind) {
  switch (kind) {
    case kUserList:
    case kLastCallerList:
      return FindPlaceholder(templateText, "%N") != 0 || FindPlaceholder(templateText, "%H") != 0;
    case kFileList: return FindPlaceholder(templateText, "%F") != 0;
    case kAreaList: return FindPlaceholder(templateText, "%A") != 0;
  }
  return false;
}

UserLinePositions FindUserPlaceholders(std::string_view templateText) {
  return UserLinePart(FindPlaceholders(templateText, kUserList));
}

// Works by position alone, relying on the user line's codes being the first ones in kUserSet.
UserLinePositions UserLinePart(const PlaceholderColumns& columns) {
  UserLinePositions positions{};
  std::copy_n(columns.begin(), kUserLineCodes, positions.begin());
  return positions;
}

// ---------------------------------------------------------------------------
// JSON rows

void JsonEntry::Number(int code, int64_t value) const {
  // The code indexes both the columns and the set, so it has to come from the enum that belongs to
  // kind.
  PutJsonNumber(row, columns[code], PlaceholderSet(kind)[code].jsonKey, value);
}

void JsonEntry::Text(int code, std::string_view cp437) const {
  PutJsonText(row, columns[code], PlaceholderSet(kind)[code].jsonKey, cp437);
}

void JsonEntry::Date(int code, std::string_view dateText) const {
  PutJsonDate(row, columns[code], PlaceholderSet(kind)[code].jsonKey, dateText);
}

ListJson StartListJson(ListKind kind) {
  // Indexed by ListKind, so the names follow the order of that enum.
  static constexpr const char* kKinds[] = {"userList", "fileList", "areaList", "lastCallers"};
  ListJson json;
  json.kind = kKinds[kind];
  return json;
}

void WriteListFiles(const DisplayDocument& document, const LayoutConfig& layout, ListJson& json) {
  WriteDisplayFiles(document, layout);
  // The title is taken from the drawn page, so the page must be rendered before this is called.
  json.title = ListTitle(document, layout);
  WriteListJson(json, layout.OutputName.view());
}

// ---------------------------------------------------------------------------
// Rendering

int FindEntryRow(const LayoutConfig& layout, ListKind kind) {
  // Searched from the bottom, because an earlier row with the entry code is a winner row and
  // belongs to the header.
  for (int r = kLayoutRows - 1; r >= 0; --r)
    if (HasEntryCode(layout.Rows[r].text.view(), kind)) return r;
  return -1;
}

// Example: a title, a winner row and the entry row in rows 0 to 2, with 4 entries and list length
// 10. Rank 1 fills row 1, ranks 2 to 4 fill rows 2 to 4, and the trailing rows start at row 5.
bool RenderStatisticsList(DisplayDocument& document, const LayoutConfig& layout, ListKind kind,
                          int entryCount, const RowFiller& fill) {
  // Cleared before the checks, so that a false result leaves no page of an earlier list behind.
  ClearDocument(document);
  RowPlan plan;
  plan.entryRow = FindEntryRow(layout, kind);
  if (plan.entryRow < 0 || layout.ListLength == 0) return false;
  plan.firstRank = CountEntryRows(layout, kind) >= 2 ? 2 : 1;
  // The list length limits ranks, not rows: with a winner row, length 10 gives at most 9 entry
  // rows.
  plan.shown = std::clamp(entryCount, 0, static_cast<int>(layout.ListLength));

  // Header rows show entry 1 - or nothing when there is none.
  int headerRank = entryCount > 0 ? 1 : 0;
  for (int r = 0; r < plan.entryRow; ++r) {
    PlaceholderColumns columns = FindPlaceholders(layout.Rows[r].text.view(), kind);
    // A row of plain text is drawn without calling the filler.
    if (HasAnyPlaceholder(columns, kind))
      FillTemplateRow(document, r, layout, r, kind, headerRank, fill);
    else
      PlaceTemplateRow(document, r, layout, r);
  }

  // Rank firstRank lands on the entry row itself and each further rank one row lower.
  for (int k = plan.firstRank; k <= plan.shown; ++k)
    FillTemplateRow(document, k + plan.entryRow - plan.firstRank, layout, plan.entryRow, kind, k,
                    fill);

  // Trailing rows follow the last entry row; with no entry rows at all they
  // start where the first would have been, never over a header row.
  int entryRows = std::max(0, plan.shown - plan.firstRank + 1);
  // With a winner row and an empty list the difference is 0 - 2 + 1 = -1; held at 0, it keeps the
  // first trailing row off the header row above.
  int next = plan.entryRow + entryRows;
  for (int j = plan.entryRow + 1; j < kLayoutRows; ++j) PlaceTemplateRow(document, next++, layout, j);
  return true;
}

// ---------------------------------------------------------------------------
// The layout file

std::string LayoutFileName() { return ProgramBasePath + "cf2"; }

bool OpenLayoutFile(DosFile& file) {
  return OpenFileOrReport(file, LayoutFileName(), kLayoutRecordSize, os::kModeCompatibility, kOpenExisting);
}

bool ReadLayoutRecord(DosFile& file, uint32_t record, LayoutConfig& layout) {
  // Zeroed first, so a missing record comes back with list length 0, which RenderStatisticsList
  // turns down.
  std::memset(&layout, 0, sizeof layout);
  if (record >= FileSizeRecords(file)) return false;
  SeekRecord(file, record);
  if (ReadRecords(file, &layout, 1) != 1) return false;
  // Whatever the file holds in the reserved bytes is not passed on to callers.
  std::memset(layout.reserved1921, 0, sizeof layout.reserved1921);
  return true;
}

bool ReadLayout(uint32_t record, LayoutConfig& layout) {
  DosFile file;
  if (!OpenLayoutFile(file)) {
    std::memset(&layout, 0, sizeof layout);
    return false;
  }
  // The result is kept so that the file is closed whether or not the record could be read.
  bool read = ReadLayoutRecord(file, record, layout);
  CloseFile(file);
  return read;
}
