#include "setup/user_sorter.h"

#include "core/tasks.h"

// The setup is never a batch run, so the pack opens its own window.
void SortUsersFromSetup() { SortAndPackUserBase(); }
