// The level rules written back while other setups may write them too. No box
// and no question here: the result says what happened, and the level list
// tells the sysop.
#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "levels/level_merge.h"
#include "levels/level_rules.h"

enum class RuleSave {
  kStored,      // the stored file with this setup's changes put onto it
  kConflict,    // rules another setup changed apart from ours: the sysop's to decide
  kTooMany,     // with the other setup's rules there would be more than the limit
  kNotWritten,  // the rule file could not be replaced; the former one stays
};

struct RuleSaveResult {
  RuleSave outcome = RuleSave::kNotWritten;
  std::vector<int> conflicts;     // kConflict: the loaded rules in question
  std::vector<LevelRule> stored;  // kConflict: the file as it is now, to settle them on
  size_t count = 0;               // kTooMany: the rules there would be
};

// The stored file with the changes of `mine` against `loaded` put onto it, in
// level order, rules marked for deletion left out, under the lock the setups
// share for it.
RuleSaveResult StoreLevelRules(std::span<const LevelRule> loaded, std::span<const EditedRule> mine);
