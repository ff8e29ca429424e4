// The level manager: the scrolling list of level rules and its keys.
#pragma once

#include "levels/level_rules.h"

// Item kind 61: runs the list until Enter, Ins or Esc and leaves the next
// engine step in Engine.buffer: Esc (and a rule file that cannot be opened)
// the escape step of the menu (EscapeStepOf(header), with Engine.current =
// header), after saving the rules; Enter and Ins the opening of the form of
// the selected rule (menu 24).
void RunLevelList(int header);

// The rule the form edits (field binding 49): the slot opened last, or the
// first slot before any was opened.
LevelRule* EditedLevelRule();

// The rules as a fresh process finds them: not loaded, list at the top (tests).
void ForgetLevelRules();
