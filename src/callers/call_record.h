// One call as the day files keep it. Bytes 0..117 are RemoteAccess's
// lastcall.bbs record; the rest is this system's own.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/fixed_string.h"

#pragma pack(push, 1)
struct CallRecord {
  uint8_t line;
  String<35> name;
  String<35> handle;
  String<25> city;
  uint16_t rate;  // connect rate; 0: a local call
  int32_t calls;  // the user's total calls
  String<5> logonTime;
  String<5> logoffTime;
  uint8_t attribute;  // bit 0: hidden user
  uint8_t Attribute2;
  uint8_t LogoffDay;
  uint8_t LogoffMonth;
  uint8_t LogoffSeconds;
  uint16_t Flags;
  uint16_t Security;
};
#pragma pack(pop)

static_assert(sizeof(CallRecord) == 126);
static_assert(offsetof(CallRecord, name) == 1);
static_assert(offsetof(CallRecord, handle) == 37);
static_assert(offsetof(CallRecord, city) == 73);
static_assert(offsetof(CallRecord, rate) == 99);
static_assert(offsetof(CallRecord, calls) == 101);
static_assert(offsetof(CallRecord, logonTime) == 105);
static_assert(offsetof(CallRecord, logoffTime) == 111);
static_assert(offsetof(CallRecord, attribute) == 117);
static_assert(offsetof(CallRecord, Attribute2) == 118);
static_assert(offsetof(CallRecord, LogoffDay) == 119);
static_assert(offsetof(CallRecord, Flags) == 122);
static_assert(offsetof(CallRecord, Security) == 124);

inline constexpr uint32_t kCallRecordSize = sizeof(CallRecord);
// RemoteAccess's own lastcall.bbs record: the first bytes of a CallRecord.
inline constexpr uint32_t kLastCallRecordSize = 118;

// Activity flags (CallRecord::Flags).
enum CallFlag : uint16_t {
  kCallNotStored = 1 << 0,  // incomplete, unknown user or recorded before
  kCallNewUser = 1 << 1,
  kCallUploaded = 1 << 2,
  kCallDownloaded = 1 << 3,
  kCallSentMessage = 1 << 4,
  kCallReadMail = 1 << 5,
  kCallPaged = 1 << 6,
  kCallChatted = 1 << 7,
  kCallPlayedGames = 1 << 8,
  kCallLostCarrier = 1 << 9,
};
