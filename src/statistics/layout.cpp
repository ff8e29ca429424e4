#include "statistics/layout.h"

#include <algorithm>
#include <cstring>

#include "core/dates.h"
#include "core/helpers.h"
#include "core/state.h"

namespace {

constexpr Placeholder kUserSet[] = {
    {"%P", 2}, {"%N", 0}, {"%H", 0}, {"%G", 0}, {"%l", 5}, {"%C", 5}, {"%u", 5},
    {"%U", 8}, {"%d", 5}, {"%D", 8}, {"%M", 5}, {"%c", 5}, {"%A", 2}, {"%B", 0},
    {"%T", 3}, {"%m", 3}, {"%F", 0}, {"%L", 0}, {"&C", 5}, {"&M", 5}, {"&u", 5},
    {"&U", 8}, {"&d", 5}, {"&D", 8}, {"%t", 2}};
constexpr Placeholder kFileSet[] = {{"%P", 2}, {"%F", 0}, {"%N", 0}, {"%H", 0}, {"%G", 0},
                                    {"%d", 4}, {"%K", 8}, {"%U", 0}, {"%A", 0}};
constexpr Placeholder kAreaSet[] = {{"%P", 2}, {"%A", 0}, {"%F", 5},
                                    {"%K", 8}, {"%d", 5}, {"%D", 8}};
constexpr Placeholder kCallerSet[] = {{"%P", 2}, {"%N", 0}, {"%H", 0}, {"%G", 0}, {"%I", 0},
                                      {"%O", 0}, {"%B", 5}, {"%C", 4}, {"%F", 0}, {"%L", 2}};

static_assert(std::size(kUserSet) == kUserCodeCount);
static_assert(std::size(kFileSet) == kFileCodeCount);
static_assert(std::size(kAreaSet) == kAreaCodeCount);
static_assert(std::size(kCallerSet) == kCallerCodeCount);

std::string_view CodeOf(const Placeholder& p) { return std::string_view(p.code, 2); }

// Where entry k of ranks first..n lands, and where trailing row j goes.
struct RowPlan {
  int entryRow = -1;  // E
  int firstRank = 1;  // s
  int shown = 0;      // n
};

int CountEntryRows(const LayoutConfig& layout, ListKind kind) {
  int count = 0;
  for (int r = 0; r < kLayoutRows; ++r)
    if (HasEntryCode(layout.Rows[r].text.view(), kind)) ++count;
  return count;
}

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

ListKind LayoutKind(uint32_t record) {
  if (record < kFileLayoutFirst) return kUserList;
  if (record >= kLastCallersLayout) return kLastCallerList;
  return record < kFileLayoutFirst + 6 ? kFileList : kAreaList;
}

int FindPlaceholder(std::string_view templateText, std::string_view code) {
  std::string_view text = templateText.substr(0, std::min<size_t>(templateText.size(), 80));
  size_t at = text.find(code);
  return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
}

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

UserLinePositions UserLinePart(const PlaceholderColumns& columns) {
  UserLinePositions positions{};
  std::copy_n(columns.begin(), kUserLineCodes, positions.begin());
  return positions;
}

// ---------------------------------------------------------------------------
// Rendering

int FindEntryRow(const LayoutConfig& layout, ListKind kind) {
  for (int r = kLayoutRows - 1; r >= 0; --r)
    if (HasEntryCode(layout.Rows[r].text.view(), kind)) return r;
  return -1;
}

bool RenderStatisticsList(DisplayDocument& document, const LayoutConfig& layout, ListKind kind,
                          int entryCount, const RowFiller& fill) {
  ClearDocument(document);
  RowPlan plan;
  plan.entryRow = FindEntryRow(layout, kind);
  if (plan.entryRow < 0 || layout.ListLength == 0) return false;
  plan.firstRank = CountEntryRows(layout, kind) >= 2 ? 2 : 1;
  plan.shown = std::clamp(entryCount, 0, static_cast<int>(layout.ListLength));

  // Header rows show entry 1 - or nothing when there is none.
  int headerRank = entryCount > 0 ? 1 : 0;
  for (int r = 0; r < plan.entryRow; ++r) {
    PlaceholderColumns columns = FindPlaceholders(layout.Rows[r].text.view(), kind);
    if (HasAnyPlaceholder(columns, kind))
      FillTemplateRow(document, r, layout, r, kind, headerRank, fill);
    else
      PlaceTemplateRow(document, r, layout, r);
  }

  for (int k = plan.firstRank; k <= plan.shown; ++k)
    FillTemplateRow(document, k + plan.entryRow - plan.firstRank, layout, plan.entryRow, kind, k,
                    fill);

  // Trailing rows follow the last entry row; with no entry rows at all they
  // start where the first would have been, never over a header row.
  int entryRows = std::max(0, plan.shown - plan.firstRank + 1);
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
  std::memset(&layout, 0, sizeof layout);
  if (record >= FileSizeRecords(file)) return false;
  SeekRecord(file, record);
  if (ReadRecords(file, &layout, 1) != 1) return false;
  std::memset(layout.reserved1921, 0, sizeof layout.reserved1921);
  return true;
}

bool ReadLayout(uint32_t record, LayoutConfig& layout) {
  DosFile file;
  if (!OpenLayoutFile(file)) {
    std::memset(&layout, 0, sizeof layout);
    return false;
  }
  bool read = ReadLayoutRecord(file, record, layout);
  CloseFile(file);
  return read;
}
