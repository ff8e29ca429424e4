#include "setup/user_list_index.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/setup_config.h"
#include "core/state.h"
#include "setup/user_list_lines.h"
#include "statistics/layout.h"
#include "userbase/user_record.h"

namespace {

constexpr uint32_t kDefaultWorkBufferLimit = 1024;
constexpr size_t kSlotBytes = 8192;

// The SortKey kind a placeholder of the user line sorts by; -1: file order.
int KeyKindOf(int code) {
  switch (code) {
    case kUserName: return kSortName;
    case kUserHandle: return kSortHandle;
    case kUserLocation: return kSortLocation;
    case kUserSecurity: return kSortSecurity;
    case kUserCalls: return kSortCalls;
    case kUserUploads: return kSortUploads;
    case kUserUploadsK: return kSortUploadsK;
    case kUserDownloads: return kSortDownloads;
    case kUserDownloadsK: return kSortDownloadsK;
    case kUserMessages: return kSortMsgsPosted;
    case kUserCredit: return kSortCredit;
    case kUserAge:
    case kUserBirthDate: return kSortBirthDate;
    case kUserDaysMember:
    case kUserMonthsMember:
    case kUserFirstDate: return kSortFirstDate;
    case kUserLastDate: return kSortLastDate;
    default: return -1;  // "%P"
  }
}

struct ListedIdentity {
  uint32_t nameCrc;  // of the upper-cased name
  String<8> firstDate;
};

ListedIdentity IdentityOf(const UserRecord& user) { return {NameCrc32(user.name.view()), user.firstDate}; }

struct IndexState {
  std::vector<ListColumn> columns;
  int slotKinds[kListIndexSlots] = {};
  int slots = 0;
  uint32_t users = 0;
  bool inWorkBuffer = false;
  std::string templateText;
  std::vector<SortEntry> outside[kListIndexSlots];
  // Who each record was when the index was built, to notice a pack since.
  std::vector<ListedIdentity> identities;
};

IndexState Index;
uint32_t WorkBufferLimit = kDefaultWorkBufferLimit;

// The template as 80 cells, blanks after its end.
std::string TemplateCells(std::string_view templateText) {
  std::string cells(templateText.substr(0, 80));
  cells.resize(80, ' ');
  return cells;
}

int ColumnWidth(const std::string& cells, int position) {
  for (int q = position + 2; q <= 80; ++q) {
    char c = cells[static_cast<size_t>(q - 1)];
    if (c != ' ' && c != 0) return q - position;
  }
  return std::max(2, 80 - position + 1);
}

SearchKind SearchKindOf(int keyKind) {
  if (keyKind >= kSortName && keyKind <= kSortLocation) return kSearchText;
  if (keyKind >= kSortBirthDate) return kSearchDate;
  return kSearchNumber;
}

int SlotOfKind(int keyKind) {
  for (int s = 0; s < Index.slots; ++s)
    if (Index.slotKinds[s] == keyKind) return s;
  return -1;
}

// The columns of the template, left to right, and the slots they sort by.
void MakeColumns(std::string_view templateText) {
  Index.columns.clear();
  Index.slots = 0;
  struct Found {
    int position, code;
  };
  std::vector<Found> found;
  UserLinePositions positions = FindUserPlaceholders(templateText);
  for (int i = 0; i < kUserLineCodes; ++i)
    if (positions[static_cast<size_t>(i)]) found.push_back({positions[static_cast<size_t>(i)], i});
  std::sort(found.begin(), found.end(),
            [](const Found& a, const Found& b) { return a.position < b.position; });
  const std::string cells = TemplateCells(templateText);
  for (const Found& f : found) {
    ListColumn column;
    column.position = f.position;
    column.width = ColumnWidth(cells, f.position);
    int kind = KeyKindOf(f.code);
    if (kind < 0) {
      column.slot = kFileOrderSlot;
      column.search = kSearchNumber;
    } else {
      // The date placeholders share the slot of their date; every other one has its own.
      int slot = kind >= kSortBirthDate && kind <= kSortFirstDate ? SlotOfKind(kind) : -1;
      if (slot < 0) {
        if (Index.slots == kListIndexSlots) continue;
        slot = Index.slots++;
        Index.slotKinds[slot] = kind;
      }
      column.slot = slot;
      column.keyKind = kind;
      column.search = SearchKindOf(kind);
    }
    Index.columns.push_back(column);
  }
}

SortEntry* SlotTable(int slot) {
  if (Index.inWorkBuffer)
    return reinterpret_cast<SortEntry*>(WorkBuffer + kSlotBytes * static_cast<size_t>(slot));
  return Index.outside[slot].data();
}

SortEntry EntryOf(const UserRecord& user, int kind, uint32_t record) {
  SortEntry entry;
  SortKey key = MakeSortKey(user, kind, Config.SecondarySortOrder);
  std::memcpy(entry.key, key.bytes, sizeof entry.key);
  entry.record = static_cast<uint16_t>(record);
  return entry;
}

void FillSlots(DosFile& users) {
  for (auto& table : Index.outside) {
    table.clear();
    table.shrink_to_fit();
  }
  if (!Index.inWorkBuffer)
    for (int s = 0; s < Index.slots; ++s) Index.outside[s].reserve(Index.users);
  Index.identities.clear();
  Index.identities.reserve(Index.users);
  RecordBlockReader reader;
  StartBlockReader(reader, users);
  UserRecord user;
  uint32_t n = 0;
  for (; n < Index.users && ReadNextUser(reader, user); ++n) {
    Index.identities.push_back(IdentityOf(user));
    for (int s = 0; s < Index.slots; ++s) {
      SortEntry entry = EntryOf(user, Index.slotKinds[s], n);
      if (Index.inWorkBuffer)
        InsertSorted(SlotTable(s), static_cast<int>(n), entry);
      else
        Index.outside[s].push_back(entry);
    }
  }
  // A file cut meanwhile: only what was read is listed.
  Index.users = n;
  if (Index.inWorkBuffer) return;
  // A stable sort keeps equal keys in file order, as inserting after them does.
  for (int s = 0; s < Index.slots; ++s)
    std::stable_sort(
        Index.outside[s].begin(), Index.outside[s].end(),
        [](const SortEntry& a, const SortEntry& b) { return SortKeyValue(a.key) > SortKeyValue(b.key); });
}

uint64_t SearchKeyValue(const ListColumn& column, std::string_view text) {
  UserRecord probe{};
  switch (column.search) {
    case kSearchText:
      if (column.keyKind == kSortName) probe.name.assign(text);
      if (column.keyKind == kSortHandle) probe.handle.assign(text);
      if (column.keyKind == kSortLocation) probe.location.assign(text);
      break;
    case kSearchNumber: {
      int32_t n = StrToLong(text);
      probe.security = static_cast<uint16_t>(n);
      probe.noCalls = probe.uploads = probe.uploadsK = probe.downloads = probe.downloadsK = probe.credit = n;
      probe.msgsPosted = static_cast<uint16_t>(n);
      break;
    }
    case kSearchDate: {
      // Years as days back, so that an age finds users of about that age.
      int64_t days = static_cast<int64_t>(StrToLong(text)) * 365 + 365;
      days = std::clamp<int64_t>(days, 0, 0xFFFF);
      return static_cast<uint64_t>(days) << 32 | (PackSortText("", 32) & 0xFFFFFFFFull);
    }
  }
  SortKey key = MakeSortKey(probe, column.keyKind, Config.SecondarySortOrder);
  return SortKeyValue(key.bytes);
}

}  // namespace

IndexBuild BuildUserListIndex() {
  DosFile users;
  if (!OpenUserBaseFileOrReport(users, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenExisting))
    return IndexBuild::kNoFile;
  IndexBuild result = BuildUserListIndexFrom(users);
  CloseFile(users);
  return result;
}

IndexBuild BuildUserListIndexFrom(DosFile& users) {
  Index.templateText = UserListLine(2).text.str();
  MakeColumns(Index.templateText);
  Index.users = 0;
  if (Index.columns.empty()) return IndexBuild::kNoPlaceholders;
  uint32_t records = FileSizeRecords(users);
  if (records > kMaxListedUsers) return IndexBuild::kTooManyUsers;
  Index.users = records;
  Index.inWorkBuffer = WorkBuffer != nullptr && records <= WorkBufferLimit;
  FillSlots(users);
  return IndexBuild::kBuilt;
}

uint32_t IndexedUsers() { return Index.users; }
bool IndexBuiltFrom(std::string_view templateText) { return Index.templateText == templateText; }
int IndexColumnCount() { return static_cast<int>(Index.columns.size()); }
const ListColumn& IndexColumn(int column) { return Index.columns[static_cast<size_t>(column)]; }
bool IndexInWorkBuffer() { return Index.inWorkBuffer; }

uint32_t RecordAtPosition(int column, uint32_t position) {
  const ListColumn& c = IndexColumn(column);
  if (c.slot == kFileOrderSlot || position >= Index.users) return position;
  return SlotTable(c.slot)[position].record;
}

bool IndexedAsUser(uint32_t record, const UserRecord& user) {
  if (record >= Index.identities.size()) return false;
  const ListedIdentity &was = Index.identities[record], now = IdentityOf(user);
  return was.nameCrc == now.nameCrc && was.firstDate.view() == now.firstDate.view();
}

uint32_t PositionOfRecord(int column, uint32_t record) {
  const ListColumn& c = IndexColumn(column);
  if (c.slot == kFileOrderSlot) return record < Index.users ? record : 0;
  const SortEntry* table = SlotTable(c.slot);
  for (uint32_t p = 0; p < Index.users; ++p)
    if (table[p].record == record) return p;
  return 0;
}

uint32_t SearchPosition(int column, std::string_view text) {
  if (Index.users == 0) return 0;
  const ListColumn& c = IndexColumn(column);
  uint32_t last = Index.users - 1;
  if (c.slot == kFileOrderSlot) {
    int32_t n = StrToLong(text);
    return n < 0 ? 0 : std::min(static_cast<uint32_t>(n), last);
  }
  uint64_t key = SearchKeyValue(c, text);
  uint32_t found;
  if (Index.inWorkBuffer) {
    uint8_t bytes[6];
    SetSortKeyValue(bytes, key);
    found = static_cast<uint32_t>(FindSorted(SlotTable(c.slot), static_cast<int>(Index.users), bytes));
  } else {
    const std::vector<SortEntry>& table = Index.outside[c.slot];
    // The first entry whose key is not greater than the search key.
    auto at = std::partition_point(table.begin(), table.end(),
                                   [key](const SortEntry& e) { return SortKeyValue(e.key) > key; });
    found = static_cast<uint32_t>(at - table.begin());
  }
  return std::min(found, last);
}

// A slot of 8 KiB holds no more than the default.
void SetWorkBufferIndexLimit(uint32_t users) {
  WorkBufferLimit = users && users < kDefaultWorkBufferLimit ? users : kDefaultWorkBufferLimit;
}
