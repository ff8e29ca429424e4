/*
 * Writes the name index of the user base: one pair of checksums per user, in the order of the user
 * file. One way reads the users in blocks and computes the entries, the other takes entries its
 * caller already has. Both write from the start of the index, cut it to length, flush and close.
 */
#include <vector>

#include "core/cp437.h"
#include "core/helpers.h"
#include "core/report.h"
#include "platform/os.h"
#include "userbase/user_record.h"

namespace {

bool OpenIndexForRewrite(DosFile& index) {
  return OpenUserBaseFileOrReport(index, kUsersIndexFile, kUserIndexRecordSize, os::kModeCompatibility, kOpenOrCreate);
}

void WriteIndexLine() { WriteLine("  ∙ Erstelle Index für die Userbase"_cp); }

}  // namespace

UserIndexRecord MakeUserIndexRecord(const UserRecord& user) {
  return UserIndexRecord{NameCrc32(user.name.view()), NameCrc32(user.handle.view())};
}

void RebuildUserIndex() {
  WriteIndexLine();
  DosFile users, index;
  if (!OpenUserBaseFileOrReport(users, kUsersFile, kUserRecordSize, os::kModeCompatibility, kOpenExisting)) return;
  if (!OpenIndexForRewrite(index)) {
    CloseFile(users);
    return;
  }
  std::vector<UserRecord> block(256);
  std::vector<UserIndexRecord> entries(block.size());
  SeekRecord(users, 0);
  while (size_t got = ReadRecords(users, block.data(), block.size())) {
    for (size_t i = 0; i < got; ++i) entries[i] = MakeUserIndexRecord(block[i]);
    WriteRecords(index, entries.data(), got);
  }
  // The open keeps what an existing index holds, so the rest has to be cut off here: 10 users
  // written over 12 old entries would otherwise leave 2 stale ones behind.
  TruncateFile(index);
  // A repair after an interrupted pack is done only once this is on disk.
  FlushFile(index);
  CloseFile(index);
  CloseFile(users);
}

void RebuildUserIndexFrom(const UserIndexRecord* entries, size_t count) {
  WriteIndexLine();
  DosFile index;
  if (!OpenIndexForRewrite(index)) return;
  WriteRecords(index, entries, count);
  TruncateFile(index);
  // The pack's mark goes only once everything it rewrote is on disk.
  FlushFile(index);
  CloseFile(index);
}
