// The file statistics: every area of files.ra that the sample user may list
// is read once from its header file; files and areas are ranked in WorkBuffer
// and each list is drawn from its layout and written as display files.
#include "statistics/file_statistics.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <span>

#include "core/dates.h"
#include "core/file_access.h"
#include "core/report.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"
#include "display/display_files.h"
#include "userbase/user_record.h"

namespace {

// Number of entries in use per list; a table slot at or beyond its list's count holds nothing
// valid.
int fileListCounts[kFileLists];

// Positions in a header file are 16-bit in the entries.
constexpr uint32_t kAddressableFiles = 65536;

// Plain offset arithmetic without a range check: list must be 0 to kFileLists - 1 and WorkBuffer
// allocated, which BuildFileStatistics tests before any ranking starts.
SortEntry* FileListTable(int list) {
  return reinterpret_cast<SortEntry*>(WorkBuffer + kFileListsOffset + list * kTopListBytes);
}

// Each area list owns kTopListSize + 1 slots. The spare one takes the last totals when
// RankAreaEntry shifts a full list down, so they do not spill into the next list's first slot.
AreaTotals* AreaTotalsTable(int list) {
  return reinterpret_cast<AreaTotals*>(WorkBuffer + kAreaTotalsOffset) +
         (list - kFirstAreaList) * (kTopListSize + 1);
}

// Value above the complemented area number: equal values rank the smaller
// area first.
SortEntry MakeFileEntry(uint16_t area, uint32_t value, uint16_t position) {
  SortEntry entry;
  // Area 5 is stored as 65530 and area 9 as 65526, so with equal values area 5 has the larger key.
  // The cast drops the upper bits that ~ sets after promotion to int; without it they would
  // overwrite the value.
  SetSortKeyValue(entry.key, (static_cast<uint64_t>(value) << 16) | static_cast<uint16_t>(~area));
  entry.record = position;
  return entry;
}

void RankFileEntry(int list, uint16_t area, uint32_t value, uint16_t position) {
  InsertTopEntry(FileListTable(list), fileListCounts[list], kTopListSize,
                 MakeFileEntry(area, value, position));
}

// The totals travel in a table of their own, kept in the order of the entries.
void RankAreaEntry(int list, uint16_t area, uint32_t value, const AreaTotals& totals) {
  // An area entry points at no file, so its position is simply 0.
  SortEntry entry = MakeFileEntry(area, value, 0);
  SortEntry* table = FileListTable(list);
  int& count = fileListCounts[list];
  uint64_t key = SortKeyValue(entry.key);
  // Finds the index the new entry will get, behind all keys that are larger or equal. It has to
  // agree with the place InsertTopEntry chooses, or totals and entries would no longer match by
  // rank.
  int at = 0;
  while (at < count && SortKeyValue(table[at].key) >= key) ++at;
  // Taken before the insertion changes the count, because the shift below needs the number of
  // totals stored so far.
  int before = count;
  InsertTopEntry(table, count, kTopListSize, entry);
  // The entry ranks below a full list, so there are no totals to keep.
  if (at >= kTopListSize) return;
  AreaTotals* slots = AreaTotalsTable(list);
  // With 3 totals stored and a new one for index 1, the two at 1 and 2 move to 2 and 3. The ranges
  // overlap, hence memmove.
  std::memmove(slots + at + 1, slots + at, static_cast<size_t>(before - at) * sizeof(AreaTotals));
  slots[at] = totals;
}

// Adds in 64 bits and stops at 4294967295 instead of wrapping, so a huge area stays at the top of
// its ranking rather than dropping to a small value. Areas that reach the limit tie and are
// ordered by number.
uint32_t AddSaturated(uint32_t sum, uint64_t amount) {
  uint64_t total = sum + amount;
  return total > std::numeric_limits<uint32_t>::max() ? std::numeric_limits<uint32_t>::max()
                                                      : static_cast<uint32_t>(total);
}

bool CountsAsFile(const FileHeaderRecord& file) {
  return !file.name.empty() && (file.attribute & kFileSkippedAttributes) == 0;
}

void AddToTotals(AreaTotals& totals, const FileHeaderRecord& file) {
  totals.files = AddSaturated(totals.files, 1);
  totals.bytes = AddSaturated(totals.bytes, file.size);
  totals.downloads = AddSaturated(totals.downloads, file.timesDownloaded);
  // The cast makes the product 64 bits wide: 3,000,000 bytes downloaded 2,000 times is
  // 6,000,000,000, which saturates, while a 32-bit product would wrap to 1,705,032,704.
  totals.downloadedBytes =
      AddSaturated(totals.downloadedBytes, static_cast<uint64_t>(file.size) * file.timesDownloaded);
}

uint16_t UploadAge(uint32_t stamp) {
  DateTimeRec uploaded = UnpackDosDateTime(stamp);
  return DaysSince(uploaded.date);
}

// Offers one file to all five file lists. The tables put the largest key first, so the newest and
// smallest lists pass their value through LowestFirst to turn the order around.
void RankFile(uint16_t area, const FileHeaderRecord& file, uint16_t position) {
  uint16_t age = UploadAge(file.uploadStamp);
  RankFileEntry(kMostDownloaded, area, file.timesDownloaded, position);
  RankFileEntry(kNewestFiles, area, LowestFirst16(age), position);
  RankFileEntry(kLargestFiles, area, file.size, position);
  RankFileEntry(kOldestFiles, area, age, position);
  RankFileEntry(kSmallestFiles, area, LowestFirst32(file.size), position);
}

// Runs once per area after its last file, when the totals are final. An area without any counted
// file is ranked too, with zeros, and so can lead the lists of the fewest and smallest.
void RankArea(uint16_t area, const AreaTotals& totals) {
  RankAreaEntry(kAreasMostFiles, area, totals.files, totals);
  RankAreaEntry(kAreasLargest, area, totals.bytes, totals);
  RankAreaEntry(kAreasMostDownloads, area, totals.downloads, totals);
  RankAreaEntry(kAreasMostDownloadedK, area, totals.downloadedBytes, totals);
  RankAreaEntry(kAreasFewestFiles, area, LowestFirst32(totals.files), totals);
  RankAreaEntry(kAreasSmallest, area, LowestFirst32(totals.bytes), totals);
  RankAreaEntry(kAreasFewestDownloads, area, LowestFirst32(totals.downloads), totals);
  RankAreaEntry(kAreasFewestDownloadedK, area, LowestFirst32(totals.downloadedBytes), totals);
}

bool OpenHeaderFile(DosFile& header, uint16_t area) {
  return OpenFileOrReport(header, FileHeaderPath(area), kFileHeaderRecordSize, os::kModeDenyNone,
                          kOpenExisting);
}

// One area's header file, read once; `reader` lends its block to every area.
void CollectArea(uint16_t area, RecordBlockReader& reader) {
  DosFile header;
  // An area whose header file cannot be opened appears in no area list, not even as an empty one.
  if (!OpenHeaderFile(header, area)) return;
  AreaTotals totals{};
  StartBlockReader(reader, header);
  FileHeaderRecord file;
  uint32_t position = 0;
  // The position also advances for skipped records, because ReadFileHeader later uses it as the
  // record number to seek to.
  for (const uint8_t* record; (record = NextBlockRecord(reader)) != nullptr; ++position) {
    std::memcpy(&file, record, sizeof file);
    if (!CountsAsFile(file)) continue;
    AddToTotals(totals, file);
    // Files from position 65536 on still count in the area's totals but are not ranked: the cast
    // would turn 65536 into 0 and the row would show the wrong file.
    if (position < kAddressableFiles) RankFile(area, file, static_cast<uint16_t>(position));
  }
  CloseFile(header);
  RankArea(area, totals);
}

// Without area numbers of their own, areas are numbered by their place in files.ra, starting at 1:
// the record at position 0 is area 1.
uint16_t AreaNumberAt(const FileAreaRecord& area, uint32_t position) {
  return AreaIndexAvailable ? area.areaNumber : static_cast<uint16_t>(position + 1);
}

void CollectAreas(DosFile& areas) {
  // Resetting the counts is enough to start over; old entries left in WorkBuffer lie beyond the
  // count and are overwritten as the lists grow.
  std::fill(std::begin(fileListCounts), std::end(fileListCounts), 0);
  StepBar bar = StartStepBar(FileSizeRecords(areas));
  // Two readers are needed because CollectArea runs through a whole header file while the area
  // reader is still in the middle of files.ra.
  RecordBlockReader areaReader, headerReader;
  StartBlockReader(areaReader, areas);
  FileAreaRecord area;
  uint32_t position = 0;
  for (const uint8_t* record; (record = NextBlockRecord(areaReader)) != nullptr; ++position) {
    std::memcpy(&area, record, sizeof area);
    if (IsAreaVisible(area)) CollectArea(AreaNumberAt(area, position), headerReader);
    AdvanceStepBar(bar, position + 1);
  }
}

// ---------------------------------------------------------------------------
// Rows

// The area of that number: at its place, or, with area numbers of their own,
// wherever files.ra keeps it.
bool ReadAreaRecord(DosFile& areas, uint16_t number, FileAreaRecord& area) {
  std::memset(&area, 0, sizeof area);
  // Number 0 must be kept out, since number - 1u would wrap to a huge record number.
  if (number >= 1 && number <= FileSizeRecords(areas)) {
    SeekRecord(areas, number - 1u);
    ReadRecord(areas, &area);
    // With own numbers the record at that place is only a first try that can save the scan: area 7
    // is looked for in record 6 and accepted only if it carries number 7.
    if (!AreaIndexAvailable || area.areaNumber == number) return true;
  }
  if (!AreaIndexAvailable) return false;
  RecordBlockReader reader;
  StartBlockReader(reader, areas);
  while (const uint8_t* record = NextBlockRecord(reader)) {
    std::memcpy(&area, record, sizeof area);
    if (area.areaNumber == number) return true;
  }
  // Clears the last area scanned, so that a failed search does not leave a stranger's record with
  // the caller.
  std::memset(&area, 0, sizeof area);
  return false;
}

std::string AreaName(DosFile& areas, uint16_t number) {
  FileAreaRecord area;
  return ReadAreaRecord(areas, number, area) ? area.name.str() : std::string();
}

// Open for the rendering of one list rather than reopened for every row: the
// rows show the same. A failed open is not kept, so each row that needs the
// file tries (and reports) it on its own.
struct RowFiles {
  struct Header {
    uint16_t area = 0;
    DosFile file;
  };
  // A list has at most kTopListSize entries, so as many areas.
  std::array<Header, kTopListSize> headers;
  // Slots below this count hold open files; HeaderFile searches and CloseHeaderFiles closes just
  // these.
  int headerCount = 0;
  DosFile users;
};

void CloseHeaderFiles(RowFiles& files) {
  for (int i = 0; i < files.headerCount; ++i) CloseFile(files.headers[i].file);
  files.headerCount = 0;
}

void CloseRowFiles(RowFiles& files) {
  CloseHeaderFiles(files);
  CloseFile(files.users);
}

// Returns the area's open header file, opening it on first use, or nullptr when that fails. The
// pointer leads into the headers array and is good only until CloseHeaderFiles runs.
DosFile* HeaderFile(RowFiles& files, uint16_t area) {
  for (int i = 0; i < files.headerCount; ++i)
    if (files.headers[i].area == area) return &files.headers[i].file;
  if (files.headerCount == kTopListSize) CloseHeaderFiles(files);
  RowFiles::Header& slot = files.headers[files.headerCount];
  slot.area = area;
  if (!OpenHeaderFile(slot.file, area)) return nullptr;
  // Counted only after a successful open, so a slot whose open failed is reused by the next area.
  ++files.headerCount;
  return &slot.file;
}

bool ReadFileHeader(RowFiles& files, uint16_t area, uint32_t position, FileHeaderRecord& file) {
  std::memset(&file, 0, sizeof file);
  DosFile* header = HeaderFile(files, area);
  if (header == nullptr) return false;
  // The file was closed after collecting and is opened anew for the rows, so the position is
  // checked against its present size. If it is beyond the end, the caller gets false and a zeroed
  // record.
  bool found = position < FileSizeRecords(*header);
  if (found) {
    SeekRecord(*header, position);
    ReadRecord(*header, &file);
  }
  return found;
}

struct Uploader {
  std::string handle;
  std::string location = "<?>";
};

// Handle and location from the user base, found through the name index.
Uploader LookUpUploader(RowFiles& files, std::string_view name) {
  Uploader uploader;
  uploader.handle = name.empty() ? "<?>" : std::string(name);
  // An empty name skips the index search. When no user is found, the name from the file header
  // remains as the handle and the location stays "<?>".
  int32_t record = name.empty() ? -1 : FindInNameIndex(name);
  if (record < 0) return uploader;
  DosFile& users = files.users;
  if (!users.isOpen() &&
      !OpenUserBaseFileOrReport(users, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenExisting))
    return uploader;
  // Guards against an index entry that points past the end of the user file; negative values have
  // already returned above, so the cast is harmless.
  if (static_cast<uint32_t>(record) < FileSizeRecords(users)) {
    UserRecord user;
    ReadUser(users, static_cast<uint32_t>(record), user);
    // An empty handle keeps the name that was searched for, whereas the location is taken over
    // even when empty.
    if (!user.handle.empty()) uploader.handle = user.handle.str();
    uploader.location = user.location.str();
  }
  return uploader;
}

std::string UploadDateText(uint32_t stamp) { return DateToText(UnpackDosDateTime(stamp).date); }

// Caps the value before it becomes signed: 4294967295 shows as 2147483647 instead of as a negative
// number.
std::string Number(uint64_t value, int width) {
  return FormatNumber(static_cast<int32_t>(std::min<uint64_t>(value, std::numeric_limits<int32_t>::max())),
                      width);
}

// Left to right, so every value is cut at the template text to its right and
// never at a value placed before it.
void PlaceInColumnOrder(DisplayDocument& document, int row, const PlaceholderColumns& columns,
                        std::span<const std::string> values) {
  // Sorts indexes rather than values, so each value stays paired with its column: columns 30, 5
  // and 12 give the order 1, 2, 0. There may be at most kMaxPlaceholders values.
  std::array<int, kMaxPlaceholders> order{};
  for (size_t i = 0; i < values.size(); ++i) order[i] = static_cast<int>(i);
  std::sort(order.begin(), order.begin() + values.size(),
            [&](int a, int b) { return columns[a] < columns[b]; });
  for (size_t i = 0; i < values.size(); ++i)
    PlaceValue(document, row, columns[order[i]], values[order[i]]);
}

void FillFileRow(DosFile& areas, RowFiles& files, int list, DisplayDocument& document, int row,
                 const PlaceholderColumns& columns, int rank, ListJson& json) {
  const SortEntry& entry = FileListTable(list)[rank - 1];
  uint16_t area = EntryAreaNumber(entry);
  JsonEntry shown{EntryRow(json, rank), columns, kFileList};
  std::array<std::string, kFileCodeCount> values;
  values[kFileRank] = FormatNumber(rank, 2);
  values[kFileArea] = AreaName(areas, area);
  shown.Number(kFileRank, rank);
  FileHeaderRecord file;
  // If the header cannot be read, the row still shows rank and area, and the remaining values stay
  // empty.
  if (ReadFileHeader(files, area, entry.record, file)) {
    values[kFileName] = FileNameForList(file.name.view(), Option(kOptExtensionRight));
    values[kFileUploader] = file.uploader.empty() ? "<?>" : file.uploader.str();
    // The JSON gets the name as stored, without the column alignment made for the display.
    shown.Text(kFileName, file.name.view());
    shown.Text(kFileUploader, values[kFileUploader]);
    // The user base is searched only if the layout has a column for the handle or location; column
    // 0 means the layout does not use that value.
    if (columns[kFileHandle] != 0 || columns[kFileLocation] != 0) {
      Uploader uploader = LookUpUploader(files, file.uploader.view());
      values[kFileHandle] = uploader.handle;
      values[kFileLocation] = uploader.location;
      shown.Text(kFileHandle, uploader.handle);
      shown.Text(kFileLocation, uploader.location);
    }
    values[kFileDownloads] = FormatNumber(file.timesDownloaded, 4);
    // Sizes are shown in units of 1000 bytes, rounded down: 1,999 bytes become 1.
    values[kFileSizeK] = Number(file.size / 1000, 8);
    values[kFileDate] = DisplayDate(UploadDateText(file.uploadStamp));
    shown.Number(kFileDownloads, file.timesDownloaded);
    shown.Number(kFileSizeK, file.size / 1000);
    shown.Date(kFileDate, UploadDateText(file.uploadStamp));
  }
  shown.Text(kFileArea, values[kFileArea]);
  PlaceInColumnOrder(document, row, columns, values);
}

void FillAreaRow(DosFile& areas, int list, DisplayDocument& document, int row,
                 const PlaceholderColumns& columns, int rank, ListJson& json) {
  // Totals and entry are found by the same rank, which works because RankAreaEntry shifts both
  // tables alike.
  const AreaTotals& totals = AreaListTotals(list, rank);
  std::array<std::string, kAreaCodeCount> values;
  values[kAreaRank] = FormatNumber(rank, 2);
  values[kAreaName] = AreaName(areas, EntryAreaNumber(FileListTable(list)[rank - 1]));
  values[kAreaFiles] = Number(totals.files, 5);
  values[kAreaSizeK] = Number(totals.bytes / 1000, 8);
  values[kAreaDownloads] = Number(totals.downloads, 5);
  values[kAreaDownloadsK] = Number(totals.downloadedBytes / 1000, 8);
  PlaceInColumnOrder(document, row, columns, values);
  JsonEntry shown{EntryRow(json, rank), columns, kAreaList};
  shown.Number(kAreaRank, rank);
  shown.Text(kAreaName, values[kAreaName]);
  // The JSON takes the totals directly, without the signed limit that Number applies to the
  // display text.
  shown.Number(kAreaFiles, totals.files);
  shown.Number(kAreaSizeK, totals.bytes / 1000);
  shown.Number(kAreaDownloads, totals.downloads);
  shown.Number(kAreaDownloadsK, totals.downloadedBytes / 1000);
}

void WriteFileList(DosFile& areas, int list, const LayoutConfig& layout) {
  bool fileRows = list < kFirstAreaList;
  ListKind kind = fileRows ? kFileList : kAreaList;
  DisplayDocument document = StatisticsDocument();
  ListJson json = StartListJson(kind);
  RowFiles files;
  auto fill = [&](DisplayDocument& page, int row, const PlaceholderColumns& columns, int rank) {
    if (fileRows)
      FillFileRow(areas, files, list, page, row, columns, rank, json);
    else
      FillAreaRow(areas, list, page, row, columns, rank, json);
  };
  bool rendered = RenderStatisticsList(document, layout, kind, fileListCounts[list], fill);
  // Closed before the result is tested, so the row files are released when rendering fails as
  // well.
  CloseRowFiles(files);
  if (!rendered) return;
  WriteListFiles(document, layout, json);
}

void WriteFileLists(DosFile& layouts, DosFile& areas) {
  WriteText(FormatReportLabel("Erstelle Ausgabedateien"));
  StepBar bar = StartStepBar(kFileLists);
  LayoutConfig layout;
  for (int list = 0; list < kFileLists; ++list) {
    // Layout records follow the order of the list numbers. The first one that cannot be read ends
    // the loop, and the lists after it are not written.
    if (!ReadLayoutRecord(layouts, kFileLayoutFirst + list, layout)) break;
    // An unused list or one of length 0 writes no files, but the bar still advances.
    if (list != kUnusedFileList && layout.ListLength > 0) WriteFileList(areas, list, layout);
    AdvanceStepBar(bar, list + 1);
  }
  WriteLine(" OK!");
}

}  // namespace

std::string FileAreasPath() { return SystemDir + std::string(kFileAreasFile); }

std::string FileHeaderPath(uint16_t areaNumber) {
  return FileBaseDir + "HDR\\fdb" + WordToStr(areaNumber) + ".hdr";
}

// Only the first FileTopListCount(list) entries are valid, and they lie in WorkBuffer rather than
// in a copy.
const SortEntry* FileTopList(int list) { return FileListTable(list); }

int FileTopListCount(int list) { return list >= 0 && list < kFileLists ? fileListCounts[list] : 0; }

// Rank starts at 1, and list must be an area list, since the table offset is counted from
// kFirstAreaList.
const AreaTotals& AreaListTotals(int list, int rank) { return AreaTotalsTable(list)[rank - 1]; }

// Undoes the complement from MakeFileEntry; the cast discards the value above the low 16 bits, so
// 65530 gives area 5 again.
uint16_t EntryAreaNumber(const SortEntry& entry) {
  return static_cast<uint16_t>(~SortKeyValue(entry.key));
}

// Decides for the sample user: the area needs a name, matching flags and a sufficient level, and
// CD-ROM areas additionally need their option switched on.
bool IsAreaVisible(const FileAreaRecord& area) {
  if (area.name.empty()) return false;
  if (!FlagsMatch(Config.SampleUserFlags, area.listFlags)) return false;
  if (Config.SampleUserLevel < area.listSecurity) return false;
  return Option(kOptCdRom) || (area.attribute & kFileAreaCdRom) == 0;
}

// Aligns extensions in one column: "GAME.ZIP" becomes "GAME", five spaces and "ZIP", 12 characters
// in all. A name without a dot is only padded.
std::string FileNameForList(std::string_view name, bool extensionRight) {
  if (!extensionRight) return std::string(name);
  // Splits at the first dot, so "A.B.C" has the extension "B.C". Without a dot, substr(0, npos)
  // takes the whole name as the base.
  size_t dot = name.find('.');
  std::string base(name.substr(0, dot));
  std::string extension = dot == std::string_view::npos ? std::string() : std::string(name.substr(dot + 1));
  if (base.size() < 8) base.resize(8, ' ');
  std::string aligned = base + " " + extension;
  // Also cuts: a base longer than 8 or an extension longer than 3 characters can lose its end
  // here.
  aligned.resize(12, ' ');
  return aligned;
}

// Collecting must come first, because the lists are drawn from what it leaves in WorkBuffer. The
// areas file stays open until the end, since the rows read the area names from it.
void BuildFileStatistics() {
  if (WorkBuffer == nullptr) return;
  DosFile areas, layouts;
  if (!OpenFileOrReport(areas, FileAreasPath(), kFileAreaRecordSize, os::kModeDenyNone, kOpenExisting))
    return;
  WriteHeading("Erstelle File-Statistiken");
  WriteText(FormatReportLabel("Sortiere Daten"));
  CollectAreas(areas);
  WriteLine(" OK!");
  if (OpenLayoutFile(layouts)) {
    WriteFileLists(layouts, areas);
    CloseFile(layouts);
  }
  CloseFile(areas);
}
