// "Sort Now !" of the user sorter: the sort and pack with its window.
#pragma once

// Item kind 40.
void SortUsersFromSetup();
