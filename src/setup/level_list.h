// The level manager: the scrolling list of level rules and its keys.
#pragma once

// Item kind 61: runs the list until Enter or Esc and leaves the next engine
// step in Engine.buffer: Esc the escape step of the menu (EscapeStepOf(header),
// with Engine.current = header); Enter on a rule the opening of its form
// (menu 24).
void RunLevelList(int header);
