/*
 * Checks how a user record becomes a 48-bit sort key. The PackSortText tests fix the text packing
 * with worked values, and the MakeSortKey tests then reuse PackSortText to build their expected
 * keys, so a packing error shows up in both groups. Larger keys sort first, which is why letter
 * codes fall from A=30 to Z=5. The last tests cover oversized length bytes and the sysop name
 * comparison.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cp437.h"
#include "core/helpers.h"
#include "core/state.h"
#include "userbase/test_base.h"
#include "userbase/user_record.h"

using testbase::User;

namespace {

// Turns the key's six bytes into one number to compare with shifted constants. The default
// secondary of 1 selects the name.
uint64_t Key(const UserRecord& user, int kind, int secondary = 1) {
  return SortKeyValue(MakeSortKey(user, kind, secondary).bytes);
}

TEST(PackSortText, LettersAreSixBitCodesFromTheTopAndUnusedBitsStayOne) {
  struct Case {
    std::string text;
    int bits;
    uint64_t value;
  };
  const std::vector<Case> cases = {
      {"", 48, 0xFFFFFFFFFFFEull},
      {"A", 48, (30ull << 42) | 0x3FFFFFFFFFEull},  // 011110 then the empty key's bits
      {"a", 48, (30ull << 42) | 0x3FFFFFFFFFEull},
      {"Z", 16, 0xFFFFFFFF0000ull | (5u << 10) | 0x3FE},
      // Two letters and the upper 4 bits of the third fill 16 bits: Y=6 Y=6 B=29 (0111..).
      {"YYB", 16, 0xFFFFFFFF0000ull | (6u << 10) | (6u << 4) | (29u >> 2)},
      // Digits, blanks and punctuation are skipped; $ counts as S, accents as their letter.
      {"A-1 b", 48, (30ull << 42) | (29ull << 36) | 0xFFFFFFFFEull},
      {"ca$h", 48, (28ull << 42) | (30ull << 36) | (12ull << 30) | (23ull << 24) | 0xFFFFFEull},
      {"\x83\x87\x90", 48, (30ull << 42) | (28ull << 36) | (26ull << 30) | 0x3FFFFFFEull},  // â ç É
  };
  for (const Case& c : cases) EXPECT_EQ(PackSortText(c.text, c.bits), c.value) << c.text << "/" << c.bits;
}

TEST(PackSortText, LargerKeyIsEarlierInTheAlphabet) {
  // A shorter text wins over its own extension because unused bits are ones: after the first Z,
  // "Z" has 63 where "ZZ" has 5.
  const std::vector<std::pair<std::string, std::string>> earlierLater = {
      {"Adam", "Zora"}, {"Meier", "Meierhof"}, {"Mayer", "Meyer"}, {"Z", "ZZ"},
      {"ÄRGER"_cp.str(), "BAUM"}, {"Öl"_cp.str(), "Pilz"}, {"Ñandu"_cp.str(), "Nz"}};
  for (auto& [earlier, later] : earlierLater)
    EXPECT_GT(PackSortText(earlier, 48), PackSortText(later, 48)) << earlier << " / " << later;
  // The ninth letter and the 21st character onwards do not count.
  EXPECT_EQ(PackSortText("Abcdefghi", 48), PackSortText("Abcdefghz", 48));
  // Skipped characters still use up the 20 that are looked at, so the A in place 21 is not
  // reached.
  EXPECT_EQ(PackSortText(std::string(20, '1') + "A", 48), PackSortText("", 48));
  EXPECT_EQ(PackSortText("Ümit"_cp.str(), 48), PackSortText("umit", 48));
}

TEST(MakeSortKey, NumbersSitAboveThePackedSecondaryText) {
  UserRecord user = User("Anna");
  user.handle.assign("Zed");
  user.location.assign("Bonn");
  user.security = 300;
  user.noCalls = 0x12345;  // low 16 bits count
  user.credit = -1;
  user.uploads = -2;       // compared unsigned
  user.downloadsK = 77;
  user.xiRecord = 9;
  // Masked because PackSortText sets the bits above the requested width to ones, which would swamp
  // the number placed there.
  uint64_t name32 = PackSortText("Anna", 32) & 0xFFFFFFFFu;
  uint64_t name16 = PackSortText("Anna", 16) & 0xFFFFu;
  EXPECT_EQ(Key(user, kSortSecurity), (300ull << 32) | name32);
  EXPECT_EQ(Key(user, kSortCalls), (0x2345ull << 32) | name32);
  EXPECT_EQ(Key(user, kSortCredit), (0xFFFFull << 32) | name32);
  // msgsPosted is 0 here, so only the handle's bits remain.
  EXPECT_EQ(Key(user, kSortMsgsPosted, 2), PackSortText("Zed", 32) & 0xFFFFFFFFu);
  EXPECT_EQ(Key(user, kSortUploads), (0xFFFFFFFEull << 16) | name16);
  EXPECT_EQ(Key(user, kSortDownloadsK, 3), (77ull << 16) | (PackSortText("Bonn", 16) & 0xFFFF));
  EXPECT_EQ(Key(user, kSortXiRecord), (9ull << 16) | name16);
  EXPECT_EQ(Key(user, kSortName), PackSortText("Anna", 48));
  EXPECT_EQ(Key(user, kSortHandle), PackSortText("Zed", 48));
  EXPECT_EQ(Key(user, kSortLocation), PackSortText("Bonn", 48));
  EXPECT_EQ(Key(user, 15), 0u);
}

TEST(MakeSortKey, DatesCountDaysSinceAndInvalidDatesGiveZero) {
  ScopedFakeOs fake;
  fake->SetClock(2026, 12, 22);
  UserRecord user = User("A");
  // Dates are month-day-year. From 12-12-26 to the clock's day is 10 days; February 30 does not
  // exist and gives 0.
  user.firstDate.assign("12-12-26");
  user.lastDate.assign("02-30-26");
  user.birthDate.assign("12-22-25");
  EXPECT_EQ(Key(user, kSortFirstDate) >> 32, 10u);
  EXPECT_EQ(Key(user, kSortLastDate) >> 32, 0u);
  EXPECT_EQ(Key(user, kSortBirthDate) >> 32, 365u);
}

TEST(MakeSortKey, LengthBytesBeyondCapacityReadOnlyTheField) {
  UserRecord user = User("");
  std::memset(user.name.chars, 'B', sizeof user.name.chars);
  user.name.length = 200;
  std::memset(&user.location, 'A', sizeof user.location);  // right after the name
  UserRecord same = User(std::string(35, 'B'));
  EXPECT_EQ(Key(user, kSortName), Key(same, kSortName));
  // The CRC covers the whole name, so a single A taken from location would change it.
  EXPECT_EQ(MakeUserIndexRecord(user).nameCrc, NameCrc32(std::string(35, 'B')));
}

TEST(IsSysopUser, NameComparedWithGermanUpperCase) {
  ScopedFakeOs fake;
  SysopName = "Jürgen Größer"_cp.str();
  EXPECT_TRUE(IsSysopUser(User("JÜRGEN GRößER"_cp.str())));
  EXPECT_FALSE(IsSysopUser(User("Jürgen Grosser"_cp.str())));
  // An empty SysopName must match nobody, not even a user whose name is empty.
  SysopName.clear();
  EXPECT_FALSE(IsSysopUser(User("")));
}

}  // namespace
