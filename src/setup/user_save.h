// The user editor's saves as the sysop sees them: the boxes for what a save
// came to and the question about fields another program changed too.
#pragma once

#include <cstdint>
#include <string_view>

#include "setup/user_editor_state.h"
#include "setup/user_store.h"
#include "userbase/user_record.h"

// The box for a user FindUserRecord did not find once (kUserNotFound or
// kUserAmbiguous), with `what` (cp437) after the reason.
void ShowUserNotFound(int64_t found, std::string_view what);

enum class UserSaveEnd { kWritten, kNotWritten, kKeepEditing };
// SaveUserAsLoaded until it is settled: a conflict asks the sysop (Mine,
// Theirs, or back to editing), the other failures show their box. A user
// found elsewhere, or not at all, makes the list's index stale. kNotWritten
// when no record or more than one is that user now; kKeepEditing when the
// sysop went back or the base or record stayed busy. `written` and `at`
// receive what was stored where.
UserSaveEnd SaveUserAsked(UserEditorState& editor, uint32_t hint, const UserRecord& loaded,
                          const UserRecord& edited, UserRecord& written, uint32_t& at);

// Item kind 72: the edited user (CurrentUser) appended when new (record -1),
// else merged into the user as it lies now. False when the sysop is to go on
// editing (Esc in the conflict box, or the record stayed locked): nothing was
// written and the edit is kept.
bool StoreEditedUser(UserEditorState& editor);
