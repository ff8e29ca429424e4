#include "platform/os.h"
#include "statmenu/stat_menu.h"

int main(int argc, char** argv) {
  os::SetCommandLine(argc, argv);
  return statmenu::RunStatMenu("");
}
