// The user editor's list: its index by the columns of the list template,
// the list on screen with its keys, searching and column changes.
#pragma once

#include <cstdint>

#include "core/setup_config.h"
#include "setup/user_editor_state.h"
#include "setup/user_list_lines.h"

// Item kind 46 when the list's menu is entered: builds the columns and the
// index unless they are still valid (editor.indexValid). kNoList when the
// list template has no placeholders: the list is not to be shown.
enum class UserIndexStep { kReady, kNoList };
UserIndexStep BuildUserIndexStep(UserEditorState& editor);
// Item kind 60: runs the list until Enter, Ins, Esc or Alt+X and says what
// comes next: kLeave (Esc, and failures) the menu's escape; kEdit (Enter,
// Ins) the edit screen, with CurrentUser and the editor's record (-1 for a
// new user), loaded user and entry checksum set; kExitDialog (Alt+X) the
// exit dialog over the list.
enum class UserListEnd { kLeave, kEdit, kExitDialog };
UserListEnd RunUserList(UserEditorState& editor);
// The list as a fresh process finds it: top, first row, first column (tests;
// the engine starts with a fresh editor state).
void ForgetUserListPlace(UserEditorState& editor);
