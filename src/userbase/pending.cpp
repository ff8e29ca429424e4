// Entry points whose tasks are not in this build yet: each writes its heading and returns.
#include "core/report.h"
#include "core/tasks.h"
#include "core/cp437.h"

void SortAndPackUserBase() { WriteHeading("Sortiere Userbase"_cp); }
void UpdateActivityFile() {}
