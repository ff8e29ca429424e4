// The file statistics' top lists of files and file areas in WorkBuffer, above
// the user statistics' tables.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/helpers.h"
#include "statistics/file_records.h"
#include "statistics/user_statistics.h"

// The file lists in layout order (record 28 + list).
enum FileList : int {
  kMostDownloaded, kNewestFiles, kLargestFiles, kUnusedFileList, kOldestFiles, kSmallestFiles,
  kAreasMostFiles, kAreasLargest, kAreasMostDownloads, kAreasMostDownloadedK,
  kAreasFewestFiles, kAreasSmallest, kAreasFewestDownloads, kAreasFewestDownloadedK
};
inline constexpr int kFirstAreaList = kAreasMostFiles;
inline constexpr int kAreaLists = kFileLists - kFirstAreaList;

// What an area entry carries. Sums stop at their greatest value instead of
// wrapping round, so a busy area never ranks as an empty one.
struct AreaTotals {
  uint32_t files;
  uint32_t bytes;
  uint32_t downloads;
  uint32_t downloadedBytes;  // size x downloads
};

inline constexpr size_t kAreaTotalsOffset = kFileListsOffset + kFileLists * kTopListBytes;
inline constexpr size_t kAreaTotalsBytes = kAreaLists * (kTopListSize + 1) * sizeof(AreaTotals);
static_assert(kAreaTotalsOffset + kAreaTotalsBytes <=
              kWorkBufferSize - kStatisticsDocumentRows * kDocumentRowSize);

const SortEntry* FileTopList(int list);
int FileTopListCount(int list);
// The totals of the area at rank (from 1) of area list `list`.
const AreaTotals& AreaListTotals(int list, int rank);
uint16_t EntryAreaNumber(const SortEntry& entry);

// Whether the sample user may list the area (and CD-ROM areas are wanted).
bool IsAreaVisible(const FileAreaRecord& area);
// A file name as "%F" shows it; with the extension right-aligned "FOO.ZIP"
// becomes "FOO      ZIP".
std::string FileNameForList(std::string_view name, bool extensionRight);
