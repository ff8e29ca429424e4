/*
 * Sends the day's greetings to users and a list of the new ones to the sysop. Both tasks return
 * early when their bit in DayFlags is set or their option is off, then open template, user base
 * and message area, in that order, and store one message for each user that matches. The walk
 * reads into the global CurrentUser, from which placeholders and recipient are taken. The day is
 * marked done only after the walk, so a task that could not open its parts leaves the mark alone.
 */
#include "messaging/greetings.h"

#include "core/cp437.h"
#include "core/dates.h"
#include "core/file_access.h"
#include "core/helpers.h"
#include "core/report.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"
#include "messaging/compose.h"
#include "messaging/message_writer.h"
#include "platform/os.h"
#include "userbase/userbase_lock.h"

namespace {

// These index MessageAreas and MessageSubjects; kAttachmentElement shares the number 4 but indexes
// SystemPaths.
enum GreetingIndex : int { kBirthdayElement = 2, kNewUserElement = 3, kSysopElement = 4 };
constexpr int kAttachmentElement = 4;
constexpr size_t kSysopListSize = 4000;
constexpr size_t kCopyBlock = 16384;

std::string FileNamePart(std::string_view path) {
  size_t cut = path.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

AreaRequest RequestFor(int element) {
  AreaRequest request;
  request.area = Config.MessageAreas[element];
  request.pid.assign(TitleText);
  return request;
}

// Template, user base and area, opened in that order; false when one is missing.
// The user base is held shared, so no pack rewrites it while it is read.
bool OpenGreetingTask(std::string_view templateName, MessageTemplate& text, SharedUserBase& base,
                      AreaRequest& request) {
  if (!ReadTemplate(templateName, text)) return false;
  if (!base.Lock() || !base.OpenUsers()) return false;
  OpenMessageArea(request);
  // The callers just return on false, so the user base is let go here when the area does not open.
  if (!request.opened) base.Release();
  return request.opened;
}

void SendUserMessage(const MessageTemplate& text, const AreaRequest& request, int element,
                     const std::string& attachment, bool withAttachment) {
  ComposeMessage(text, PlaceholderContext{});
  // ComposeMessage starts the message, so recipient and subject are set after it and before
  // StoreMessage.
  CurrentWriter->SetTo(RecipientName(CurrentUser));
  CurrentWriter->SetSubj(Config.MessageSubjects[element]);
  if (withAttachment) CurrentWriter->SetFileAttach(attachment);
  StoreMessage(request);
}

struct SysopList {
  std::string text;
  void Add(const std::string& line) {
    // The 1 is for the CR. A line that would pass 4000 bytes is left out whole, never cut.
    if (text.size() + line.size() + 1 <= kSysopListSize) text += line + '\r';
  }
};

void AddNewUserBlock(SysopList& list, const UserRecord& user) {
  list.Add("");
  list.Add("    Name : " + user.name.str());
  list.Add("  Handle : " + user.handle.str());
  list.Add("Location : " + user.location.str());
  list.Add("   Alter : " + LongToStr(AgeOfDateText(user.birthDate)));
}

void SendSysopList(const SysopList& list) {
  AreaRequest request = RequestFor(kSysopElement);
  OpenMessageArea(request);
  if (!request.opened) return;
  MessageWriter& w = *CurrentWriter;
  w.StartNewMsg();
  w.SetFrom(TitleText);
  w.SetTo(SysopName);
  w.SetSubj(Config.MessageSubjects[kSysopElement]);
  w.SetLocal(true);
  w.SetPriv(true);
  for (char c : list.text) w.DoChar(static_cast<uint8_t>(c));
  StoreMessage(request);
  CloseMessageArea();
}

bool CopyFileInto(DosFile& source, const std::string& target) {
  DosFile copy;
  if (!OpenFileOrReport(copy, target, 1, os::kModeDenyNone, kCreateOrTruncate)) return false;
  static uint8_t block[kCopyBlock];
  for (;;) {
    size_t got = ReadBytes(source, block, sizeof block);
    WriteBytes(copy, block, got);
    // A short read marks the end: 40000 bytes go as 16384, 16384 and 7232. An exact multiple of
    // the block takes one more, empty round.
    if (got < sizeof block) break;
  }
  CloseFile(copy);
  return true;
}

}  // namespace

std::string RecipientName(const UserRecord& user) {
  // A user without a handle gets the name even under setting 2.
  if (Config.MessageAddressing == 2 && !user.handle.empty()) return user.handle.str();
  return user.name.str();
}

std::string PrepareAttachment(AttachmentRun& run) {
  std::string file = Config.SystemPaths[kAttachmentElement].str();
  if (file.empty()) return {};
  std::string base = AttachDir;
  AppendBackslash(base);
  std::string directory;
  int code;
  do {
    ++run.counter;
    directory = base + run.stamp + "." + LongToStr(run.counter);
    code = MakeDirectory(directory);
  } while (code == os::kAccessDenied && run.counter < 999);
  if (code != 0) return {};
  DosFile source;
  if (!OpenFileOrReport(source, file, 1, os::kModeDenyNone, kOpenExisting)) return {};
  bool copied = CopyFileInto(source, directory + "\\" + FileNamePart(file));
  CloseFile(source);
  return copied ? directory : std::string();
}

void SendBirthdayGreetings() {
  if ((Config.DayFlags & kDayBirthdays) || !Option(kOptBirthdayGreetings)) return;
  WriteHeading("Geburtstagsgrüße"_cp);
  static MessageTemplate text;
  SharedUserBase base;
  AreaRequest request = RequestFor(kBirthdayElement);
  if (!OpenGreetingTask("birthday.msg", text, base, request)) return;

  // Month and day only, so the year of birth plays no part in the comparison.
  std::string today = TodayText().substr(0, 5);
  RecordBlockReader reader;
  StartBlockReader(reader, base.Users());
  while (ReadNextUser(reader, CurrentUser)) {
    if (CurrentUser.birthDate.view().substr(0, 5) == today)
      SendUserMessage(text, request, kBirthdayElement, {}, false);
  }
  CloseMessageArea();
  base.Release();
  MarkDayDone(kDayBirthdays);
}

void SendNewUserGreetings() {
  if ((Config.DayFlags & kDayNewUsers) || !Option(kOptNewUserGreetings)) return;
  WriteHeading("Neuuserbegrüßung"_cp);
  SysopList list;
  bool found = false;
  AttachmentRun run{EightHexDigits(static_cast<uint32_t>(UnixNow()), true), 0};
  static MessageTemplate text;
  SharedUserBase base;
  AreaRequest request = RequestFor(kNewUserElement);
  if (!OpenGreetingTask("newuser.msg", text, base, request)) return;

  // Read after the area is opened, since RequestFor does not set it. Without the bit new users are
  // still greeted, but no attachment is prepared.
  const bool attachAllowed = (request.areaAttribute & kAreaFileAttaches) != 0;
  if (!Config.SystemPaths[kAttachmentElement].empty() && !attachAllowed)
    WriteLine("  ! In der Area "_cp.str() + request.areaName.str() + " sind keine File-Attaches möglich"_cp.str());
  list.Add("Folgende User haben sich neu eingetragen:");

  RecordBlockReader reader;
  StartBlockReader(reader, base.Users());
  while (ReadNextUser(reader, CurrentUser)) {
    // Exactly one day back: a first date of today is passed over until the next day's run.
    if (DaysSinceText(CurrentUser.firstDate) != 1) continue;
    std::string attachment = attachAllowed ? PrepareAttachment(run) : std::string();
    SendUserMessage(text, request, kNewUserElement, attachment, attachAllowed);
    AddNewUserBlock(list, CurrentUser);
    found = true;
  }
  CloseMessageArea();
  base.Release();
  MarkDayDone(kDayNewUsers);
  // Sent last because it opens an area of its own and writes through the same CurrentWriter, so
  // the greeting area must be closed by then.
  if (found) SendSysopList(list);
}
