#include "setup/level_store.h"

#include <string>

#include "core/file_access.h"
#include "core/replace_file.h"
#include "core/setup_config.h"
#include "core/state.h"

namespace {

// Two setups leaving the Level Manager at once would each miss the other's
// rules; the rule file is replaced whole.
void LockRuleFile(DosFile& lock) { LockReplacedFile(lock, ReplacedFileLock::kLevelRules); }

std::vector<LevelRule> ReadStoredRules() {
  std::vector<LevelRule> stored(kMaxLevelRules + 1);
  const std::string path = ProgramBasePath + "lvl";
  DosFile file;
  if (!FileExists(path) || !OpenFileOrReport(file, path, sizeof(LevelRule), os::kModeDenyNone, kOpenExisting))
    return {};
  // One more than the limit is enough to tell a file over it; beyond that
  // another program's rules are not ours to judge.
  stored.resize(ReadRecords(file, stored.data(), stored.size()));
  CloseFile(file);
  return stored;
}

}  // namespace

RuleSaveResult StoreLevelRules(std::span<const LevelRule> loaded, std::span<const EditedRule> mine) {
  DosFile lock;
  LockRuleFile(lock);
  RuleSaveResult result;
  result.stored = ReadStoredRules();
  RuleMerge merge = MergeLevelRules(loaded, mine, result.stored);
  if (!merge.conflicts.empty()) {
    CloseFile(lock);
    result.outcome = RuleSave::kConflict;
    result.conflicts = merge.conflicts;
    return result;
  }
  result.stored.clear();
  if (merge.rules.size() > static_cast<size_t>(kMaxLevelRules)) {
    CloseFile(lock);
    result.outcome = RuleSave::kTooMany;
    result.count = merge.rules.size();
    return result;
  }
  ReplacementFile replacement;
  bool failed = !OpenReplacementOrReport(replacement, ProgramBasePath + "lvl");
  if (!failed) {
    WriteBytes(replacement.file, merge.rules.data(), merge.rules.size() * sizeof(LevelRule));
    failed = !CommitReplacementOrReport(replacement);
  }
  CloseFile(lock);
  result.outcome = failed ? RuleSave::kNotWritten : RuleSave::kStored;
  return result;
}
