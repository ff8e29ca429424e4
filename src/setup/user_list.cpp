#include "setup/user_list.h"

#include "setup/menu_engine.h"

void BuildUserIndexStep() {}

void RunUserList(int header) {
  SayNotInThisBuild();
  MenuStepDirection = 0;
  Engine.buffer = EscapeStepOf(header);
  Engine.current = header;
}
