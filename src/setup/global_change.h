// "User Global": one pass over users.bbs that changes the level, flags and
// attribute bits of the users the level range and flag conditions select.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "setup/user_editor_state.h"
#include "userbase/user_record.h"

// Whether the settings of the screen select this user.
bool GlobalChangeSelects(const UserRecord& user);
// The settings' changes applied to one selected user.
void ApplyGlobalChange(UserRecord& user);

struct GlobalChangeCount {
  uint32_t selected = 0, changed = 0;
};
// Item kind 41. Each selected record that changes is written in place as one
// write; the count of the pass, none when it could not start (after its box
// or the file's report). The list's index is stale afterwards.
std::optional<GlobalChangeCount> RunGlobalChange(UserEditorState& editor);
// The help line's words for the count: how many were selected and changed.
std::string GlobalChangeNotice(const GlobalChangeCount& count);
