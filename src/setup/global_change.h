// "User Global": one pass over users.bbs that changes the level, flags and
// attribute bits of the users the level range and flag conditions select.
#pragma once

// Item kind 41.
void RunGlobalChange();
