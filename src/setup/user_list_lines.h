// The user list's own lines and bar colours, as the list and its index read
// them from the configuration.
#pragma once

#include <cstdint>

#include "core/setup_config.h"

// The list's layout lines: 0 and 1 the title lines, 2 the list template. A
// configuration without a template (a new installation that has not drawn
// one yet) lists with a built-in one, without changing the configuration.
// Likewise a bar colour left empty.
const ColouredLine<80>& UserListLine(int which);
uint8_t UserListBar(int element);
