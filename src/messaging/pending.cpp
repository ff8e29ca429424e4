// Entry points whose tasks are not in this build yet: each writes its heading and returns.
#include "core/report.h"
#include "core/tasks.h"
#include "core/cp437.h"

void SendBirthdayGreetings() { WriteHeading("Geburtstagsgrüße"_cp); }
void SendNewUserGreetings() { WriteHeading("Neuuserbegrüßung"_cp); }
