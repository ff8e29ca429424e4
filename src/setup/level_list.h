// The level manager: the scrolling list of level rules and its keys.
#pragma once

#include "levels/level_rules.h"

// Item kind 61: runs the list until Enter, Ins or Esc and says what comes
// next: kLeave (Esc, after saving the rules, and a rule file that cannot be
// opened) the menu's escape; kEdit (Enter, Ins) the form of the selected
// rule, which EditedLevelRule() then is.
enum class LevelListEnd { kLeave, kEdit };
LevelListEnd RunLevelList();

// The rule the form edits (field binding 49): the slot opened last, or the
// first slot before any was opened.
LevelRule* EditedLevelRule();

// The rules as a fresh process finds them: not loaded, list at the top (tests).
void ForgetLevelRules();
