// The user editor's list: its index by the columns of the list template,
// the list on screen with its keys, searching and column changes.
#pragma once

#include <cstdint>

#include "core/setup_config.h"

// Item kind 46 when menu 3 is entered: builds the columns and the index
// unless they are still valid (Engine.userIndexValid).
void BuildUserIndexStep();
// Item kind 60: runs the list until Enter, Ins, Esc or Alt+X and leaves the
// next engine step in Engine.buffer: Esc (and failures) the escape step of
// the menu (EscapeStepOf(header), with Engine.current = header); Enter and
// Ins the opening of menu 20 as redraw base, with CurrentUser,
// Engine.loadedUser, Engine.editedUser (-1 for a new user) and Engine.userCrc
// set; Alt+X the exit dialog.
void RunUserList(int header);
// The list as a fresh process finds it: top, first row, first column (tests).
void ForgetUserListPlace();
// The list's layout lines: 0 and 1 the title lines, 2 the list template. A
// configuration without a template (a new installation that has not drawn
// one yet) lists with a built-in one, without changing the configuration.
// Likewise a bar colour left empty.
const ColouredLine<80>& UserListLine(int which);
uint8_t UserListBar(int element);
