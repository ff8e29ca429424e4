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
  return !OpenFileChecked(file, LayoutFileName(), 1, os::kModeCompatibility, kind);
}

}  // namespace

bool LoadLayoutSlot(int slot) {
  if (!FileExists(LayoutFileName())) {
    std::memset(LayoutBuffer, 0, sizeof LayoutBuffer);
    return true;
  }
  DosFile file;
  if (OpenFileChecked(file, LayoutFileName(), 1, os::kModeReadOnlyDenyNone, kOpenExisting)) return false;
  // Every byte as stored: what the editor does not show is written back unchanged.
  uint8_t record[kLayoutBufferSize] = {};
  uint64_t start = static_cast<uint64_t>(slot) * kLayoutBufferSize;
  if (FileSizeBytes(file) >= start + kLayoutBufferSize) {
    SeekBytes(file, start);
    if (ReadBytes(file, record, sizeof record) != sizeof record) std::memset(record, 0, sizeof record);
  }
  CloseFile(file);
  std::memcpy(LayoutBuffer, record, sizeof record);
  return true;
}

bool LayoutFileIsWritable() {
  if (!FileExists(LayoutFileName())) return true;
  DosFile file;
  if (!OpenLayoutForWriting(file, kOpenExisting)) return false;
  CloseFile(file);
  return true;
}

bool StoreLayoutSlot(int slot) {
  DosFile file;
  if (!OpenLayoutForWriting(file, kOpenOrCreate)) return false;
  WaitForLock(file, kLayoutLockOffset, os::kLockExclusive, kLayoutLockWaitMilliseconds);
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
  return true;
}
