/*
 * Turns a user record into one number to sort by, where a larger value means an earlier place. The
 * chosen field either fills the key as packed letters or sits as a number above a few packed
 * letters of a secondary text, so one integer comparison settles both. The sysop test is separate
 * and does not influence the key built here.
 */
#include <string>

#include "core/dates.h"
#include "core/helpers.h"
#include "core/state.h"
#include "userbase/user_record.h"

namespace {

// Falling codes from A to Z, so that a larger key is earlier in the alphabet;
// accented letters count as their base letter, everything else not at all.
uint8_t LetterCode(uint8_t c) {
  // A gives 30 and Z gives 5, which leaves 0 free to mean "skip this character".
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(95 - c);
  switch (c) {
    case 131: case 133: case 134: case 142: case 146: case 224: return 30;
    case 128: return 28;
    case 235: return 27;
    case 136: case 137: case 138: case 144: case 238: return 26;
    case 159: return 25;
    case 139: case 140: case 141: case 161: case 173: return 22;
    case 165: case 239: return 17;
    case 153: case 233: case 237: return 16;
    case 231: return 13;
    case 36: return 12;
    case 154: return 10;
    case 157: return 6;
    default: return 0;
  }
}

// Bits no letter overwrites stay 1 and so exceed any letter code: "Ann" ranks before "Anna", and a
// text without letters ranks first.
constexpr uint64_t kEmptyKey = 0xFFFFFFFFFFFEull;

uint64_t LowBits(uint64_t value, int bits) { return value & ((1ull << bits) - 1); }

// A number in the bits above the packed secondary text.
uint64_t NumberOverText(uint64_t number, int textBits, std::string_view secondaryText) {
  // PackSortText leaves ones above textBits; unmasked, they would overwrite the number.
  return (number << textBits) | LowBits(PackSortText(secondaryText, textBits), textBits);
}

std::string_view SecondaryText(const UserRecord& user, int secondary) {
  if (secondary == kSortHandle) return user.handle.view();
  if (secondary == kSortLocation) return user.location.view();
  return user.name.view();
}

uint64_t SortKeyValueOf(const UserRecord& user, int kind, int secondary) {
  std::string_view second = SecondaryText(user, secondary);
  // Going through the unsigned type stops sign extension into higher bits; a negative value
  // therefore counts as very large, -1 as 4294967295.
  auto u32 = [](int32_t v) { return static_cast<uint64_t>(static_cast<uint32_t>(v)); };
  auto u16 = [](int32_t v) { return static_cast<uint64_t>(static_cast<uint16_t>(v)); };
  switch (kind) {
    case kSortXiRecord: return NumberOverText(u32(user.xiRecord), 16, second);
    case kSortName: return PackSortText(user.name.view(), 48);
    case kSortHandle: return PackSortText(user.handle.view(), 48);
    case kSortLocation: return PackSortText(user.location.view(), 48);
    case kSortSecurity: return NumberOverText(user.security, 32, second);
    case kSortCalls: return NumberOverText(u16(user.noCalls), 32, second);
    case kSortUploads: return NumberOverText(u32(user.uploads), 16, second);
    case kSortUploadsK: return NumberOverText(u32(user.uploadsK), 16, second);
    case kSortDownloads: return NumberOverText(u32(user.downloads), 16, second);
    case kSortDownloadsK: return NumberOverText(u32(user.downloadsK), 16, second);
    case kSortMsgsPosted: return NumberOverText(user.msgsPosted, 32, second);
    case kSortCredit: return NumberOverText(u16(user.credit), 32, second);
    // Days since: the oldest date is the largest; today and invalid dates give 0.
    case kSortBirthDate: return NumberOverText(DaysSinceText(user.birthDate.view()), 32, second);
    case kSortFirstDate: return NumberOverText(DaysSinceText(user.firstDate.view()), 32, second);
    case kSortLastDate: return NumberOverText(DaysSinceText(user.lastDate.view()), 32, second);
    // Any other kind gives all users the same key, so the key alone cannot order them.
    default: return 0;
  }
}

}  // namespace

// With 16 bits, "AB" packs as 011110 011101 and the untouched tail 1110, giving 0x79DE. 48 bits
// hold eight letters; 32 hold five and the top two bits of a sixth.
uint64_t PackSortText(std::string_view text, int bits) {
  uint64_t key = kEmptyKey;
  // Skipped characters also use up these 20 places.
  std::string upper = UpperCaseGerman(text.substr(0, 20));
  int bit = bits - 1;
  for (char ch : upper) {
    if (bit < 0) break;
    uint8_t code = LetterCode(static_cast<uint8_t>(ch));
    if (code == 0) continue;
    // Six bits per letter, top bit first; a letter that does not fit keeps its upper bits.
    for (int b = 5; b >= 0 && bit >= 0; --b, --bit) {
      if ((code >> b) & 1)
        key |= 1ull << bit;
      else
        key &= ~(1ull << bit);
    }
  }
  return key;
}

SortKey MakeSortKey(const UserRecord& user, int kind, int secondary) {
  SortKey key;
  // The mask keeps the value from ever exceeding kSysopSortKey.
  SetSortKeyValue(key.bytes, SortKeyValueOf(user, kind, secondary) & kSysopSortKey);
  return key;
}

bool IsSysopUser(const UserRecord& user) {
  // Without this, an empty SysopName would match a user with an empty name.
  if (SysopName.empty()) return false;
  return UpperCaseGerman(user.name.view()) == UpperCaseGerman(SysopName);
}
