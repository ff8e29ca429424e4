#include "setup/user_sorter.h"

#include "setup/menu_engine.h"

void SortUsersFromSetup() { SayNotInThisBuild(); }
