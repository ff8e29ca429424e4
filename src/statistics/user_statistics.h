// The user statistics' tables in WorkBuffer: the name index, which the file
// statistics read after them, and the 26 top lists.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/helpers.h"
#include "core/state.h"
#include "statistics/layout.h"

inline constexpr int kTopListSize = 30;
inline constexpr int kNameIndexSize = 4095;

// WorkBuffer from its start: the name index (with room for the one entry an
// insertion needs), the user lists, the file and area lists with the area
// totals; the statistics page lies above them all at the top.
inline constexpr size_t kNameIndexOffset = 0;
inline constexpr size_t kUserListsOffset = kNameIndexOffset + (kNameIndexSize + 1) * sizeof(SortEntry);
inline constexpr size_t kTopListBytes = (kTopListSize + 1) * sizeof(SortEntry);
inline constexpr size_t kFileListsOffset = kUserListsOffset + kUserLists * kTopListBytes;

// The user lists in layout order.
enum UserList : int {
  kBestCallers, kBestUploaders, kBestUploadersK, kBestDownloaders, kBestDownloadersK,
  kBestWriters, kMostCredit, kOldestUsers, kLoyalUsers, kFewestCalls, kFewestUploads,
  kFewestUploadsK, kFewestDownloads, kFewestDownloadsK, kLaziestWriters, kLeastCredit,
  kYoungestUsers, kNewUsers, kLongestAway, kBirthdays, kRecentCallers, kRecentUploaders,
  kRecentUploadersK, kRecentDownloaders, kRecentDownloadersK, kRecentWriters
};

// Entries of user list `list` (0..25) as the last run left them.
const SortEntry* UserTopList(int list);
int UserTopListCount(int list);

// Entries of the name index; 0 until the user statistics have built it this run.
const SortEntry* NameIndex();
int NameIndexCount();
// Another activity has had WorkBuffer: the index is gone until rebuilt.
void ForgetNameIndex();
// users.bbs record number of the name, or -1 when the index does not hold it.
int32_t FindInNameIndex(std::string_view name);

// The value in the 4 key bytes above the 2 low ones.
uint32_t TopListValue(const SortEntry& entry);

// Inserts by key, after the entries with an equal key; the table keeps at most
// `capacity` entries (it has room for one more) and the last one falls off.
void InsertTopEntry(SortEntry* table, int& count, int capacity, const SortEntry& entry);

// Keys of the lists ordered lowest first.
inline uint32_t LowestFirst32(uint32_t value) { return ~value; }
inline uint32_t LowestFirst16(uint16_t value) { return static_cast<uint16_t>(~value); }

// Key of "Geburtstagskinder": 65535 for a birthday today, then the coming
// ones nearest first, then the past ones longest ago first.
uint16_t BirthdayKey(std::string_view birthDate);

// A 40-mark bar over any number of steps (the bar's own total is 16-bit).
struct StepBar {
  ProgressState state;
  uint32_t steps = 1;
};
StepBar StartStepBar(uint32_t steps);
void AdvanceStepBar(StepBar& bar, uint32_t done);
