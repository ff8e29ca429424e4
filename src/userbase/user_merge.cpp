/*
 * Merges two sets of changes to one user record, field by field, and finds a user again whose
 * record has moved. One table describes the fields by offset, size and bit mask, and comparing,
 * copying and merging run through it on the raw bytes. The batch write locks a record, reads it
 * again, checks that it still holds the same user, and writes the merge only when no field
 * conflicts. The search tries the old number, then the name index, then the names themselves.
 */
#include "userbase/user_merge.h"

#include <cstring>

#include "core/helpers.h"
#include "userbase/userbase_lock.h"

namespace {

// A batch writer waits this long for a record the setup or another node
// holds; a holder keeps it only for one re-read and one write.
constexpr int kBatchRecordWaitMilliseconds = 30 * 1000;

// Offset and size come from the member itself, so the table follows a change in the record's
// layout; only the text mark and the caption are given by hand.
#define USER_FIELD(member, caption, isText) \
  UserField { .offset = offsetof(UserRecord, member), .size = sizeof(UserRecord::member), .text = isText, .name = caption }
#define USER_TEXT(member, caption) USER_FIELD(member, caption, true)
#define USER_NUMBER(member, caption) USER_FIELD(member, caption, false)
// The century is found by its name: birthDate takes birthDateCentury along, so both are compared
// and copied as one value even where they lie apart in the record.
#define USER_DATE(member, caption)                                                                          \
  UserField {                                                                                               \
    .offset = offsetof(UserRecord, member), .size = sizeof(UserRecord::member), .text = true,               \
    .pairedOffset = offsetof(UserRecord, member##Century), .pairedSize = sizeof(UserRecord::member##Century), \
    .name = caption                                                                                         \
  }

// The eight fields share one offset and differ in their mask: bit 3 gets mask 0x08 and names[3].
// Two sides that change different bits of the byte therefore do not conflict.
void AddBits(std::vector<UserField>& fields, size_t offset, const char* const names[8]) {
  for (uint8_t bit = 0; bit < 8; ++bit)
    fields.push_back({.offset = static_cast<uint16_t>(offset), .size = 1, .bitMask = static_cast<uint8_t>(1u << bit),
                      .name = names[bit]});
}

// The order of the table is the order in which conflicts are named, and the numbers
// ConflictingFields returns are indices into it. The entries must cover the record without gap or
// overlap: the merge would not carry over a change to a byte that is left out.
std::vector<UserField> MakeUserFields() {
  static const char* const kAttribute[8] = {"Deleted",       "Clear screen",       "Page pausing", "ANSI graphics",
                                            "NO kill",       "Xfer priority",      "Full screen editor",
                                            "Quiet mode"};
  static const char* const kAttribute2[8] = {"Hot keys",      "AVATAR graphics", "Full screen viewer", "Hidden",
                                             "Page priority", "No new echomail", "Guest",              "Post bill"};
  static const char* const kFlags[4][8] = {
      {"Flag A1", "Flag A2", "Flag A3", "Flag A4", "Flag A5", "Flag A6", "Flag A7", "Flag A8"},
      {"Flag B1", "Flag B2", "Flag B3", "Flag B4", "Flag B5", "Flag B6", "Flag B7", "Flag B8"},
      {"Flag C1", "Flag C2", "Flag C3", "Flag C4", "Flag C5", "Flag C6", "Flag C7", "Flag C8"},
      {"Flag D1", "Flag D2", "Flag D3", "Flag D4", "Flag D5", "Flag D6", "Flag D7", "Flag D8"},
  };
  std::vector<UserField> f = {
      USER_TEXT(name, "Name"),
      USER_TEXT(location, "Location"),
      USER_TEXT(organisation, "Org"),
      USER_TEXT(address1, "Ad1"),
      USER_TEXT(address2, "Ad2"),
      USER_TEXT(address3, "Ad3"),
      USER_TEXT(handle, "Handle"),
      USER_TEXT(comment, "Cmt"),
      USER_NUMBER(passwordCrc, "Password"),
      USER_TEXT(dataPhone, "Data#"),
      USER_TEXT(voicePhone, "Home#"),
      USER_TEXT(lastTime, "Last time"),
      USER_DATE(lastDate, "Last date"),
  };
  AddBits(f, offsetof(UserRecord, attribute), kAttribute);
  AddBits(f, offsetof(UserRecord, attribute2), kAttribute2);
  // Each set is one byte of flags: set 2 with bit 7 is flags[2] under mask 0x80, "Flag C8".
  for (int set = 0; set < 4; ++set) AddBits(f, offsetof(UserRecord, flags) + static_cast<size_t>(set), kFlags[set]);
  const std::vector<UserField> rest = {
      USER_NUMBER(credit, "Credit"),
      USER_NUMBER(pending, "Pending"),
      USER_NUMBER(msgsPosted, "Messages posted"),
      USER_NUMBER(security, "Level"),
      USER_NUMBER(lastRead, "Last msg read"),
      USER_NUMBER(noCalls, "Number of calls"),
      USER_NUMBER(uploads, "Uploads"),
      USER_NUMBER(downloads, "Downloads"),
      USER_NUMBER(uploadsK, "UploadsK"),
      USER_NUMBER(downloadsK, "DownloadsK"),
      USER_NUMBER(todayK, "TodayK"),
      USER_NUMBER(elapsed, "Time used today"),
      USER_NUMBER(screenLength, "Screen length"),
      USER_NUMBER(lastPwdChange, "Last pwd change"),
      USER_NUMBER(group, "Group"),
      USER_NUMBER(reserved487, "Bytes 487-886"),
      USER_DATE(firstDate, "1st date"),
      USER_DATE(birthDate, "Birthdate"),
      USER_DATE(subDate, "Sub date"),
      USER_NUMBER(screenWidth, "Screen width"),
      USER_NUMBER(language, "Language"),
      USER_NUMBER(dateFormat, "Date"),
      USER_TEXT(forwardTo, "Fwd"),
      USER_NUMBER(msgArea, "Last msg area"),
      USER_NUMBER(fileArea, "Last file area"),
      USER_NUMBER(defaultProtocol, "Protocol"),
      USER_NUMBER(fileGroup, "Last file group"),
      USER_NUMBER(lastDobCheck, "Last DOB check"),
      USER_NUMBER(sex, "Sex"),
      USER_NUMBER(xiRecord, "xiRecord"),
      USER_NUMBER(msgGroup, "Last msg group"),
      USER_NUMBER(reserved968, "Bytes 968-984"),
      USER_NUMBER(reserved997, "Bytes 997-1015"),
  };
  f.insert(f.end(), rest.begin(), rest.end());
  return f;
}

}  // namespace

const std::vector<UserField>& UserFields() {
  static const std::vector<UserField> fields = MakeUserFields();
  return fields;
}

bool SameFieldValue(const UserField& field, const UserRecord& a, const UserRecord& b) {
  return SameInField(field, RecordBytes(a), RecordBytes(b));
}

void CopyField(const UserField& field, const UserRecord& from, UserRecord& to) {
  CopyFieldValue(field, RecordBytes(from), RecordBytes(to));
}

std::vector<size_t> ConflictingFields(const UserRecord& loaded, const UserRecord& stored, const UserRecord& edited) {
  return ConflictingChanges(UserFields(), RecordBytes(loaded), RecordBytes(stored), RecordBytes(edited));
}

UserRecord MergeUser(const UserRecord& loaded, const UserRecord& stored, const UserRecord& edited, bool editedWins) {
  // Starting from the stored record keeps what others wrote; only fields in which edited differs
  // from loaded are laid over it. If the stored side raised noCalls from 7 to 8 and the edited
  // side the level from 100 to 200, the result holds 8 and 200.
  UserRecord merged = stored;
  MergeChanges(UserFields(), RecordBytes(loaded), RecordBytes(edited), RecordBytes(merged), editedWins);
  return merged;
}

std::vector<std::string> FieldNames(const std::vector<size_t>& fields) {
  std::vector<std::string> names;
  // The numbers must be indices into UserFields(), as ConflictingFields returns them.
  for (size_t f : fields) names.push_back(UserFields()[f].name);
  return names;
}

bool SameUser(const UserRecord& a, const UserRecord& b) {
  // Level, credit, handle and the rest play no part, so a user stays the same one when they
  // change; a new name or first date makes it another.
  return UpperCaseGerman(a.name.view()) == UpperCaseGerman(b.name.view()) && a.firstDate.view() == b.firstDate.view();
}

namespace {

// Records whose index entry carries the wanted name's checksum.
std::vector<uint32_t> IndexCandidates(uint32_t nameCrc, uint32_t users) {
  std::vector<uint32_t> found;
  // A missing index is no error here: asking first avoids the report of a failed open, and the
  // empty list sends FindUserRecord on to the names.
  if (!FileExists(UserBasePath(kUsersIndexFile))) return found;
  DosFile index;
  if (!OpenUserBaseFileOrReport(index, kUsersIndexFile, kUserIndexRecordSize, os::kModeDenyNone, kOpenExisting)) return found;
  RecordBlockReader reader;
  StartBlockReader(reader, index);
  while (const uint8_t* next = NextBlockRecord(reader)) {
    UserIndexRecord entry;
    std::memcpy(&entry, next, sizeof entry);
    // An index longer than the user file names records past its end, which must not be read. The
    // checksum only narrows the search, since different names can share one; the caller still
    // compares each record found.
    if (entry.nameCrc == nameCrc && reader.lastNumber < users) found.push_back(reader.lastNumber);
  }
  CloseFile(index);
  return found;
}

int64_t OneOf(const std::vector<uint32_t>& matches) {
  if (matches.empty()) return kUserNotFound;
  return matches.size() == 1 ? matches[0] : kUserAmbiguous;
}

}  // namespace

int64_t FindUserRecord(DosFile& users, const UserRecord& wanted, uint32_t hint) {
  const uint32_t count = FileSizeRecords(users);
  UserRecord user;
  // The hint wins even when a second match lies elsewhere; whether the user is ambiguous matters
  // only once it has left its number. A hint past the end is passed over, as after a pack that
  // shortened the base.
  if (hint < count) {
    ReadUser(users, hint, user);
    if (SameUser(user, wanted)) return hint;
  }
  std::vector<uint32_t> matches;
  for (uint32_t n : IndexCandidates(NameCrc32(wanted.name.view()), count)) {
    ReadUser(users, n, user);
    if (SameUser(user, wanted)) matches.push_back(n);
  }
  // Matches through the index settle the answer, be it one or several; the whole file is read only
  // when there were none.
  if (!matches.empty()) return OneOf(matches);
  // An index behind the base (a node appended without it): the names themselves.
  RecordBlockReader reader;
  StartBlockReader(reader, users);
  while (ReadNextUser(reader, user))
    if (SameUser(user, wanted)) matches.push_back(reader.lastNumber);
  return OneOf(matches);
}

BatchMerge MergeIntoStoredUser(DosFile& users, uint32_t n, const UserRecord& loaded, const UserRecord& edited) {
  // The lock has to come before the read, so that no other writer that takes it can change the
  // record between the read and the write below.
  if (LockUserRecord(users, n, kBatchRecordWaitMilliseconds) != 0) return BatchMerge::kBusy;
  BatchMerge result = BatchMerge::kNotThere;
  // The base may have shrunk since the caller read the user. With 5 records, n = 5 is already past
  // the end and the result stays kNotThere.
  if (n < FileSizeRecords(users)) {
    UserRecord stored;
    ReadUser(users, n, stored);
    if (!SameUser(stored, loaded)) {
      result = BatchMerge::kNotThere;
    } else if (!ConflictingFields(loaded, stored, edited).empty()) {
      result = BatchMerge::kConflict;
    } else {
      WriteUser(users, n, MergeUser(loaded, stored, edited, false));
      result = BatchMerge::kWritten;
    }
  }
  // The refusals that wrote nothing pass through here too, so the lock is released on every way
  // out after it was taken.
  UnlockUserRecord(users, n);
  return result;
}
