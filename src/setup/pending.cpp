// The setup program is not in this build yet.
#include "core/program.h"
#include "core/tasks.h"
#include "platform/os.h"

void RunSetup(int /*startMode*/) {
  os::Current().WritePlain("tavik!ra: the setup program is not in this build yet\n");
  Halt(1);
}
