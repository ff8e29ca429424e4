// Boxes that tell the sysop what was not done, or done otherwise than asked,
// and wait for the answer.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// A box over the current screen with the text (cp437), waiting for a key; the
// screen under it is restored afterwards. Without a terminal (unit tests, fuzz)
// it consumes one key from the input like any other wait.
void ShowNoticeBox(std::string_view cp437Text);
enum class ConflictAnswer { kMine, kTheirs, kBack };
// A box naming the fields both sides changed (cp437 names), with the buttons
// "Mine" and "Theirs"; Esc answers kBack.
ConflictAnswer AskConflict(std::string_view cp437What, const std::vector<std::string>& cp437Fields);
