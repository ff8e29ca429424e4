// Writing the user being edited back to the user base while the board runs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "userbase/user_record.h"

// Item kind 72: the edited user (CurrentUser) appended when new
// (Engine.editedUser -1), else written in place. Dates the sysop changed
// take their century along where the record keeps one.
void StoreEditedUser();
// Writes record n in place (the record and its index entry, each one write)
// under the user base's lock, after checking that record n is still the user
// that was loaded (a pack may have moved the users meanwhile). False, with
// nothing written and a notice in the help line, when it is not.
bool WriteUserInPlace(uint32_t n, const UserRecord& loaded, const UserRecord& changed);

// Boards from RemoteAccess 2.60 on keep the century ("19", "20") of each of
// the four dates in a string[2] among the record's reserved bytes.
enum UserDate { kLastDate, kFirstDate, kBirthDate, kSubDate };
// The record keeps date `date`'s century: length 2 and two digits.
bool CarriesCentury(const UserRecord& user, UserDate date);
// The century of a two-digit date ("19", "20"), "" when it is no date. The
// subscription date may lie ahead; the others are taken as not after today.
std::string CenturyOfDate(std::string_view text, UserDate date);
