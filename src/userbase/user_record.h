// RemoteAccess's user base as it lies in MessageBaseDir: users.bbs,
// usersidx.bbs, usersxi.bbs, lastread.bbs, and the 30-day activity file that
// follows users.bbs record for record. Records are always moved whole; bytes
// nobody interprets travel through untouched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_access.h"
#include "core/fixed_string.h"

#pragma pack(push, 1)

struct UserRecord {
  String<35> name;
  String<25> location;
  String<50> organisation;
  String<50> address1;
  String<50> address2;
  String<50> address3;
  String<35> handle;
  String<80> comment;
  uint32_t passwordCrc;
  String<15> dataPhone;
  String<15> voicePhone;
  String<5> lastTime;
  String<8> lastDate;
  uint8_t attribute;
  uint8_t attribute2;
  uint8_t flags[4];
  int32_t credit;
  int32_t pending;
  uint16_t msgsPosted;
  uint16_t security;
  int32_t lastRead;
  int32_t noCalls;
  int32_t uploads;
  int32_t downloads;
  int32_t uploadsK;
  int32_t downloadsK;
  int32_t todayK;
  int16_t elapsed;
  uint16_t screenLength;
  uint8_t lastPwdChange;
  uint16_t group;
  uint8_t reserved487[400];
  String<8> firstDate;
  String<8> birthDate;
  String<8> subDate;
  uint8_t screenWidth;
  uint8_t language;
  uint8_t dateFormat;
  String<35> forwardTo;
  uint16_t msgArea;
  uint16_t fileArea;
  char defaultProtocol;
  uint16_t fileGroup;
  uint8_t lastDobCheck;
  uint8_t sex;
  int32_t xiRecord;
  uint16_t msgGroup;
  uint8_t reserved968[17];
  // Boards from RemoteAccess 2.60 on keep each date's century ("19", "20")
  // here; older ones leave the bytes as they were.
  String<2> lastDateCentury;
  String<2> firstDateCentury;
  String<2> birthDateCentury;
  String<2> subDateCentury;
  uint8_t reserved997[19];
};

struct UserIndexRecord {
  uint32_t nameCrc;
  uint32_t handleCrc;
};

struct ActivityRecord {
  uint16_t lastCalls;
  uint16_t lastMsgs;
  uint16_t lastUploads;
  uint16_t lastDownloads;
  uint8_t dayCalls[30];  // element 0 is the most recent day
  uint8_t dayMsgs[30];
  uint8_t dayUploads[30];
  uint8_t dayDownloads[30];
  int32_t lastUploadsK;
  int32_t lastDownloadsK;
  uint16_t dayUploadsK[30];
  uint16_t dayDownloadsK[30];
  uint8_t reserved256[256];
};

#pragma pack(pop)

static_assert(sizeof(UserRecord) == 1016);
static_assert(offsetof(UserRecord, location) == 36);
static_assert(offsetof(UserRecord, organisation) == 62);
static_assert(offsetof(UserRecord, handle) == 266);
static_assert(offsetof(UserRecord, comment) == 302);
static_assert(offsetof(UserRecord, passwordCrc) == 383);
static_assert(offsetof(UserRecord, lastTime) == 419);
static_assert(offsetof(UserRecord, lastDate) == 425);
static_assert(offsetof(UserRecord, attribute) == 434);
static_assert(offsetof(UserRecord, flags) == 436);
static_assert(offsetof(UserRecord, credit) == 440);
static_assert(offsetof(UserRecord, msgsPosted) == 448);
static_assert(offsetof(UserRecord, security) == 450);
static_assert(offsetof(UserRecord, noCalls) == 456);
static_assert(offsetof(UserRecord, uploadsK) == 468);
static_assert(offsetof(UserRecord, elapsed) == 480);
static_assert(offsetof(UserRecord, lastPwdChange) == 484);
static_assert(offsetof(UserRecord, group) == 485);
static_assert(offsetof(UserRecord, reserved487) == 487);
static_assert(offsetof(UserRecord, firstDate) == 887);
static_assert(offsetof(UserRecord, birthDate) == 896);
static_assert(offsetof(UserRecord, subDate) == 905);
static_assert(offsetof(UserRecord, screenWidth) == 914);
static_assert(offsetof(UserRecord, forwardTo) == 917);
static_assert(offsetof(UserRecord, msgArea) == 953);
static_assert(offsetof(UserRecord, defaultProtocol) == 957);
static_assert(offsetof(UserRecord, fileGroup) == 958);
static_assert(offsetof(UserRecord, sex) == 961);
static_assert(offsetof(UserRecord, xiRecord) == 962);
static_assert(offsetof(UserRecord, msgGroup) == 966);
static_assert(offsetof(UserRecord, reserved968) == 968);
static_assert(offsetof(UserRecord, lastDateCentury) == 985);
static_assert(offsetof(UserRecord, firstDateCentury) == 988);
static_assert(offsetof(UserRecord, birthDateCentury) == 991);
static_assert(offsetof(UserRecord, subDateCentury) == 994);
static_assert(offsetof(UserRecord, reserved997) == 997);
static_assert(sizeof(UserIndexRecord) == 8);
static_assert(sizeof(ActivityRecord) == 512);
static_assert(offsetof(ActivityRecord, dayCalls) == 8);
static_assert(offsetof(ActivityRecord, dayMsgs) == 38);
static_assert(offsetof(ActivityRecord, dayUploads) == 68);
static_assert(offsetof(ActivityRecord, dayDownloads) == 98);
static_assert(offsetof(ActivityRecord, lastUploadsK) == 128);
static_assert(offsetof(ActivityRecord, lastDownloadsK) == 132);
static_assert(offsetof(ActivityRecord, dayUploadsK) == 136);
static_assert(offsetof(ActivityRecord, dayDownloadsK) == 196);
static_assert(offsetof(ActivityRecord, reserved256) == 256);

inline constexpr uint32_t kUserRecordSize = sizeof(UserRecord);
inline constexpr uint32_t kUserIndexRecordSize = sizeof(UserIndexRecord);
inline constexpr uint32_t kUserXiRecordSize = 200;
inline constexpr uint32_t kLastReadRecordSize = 400;
inline constexpr uint32_t kActivityRecordSize = sizeof(ActivityRecord);

// Names of the files in MessageBaseDir.
inline constexpr std::string_view kUsersFile = "users.bbs";
inline constexpr std::string_view kUsersIndexFile = "usersidx.bbs";
inline constexpr std::string_view kUsersXiFile = "usersxi.bbs";
inline constexpr std::string_view kLastReadFile = "lastread.bbs";
inline constexpr std::string_view kActivityFile = "30_days.bbs";

// attribute
enum UserAttribute : uint8_t {
  kUserDeleted = 1 << 0,
  kUserClearScreen = 1 << 1,
  kUserPagePausing = 1 << 2,
  kUserAnsi = 1 << 3,
  kUserNoKill = 1 << 4,
  kUserXferPriority = 1 << 5,
  kUserFullScreenEditor = 1 << 6,
  kUserQuietMode = 1 << 7,
};

// attribute2
enum UserAttribute2 : uint8_t {
  kUserHotKeys = 1 << 0,
  kUserAvatar = 1 << 1,
  kUserFullScreenViewer = 1 << 2,
  kUserHidden = 1 << 3,
  kUserPagePriority = 1 << 4,
  kUserNoNewEchomail = 1 << 5,
  kUserGuest = 1 << 6,
  kUserPostBill = 1 << 7,
};

inline bool IsDeletedUser(const UserRecord& user) { return (user.attribute & kUserDeleted) != 0; }
inline bool IsHiddenUser(const UserRecord& user) { return (user.attribute2 & kUserHidden) != 0; }

// The shared current-user buffer.
extern UserRecord CurrentUser;

// MessageBaseDir + file name.
std::string UserBasePath(std::string_view fileName);

// One user base file opened through OpenFileOrReport; true when it is open.
bool OpenUserBaseFileOrReport(DosFile& file, std::string_view fileName, uint32_t recordSize,
                              uint8_t openMode, int kind);

// Single records, positioned by record number (from 0).
void ReadUser(DosFile& users, uint32_t n, UserRecord& user);
void WriteUser(DosFile& users, uint32_t n, const UserRecord& user);

// Reads a file of fixed records front to back in large blocks. A short last
// record is not returned.
struct RecordBlockReader {
  DosFile* file = nullptr;
  uint32_t recordSize = 1;
  std::vector<uint8_t> block;
  size_t filled = 0;           // records in block
  size_t next = 0;             // next record of block to hand out
  uint32_t nextRecord = 0;     // file record number the next block read starts at
  uint32_t lastNumber = 0;     // record number of the record last handed out
};
void StartBlockReader(RecordBlockReader& reader, DosFile& file, uint32_t firstRecord = 0);
// Pointer to the next record, valid until the next call; nullptr at the end.
const uint8_t* NextBlockRecord(RecordBlockReader& reader);

// users.bbs record by record through a block reader.
bool ReadNextUser(RecordBlockReader& reader, UserRecord& user);
// Writes the record last read by ReadNextUser back at its place.
void RewriteUserJustRead(RecordBlockReader& reader, const UserRecord& user);

UserIndexRecord MakeUserIndexRecord(const UserRecord& user);
// Writes index entry n in one write; an index that ends before n is first
// filled up from users.bbs in the same write, so that no user is left without
// an entry.
void WriteUserIndexEntry(DosFile& index, DosFile& users, uint32_t n, const UserRecord& user);

// Appends a new user to the user base (usersxi.bbs, lastread.bbs if present,
// users.bbs, usersidx.bbs) and sets its xiRecord. Returns the new record
// number, -1 when a file could not be opened, or kUserBaseFull when the base
// already holds kMaxSortableUsers records (nothing is written then).
int32_t AppendUser(UserRecord& user);
inline constexpr int32_t kUserBaseFull = -2;

// Fills CurrentUser with the defaults of a new user (config.ra's new-user fields).
void PrepareNewUser();

// Rewrites usersidx.bbs from users.bbs.
void RebuildUserIndex();
// The same from index records already made (the pack has just written the users).
void RebuildUserIndexFrom(const UserIndexRecord* entries, size_t count);

// Sort keys: six bytes compared as an unsigned 48-bit little-endian number,
// larger first.
struct SortKey {
  uint8_t bytes[6];
};
static_assert(sizeof(SortKey) == 6);

enum SortKeyKind : int {
  kSortXiRecord = 0,
  kSortName = 1,
  kSortHandle = 2,
  kSortLocation = 3,
  kSortSecurity = 4,
  kSortCalls = 5,
  kSortUploads = 6,
  kSortUploadsK = 7,
  kSortDownloads = 8,
  kSortDownloadsK = 9,
  kSortMsgsPosted = 10,
  kSortCredit = 11,
  kSortBirthDate = 12,
  kSortFirstDate = 13,
  kSortLastDate = 14,
};

// `secondary`: 2 handle, 3 location, anything else name. The sysop rule is
// the pack's, not applied here. A kind outside 0..14 gives a key of 0.
SortKey MakeSortKey(const UserRecord& user, int kind, int secondary);
// The packed letters of a text in the low `bits` bits (48, 32 or 16) of a
// key value whose other bits are those of the empty key.
uint64_t PackSortText(std::string_view text, int bits);
// The user's name equals SysopName, ignoring case.
bool IsSysopUser(const UserRecord& user);
inline constexpr uint64_t kSysopSortKey = 0xFFFFFFFFFFFFull;

// Users a pack can sort: the sort table's record numbers are 16 bits.
inline constexpr uint32_t kMaxSortableUsers = 65536;

// Sums of the most recent `days` days (0..30) of an activity record.
struct ActivityWindowSums {
  uint16_t calls;
  uint16_t msgs;
  uint16_t uploads;
  uint16_t downloads;
  int32_t uploadsK;
  int32_t downloadsK;
};
// The function shares the type's name (like stat): write
// `auto sums = ActivityWindowSums(record, n);` or name the type as
// `struct ActivityWindowSums`.
struct ActivityWindowSums ActivityWindowSums(const ActivityRecord& record, int days);

// Books one day into a user's activity record (the daily update of one user).
void BookActivityDay(ActivityRecord& record, const UserRecord& user);

// SortAndPackUserBase and UpdateActivityFile are the tasks of core/tasks.h.
