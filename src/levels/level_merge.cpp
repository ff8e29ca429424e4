/*
 * Merges by comparing three states of a rule: as loaded, as edited here and as stored now.
 * MergeLevelRules finds the stored partner through StoredRuleOf, judges changes with SameRule,
 * then adds the new rules of both sides and sorts. A conflicting rule is left out of the result,
 * so the rules are complete only while the conflict list is empty.
 */
#include "levels/level_merge.h"

#include <algorithm>
#include <cstring>

namespace {

// How many rules before `index` have the same level: with the level, which
// rule it is.
int Occurrence(std::span<const LevelRule> rules, int index) {
  int n = 0;
  for (int i = 0; i < index; ++i)
    if (rules[static_cast<size_t>(i)].level == rules[static_cast<size_t>(index)].level) ++n;
  return n;
}

}  // namespace

bool SameRule(const LevelRule& a, const LevelRule& b) {
  LevelRule x = a, y = b;
  x.ruleFlags &= static_cast<uint8_t>(~(kRuleHasLimits | kRuleMarkedForDeletion));
  y.ruleFlags &= static_cast<uint8_t>(~(kRuleHasLimits | kRuleMarkedForDeletion));
  return std::memcmp(&x, &y, sizeof x) == 0;
}

int StoredRuleOf(std::span<const LevelRule> loaded, int index, std::span<const LevelRule> stored) {
  const uint16_t level = loaded[static_cast<size_t>(index)].level;
  int wanted = Occurrence(loaded, index);
  // The count drops only on a matching level. For the second loaded rule of level 20 it starts at
  // 1, passes the first stored 20 and stops at the next.
  for (size_t j = 0; j < stored.size(); ++j)
    if (stored[j].level == level && wanted-- == 0) return static_cast<int>(j);
  return -1;
}

RuleMerge MergeLevelRules(std::span<const LevelRule> loaded, std::span<const EditedRule> mine,
                          std::span<const LevelRule> stored) {
  RuleMerge merge;
  std::vector<bool> seen(stored.size(), false);
  for (const EditedRule& m : mine) {
    if (m.loaded < 0) continue;
    const LevelRule& before = loaded[static_cast<size_t>(m.loaded)];
    int j = StoredRuleOf(loaded, m.loaded, stored);
    // Marked before the outcome is known; otherwise the last loop would bring back a rule deleted
    // here.
    if (j >= 0) seen[static_cast<size_t>(j)] = true;
    const LevelRule* theirs = j >= 0 ? &stored[static_cast<size_t>(j)] : nullptr;
    const bool mineChanged = m.deleted || !SameRule(m.rule, before);
    const bool theirsChanged = !theirs || !SameRule(*theirs, before);
    if (!mineChanged) {
      // Ours where nobody changed it: with the limits mark the list found.
      if (theirs) merge.rules.push_back(theirsChanged ? *theirs : m.rule);
      continue;
    }
    // The same outcome on both sides is no conflict.
    const bool sameOutcome = m.deleted ? !theirs : theirs && SameRule(m.rule, *theirs);
    if (theirsChanged && !sameOutcome) {
      merge.conflicts.push_back(m.loaded);
      continue;
    }
    if (!m.deleted) merge.rules.push_back(m.rule);
  }
  for (const EditedRule& m : mine)
    if (m.loaded < 0 && !m.deleted) merge.rules.push_back(m.rule);
  for (size_t j = 0; j < stored.size(); ++j)
    if (!seen[j]) merge.rules.push_back(stored[j]);
  // Stable, because rules of equal level are told apart by their order alone.
  std::stable_sort(merge.rules.begin(), merge.rules.end(),
                   [](const LevelRule& a, const LevelRule& b) { return a.level > b.level; });
  return merge;
}
