#include "setup/layout_store.h"

#include <cstring>
#include <vector>

#include "core/file_access.h"
#include "setup/field_bindings.h"
#include "statistics/layout.h"

namespace {

// Two setups storing past the end at once would write their zero records
// over each other's layout; the extension is done under this lock.
constexpr uint64_t kLayoutLockOffset = uint64_t{1} << 40;
constexpr int kLayoutLockWaitMilliseconds = 10000;

bool OpenLayoutForWriting(DosFile& file, int kind) {
  return OpenFileOrReport(file, LayoutFileName(), 1, os::kModeCompatibility, kind);
}

// Record `slot` of an open file; zeros where the file has no whole record.
void ReadSlotOf(DosFile& file, int slot, uint8_t* record) {
  std::memset(record, 0, kLayoutBufferSize);
  uint64_t start = static_cast<uint64_t>(slot) * kLayoutBufferSize;
  if (FileSizeBytes(file) < start + kLayoutBufferSize) return;
  SeekBytes(file, start);
  if (ReadBytes(file, record, kLayoutBufferSize) != kLayoutBufferSize) std::memset(record, 0, kLayoutBufferSize);
}

// The slot's record as the file holds it; zeros past the end (a torn tail
// record too). False when the file is there but cannot be opened.
bool ReadStoredLayout(int slot, uint8_t* record) {
  std::memset(record, 0, kLayoutBufferSize);
  if (!FileExists(LayoutFileName())) return true;
  DosFile file;
  if (!OpenFileOrReport(file, LayoutFileName(), 1, os::kModeReadOnlyDenyNone, kOpenExisting)) return false;
  ReadSlotOf(file, slot, record);
  CloseFile(file);
  return true;
}

// The record as loaded into the layout buffer, and what the file held when a
// store found another setup's record there.
uint8_t LoadedLayout[kLayoutBufferSize];
uint8_t StoredLayout[kLayoutBufferSize];

LayoutStore StoreSlot(int slot, bool checkStored) {
  DosFile file;
  if (!OpenLayoutForWriting(file, kOpenOrCreate)) return LayoutStore::kNotOpened;
  WaitForLock(file, kLayoutLockOffset, os::kLockExclusive, kLayoutLockWaitMilliseconds);
  if (checkStored) {
    ReadSlotOf(file, slot, StoredLayout);
    if (std::memcmp(StoredLayout, LoadedLayout, kLayoutBufferSize) != 0 &&
        std::memcmp(StoredLayout, LayoutBuffer, kLayoutBufferSize) != 0) {
      CloseFile(file);
      return LayoutStore::kStoredByAnother;
    }
  }
  uint64_t start = static_cast<uint64_t>(slot) * kLayoutBufferSize;
  uint64_t size = FileSizeBytes(file);
  // One write from the end of what is there (a torn tail record is filled
  // out with zeros) or from the record: stopped at any instant, the file
  // holds the old layout or the new one.
  uint64_t from = size < start ? size : start;
  std::vector<uint8_t> bytes(static_cast<size_t>(start - from), 0);
  bytes.insert(bytes.end(), LayoutBuffer, LayoutBuffer + kLayoutBufferSize);
  SeekBytes(file, from);
  WriteBytes(file, bytes.data(), bytes.size());
  FlushFile(file);
  CloseFile(file);
  std::memcpy(LoadedLayout, LayoutBuffer, kLayoutBufferSize);
  return LayoutStore::kStored;
}

}  // namespace

bool LoadLayoutSlot(int slot) {
  // Every byte as stored: what the editor does not show is written back unchanged.
  uint8_t record[kLayoutBufferSize];
  if (!ReadStoredLayout(slot, record)) return false;
  std::memcpy(LayoutBuffer, record, sizeof record);
  std::memcpy(LoadedLayout, record, sizeof record);
  return true;
}

bool NoteStoredLayout(int slot) { return ReadStoredLayout(slot, LoadedLayout); }

bool LayoutFileIsWritable() {
  if (!FileExists(LayoutFileName())) return true;
  DosFile file;
  if (!OpenLayoutForWriting(file, kOpenExisting)) return false;
  CloseFile(file);
  return true;
}

bool StoreLayoutSlot(int slot) { return StoreSlot(slot, false) == LayoutStore::kStored; }

LayoutStore StoreLayoutUnlessStoredElsewhere(int slot) { return StoreSlot(slot, true); }

void TakeStoredLayout() {
  std::memcpy(LayoutBuffer, StoredLayout, kLayoutBufferSize);
  std::memcpy(LoadedLayout, StoredLayout, kLayoutBufferSize);
}

void OverrideStoredLayout() { std::memcpy(LoadedLayout, StoredLayout, kLayoutBufferSize); }
