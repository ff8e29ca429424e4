// "User Global": one pass over users.bbs that changes the level, flags and
// attribute bits of the users the level range and flag conditions select.
#pragma once

#include "userbase/user_record.h"

// Whether the settings of the screen select this user.
bool GlobalChangeSelects(const UserRecord& user);
// The settings' changes applied to one selected user.
void ApplyGlobalChange(UserRecord& user);

// Item kind 41. Each selected record that changes is written in place as one
// write; the help line then says how many were selected and changed.
void RunGlobalChange();
