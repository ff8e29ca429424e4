#include "doormenu/door_menu.h"
#include "platform/os.h"

int main(int argc, char** argv) {
  os::SetCommandLine(argc, argv);
  return doormenu::RunDoorMenu("", os::Current().Arguments());
}
