// The user editor's list index (not the name index usersidx.bbs): the
// columns of the list template and, for each column that sorts, the users in
// that column's order. Up to 1,024 users the order tables lie in WorkBuffer
// (8 slots of 8 KiB); a larger base, up to 65,536 users, keeps them outside
// it with the same order and searches.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/file_access.h"
#include "core/helpers.h"
#include "userbase/user_record.h"

inline constexpr int kListIndexSlots = 8;
inline constexpr int kFileOrderSlot = 8;
inline constexpr uint32_t kMaxListedUsers = 65536;

enum SearchKind : uint8_t { kSearchNumber, kSearchText, kSearchDate };

struct ListColumn {
  int position = 0;  // 1-based column of the placeholder
  int width = 2;     // up to the next text of the template
  int slot = kFileOrderSlot;
  int keyKind = 0;  // SortKey kind of the slot
  SearchKind search = kSearchNumber;
};

enum class IndexBuild { kBuilt, kNoPlaceholders, kNoFile, kTooManyUsers };

// Reads users.bbs (it must exist) and orders it by the columns of
// Config.EditorListLine.
IndexBuild BuildUserListIndex();
// The same from a file already open.
IndexBuild BuildUserListIndexFrom(DosFile& users);

uint32_t IndexedUsers();
// The index was built from this list template.
bool IndexBuiltFrom(std::string_view templateText);
int IndexColumnCount();
const ListColumn& IndexColumn(int column);
bool IndexInWorkBuffer();

// Record number of the user at `position` in the column's order.
uint32_t RecordAtPosition(int column, uint32_t position);
// Record `record` held this user (its name and first call) when the index
// was built; false once another process's pack has moved the users.
bool IndexedAsUser(uint32_t record, const UserRecord& user);
// Position of record `record` in the column's order (searched from the start);
// 0 when it is not there.
uint32_t PositionOfRecord(int column, uint32_t record);
// The position a typed search text leads to in the column.
uint32_t SearchPosition(int column, std::string_view text);

// Bases up to this many users are ordered inside WorkBuffer (tests lower it
// to compare both ways; 0 puts the default back).
void SetWorkBufferIndexLimit(uint32_t users);
