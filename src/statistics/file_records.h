// RemoteAccess's file areas as the file statistics read them: files.ra in
// SystemDir, one record per area, and each area's header file in
// FileBaseDir, one record per file. Only the named fields are interpreted.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/fixed_string.h"
#include "core/setup_config.h"

#pragma pack(push, 1)

struct FileAreaRecord {
  uint16_t areaNumber;  // meaningful only when AreaIndexAvailable
  uint8_t reserved2[2];
  String<40> name;  // empty: no area
  uint8_t attribute;
  uint8_t reserved46[92];
  uint16_t listSecurity;
  FlagCondition listFlags;  // flags set / clear to list the area
  uint8_t reserved148[20];
};

struct FileHeaderRecord {
  String<12> name;  // empty: no file
  uint32_t size;
  uint8_t reserved17[4];
  String<35> uploader;
  uint32_t uploadStamp;  // DOS packed date and time
  uint8_t reserved61[8];
  uint16_t timesDownloaded;
  uint8_t attribute;
  uint8_t reserved72[122];
};

#pragma pack(pop)

static_assert(sizeof(FileAreaRecord) == 168);
static_assert(offsetof(FileAreaRecord, name) == 4);
static_assert(offsetof(FileAreaRecord, attribute) == 45);
static_assert(offsetof(FileAreaRecord, listSecurity) == 138);
static_assert(offsetof(FileAreaRecord, listFlags) == 140);
static_assert(offsetof(FileAreaRecord, reserved148) == 148);

static_assert(sizeof(FileHeaderRecord) == 194);
static_assert(offsetof(FileHeaderRecord, size) == 13);
static_assert(offsetof(FileHeaderRecord, uploader) == 21);
static_assert(offsetof(FileHeaderRecord, uploadStamp) == 57);
static_assert(offsetof(FileHeaderRecord, timesDownloaded) == 69);
static_assert(offsetof(FileHeaderRecord, attribute) == 71);
static_assert(offsetof(FileHeaderRecord, reserved72) == 72);

inline constexpr uint32_t kFileAreaRecordSize = sizeof(FileAreaRecord);
inline constexpr uint32_t kFileHeaderRecordSize = sizeof(FileHeaderRecord);

inline constexpr uint8_t kFileAreaCdRom = 1 << 3;
// A file with any of these attribute bits is left out of the statistics.
inline constexpr uint8_t kFileSkippedAttributes = (1 << 0) | (1 << 1) | (1 << 3) | (1 << 5);

inline constexpr std::string_view kFileAreasFile = "files.ra";

// SystemDir + "files.ra".
std::string FileAreasPath();
// FileBaseDir + "HDR\fdb" + number + ".hdr".
std::string FileHeaderPath(uint16_t areaNumber);
