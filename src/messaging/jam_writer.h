// The writer for areas kept as JAM bases (.JHR, .JDT, .JDX, .JLR), created
// when missing, appended to under a lock on the first byte of the .JHR.
#pragma once

#include "core/file_access.h"
#include "messaging/message_writer.h"

#pragma pack(push, 1)

// Fills the first 1024 bytes of the .JHR; the message headers follow from there.
struct JamBaseHeader {
  char signature[4];
  uint32_t dateCreated;
  uint32_t modCounter;
  uint32_t activeMsgs;
  uint32_t passwordCrc;
  // Number of the message in index slot 0; slot n holds baseMsgNum + n.
  uint32_t baseMsgNum;
  uint8_t reserved[1000];
};

struct JamMessageHeader {
  char signature[4];
  uint16_t revision;
  uint16_t reserved;
  // Bytes of subfields right after this header, their own 8-byte headers included.
  uint32_t subfieldLen;
  uint32_t timesRead;
  uint32_t msgIdCrc;
  uint32_t replyCrc;
  uint32_t replyTo;
  uint32_t reply1st;
  uint32_t replyNext;
  uint32_t dateWritten;
  uint32_t dateReceived;
  uint32_t dateProcessed;
  uint32_t messageNumber;
  uint32_t attribute;
  uint32_t attribute2;
  // Where the text starts in the .JDT; txtLen bytes belong to it.
  uint32_t offset;
  uint32_t txtLen;
  uint32_t passwordCrc;
  uint32_t cost;
};

// One per message. A record carries no number: its place in the .JDX gives it, so taking one out
// would renumber those behind it.
struct JamIndexRecord {
  uint32_t toCrc;
  uint32_t hdrOffset;
};

// Stands before the text of each subfield; datLen counts the text alone.
struct JamSubfieldHeader {
  uint16_t loId;
  uint16_t hiId;
  uint32_t datLen;
};

#pragma pack(pop)

// The structs are read and written as raw bytes, so a moved or resized field would make existing
// bases unreadable. The packing above keeps padding out.
static_assert(sizeof(JamBaseHeader) == 1024);
static_assert(offsetof(JamBaseHeader, modCounter) == 8);
static_assert(offsetof(JamBaseHeader, baseMsgNum) == 20);
static_assert(sizeof(JamMessageHeader) == 76);
static_assert(offsetof(JamMessageHeader, msgIdCrc) == 16);
static_assert(offsetof(JamMessageHeader, dateWritten) == 36);
static_assert(offsetof(JamMessageHeader, messageNumber) == 48);
static_assert(offsetof(JamMessageHeader, offset) == 60);
static_assert(sizeof(JamIndexRecord) == 8);
static_assert(sizeof(JamSubfieldHeader) == 8);

inline constexpr uint32_t kJamLocal = 0x00000001;
inline constexpr uint32_t kJamPrivate = 0x00000004;
inline constexpr uint32_t kJamRead = 0x00000008;
inline constexpr uint32_t kJamSent = 0x00000010;
inline constexpr uint32_t kJamFileRequest = 0x00001000;
inline constexpr uint32_t kJamFileAttach = 0x00002000;
// WriteMsg adds exactly one of these three type bits, chosen by mailType_.
inline constexpr uint32_t kJamTypeLocal = 0x00800000;
inline constexpr uint32_t kJamTypeEcho = 0x01000000;
inline constexpr uint32_t kJamTypeNet = 0x02000000;

// The ids are stored in the base, so a value must not change once in use.
enum JamSubfieldId : uint16_t {
  kJamOrigAddress = 0,
  kJamDestAddress = 1,
  kJamSenderName = 2,
  kJamReceiverName = 3,
  kJamMsgId = 4,
  kJamReplyId = 5,
  kJamSubject = 6,
  kJamPid = 7,
  kJamAttachedFile = 12,
  kJamKludge = 2000,
  kJamPath = 2002,
};

// DoChar and DoString drop what goes beyond this.
inline constexpr size_t kJamMaxText = 4000;
// The total stays below this, so 499 bytes are the most a message can have.
inline constexpr uint32_t kJamMaxSubfields = 500;

// One object serves one opening at a time: OpenMsgBase resets the members below, basePath_
// excepted.
class JamWriter : public MessageWriter {
 public:
  void Done() override;
  void SetMsgPath(std::string_view path) override;
  bool OpenMsgBase() override;
  int LockMsgBase() override;
  void UnlockMsgBase() override;
  void CloseMsgBase() override;
  void SetMailerInfo(std::string_view pid, const NetAddress& address) override;
  void StartNewMsg() override;
  int WriteMsg() override;
  void SetMailType(uint8_t type) override;
  void SetDest(const NetAddress& address) override;
  void SetOrig(const NetAddress& address) override;
  void SetFrom(std::string_view name) override;
  void SetTo(std::string_view name) override;
  void SetSubj(std::string_view subject) override;
  void SetDateTime(const MessageDateTime& when) override;
  void SetLocal(bool on) override;
  void SetPriv(bool on) override;
  void SetRcvd(bool on) override;
  void SetSent(bool on) override;
  void SetFileAttach(std::string_view path) override;
  void SetFileReq(bool on) override;
  void DoChar(uint8_t c) override;
  void DoString(std::string_view text) override;
  void DoKludgeLn(std::string_view text) override;

 private:
  bool CreateBase();
  struct Committed;
  void CommitMessage(const Committed& sizes);
  static void RollBack(void* writer);

  // The base as of the lock or the last whole message: what a fatal exit
  // puts back (byte lengths of the files, the base header).
  struct Committed {
    uint64_t headers, texts, index;
    JamBaseHeader baseHeader;
    bool messageStored;  // since the lock: the rollback raises modCounter for it
  };
  void AddSubfield(uint16_t id, std::string_view text);
  void SetAttribute(uint32_t bit, bool on);

  String<79> basePath_{};
  DosFile headers_, texts_, index_;
  // Read anew at each lock. activeMsgs rises here with each stored message, modCounter only at the
  // unlock.
  JamBaseHeader baseHeader_{};
  // Its subfieldLen is also the fill level of subfields_.
  JamMessageHeader msgHeader_{};
  uint8_t subfields_[kJamMaxSubfields]{};
  uint8_t text_[kJamMaxText]{};
  size_t textLength_ = 0;
  uint32_t newMsgNum_ = 0;
  String<40> pid_{};
  NetAddress ownAddress_{}, dest_{}, orig_{};
  String<100> msgIdText_{};
  String<35> fromName_{}, toName_{};
  String<100> subjectText_{};
  String<79> attachName_{};
  uint8_t mailType_ = kMailLocal;
  MessageDateTime dateTime_{};
  // Set by WriteMsg once the size checks pass; tells UnlockMsgBase to raise modCounter.
  bool written_ = false;
  // WriteMsg refuses to store without it, and RollBack stays registered while it is set.
  bool locked_ = false;
  Committed committed_{};
};

// True when the 1024 bytes are a JAM base header.
bool IsJamBaseHeader(const JamBaseHeader& header);
