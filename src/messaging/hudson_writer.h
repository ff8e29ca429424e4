// The writer for areas of the Hudson message base: five shared files in one
// directory, appended to under the byte-range lock behind MSGINFO.BBS.
#pragma once

#include <vector>

#include "core/file_access.h"
#include "messaging/message_writer.h"

#pragma pack(push, 1)

struct HudsonInfo {
  uint16_t lowMsg;
  uint16_t highMsg;
  uint16_t totalMsgs;
  uint16_t totalOnBoard[200];
};

struct HudsonIndex {
  int16_t msgNum;
  uint8_t board;
};

struct HudsonHeader {
  uint16_t msgNum;
  uint16_t prevReply;
  uint16_t nextReply;
  uint16_t timesRead;
  uint16_t startBlock;
  uint16_t numBlocks;
  uint16_t destNet;
  uint16_t destNode;
  uint16_t origNet;
  uint16_t origNode;
  uint8_t destZone;
  uint8_t origZone;
  uint16_t cost;
  uint8_t msgAttr;
  uint8_t netAttr;
  uint8_t board;
  String<5> postTime;
  String<8> postDate;
  String<35> whoTo;
  String<35> whoFrom;
  String<72> subject;
};

#pragma pack(pop)

static_assert(sizeof(HudsonInfo) == 406);
static_assert(sizeof(HudsonIndex) == 3);
static_assert(sizeof(String<35>) == 36);
static_assert(sizeof(HudsonHeader) == 187);
static_assert(offsetof(HudsonHeader, startBlock) == 8);
static_assert(offsetof(HudsonHeader, destZone) == 20);
static_assert(offsetof(HudsonHeader, msgAttr) == 24);
static_assert(offsetof(HudsonHeader, board) == 26);
static_assert(offsetof(HudsonHeader, postTime) == 27);
static_assert(offsetof(HudsonHeader, postDate) == 33);
static_assert(offsetof(HudsonHeader, whoTo) == 42);
static_assert(offsetof(HudsonHeader, whoFrom) == 78);
static_assert(offsetof(HudsonHeader, subject) == 114);

// msgAttr
inline constexpr uint8_t kHudsonNetPending = 1 << 1;
inline constexpr uint8_t kHudsonNetmail = 1 << 2;
inline constexpr uint8_t kHudsonPrivate = 1 << 3;
inline constexpr uint8_t kHudsonReceived = 1 << 4;
inline constexpr uint8_t kHudsonEchoPending = 1 << 5;
inline constexpr uint8_t kHudsonLocal = 1 << 6;
// netAttr
inline constexpr uint8_t kHudsonSent = 1 << 1;
inline constexpr uint8_t kHudsonFileAttach = 1 << 2;
inline constexpr uint8_t kHudsonFileRequest = 1 << 7;

inline constexpr int kHudsonBlocks = 15;
inline constexpr uint32_t kHudsonMaxTextBlocks = 65344;
// Messages kept in memory before they go to the files in one write each; a
// run of notices would otherwise cost six small writes a message.
inline constexpr size_t kHudsonBatchMessages = 32;

class HudsonWriter : public MessageWriter {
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
  bool CountersWouldOverflow() const;
  void WritePending();
  void ClearPending();
  static void RollBack(void* writer);

  // Byte lengths of the five files and the counters.
  struct Committed {
    uint64_t index, toIndex, headers, texts, info;
    HudsonInfo counters;
  };

  String<79> path_{};
  uint16_t board_ = 0;
  DosFile index_, toIndex_, headers_, texts_, info_;
  HudsonHeader header_{};
  HudsonInfo counters_{};
  uint32_t headerPos_ = 0;
  uint32_t newMsgNum_ = 0;
  String<255> text_[kHudsonBlocks]{};
  int block_ = 1;      // current block, 1..15
  int position_ = 0;   // characters in the current block
  String<40> pid_{};
  NetAddress ownAddress_{}, dest_{}, orig_{};
  uint8_t mailType_ = kMailLocal;
  MessageDateTime dateTime_{};
  bool locked_ = false;
  // The base as on disk at the lock or the last batch written: what a fatal
  // exit puts back. `next_` counts the messages still pending as well.
  Committed committed_{};
  Committed next_{};
  // Messages stored since the last batch went out; all of them follow each
  // other in every file, starting at the committed lengths.
  std::vector<HudsonHeader> pendingHeaders_;
  std::vector<HudsonIndex> pendingIndex_;
  std::vector<String<255>> pendingTexts_;
  // Where this writer left each file; under the lock nobody else moves or
  // grows them, so sizes come from committed_ and most seeks can be skipped.
  static constexpr uint64_t kUnknown = ~uint64_t{0};
  uint64_t indexAt_ = kUnknown, toIndexAt_ = kUnknown, headersAt_ = kUnknown, textsAt_ = kUnknown;
};
