// Writing the user being edited back to the user base while the board runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "userbase/user_record.h"

// Item kind 72: the edited user (CurrentUser) appended when new
// (Engine.editedUser -1), else merged into the user as it lies now (below).
// Dates the sysop changed take their century along where the record keeps
// one. False when the sysop is to go on editing (Esc in the conflict box, or
// the record stayed locked): nothing was written and the edit is kept.
bool StoreEditedUser();

// The user base's lock together with the nodes, never during a pack; what
// the lock has to report goes into the help row, not over the screen.
bool LockUserBaseForTheSetup(DosFile& lock);

// The box for a user FindUserRecord did not find once (kUserNotFound or
// kUserAmbiguous), with `what` (cp437) after the reason.
void ShowUserNotFound(int64_t found, std::string_view what);

enum class StoreOutcome { kWritten, kNotWritten, kKeepEditing };
// The fields `edited` changed against `loaded` (the user as read from record
// `hint`, or as listed) put onto the record that holds that user now, under
// its record lock, in one write, with its index entry. A field another
// process changed too asks the sysop (Mine, Theirs, or back to editing).
// kNotWritten, after a box, when no record or more than one is that user
// now; kKeepEditing, after a box, when the sysop went back or the record
// stayed busy. `written` and `at` receive what was stored where.
StoreOutcome StoreUserAsLoaded(uint32_t hint, const UserRecord& loaded, const UserRecord& edited,
                               UserRecord& written, uint32_t& at);

// Boards from RemoteAccess 2.60 on keep the century ("19", "20") of each of
// the four dates in a string[2] among the record's reserved bytes.
enum UserDate { kLastDate, kFirstDate, kBirthDate, kSubDate };
// The record keeps date `date`'s century: length 2 and two digits.
bool CarriesCentury(const UserRecord& user, UserDate date);
// The century of a two-digit date ("19", "20"), "" when it is no date. The
// subscription date may lie ahead; the others are taken as not after today.
std::string CenturyOfDate(std::string_view text, UserDate date);
