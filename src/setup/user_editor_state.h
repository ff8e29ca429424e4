// What the user editor keeps between its list, its edit screen and the save:
// one small value the screens are handed, not a part of the menu engine.
#pragma once

#include <cstdint>

#include "userbase/user_record.h"

// Where the user list stood when it was left; the next visit starts there.
struct UserListPlace {
  int top = 0;
  int row = 1;
  int column = 0;
};

struct UserEditorState {
  // Started for the user editor alone (-U): leaving its list ends the program.
  bool editorOnly = false;
  // The list's index still shows the base; a save elsewhere than listed, a
  // sort or a global change makes it stale.
  bool indexValid = false;
  // The index could not be built: the list is left as by Esc.
  bool indexFailed = false;
  UserListPlace listPlace;
  int32_t record = -1;     // record of the edited user, -1 for a new one
  UserRecord loaded{};     // the edited user as it was read (a new one: as prepared)
  uint32_t entryCrc = 0;   // CurrentUser's checksum when the edit began
  // Alt+X came while a changed user was not yet saved: once its save
  // question is answered, the exit dialog follows.
  bool exitAfterQuestion = false;
};
