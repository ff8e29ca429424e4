// "Sort Now !" of the user sorter: the sort and pack with its window.
#pragma once

// Item kind 40: the pack in its framed window, which it takes away again
// after a key; the screen under it is as it was.
void SortUsersFromSetup();
