// Writing a user record that another process may have changed since it was
// read: the user is known by who it is, not by its record number, and only
// the fields this side changed go onto the record as it lies now.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/file_access.h"
#include "core/record_fields.h"
#include "userbase/user_record.h"

// The fields of UserRecord as the merge sees them (names cp437, as the sysop
// knows them): `attribute`, `attribute2` and the flag bytes are a field per
// bit, texts count by their characters, and a date takes its century along.
using UserField = RecordField;
const std::vector<UserField>& UserFields();

// Field f holds the same value in both records.
bool SameFieldValue(const UserField& field, const UserRecord& a, const UserRecord& b);
void CopyField(const UserField& field, const UserRecord& from, UserRecord& to);

// Fields this side changed (edited differs from loaded) that the other side
// changed too, to another value (stored differs from loaded and edited).
std::vector<size_t> ConflictingFields(const UserRecord& loaded, const UserRecord& stored,
                                      const UserRecord& edited);
// `stored` with every field `edited` changed against `loaded` put onto it; a
// conflicting field takes the edited value when `editedWins`, else stays.
UserRecord MergeUser(const UserRecord& loaded, const UserRecord& stored, const UserRecord& edited,
                     bool editedWins);
std::vector<std::string> FieldNames(const std::vector<size_t>& fields);

// Who a user is: the name as UpperCaseGerman gives it, and the first call.
bool SameUser(const UserRecord& a, const UserRecord& b);

// Where user `wanted` lies now: record `hint` when it still holds it, else
// the one record the name index and then the names lead to. -1 when none
// does, -2 when more than one does.
inline constexpr int64_t kUserNotFound = -1, kUserAmbiguous = -2;
int64_t FindUserRecord(DosFile& users, const UserRecord& wanted, uint32_t hint);

// A batch writer's change of user n (read as `loaded`, changed to `edited`)
// under the record's lock, onto the record as it lies now, with what others
// wrote since kept. A change one of whose fields another process changed
// meanwhile is not written at all: the other side's values stand (a sysop's
// edit is never undone), and no change goes half (a raise without its cost).
enum class BatchMerge { kWritten, kConflict, kNotThere, kBusy };
BatchMerge MergeIntoStoredUser(DosFile& users, uint32_t n, const UserRecord& loaded, const UserRecord& edited);
