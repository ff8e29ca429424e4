// RemoteAccess's config.ra and sysinfo.bbs, this system's tavik!ra.cf1, and
// the link to the program in the sample's TAVIK directory.
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "core/cp437.h"
#include "core/fixed_string.h"
#include "core/setup_config.h"
#include "samplebbs/samplebbs.h"

namespace {

#pragma pack(push, 1)
// RemoteAccess's sysinfo.bbs, one record.
struct SysInfoRecord {
  int32_t totalCalls;
  String<35> lastCaller;
  String<35> lastHandle;
  uint8_t extraSpace[92];
};
#pragma pack(pop)
// The file form is fixed: 4 bytes for the count, 36 for each string (length byte plus 35
// characters) and 92 spare make 168.
static_assert(sizeof(SysInfoRecord) == 168);
static_assert(offsetof(SysInfoRecord, lastHandle) == 40);

// Stores the low byte first whatever the host's byte order; the offset is not checked.
void SetConfigRaWord(SampleBbs& bbs, size_t offset, uint16_t value) {
  bbs.configRa[offset] = static_cast<uint8_t>(value & 0xFF);
  bbs.configRa[offset + 1] = static_cast<uint8_t>(value >> 8);
}

// Bits count from the lowest bit of byte 0: bit 21 is mask 32 in byte 2.
void SetOption(SetupConfig& config, int bit, bool on) {
  uint8_t& byte = config.OptionBits[bit / 8];
  if (on)
    byte = static_cast<uint8_t>(byte | (1 << (bit % 8)));
  else
    byte = static_cast<uint8_t>(byte & ~(1 << (bit % 8)));
}

void SystemFiles(SampleBbs& bbs) {
  // A fresh record with the screen defaults, as the setup program would save it.
  ScreenLayoutDefaults();
  // Replaces the whole record, so this has to run before the generators that set fields of their
  // own; order 0 sees to that.
  bbs.config = Config;
  SetupConfig& c = bbs.config;
  c.Version = 3;
  c.SystemPaths[0].assign(kDosRaDir);
  c.SystemPaths[1].assign(kDosDisplayDir);
  c.SystemPaths[2].assign(kDosDisplayDir);
  c.SystemPaths[3].assign(kDosDisplayDir);
  // Entry 4 is left out here because the messaging generator fills it.
  c.SystemPaths[5].assign(kDosMsgTextDir);
  for (int bit : {8, 9, 10, 11, 20, 21}) SetOption(c, bit, true);
  c.SortOrder = 1;
  c.SecondarySortOrder = 2;
  c.VideoPreparation = 1;
  c.MessageAddressing = 1;
  c.ActivityDays = 30;
  c.RecentDays = 7;
  c.LocalConnectText.assign("Lokal");

  // A string takes its capacity plus a length byte: 812 + 61 = 873, where the next one starts.
  SetConfigRaString(bbs, 812, kDosTextDir, 60);
  SetConfigRaString(bbs, 873, kDosAttachDir, 60);
  SetConfigRaString(bbs, 995, kDosMsgBaseDir, 60);
  SetConfigRaString(bbs, 1056, kDosRaDir, 60);
  SetConfigRaString(bbs, 1258, kSampleBbsName, 30);
  SetConfigRaWord(bbs, 1289, 10);  // new users: level 10, no credit
  SetConfigRaWord(bbs, 1291, 0);
  bbs.configRa[1293] = 0x01;  // flag A1
  SetConfigRaString(bbs, 1374, kSampleSysopName, 35);
  bbs.configRa[2500] = 1;   // group of a new user
  bbs.configRa[2884] = 1;   // language
  bbs.configRa[2947] = 90;  // subscription days
  SetConfigRaString(bbs, 3089, kDosFileBaseDir, 60);
}

std::filesystem::path ProgramDir() {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  // If the link cannot be read, the empty path makes the later lookup relative to the current
  // directory.
  return ec ? std::filesystem::path() : self.parent_path();
}

void WriteLast(SampleBbs& bbs) {
  WriteHostFile(bbs.raDir + "/CONFIG.RA", bbs.configRa.data(), bbs.configRa.size());
  SysInfoRecord info;
  std::memset(&info, 0, sizeof info);
  info.totalCalls = 1000 + bbs.options.users * 37;
  info.lastCaller.assign(bbs.lastCaller);
  info.lastHandle.assign(bbs.lastHandle);
  WriteHostFile(bbs.raDir + "/SYSINFO.BBS", &info, sizeof info);

  SetupConfig& c = bbs.config;
  // Never run yet: the first run starts with fresh once-a-day bits.
  c.LastRunDate = {0, 0, 0, 0};
  // The checksum covers its own field, so the field must hold the placeholder while it is
  // computed. Any change to the record after this makes the checksum wrong.
  c.Crc = SetupConfigPlaceholder;
  c.Crc = Crc32Block(&c, sizeof c);
  WriteHostFile(bbs.tavikDir + "/tavik!ra.cf1", &c, sizeof c);

  std::filesystem::path program = ProgramDir() / "tavik!ra";
  std::filesystem::path link = std::filesystem::path(bbs.tavikDir) / "tavik!ra";
  std::error_code ec;
  // A link left by an earlier run has to go first, since creating a symlink fails where something
  // exists.
  std::filesystem::remove(link, ec);
  if (std::filesystem::exists(program)) std::filesystem::create_symlink(program, link, ec);
}

RegisterGenerator systemFiles(0, "system", SystemFiles);
RegisterGenerator lastFiles(1000, "configuration", WriteLast);

}  // namespace

// The text is cut after conversion, so capacity counts stored characters, not UTF-8 bytes. It must
// not exceed 255, the most the length byte can hold. Bytes behind a shorter text keep their old
// content.
void SetConfigRaString(SampleBbs& bbs, size_t offset, std::string_view text, size_t capacity) {
  std::string bytes = cp437::FromUtf8(text);
  if (bytes.size() > capacity) bytes.resize(capacity);
  bbs.configRa[offset] = static_cast<uint8_t>(bytes.size());
  std::memcpy(bbs.configRa.data() + offset + 1, bytes.data(), bytes.size());
}
