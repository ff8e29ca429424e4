// Two setups leaving the Level Manager: the rules each of them changed stay.
// A rule is known by its level as loaded (the file is kept in level order;
// among equal levels by its place).
#pragma once

#include <span>
#include <vector>

#include "levels/level_rules.h"

// Bits of ruleFlags that only the editor's memory holds meaning in.
inline constexpr uint8_t kRuleHasLimits = 0x01, kRuleMarkedForDeletion = 0x02;

// A rule of the editor: as it stands now, the loaded rule it came from (-1
// for one added), and whether it is to go.
struct EditedRule {
  LevelRule rule{};
  int loaded = -1;
  bool deleted = false;
};

struct RuleMerge {
  std::vector<LevelRule> rules;  // the file to write, in level order (higher first)
  std::vector<int> conflicts;    // loaded rules that both sides changed apart
};

// What this editor changed since `loaded` goes onto `stored`, every other
// rule stays as stored; rules the other side added stay too.
RuleMerge MergeLevelRules(std::span<const LevelRule> loaded, std::span<const EditedRule> mine,
                          std::span<const LevelRule> stored);

// The stored rule of loaded rule `index`; -1 when the stored file has none.
int StoredRuleOf(std::span<const LevelRule> loaded, int index, std::span<const LevelRule> stored);

// Equal as the file keeps them (the editor's own bits aside).
bool SameRule(const LevelRule& a, const LevelRule& b);
