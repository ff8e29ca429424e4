/*
 * Turns an area number into an open, locked message base and ends that state again. The number
 * leads through messages.rdx, when available, to a record of messages.ra, whose attribute selects
 * one of two static writers. OpenMessageArea publishes the writer as CurrentWriter and sets
 * `opened` only once the lock is held. StoreMessage and CloseMessageArea then work on that shared
 * writer.
 */
#include <cstring>

#include "core/cp437.h"
#include "core/file_access.h"
#include "core/helpers.h"
#include "core/report.h"
#include "core/state.h"
#include "messaging/hudson_writer.h"
#include "messaging/jam_writer.h"
#include "messaging/message_writer.h"
#include "platform/os.h"

namespace {

// The one writer of the process lives here, not on the heap.
HudsonWriter hudsonInstance;
JamWriter jamInstance;

constexpr uint32_t kAreaRecordSize = sizeof(MessageAreaRecord);

// Pads on the left to at least three digits: 7 gives "007", while 1234 keeps all four.
std::string ThreeDigits(uint16_t n) {
  std::string digits = WordToStr(n);
  while (digits.size() < 3) digits.insert(digits.begin(), '0');
  return digits;
}

// Record number of the area in messages.ra, or -1 when the index could not be read.
int32_t AreaRecordNumber(uint16_t area) {
  // Without the index, areas lie in number order: area 5 is record 4.
  if (!AreaIndexAvailable) return area - 1;
  uint16_t position = 0;
  if (!ReadRecordAt(SystemDir + "messages.rdx", &position, sizeof position, area - 1u)) return -1;
  // Stored positions count from 1: a 3 gives record 2, and a 0 gives -1, which the caller treats
  // like a failed read.
  return static_cast<int32_t>(position) - 1;
}

MessageWriter& CreateWriter(const MessageAreaRecord& record, uint16_t area) {
  if (record.attribute & kAreaJam) {
    // A fresh object drops whatever the previous area left in the static writer; references handed
    // out earlier now see the new area.
    jamInstance = JamWriter();
    jamInstance.SetMsgPath(record.jamBase);
    return jamInstance;
  }
  hudsonInstance = HudsonWriter();
  hudsonInstance.SetMsgPath(ThreeDigits(area) + MessageBaseDir);
  return hudsonInstance;
}

void ReportArea(const AreaRequest& request, std::string_view problem) {
  WriteLine("  ! Area "_cp.str() + request.areaName.str() + ": " + std::string(problem));
}

std::string ProblemText(int code) {
  if (code == kBaseDamaged) return "Messagebase beschädigt, nichts geschrieben"_cp.str();
  if (code == kBaseFull) return "Messagebase voll, Nachricht nicht geschrieben"_cp.str();
  if (code == os::kLockViolation) return "Messagebase gesperrt, nichts geschrieben"_cp.str();
  // Other codes appear as their number, so 5 ends in "(Fehler 5)".
  return "Messagebase nicht benutzbar (Fehler "_cp.str() + LongToStr(code) + ")";
}

}  // namespace

NetAddress SystemAddress(int index) {
  if (index < 0 || index > 9) index = 0;
  NetAddress address;
  std::memcpy(&address, NetAddresses + index * sizeof(NetAddress), sizeof address);
  return address;
}

void OpenMessageArea(AreaRequest& request) {
  request.opened = false;
  if (request.area == 0) return;
  int32_t recordNumber = AreaRecordNumber(request.area);
  if (recordNumber < 0) return;
  // Zeroed first, so that a read delivering nothing leaves the name empty and the call ends below.
  MessageAreaRecord record{};
  ReadRecordAt(SystemDir + "messages.ra", &record, kAreaRecordSize, static_cast<uint32_t>(recordNumber));
  if (record.name.empty()) return;
  request.areaName = record.name;
  request.areaAttribute = record.attribute;
  request.areaType = record.type;
  // Only JAM areas may have numbers above 200. The name, type and attribute are already filled in
  // here, though `opened` stays false.
  if (!(record.attribute & kAreaJam) && request.area > 200) return;

  MessageWriter& writer = CreateWriter(record, request.area);
  CurrentWriter = &writer;
  if (!writer.OpenMsgBase()) {
    if (writer.baseProblem) ReportArea(request, ProblemText(writer.baseProblem));
    writer.Done();
    return;
  }
  // Without the lock the counters are unknown: write nothing rather than risk the base.
  if (int code = writer.LockMsgBase()) {
    ReportArea(request, ProblemText(code));
    // The lock was not obtained, so the base is closed without UnlockMsgBase.
    writer.CloseMsgBase();
    writer.Done();
    return;
  }
  request.opened = true;
  writer.SetMailerInfo(request.pid, SystemAddress(record.addressIndex));
  if (record.type == kAreaNetmail) {
    writer.SetMailType(kMailNet);
    // Netmail starts with address 0 at both ends, whatever addressIndex the area has.
    writer.SetOrig(SystemAddress(0));
    writer.SetDest(SystemAddress(0));
  } else {
    writer.SetMailType(kMailLocal);
  }
}

void CloseMessageArea() {
  if (!CurrentWriter) return;
  CurrentWriter->UnlockMsgBase();
  CurrentWriter->CloseMsgBase();
  CurrentWriter->Done();
}

// Needs a CurrentWriter, so call it only after OpenMessageArea has set `opened`.
int StoreMessage(const AreaRequest& request) {
  int code = CurrentWriter->WriteMsg();
  if (code != 0) ReportArea(request, ProblemText(code));
  return code;
}
