// Message areas and the writer interface every posting goes through. One
// writer exists at a time: OpenMessageArea creates it, its user releases it
// with Done.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/dates.h"
#include "core/fixed_string.h"

#pragma pack(push, 1)

struct NetAddress {
  uint16_t zone;
  uint16_t net;
  uint16_t node;
  uint16_t point;
};

// One record of messages.ra; only the fields the writers need are named,
// and the area's number, which messages.rdx maps to the record.
struct MessageAreaRecord {
  uint16_t areaNum;
  uint8_t reserved2[2];
  String<40> name;
  uint8_t type;
  uint8_t reserved46;
  uint8_t attribute;
  uint8_t reserved48[95];
  uint8_t addressIndex;
  uint8_t reserved144;
  String<60> jamBase;
  uint8_t reserved206[18];
};

#pragma pack(pop)

static_assert(sizeof(NetAddress) == 8);
static_assert(sizeof(MessageAreaRecord) == 224);
static_assert(offsetof(MessageAreaRecord, name) == 4);
static_assert(offsetof(MessageAreaRecord, areaNum) == 0);
static_assert(offsetof(MessageAreaRecord, type) == 45);
static_assert(offsetof(MessageAreaRecord, attribute) == 47);
static_assert(offsetof(MessageAreaRecord, addressIndex) == 143);
static_assert(offsetof(MessageAreaRecord, jamBase) == 145);

inline constexpr uint8_t kAreaNetmail = 1;
inline constexpr uint8_t kAreaFileAttaches = 1 << 2;
inline constexpr uint8_t kAreaJam = 1 << 7;

enum MailType : uint8_t { kMailLocal = 0, kMailNet = 1, kMailEcho = 2 };

// Results besides 0 and DOS error codes.
inline constexpr int kBaseFull = 99;
inline constexpr int kBaseDamaged = 98;

// zone:net/node, ".point" only when there is one.
std::string AddressText(const NetAddress& address);
// NetAddresses[index]; an index outside 0..9 gives address 0.
NetAddress SystemAddress(int index);
// Eight lower-case hex digits: the run's first serial is the seconds since
// 1970 minus 0x30000000, every further one (in any area) the next number.
std::string MsgIdSerial();
// The next serial comes from the clock again, as in a new run.
void RestartMsgIdSerials();
std::string EightHexDigits(uint32_t value, bool upperCase);

struct MessageDateTime {
  DateTimeRec dateTime;
  int16_t hundredths = 0;
};
MessageDateTime CurrentMessageDateTime();

class MessageWriter {
 public:
  virtual ~MessageWriter() = default;
  virtual void Done() = 0;
  virtual void SetMsgPath(std::string_view path) = 0;
  virtual bool OpenMsgBase() = 0;
  virtual int LockMsgBase() = 0;
  virtual void UnlockMsgBase() = 0;
  virtual void CloseMsgBase() = 0;
  virtual void SetMailerInfo(std::string_view pid, const NetAddress& address) = 0;
  virtual void StartNewMsg() = 0;
  virtual int WriteMsg() = 0;
  virtual void SetMailType(uint8_t type) = 0;
  virtual void SetDest(const NetAddress& address) = 0;
  virtual void SetOrig(const NetAddress& address) = 0;
  virtual void SetFrom(std::string_view name) = 0;
  virtual void SetTo(std::string_view name) = 0;
  virtual void SetSubj(std::string_view subject) = 0;
  virtual void SetDateTime(const MessageDateTime& when) = 0;
  virtual void SetLocal(bool on) = 0;
  virtual void SetPriv(bool on) = 0;
  virtual void SetRcvd(bool on) = 0;
  virtual void SetSent(bool on) = 0;
  virtual void SetFileAttach(std::string_view path) = 0;
  virtual void SetFileReq(bool on) = 0;
  virtual void DoChar(uint8_t c) = 0;
  virtual void DoString(std::string_view text) = 0;
  virtual void DoKludgeLn(std::string_view text) = 0;

  void DoStringLn(std::string_view text) {
    DoString(text);
    DoChar(13);
  }

  // Why the base could not be used (kBaseDamaged), for the caller's report.
  int baseProblem = 0;
};

// The current writer, or nullptr.
extern MessageWriter* CurrentWriter;

struct AreaRequest {
  uint16_t area = 0;
  String<40> pid{};
  String<40> areaName{};
  uint8_t areaType = 0;
  uint8_t areaAttribute = 0;
  bool opened = false;
};

// Completes the request; when `opened`, CurrentWriter is locked and ready.
void OpenMessageArea(AreaRequest& request);
// UnlockMsgBase, CloseMsgBase, Done of the current writer.
void CloseMessageArea();
// WriteMsg of the current writer; a message that was not stored is reported
// with the area's name.
int StoreMessage(const AreaRequest& request);
