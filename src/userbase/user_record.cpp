/*
 * Reads and writes fixed-size user records, singly by number or in large blocks, appends users and
 * prepares the defaults of a new one. StartBlockReader sets up a reader, NextBlockRecord refills
 * and steps through its buffer, and ReadNextUser and RewriteUserJustRead work on the record it
 * last handed out. AppendUser holds the user base lock while it extends the files that run
 * alongside users.bbs, then has WriteUserIndexEntry bring the index up to the new number.
 */
#include "userbase/user_record.h"

#include <algorithm>
#include <cstring>

#include "core/dates.h"
#include "core/helpers.h"
#include "core/ra_config.h"
#include "core/state.h"
#include "platform/os.h"
#include "userbase/userbase_lock.h"

UserRecord CurrentUser;

namespace {

// About 256 KiB per block read, whatever the record size.
constexpr size_t kReaderBlockBytes = 256 * 1024;

}  // namespace

void ReadUser(DosFile& users, uint32_t n, UserRecord& user) {
  SeekRecord(users, n);
  ReadRecord(users, &user);
}

void WriteUser(DosFile& users, uint32_t n, const UserRecord& user) {
  SeekRecord(users, n);
  WriteRecord(users, &user);
}

void StartBlockReader(RecordBlockReader& reader, DosFile& file, uint32_t firstRecord) {
  reader.file = &file;
  reader.recordSize = file.recordSize;
  // For 1016-byte user records this gives 262144 / 1016 = 258 per block; a record larger than the
  // block size still gets a block of one.
  size_t perBlock = std::max<size_t>(1, kReaderBlockBytes / file.recordSize);
  // A small file needs no large block (records added meanwhile are read in
  // further blocks all the same).
  uint64_t records = FileSizeBytes(file) / file.recordSize;
  if (records < perBlock) perBlock = std::max<size_t>(1, static_cast<size_t>(records));
  reader.block.resize(perBlock * file.recordSize);
  // Equal filled and next mean "block used up", so the first NextBlockRecord call reads from the
  // file.
  reader.filled = 0;
  reader.next = 0;
  reader.nextRecord = firstRecord;
  reader.lastNumber = firstRecord;
}

const uint8_t* NextBlockRecord(RecordBlockReader& reader) {
  if (reader.next == reader.filled) {
    // Someone may have written in between: always position first.
    SeekRecord(*reader.file, reader.nextRecord);
    reader.filled = ReadRecords(*reader.file, reader.block.data(), reader.block.size() / reader.recordSize);
    reader.next = 0;
    reader.nextRecord += static_cast<uint32_t>(reader.filled);
    // The reader stays in the used-up state, so a further call tries the file again and finds
    // records added since.
    if (reader.filled == 0) return nullptr;
  }
  // With 258 records read from record 0, nextRecord is 258; at next = 5 this gives 258 - (258 - 5)
  // = 5.
  reader.lastNumber = reader.nextRecord - static_cast<uint32_t>(reader.filled - reader.next);
  return reader.block.data() + reader.recordSize * reader.next++;
}

bool ReadNextUser(RecordBlockReader& reader, UserRecord& user) {
  const uint8_t* record = NextBlockRecord(reader);
  if (!record) return false;
  std::memcpy(&user, record, sizeof user);
  return true;
}

void RewriteUserJustRead(RecordBlockReader& reader, const UserRecord& user) {
  // Needs a successful ReadNextUser first: until then lastNumber is just the starting record.
  WriteUser(*reader.file, reader.lastNumber, user);
  // Keep a later block read of the same records consistent with what was written.
  if (reader.next > 0) std::memcpy(reader.block.data() + reader.recordSize * (reader.next - 1), &user, sizeof user);
}

void WriteUserIndexEntry(DosFile& index, DosFile& users, uint32_t n, const UserRecord& user) {
  uint32_t have = FileSizeRecords(index);
  // An index of 1 entry and n = 3 give first = 1: entries 1 and 2 come from users.bbs and entry 3
  // from user. If the index already reaches past n, only entry n is replaced.
  uint32_t first = have < n ? have : n;
  std::vector<UserIndexRecord> entries;
  if (first < n) {
    RecordBlockReader reader;
    StartBlockReader(reader, users, first);
    UserRecord other;
    while (first + entries.size() < n && ReadNextUser(reader, other)) entries.push_back(MakeUserIndexRecord(other));
    // If users.bbs ends before n, filler entries keep the new entry at position n.
    entries.resize(n - first, UserIndexRecord{0xFFFFFFFFu, 0xFFFFFFFFu});
  }
  entries.push_back(MakeUserIndexRecord(user));
  SeekRecord(index, first);
  WriteRecords(index, entries.data(), entries.size());
}

namespace {

void AppendZeroRecord(DosFile& file) {
  std::vector<uint8_t> zeros(file.recordSize, 0);
  // Whole records only: a torn last record is overwritten.
  SeekRecord(file, FileSizeRecords(file));
  WriteRecord(file, zeros.data());
}

}  // namespace

int32_t AppendUser(UserRecord& user) {
  // Alone: two appends at once would both take the same new record number.
  DosFile lock;
  if (!LockUserBase(lock, true)) return -1;
  DosFile users, xi, lastRead, index;
  // The chain stops at the first file that fails. lastread.bbs is opened only if it exists, while
  // the others are created when absent.
  bool failed = !OpenUserBaseFileOrReport(users, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenOrCreate) ||
                !OpenUserBaseFileOrReport(xi, kUsersXiFile, kUserXiRecordSize, os::kModeDenyNone, kOpenOrCreate) ||
                (FileExists(UserBasePath(kLastReadFile)) &&
                 !OpenUserBaseFileOrReport(lastRead, kLastReadFile, kLastReadRecordSize, os::kModeDenyNone, kOpenExisting)) ||
                !OpenUserBaseFileOrReport(index, kUsersIndexFile, kUserIndexRecordSize, os::kModeDenyNone, kOpenOrCreate);
  int32_t n = -1;
  // One more would be a user the pack cannot sort nor the editor list.
  if (!failed && FileSizeRecords(users) >= kMaxSortableUsers) {
    failed = true;
    n = kUserBaseFull;
  }
  if (!failed) {
    // Taken from the length of usersxi.bbs, which may differ from the user number, and set before
    // WriteUser because it is stored in the record.
    user.xiRecord = static_cast<int32_t>(FileSizeRecords(xi));
    AppendZeroRecord(xi);
    if (lastRead.isOpen()) AppendZeroRecord(lastRead);
    n = static_cast<int32_t>(FileSizeRecords(users));
    WriteUser(users, static_cast<uint32_t>(n), user);
    // Comes last, once the user's record and the xi record it points to have been written.
    WriteUserIndexEntry(index, users, static_cast<uint32_t>(n), user);
  }
  CloseFile(index);
  CloseFile(lastRead);
  CloseFile(xi);
  CloseFile(users);
  // Released only after the files are closed, on the failure paths too.
  ReleaseLock(lock);
  return n;
}

// ---- New users -------------------------------------------------------------

namespace {

void ApplyConfigRaDefaults(UserRecord& user, const RaConfig& ra) {
  user.subDate.assign(DateAfterDays(ra.newSubscriptionDays));
  user.security = ra.newSecurity;
  user.credit = ra.newCredit;
  user.group = ra.newGroup;
  std::memcpy(user.flags, ra.newFlags, sizeof user.flags);
  user.language = ra.newLanguage;
  user.dateFormat = ra.newDateFormat;
  user.uploads = ra.newUploads;
  user.uploadsK = ra.newUploadsK;
  // The config fields are "off" switches, so 0 sets the bit. Bits are only ever added here, which
  // relies on the caller having cleared both attribute bytes.
  if (ra.newAnsiOff == 0) user.attribute |= kUserAnsi;
  if (ra.newClearScreenOff == 0) user.attribute |= kUserClearScreen;
  if (ra.newMorePromptOff == 0) user.attribute |= kUserPagePausing;
  if (ra.newFullScreenEditorOff == 0) user.attribute |= kUserFullScreenEditor;
  if (ra.newAvatarOff == 0) user.attribute2 |= kUserAvatar;
  if (ra.newHotKeysOff == 0) user.attribute2 |= kUserHotKeys;
  if (ra.newFullScreenViewerOff == 0) user.attribute2 |= kUserFullScreenViewer;
}

}  // namespace

void PrepareNewUser() {
  UserRecord& user = CurrentUser;
  // Clears what an earlier user left in the shared buffer; strings become empty and all attribute
  // bits are off.
  std::memset(&user, 0, sizeof user);
  user.screenWidth = 80;
  // Keeps hours and minutes: 09:05:30 is stored as "09:05".
  user.lastTime.assign(std::string_view(NowText()).substr(0, 5));
  std::string today = TodayText();
  user.firstDate.assign(today);
  user.lastDate.assign(today);
  user.birthDate.assign("  -  -  ");
  user.defaultProtocol = 'Z';
  // Without config.ra the user keeps the defaults above.
  RaConfig ra;
  if (ReadRaConfig(SystemDir, ra)) ApplyConfigRaDefaults(user, ra);
}
