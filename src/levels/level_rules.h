// The sysop's level rules (ProgramBasePath + "lvl") and the nightly update
// that raises, lowers or deletes users by them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "userbase/user_record.h"

#pragma pack(push, 1)

struct LevelRule {
  uint8_t ruleFlags;
  uint8_t reserved1;
  uint16_t level;
  uint16_t oldLevel;
  uint16_t cost;
  uint16_t absCredits;
  uint16_t absCalls;
  uint16_t absMsgs;
  uint16_t absFiles;
  uint32_t absKilobytes;
  uint16_t deleteDays;
  uint8_t windowDays;
  uint8_t reserved23[2];
  uint8_t windowCalls;
  uint8_t windowMsgs;
  uint8_t windowFiles;
  uint16_t windowKilobytes;
  uint16_t downLevel;
  uint8_t hysteresis;
  uint8_t reserved33[31];
};

#pragma pack(pop)

static_assert(sizeof(LevelRule) == 64);
static_assert(offsetof(LevelRule, level) == 2);
static_assert(offsetof(LevelRule, absKilobytes) == 16);
static_assert(offsetof(LevelRule, deleteDays) == 20);
static_assert(offsetof(LevelRule, windowDays) == 22);
static_assert(offsetof(LevelRule, windowCalls) == 25);
static_assert(offsetof(LevelRule, windowKilobytes) == 28);
static_assert(offsetof(LevelRule, downLevel) == 30);
static_assert(offsetof(LevelRule, hysteresis) == 32);

inline constexpr int kMaxLevelRules = 32;

enum LevelAction : int { kLevelNone, kLevelDelete, kLevelLower, kLevelRaiseAbsolute, kLevelRaiseWindow };

struct LevelDecision {
  LevelAction action = kLevelNone;
  int rule = -1;  // index of the rule that acted
  struct ActivityWindowSums sums {};
};

// What the first applicable rule does to the user; `daysAway` is DaysSince of the last call.
LevelDecision DecideLevel(const LevelRule* rules, int count, const UserRecord& user,
                          const ActivityRecord& activity, uint16_t daysAway);
// Changes the user as the decision says (security, credit, deleted bit).
void ApplyLevelDecision(const LevelRule& rule, const LevelDecision& decision, UserRecord& user);
