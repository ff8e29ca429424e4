/*
 * Goes through the user base once and raises, lowers or marks users for deletion by the level
 * rules. RunLevelUpdate reads the rules and message templates, then takes users and activity
 * records side by side. DecideLevel picks the first rule that acts, ApplyLevelDecision changes the
 * copy in memory, and MergeIntoStoredUser brings the change into the file. Only after a successful
 * write is the action reported and a message sent, so nobody is told of a change that was not
 * stored.
 */
#include <cstring>

#include "core/cp437.h"
#include "core/dates.h"
#include "core/file_access.h"
#include "core/helpers.h"
#include "core/report.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"
#include "levels/level_rules.h"
#include "messaging/compose.h"
#include "messaging/greetings.h"
#include "messaging/message_writer.h"
#include "platform/os.h"
#include "userbase/user_merge.h"
#include "userbase/userbase_lock.h"

namespace {

enum LevelSubject : int { kRaisedSubject = 0, kLoweredSubject = 1 };
constexpr int kLevelAreaElement = 0;

// A requirement of 0 is unset and is never met, so it cannot raise anyone.
bool Met(int32_t actual, int32_t required) { return required > 0 && actual >= required; }

// Counts a set requirement in `anySet`.
bool Low(int32_t actual, int32_t required, uint8_t hysteresis, bool& anySet) {
  if (required == 0) return true;
  anySet = true;
  // The hysteresis is a percentage of the requirement. With 80 and 10 required calls, 8 calls are
  // low (800 <= 800) and 9 are not. The products are taken in 64 bits because kilobytes times 100
  // can exceed 32 bits.
  return static_cast<int64_t>(actual) * 100 <= static_cast<int64_t>(required) * hysteresis;
}

bool ShouldDelete(const LevelRule& r, const UserRecord& u, uint16_t daysAway) {
  // The limit itself is still allowed: with deleteDays 30, a user away 30 days stays and one away
  // 31 days goes.
  return r.deleteDays != 0 && r.deleteDays < daysAway && r.level == u.security &&
         !(u.attribute & kUserNoKill);
}

bool ShouldLower(const LevelRule& r, const UserRecord& u, const struct ActivityWindowSums& s) {
  // The rule must be the one for the user's present level and must lead to a lower one.
  if (r.level != u.security || r.downLevel >= u.security) return false;
  bool anySet = false;
  const uint8_t h = r.hysteresis;
  bool low = Low(s.calls, r.windowCalls, h, anySet);
  low = Low(s.msgs, r.windowMsgs, h, anySet) && low;
  low = Low(s.uploads, r.windowFiles, h, anySet) && low;
  low = Low(s.uploadsK, r.windowKilobytes, h, anySet) && low;
  low = Low(u.credit, r.absCredits, h, anySet) && low;
  low = Low(u.noCalls, r.absCalls, h, anySet) && low;
  low = Low(u.msgsPosted, r.absMsgs, h, anySet) && low;
  low = Low(u.uploads, r.absFiles, h, anySet) && low;
  low = Low(u.uploadsK, static_cast<int32_t>(r.absKilobytes), h, anySet) && low;
  // Lowering needs all set requirements to be low; one that is still held keeps the level. Without
  // anySet, a rule with no requirements would lower everyone at its level.
  return low && anySet;
}

LevelAction RaiseAction(const LevelRule& r, const UserRecord& u, const struct ActivityWindowSums& s) {
  if (static_cast<int32_t>(r.cost) > u.credit) return kLevelNone;
  // An oldLevel of 0 accepts users of any level below the target, other values only that very
  // level.
  if ((r.oldLevel != u.security && r.oldLevel != 0) || r.level <= u.security) return kLevelNone;
  // One met requirement is enough to raise, unlike lowering. Absolute values are tested first, so
  // a user who meets both kinds gets the absolute message.
  if (Met(u.credit, r.absCredits) || Met(u.noCalls, r.absCalls) || Met(u.msgsPosted, r.absMsgs) ||
      Met(u.uploads, r.absFiles) || Met(u.uploadsK, static_cast<int32_t>(r.absKilobytes)))
    return kLevelRaiseAbsolute;
  if (Met(s.calls, r.windowCalls) || Met(s.msgs, r.windowMsgs) || Met(s.uploads, r.windowFiles) ||
      Met(s.uploadsK, r.windowKilobytes))
    return kLevelRaiseWindow;
  return kLevelNone;
}

struct LevelMessages {
  MessageTemplate raisedAbsolute, raisedWindow, lowered;
  bool haveAbsolute = false, haveWindow = false, haveLowered = false;
};

void ReadLevelTemplates(LevelMessages& m) {
  m.haveAbsolute = ReadTemplate("update.msg", m.raisedAbsolute);
  m.haveWindow = ReadTemplate("d_update.msg", m.raisedWindow);
  m.haveLowered = ReadTemplate("downgra.msg", m.lowered);
}

// Null when the template was not read, and for a deletion, which sends no message.
const MessageTemplate* TemplateFor(const LevelMessages& m, LevelAction action) {
  if (action == kLevelLower) return m.haveLowered ? &m.lowered : nullptr;
  if (action == kLevelRaiseAbsolute) return m.haveAbsolute ? &m.raisedAbsolute : nullptr;
  if (action == kLevelRaiseWindow) return m.haveWindow ? &m.raisedWindow : nullptr;
  return nullptr;
}

void SendLevelMessage(const MessageTemplate& text, const AreaRequest& request, const LevelRule& rule,
                      const LevelDecision& d, const std::string& reportName) {
  ComposeMessage(text, PlaceholderContext{rule.windowDays, d.sums});
  CurrentWriter->SetSubj(Config.MessageSubjects[d.action == kLevelLower ? kLoweredSubject : kRaisedSubject]);
  CurrentWriter->SetTo(reportName);
  StoreMessage(request);
}

void ReportLevelAction(const LevelDecision& d, const std::string& name, const UserRecord& u,
                       uint16_t daysAway) {
  if (d.action == kLevelDelete)
    WriteLine("  ∙ "_cp.str() + name + " hat " + WordToStr(daysAway) + " Tage nicht mehr gecallt");
  else if (d.action == kLevelLower)
    WriteLine("  ∙ "_cp.str() + name + " auf Level " + WordToStr(u.security) + " abgradiert");
  else
    WriteLine("  ∙ "_cp.str() + name + " kann sich über Level "_cp.str() + WordToStr(u.security) + " freuen");
}

void ReportUnchangedUser(const std::string& name, BatchMerge why) {
  // Anything but a conflict or a busy record falls to the last text, so the caller must not pass
  // kWritten.
  std::string text = why == BatchMerge::kConflict ? ": inzwischen anders geändert - bleibt so"_cp.str()
                     : why == BatchMerge::kBusy   ? ": gerade gesperrt - nicht geändert"_cp.str()
                                                  : ": nicht mehr an seinem Platz - nicht geändert"_cp.str();
  WriteLine("  ! "_cp.str() + name + text);
}

int ReadLevelRules(LevelRule* rules) {
  DosFile file;
  if (!OpenFileOrReport(file, ProgramBasePath + "lvl", sizeof(LevelRule), os::kModeDenyNone, kOpenExisting))
    return -1;
  // A short last record is not a rule.
  int count = static_cast<int>(ReadRecords(file, rules, kMaxLevelRules));
  CloseFile(file);
  return count;
}

}  // namespace

LevelDecision DecideLevel(const LevelRule* rules, int count, const UserRecord& user,
                          const ActivityRecord& activity, uint16_t daysAway) {
  LevelDecision d;
  for (int i = 0; i < count; ++i) {
    const LevelRule& r = rules[i];
    // Summed anew for each rule, since each has its own number of window days.
    d.sums = ActivityWindowSums(activity, r.windowDays);
    d.rule = i;
    // Deletion goes before lowering and lowering before raising. The first rule that acts ends the
    // search, so the order of the rules in the file decides between several that fit.
    if (ShouldDelete(r, user, daysAway)) d.action = kLevelDelete;
    else if (ShouldLower(r, user, d.sums)) d.action = kLevelLower;
    else d.action = RaiseAction(r, user, d.sums);
    if (d.action != kLevelNone) return d;
  }
  // A fresh decision, because d still holds the index and sums of the last rule tried.
  return LevelDecision{};
}

void ApplyLevelDecision(const LevelRule& rule, const LevelDecision& d, UserRecord& user) {
  if (d.action == kLevelDelete) user.attribute |= kUserDeleted;
  if (d.action == kLevelLower) user.security = rule.downLevel;
  if (d.action == kLevelRaiseAbsolute || d.action == kLevelRaiseWindow) {
    user.security = rule.level;
    // RaiseAction turned down rules costing more than the credit, so this leaves at least 0.
    user.credit -= rule.cost;
  }
}

void RunLevelUpdate() {
  WriteHeading("Automatischer Levelupdate"_cp);
  static LevelRule rules[kMaxLevelRules];
  int count = ReadLevelRules(rules);
  // Covers both -1 for a file that did not open and 0 for one without rules, before the user base
  // is locked.
  if (count <= 0) return;

  SharedUserBase base;
  if (!base.Lock() || !base.OpenUsers() || !base.OpenActivity()) return;
  DosFile& users = base.Users();
  DosFile& activity = base.Activity();
  static LevelMessages messages;
  // The object is static, so flags from an earlier run would remain when the option is now off.
  messages = LevelMessages{};
  if (Option(kOptLevelMessage)) ReadLevelTemplates(messages);
  AreaRequest request;
  if (messages.haveAbsolute || messages.haveWindow || messages.haveLowered) {
    request.area = Config.MessageAreas[kLevelAreaElement];
    request.pid.assign(TitleText);
    OpenMessageArea(request);
  }

  RecordBlockReader userReader, activityReader;
  StartBlockReader(userReader, users);
  StartBlockReader(activityReader, activity);
  ActivityRecord record;
  while (ReadNextUser(userReader, CurrentUser)) {
    const uint8_t* next = NextBlockRecord(activityReader);
    // The activity record is fetched before any user is skipped; otherwise the two files would
    // fall out of step. When the activity file is the shorter one, the user counts as having no
    // activity.
    if (next) std::memcpy(&record, next, sizeof record);
    else std::memset(&record, 0, sizeof record);
    UserRecord& u = CurrentUser;
    std::string reportName = RecipientName(u);
    if (u.security == 0 || IsDeletedUser(u)) continue;
    uint16_t daysAway = DaysSinceText(u.lastDate);
    LevelDecision d = DecideLevel(rules, count, u, record, daysAway);
    if (d.action == kLevelNone) continue;
    // Copied before the decision is applied: the merge needs the record as read to tell this
    // change from those made by others.
    const UserRecord loaded = u;
    ApplyLevelDecision(rules[d.rule], d, u);
    // Onto the record as it lies now: what the setup or a node wrote since
    // the pass read it stays.
    BatchMerge merged = MergeIntoStoredUser(users, userReader.lastNumber, loaded, u);
    if (merged != BatchMerge::kWritten) {
      ReportUnchangedUser(reportName, merged);
      continue;
    }
    // u already carries the decision, so the level shown is the new one.
    ReportLevelAction(d, reportName, u, daysAway);
    const MessageTemplate* text = TemplateFor(messages, d.action);
    if (request.opened && text) SendLevelMessage(*text, request, rules[d.rule], d, reportName);
  }
  if (request.opened) CloseMessageArea();
}
