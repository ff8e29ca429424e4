// A message composed from an arbitrary template and stored through the area
// lookup into arbitrary existing bases: messages.ra and messages.rdx, the
// five Hudson files, a JAM base; now and then with a read or write failing on
// the way. Whatever the bases hold, what was whole in them stays as it was,
// a damaged JAM base is left alone, and a base that was consistent is
// consistent after the message, or after the failure.
#include <cstring>
#include <string>

#include "core/setup_config.h"
#include "core/state.h"
#include "fuzz_os.h"
#include "messaging/compose.h"
#include "messaging/message_writer.h"
#include "support/message_base_check.h"
#include "userbase/user_record.h"

namespace {

// The order counts: the input parts, the snapshot slots and the arguments of HudsonProblem follow
// it, and the checks at the end take slot 3 as headers and slot 4 as texts.
const char* const kHudson[] = {"MSG/MSGINFO.BBS", "MSG/MSGIDX.BBS", "MSG/MSGTOIDX.BBS", "MSG/MSGHDR.BBS",
                               "MSG/MSGTXT.BBS"};
const char* const kJam[] = {"JAM/BASE.JHR", "JAM/BASE.JDT", "JAM/BASE.JDX"};

// The flags keep a missing file apart from an empty one, since both have an empty string here.
struct Files {
  std::string hudson[5];
  bool hudsonThere[5] = {};
  std::string jam[3];
  bool jamThere[3] = {};
};

Files Snapshot() {
  Files f;
  for (int i = 0; i < 5; ++i)
    if ((f.hudsonThere[i] = FuzzFileExists(kHudson[i]))) f.hudson[i] = GetFuzzFile(kHudson[i]);
  for (int i = 0; i < 3; ++i)
    if ((f.jamThere[i] = FuzzFileExists(kJam[i]))) f.jam[i] = GetFuzzFile(kJam[i]);
  return f;
}

// A partial record at the end may be overwritten, so before counts only up to its last whole
// record: 25 bytes at record size 10 give 20, and after must have at least 20 bytes. The
// comparison starts at from, which leaves a leading base header free to change.
bool KeepsWholeRecords(const std::string& before, const std::string& after, size_t recordSize, size_t from = 0) {
  size_t whole = before.size() / recordSize * recordSize;
  return after.size() >= whole && after.compare(from, whole - std::min(from, whole), before, from,
                                                whole - std::min(from, whole)) == 0;
}

// An empty result means a sound base; one missing file is enough for a problem.
std::string HudsonProblemOf(const Files& f) {
  for (bool there : f.hudsonThere)
    if (!there) return "missing";
  return basecheck::HudsonProblem(f.hudson[0], f.hudson[1], f.hudson[2], f.hudson[3], f.hudson[4]);
}

std::string JamProblemOf(const Files& f) {
  // Only the header file is required; a missing text or index file is passed on as a null pointer.
  if (!f.jamThere[0]) return "missing";
  return basecheck::JamProblem(f.jam[0], f.jamThere[1] ? &f.jam[1] : nullptr, f.jamThere[2] ? &f.jam[2] : nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzInput();
  ClearFuzzFiles();
  auto parts = SplitFuzzInput(data, size, 13);
  // Bit 0 is the area index, bit 1 keeps the JAM paths as given, bits 2 and 3 set the message
  // count and bit 4 adds a file attachment.
  const uint8_t flags = FuzzByte(parts[1 - 1], 1);
  // Every area of messages.ra keeps its JAM base at C:\JAM\BASE unless the
  // input asks for the paths as they are.
  std::string areas = parts[1] ? std::string(*parts[1]) : std::string();
  if (!(flags & 2))
    for (size_t at = 0; at + sizeof(MessageAreaRecord) <= areas.size(); at += sizeof(MessageAreaRecord)) {
      String<60> path{};
      path.assign("C:\\JAM\\BASE");
      std::memcpy(areas.data() + at + offsetof(MessageAreaRecord, jamBase), &path, sizeof path);
    }
  if (parts[1]) PutFuzzFile("RA/MESSAGES.RA", std::string_view(areas));
  PutFuzzPart("RA/MESSAGES.RDX", parts[2]);
  for (int i = 0; i < 5; ++i) PutFuzzPart(kHudson[i], parts[3 + i]);
  for (int i = 0; i < 3; ++i) PutFuzzPart(kJam[i], parts[8 + i]);
  MakeFuzzDirectory("JAM");
  MakeFuzzDirectory("MSG");
  PutFuzzPart("TXT/GREETING.MSG", parts[11]);
  // Cleared first, so that a short last part leaves the rest of the user record zero instead of
  // keeping an earlier user's bytes.
  std::memset(&CurrentUser, 0, sizeof CurrentUser);
  if (parts[12]) std::memcpy(&CurrentUser, parts[12]->data(), std::min(parts[12]->size(), sizeof CurrentUser));

  BatchMode = true;
  SystemDir = "C:\\RA\\";
  MessageBaseDir = "C:\\MSG\\";
  MessageTextDir = "C:\\TXT\\";
  SysopName = "Michael Brandt";
  AreaIndexAvailable = flags & 1;
  for (size_t i = 0; i < sizeof NetAddresses; ++i) NetAddresses[i] = static_cast<uint8_t>(i * 7);
  // Taken after the last file is put and before a fault is armed, so it shows exactly what the run
  // starts from.
  const Files before = Snapshot();
  const int messages = 1 + ((flags >> 2) & 3);

  // Byte 2: none, or the n-th read (odd) or write (even) from here fails.
  const uint8_t fault = FuzzByte(parts[0], 2);
  // Both counts start at 1, since 0 is what clears a fault further down: fault 1 fails the first
  // read, 2 the first write, 5 the third read.
  if (fault) (fault & 1 ? FuzzOs().FailReadAfter(fault / 2 + 1) : FuzzOs().FailWriteAfter(fault / 2));
  int code = RunUntilExit([&] {
    MessageTemplate text;
    if (!ReadTemplate("greeting.msg", text)) return;
    AreaRequest request;
    request.area = FuzzByte(parts[0], 0);
    request.pid.assign(TitleText);
    OpenMessageArea(request);
    if (!request.opened) return;
    for (int k = 0; k < messages; ++k) {
      PlaceholderContext context;
      context.days = static_cast<uint16_t>(k * 7);
      ComposeMessage(text, context);
      CurrentWriter->SetTo(CurrentUser.name.view());
      CurrentWriter->SetSubj("Alles Gute");
      if (flags & 16) CurrentWriter->SetFileAttach("C:\\RA\\ATTACH\\WELCOME.ZIP");
      StoreMessage(request);
    }
    CloseMessageArea();
  });
  FuzzOs().CloseAllFiles();
  FuzzOs().FailReadAfter(0);
  FuzzOs().FailWriteAfter(0);
  // Exit codes 100 and 101 pass only when a fault was armed; odd file contents alone must not end
  // the run.
  FuzzCheck(code == -1 || (fault && (code == 100 || code == 101)), "storing a message ends normally");
  const Files after = Snapshot();

  FuzzCheck(KeepsWholeRecords(before.hudson[3], after.hudson[3], sizeof(HudsonHeader)),
            "Hudson headers stay as they were");
  FuzzCheck(KeepsWholeRecords(before.hudson[4], after.hudson[4], basecheck::kHudsonTextBlockSize),
            "Hudson texts stay as they were");
  if (HudsonProblemOf(before).empty()) FuzzCheck(HudsonProblemOf(after).empty(), "a sound Hudson base stays sound");

  std::string jamBefore = JamProblemOf(before);
  // The comparison covers four bytes, so the zero after JAM counts too. An empty header file is
  // not damaged: a message may be stored there.
  bool damaged = before.jamThere[0] && !before.jam[0].empty() &&
                 (before.jam[0].size() < sizeof(JamBaseHeader) || before.jam[0].compare(0, 4, "JAM", 4) != 0);
  if (damaged) {
    for (int i = 0; i < 3; ++i)
      FuzzCheck(after.jamThere[i] == before.jamThere[i] && after.jam[i] == before.jam[i],
                "a damaged JAM base is left alone");
  } else if (jamBefore.empty()) {
    FuzzCheck(JamProblemOf(after).empty(), "a sound JAM base stays sound");
    // With record size 1 every old byte behind the base header must stay, while the header itself
    // may change.
    FuzzCheck(KeepsWholeRecords(before.jam[0], after.jam[0], 1, sizeof(JamBaseHeader)), "JAM headers stay");
    FuzzCheck(KeepsWholeRecords(before.jam[1], after.jam[1], 1), "JAM texts stay");
    FuzzCheck(KeepsWholeRecords(before.jam[2], after.jam[2], sizeof(JamIndexRecord)), "JAM index stays");
  } else if (!before.jamThere[0] && after.jamThere[0]) {
    FuzzCheck(JamProblemOf(after).empty(), "a new JAM base is sound");
  }
  return 0;
}
