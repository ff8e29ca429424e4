#include "setup/global_change.h"

#include "setup/menu_engine.h"

void RunGlobalChange() { SayNotInThisBuild(); }
