// One item of a RemoteAccess menu file (464 bytes), as statmenu writes it.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/fixed_string.h"

namespace statmenu {

inline constexpr uint8_t kItemTitle = 0;
inline constexpr uint8_t kItemQuit = 3;
inline constexpr uint8_t kItemQuestionnaire = 40;
inline constexpr uint8_t kItemDisplay = 45;

#pragma pack(push, 1)
struct MenuRecord {
  uint8_t ItemType;
  uint8_t reserved1[38];
  uint8_t FirstMask[32];   // all FFh
  uint8_t SecondMask[32];  // all FFh
  uint8_t reserved103[14];
  uint16_t DayMinutes[7];  // 1439 each: every minute of every day
  String<135> Data;        // ";"
  String<8> HotKey;
  String<135> Text;
  uint8_t reserved412[52];
};
#pragma pack(pop)

static_assert(sizeof(MenuRecord) == 464);
static_assert(offsetof(MenuRecord, FirstMask) == 39);
static_assert(offsetof(MenuRecord, SecondMask) == 71);
static_assert(offsetof(MenuRecord, DayMinutes) == 117);
static_assert(offsetof(MenuRecord, Data) == 131);
static_assert(offsetof(MenuRecord, HotKey) == 267);
static_assert(offsetof(MenuRecord, Text) == 276);

}  // namespace statmenu
