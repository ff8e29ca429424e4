// RemoteAccess's config.ra: one record of 6,331 bytes. Only the fields below
// are read; the other bytes are kept as they are and never written back.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/fixed_string.h"

#pragma pack(push, 1)

// The "...Off" bytes switch a default off for new users: zero means the new
// user gets the feature. Directory and file names are string[60].
struct RaConfig {
  uint8_t reserved0[812];
  String<60> textPath;  // RemoteAccess's display files
  String<60> attachPath;
  uint8_t reserved934[61];
  String<60> msgBasePath;
  String<60> systemPath;
  uint8_t reserved1117[61];
  uint8_t netAddresses[80];  // ten addresses of 8 bytes
  String<30> bbsName;
  uint16_t newSecurity;
  uint16_t newCredit;
  uint8_t newFlags[4];  // groups A to D
  uint8_t reserved1297[77];
  String<35> sysopName;
  String<60> logFileName;  // may hold "*N" for the line number
  uint8_t reserved1471[28];
  uint8_t newAnsiOff;
  uint8_t newClearScreenOff;
  uint8_t newMorePromptOff;
  uint8_t reserved1502[40];
  uint8_t newHotKeysOff;
  uint8_t reserved1543[957];
  uint8_t newGroup;
  uint8_t newAvatarOff;
  uint8_t reserved2502[189];
  uint8_t newFullScreenViewerOff;
  uint8_t reserved2692[191];
  uint8_t newFullScreenEditorOff;
  uint8_t newLanguage;
  uint8_t reserved2885[44];
  uint8_t newDateFormat;
  uint8_t reserved2930[17];
  uint8_t newSubscriptionDays;  // from today to the new user's subscription date
  uint8_t reserved2948[141];
  String<60> fileBasePath;
  uint8_t reserved3150[510];
  uint8_t newUploads;
  uint16_t newUploadsK;
  uint8_t reserved3663[2668];
};

#pragma pack(pop)

inline constexpr size_t kRaConfigSize = 6331;

static_assert(sizeof(RaConfig) == kRaConfigSize);
static_assert(offsetof(RaConfig, textPath) == 812);
static_assert(offsetof(RaConfig, attachPath) == 873);
static_assert(offsetof(RaConfig, msgBasePath) == 995);
static_assert(offsetof(RaConfig, systemPath) == 1056);
static_assert(offsetof(RaConfig, netAddresses) == 1178);
static_assert(offsetof(RaConfig, bbsName) == 1258);
static_assert(offsetof(RaConfig, newSecurity) == 1289);
static_assert(offsetof(RaConfig, newCredit) == 1291);
static_assert(offsetof(RaConfig, newFlags) == 1293);
static_assert(offsetof(RaConfig, sysopName) == 1374);
static_assert(offsetof(RaConfig, logFileName) == 1410);
static_assert(offsetof(RaConfig, newAnsiOff) == 1499);
static_assert(offsetof(RaConfig, newClearScreenOff) == 1500);
static_assert(offsetof(RaConfig, newMorePromptOff) == 1501);
static_assert(offsetof(RaConfig, newHotKeysOff) == 1542);
static_assert(offsetof(RaConfig, newGroup) == 2500);
static_assert(offsetof(RaConfig, newAvatarOff) == 2501);
static_assert(offsetof(RaConfig, newFullScreenViewerOff) == 2691);
static_assert(offsetof(RaConfig, newFullScreenEditorOff) == 2883);
static_assert(offsetof(RaConfig, newLanguage) == 2884);
static_assert(offsetof(RaConfig, newDateFormat) == 2929);
static_assert(offsetof(RaConfig, newSubscriptionDays) == 2947);
static_assert(offsetof(RaConfig, fileBasePath) == 3089);
static_assert(offsetof(RaConfig, newUploads) == 3660);
static_assert(offsetof(RaConfig, newUploadsK) == 3661);

// Reads directory + "config.ra" (read/write, deny-none, must exist). False when
// it cannot be opened; the failure has been reported then. A short file ends
// the program with the read error.
bool ReadRaConfig(std::string_view directory, RaConfig& config);
