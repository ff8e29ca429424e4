// Writing the user being edited back to the user base while the board runs.
#pragma once

#include <cstdint>

#include "userbase/user_record.h"

// Item kind 72: the edited user (CurrentUser) appended when new
// (Engine.editedUser -1), else written in place.
void StoreEditedUser();
// Writes record n in place (the record and its index entry, each one write)
// under the user base's lock, after checking that record n is still the user
// that was loaded (a pack may have moved the users meanwhile). False, with
// nothing written and a notice in the help line, when it is not.
bool WriteUserInPlace(uint32_t n, const UserRecord& loaded, const UserRecord& changed);
