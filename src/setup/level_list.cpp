#include "setup/level_list.h"

#include "setup/menu_engine.h"

void RunLevelList(int header) {
  SayNotInThisBuild();
  MenuStepDirection = 0;
  Engine.buffer = EscapeStepOf(header);
  Engine.current = header;
}
