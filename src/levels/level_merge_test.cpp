// Two setups' level rules put together: each side's changes stay, a rule
// both changed apart is named.
#include "levels/level_merge.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

LevelRule Rule(uint16_t level, uint16_t cost = 0) {
  // Zeroed as a whole, since SameRule compares all the bytes except two flag bits.
  LevelRule r{};
  r.level = level;
  r.cost = cost;
  return r;
}

// The editor's rules as loaded, unchanged.
std::vector<EditedRule> AsLoaded(const std::vector<LevelRule>& loaded) {
  std::vector<EditedRule> mine;
  // The index ties each edited rule to its loaded one; -1 is kept for added rules.
  for (size_t i = 0; i < loaded.size(); ++i) mine.push_back({loaded[i], static_cast<int>(i), false});
  return mine;
}

std::vector<std::pair<int, int>> LevelsAndCosts(const std::vector<LevelRule>& rules) {
  std::vector<std::pair<int, int>> out;
  for (const LevelRule& r : rules) out.emplace_back(r.level, r.cost);
  return out;
}

TEST(MergeLevelRules, KeepsEachSidesRulesAndNamesTheSameRuleChangedApart) {
  // The two rules of level 20 can be told apart only by their order, which the second case relies
  // on.
  const std::vector<LevelRule> loaded = {Rule(50, 1), Rule(20, 1), Rule(20, 2), Rule(10, 1)};
  struct Case {
    const char* what;
    // Changes the editor's copy in place. Deleting sets a mark and leaves the entry in the list,
    // as the merge needs it to see the deletion.
    void (*mine)(std::vector<EditedRule>&);
    std::vector<LevelRule> stored;
    std::vector<std::pair<int, int>> expected;
    std::vector<int> conflicts;
  } cases[] = {
      {"different rules changed",
       [](std::vector<EditedRule>& m) { m[0].rule.cost = 9; },
       {Rule(50, 1), Rule(20, 1), Rule(20, 2), Rule(10, 7)},
       {{50, 9}, {20, 1}, {20, 2}, {10, 7}}, {}},
      {"the second of two equal levels is its own rule",
       [](std::vector<EditedRule>& m) { m[2].rule.cost = 5; },
       {Rule(50, 1), Rule(20, 3), Rule(20, 2), Rule(10, 1)},
       {{50, 1}, {20, 3}, {20, 5}, {10, 1}}, {}},
      {"ours added and deleted, theirs added and deleted",
       [](std::vector<EditedRule>& m) {
         // Rule 3 is unchanged in the stored file, so our deletion holds. Rule(20, 2) is missing
         // there and untouched here, so the other side's deletion holds as well.
         m[3].deleted = true;
         // Level 99 is appended last yet expected first, and the stored level 30 lands between 50
         // and 20: the result is sorted, not merely joined.
         m.push_back({Rule(99, 1), -1, false});
       },
       {Rule(50, 1), Rule(30, 4), Rule(20, 1), Rule(10, 1)},
       {{99, 1}, {50, 1}, {30, 4}, {20, 1}}, {}},
      {"a level changed: where the file's order puts it",
       [](std::vector<EditedRule>& m) { m[3].rule.level = 60; },
       {Rule(50, 1), Rule(20, 1), Rule(20, 2), Rule(10, 1)},
       {{60, 1}, {50, 1}, {20, 1}, {20, 2}}, {}},
      {"the same change on both sides",
       [](std::vector<EditedRule>& m) { m[1].rule.cost = 8; },
       {Rule(50, 1), Rule(20, 8), Rule(20, 2), Rule(10, 1)},
       {{50, 1}, {20, 8}, {20, 2}, {10, 1}}, {}},
      {"one rule two ways", [](std::vector<EditedRule>& m) { m[0].rule.cost = 9; },
       {Rule(50, 3), Rule(20, 1), Rule(20, 2), Rule(10, 1)}, {}, {0}},
      {"ours changed, theirs deleted", [](std::vector<EditedRule>& m) { m[3].rule.cost = 9; },
       {Rule(50, 1), Rule(20, 1), Rule(20, 2)}, {}, {3}},
      {"ours deleted, theirs changed", [](std::vector<EditedRule>& m) { m[0].deleted = true; },
       {Rule(50, 3), Rule(20, 1), Rule(20, 2), Rule(10, 1)}, {}, {0}},
      {"both deleted", [](std::vector<EditedRule>& m) { m[0].deleted = true; },
       {Rule(20, 1), Rule(20, 2), Rule(10, 1)}, {{20, 1}, {20, 2}, {10, 1}}, {}},
  };
  for (const Case& c : cases) {
    // A new copy for every case, so that one case's edits do not carry over into the next.
    std::vector<EditedRule> mine = AsLoaded(loaded);
    c.mine(mine);
    RuleMerge merge = MergeLevelRules(loaded, mine, c.stored);
    // Conflicts are given as indexes into the loaded rules: 0 is level 50 and 3 is level 10.
    EXPECT_EQ(merge.conflicts, c.conflicts) << c.what;
    // With a conflict the merged list lacks that rule, so the rules are compared only in cases
    // without one.
    if (c.conflicts.empty()) EXPECT_EQ(LevelsAndCosts(merge.rules), c.expected) << c.what;
  }
}

TEST(MergeLevelRules, TheEditorsOwnMarksAreNoChange) {
  const std::vector<LevelRule> loaded = {Rule(50, 1)};
  std::vector<EditedRule> mine = AsLoaded(loaded);
  // Only a mark differs from the loaded rule, so it counts as unchanged here. The stored cost of 4
  // then wins without a conflict; had the mark counted, both sides would have changed the rule.
  mine[0].rule.ruleFlags = kRuleHasLimits;
  const std::vector<LevelRule> stored = {Rule(50, 4)};
  RuleMerge merge = MergeLevelRules(loaded, mine, stored);
  EXPECT_TRUE(merge.conflicts.empty());
  EXPECT_EQ(LevelsAndCosts(merge.rules), (std::vector<std::pair<int, int>>{{50, 4}}));
}

}  // namespace
