// Writing users back to the user base while the board runs. These functions
// show no box and ask nothing: they say what happened, and the screen that
// called them tells the sysop (setup/user_save.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_access.h"
#include "userbase/user_record.h"
#include "userbase/userbase_lock.h"

// The user base's lock together with the nodes, never during a pack; what
// the lock has to report goes into the help row, not over the screen.
bool LockUserBaseForTheSetup(SharedUserBase& base);

// What a save of one user came to.
enum class UserSave {
  kStored,      // written where it was loaded, nobody else had changed it
  kMerged,      // written where it was loaded, with another program's changes kept
  kMoved,       // written, but a pack had moved the user to another record
  kConflict,    // fields another program changed too: the sysop's to decide
  kGone,        // no record is that user any more
  kTwice,       // more than one record is that user now
  kRecordBusy,  // the record stayed locked by another program
  kBaseBusy,    // the user base stayed locked (a pack)
  kNotOpened,   // users.bbs could not be opened (reported by the file layer)
};

inline bool UserWasWritten(UserSave outcome) {
  return outcome == UserSave::kStored || outcome == UserSave::kMerged || outcome == UserSave::kMoved;
}

struct UserSaveRequest {
  uint32_t hint;                 // the record the user was read from, or listed at
  const UserRecord& loaded;      // the user as read
  const UserRecord& edited;      // the user as the sysop left it
  std::vector<size_t> answered;  // conflicting fields the sysop has decided
  bool editedWins = false;       // the decision: the sysop's values
  // Told true before waiting for a record a node is writing, false after.
  void (*waiting)(bool) = nullptr;
};

struct UserSaveResult {
  UserSave outcome = UserSave::kNotOpened;
  UserRecord written{};            // what was stored (written outcomes)
  uint32_t at = 0;                 // where
  std::vector<size_t> conflicts;   // kConflict: the fields to ask about
};

// The fields `edited` changed against `loaded` put onto the record that holds
// that user now, under its record lock, in one write, with its index entry.
// A conflict is only settled by a request whose `answered` holds its fields.
UserSaveResult SaveUserAsLoaded(const UserSaveRequest& request);

// A new user appended, its centuries filled in where the board keeps them:
// its record number, -1 when a file could not be opened, kUserBaseFull.
int32_t AppendNewUser(UserRecord& user);
// Before an existing user is saved: each date the sysop changed takes its
// century along where the record keeps one.
void UpdateEditedCenturies(UserRecord& user, const UserRecord& loaded);

// Boards from RemoteAccess 2.60 on keep the century ("19", "20") of each of
// the four dates in a string[2] among the record's reserved bytes.
enum UserDate { kLastDate, kFirstDate, kBirthDate, kSubDate };
// The record keeps date `date`'s century: length 2 and two digits.
bool CarriesCentury(const UserRecord& user, UserDate date);
// The century of a two-digit date ("19", "20"), "" when it is no date. The
// subscription date may lie ahead; the others are taken as not after today.
std::string CenturyOfDate(std::string_view text, UserDate date);
