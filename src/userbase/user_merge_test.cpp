/*
 * Checks the merge of user records at three levels: the field table covers the record bit by bit,
 * the merge in memory keeps both sides' changes, and the search and the batch write work on files
 * of the fake drive. The merge and file tests are mostly tables of cases, in which small functions
 * edit copies of one starting record. The results are largely compared as raw bytes, so a change
 * outside the expected fields fails as well. The last test uses two handles on one file to play
 * two writers.
 */
#include "userbase/user_merge.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "userbase/test_base.h"
#include "userbase/userbase_lock.h"

using testbase::User;

namespace {

// Comparing all bytes also catches what a comparison by field passes over, such as text bytes past
// their length.
std::string Bytes(const UserRecord& user) { return std::string(reinterpret_cast<const char*>(&user), sizeof user); }

// Every bit of the record lies in exactly one field: nothing is carried
// along by accident, and nothing falls through between two fields.
TEST(UserMergeTable, EveryBitOfTheRecordBelongsToOneField) {
  // One counter per bit of the record: byte 3, bit 2 is number 26. At the end 0 means a gap and 2
  // an overlap between fields.
  std::vector<int> owners(sizeof(UserRecord) * 8, 0);
  auto own = [&](size_t byte, int bit) { ++owners[byte * 8 + static_cast<size_t>(bit)]; };
  for (const UserField& f : UserFields()) {
    // A field with a mask owns only the bits in it, so eight of them can share a byte. Counting
    // the whole byte for each would give 8 owners per bit.
    if (f.bitMask != 0) {
      for (int bit = 0; bit < 8; ++bit)
        if (f.bitMask >> bit & 1) own(f.offset, bit);
      continue;
    }
    for (size_t b = f.offset; b < f.offset + f.size; ++b)
      for (int bit = 0; bit < 8; ++bit) own(b, bit);
    // The century belongs to its date's field although it has an offset of its own; without this
    // its bits would show up as a gap.
    if (f.pairedSize)
      for (size_t b = f.pairedOffset; b < f.pairedOffset + f.pairedSize; ++b)
        for (int bit = 0; bit < 8; ++bit) own(b, bit);
  }
  for (size_t i = 0; i < owners.size(); ++i) ASSERT_EQ(owners[i], 1) << "byte " << i / 8 << " bit " << i % 8;
}

// Both edits start from the same loaded record: other makes the stored one, sysop the edited one.
// The last function makes the expected result from loaded too, with the stored side's value
// wherever the two conflict.
struct MergeCase {
  const char* what;
  std::function<void(UserRecord&)> other;  // what another process wrote meanwhile
  std::function<void(UserRecord&)> sysop;
  std::vector<std::string> conflicts;
  std::function<void(UserRecord&)> both;  // the merge without conflicts (or with "Theirs")
};

TEST(UserMerge, FieldsOfBothSidesAreKeptAndOnlyDifferentChangesOfOneFieldConflict) {
  // In "one bit both ways" both sides flip the same bit from the same start and so reach the same
  // value, which is no conflict. In the text case the 'x' lies past the six characters of
  // "Bremen", so the other side counts as unchanged; the edited "Kiel" replaces the whole field
  // and the 'x' goes with it.
  const MergeCase cases[] = {
      {"different fields", [](UserRecord& u) { u.noCalls += 1; }, [](UserRecord& u) { u.security = 200; }, {},
       [](UserRecord& u) { u.noCalls += 1; u.security = 200; }},
      {"the same change on both sides", [](UserRecord& u) { u.security = 50; },
       [](UserRecord& u) { u.security = 50; }, {}, [](UserRecord& u) { u.security = 50; }},
      {"one field, two values", [](UserRecord& u) { u.security = 5; }, [](UserRecord& u) { u.security = 200; },
       {"Level"}, [](UserRecord& u) { u.security = 5; }},
      {"bits of one byte", [](UserRecord& u) { u.attribute |= kUserAnsi; },
       [](UserRecord& u) { u.attribute |= kUserDeleted; }, {},
       [](UserRecord& u) { u.attribute |= kUserAnsi | kUserDeleted; }},
      {"flag bits", [](UserRecord& u) { u.flags[2] |= 0x80; }, [](UserRecord& u) { u.flags[2] |= 0x01; }, {},
       [](UserRecord& u) { u.flags[2] |= 0x81; }},
      {"one bit both ways", [](UserRecord& u) { u.flags[0] ^= 0x04; }, [](UserRecord& u) { u.flags[0] ^= 0x04; }, {},
       [](UserRecord& u) { u.flags[0] ^= 0x04; }},
      {"a date and its century are one field", [](UserRecord& u) { u.birthDateCentury.assign("19"); },
       [](UserRecord& u) { u.birthDate.assign("02-03-04"); }, {"Birthdate"},
       [](UserRecord& u) { u.birthDateCentury.assign("19"); }},
      {"text bytes past its length are no change",
       [](UserRecord& u) { u.location.chars[20] = 'x'; },
       [](UserRecord& u) { u.location.assign("Kiel"); }, {}, [](UserRecord& u) { u.location.assign("Kiel"); }},
      {"two conflicts named in the table's order",
       [](UserRecord& u) { u.credit = 1; u.name.assign("Anna Neu"); },
       [](UserRecord& u) { u.credit = 2; u.name.assign("Anna Alt"); }, {"Name", "Credit"},
       [](UserRecord& u) { u.credit = 1; u.name.assign("Anna Neu"); }},
  };
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.what);
    // These values make the edits below real changes: the level leaves 100 for 5, 50 or 200, and
    // the century goes from 20 to 19. An edit to the value already there would count as none.
    UserRecord loaded = User("Anna Berg", 100);
    loaded.location.assign("Bremen");
    loaded.birthDateCentury.assign("20");
    loaded.noCalls = 7;
    UserRecord stored = loaded, edited = loaded;
    c.other(stored);
    c.sysop(edited);
    EXPECT_EQ(FieldNames(ConflictingFields(loaded, stored, edited)), c.conflicts);
    UserRecord expected = loaded;
    c.both(expected);
    EXPECT_EQ(Bytes(MergeUser(loaded, stored, edited, false)), Bytes(expected));
    // Mine: the sysop's values wherever he changed something.
    UserRecord mine = MergeUser(loaded, stored, edited, true);
    for (const UserField& f : UserFields()) {
      // Where the sysop changed nothing the stored value must stay, so editedWins settles
      // conflicts and does not put the whole edited record back. In the case "one field, two
      // values" mine has level 200, where the merge above kept 5.
      bool sysopChanged = !SameFieldValue(f, loaded, edited);
      EXPECT_TRUE(SameFieldValue(f, mine, sysopChanged ? edited : stored)) << f.name;
    }
  }
}

TEST(UserMerge, AUserIsItsNameInCapitalsAndItsFirstCall) {
  UserRecord a = User(cp437::FromUtf8("Jürgen Groß"));
  a.firstDate.assign("01-02-03");
  UserRecord b = a;
  // Only ü and the plain letters change case here; ß is written the same in both names.
  b.name.assign(cp437::FromUtf8("JÜRGEN GROß"));
  b.security = 999;
  EXPECT_TRUE(SameUser(a, b));
  b.firstDate.assign("01-02-04");
  EXPECT_FALSE(SameUser(a, b));
  // Takes the equal date back first, so that only the name can make the difference. The plain u
  // and ss do not count as ü and ß.
  b = a;
  b.name.assign("Jurgen Gross");
  EXPECT_FALSE(SameUser(a, b));
}

class UserFindTest : public ::testing::Test {
 protected:
  void SetUp() override { testbase::UseMessageBase(fake.fake); }
  // The index entries must stand in the order of the users, since an entry's position is the
  // record number. Without withIndex an index already there stays as it is.
  void Write(const std::vector<UserRecord>& users, bool withIndex) {
    testbase::WriteRecordsTo(fake.fake, "users.bbs", users);
    std::vector<UserIndexRecord> index;
    for (const UserRecord& u : users) index.push_back(MakeUserIndexRecord(u));
    if (withIndex) testbase::WriteRecordsTo(fake.fake, "usersidx.bbs", index);
  }
  int64_t Find(const UserRecord& wanted, uint32_t hint) {
    DosFile users;
    EXPECT_TRUE(OpenUserBaseFileOrReport(users, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenExisting));
    int64_t found = FindUserRecord(users, wanted, hint);
    CloseFile(users);
    return found;
  }
  ScopedFakeOs fake;
};

TEST_F(UserFindTest, TheUserIsFoundWhereverAPackPutIt) {
  UserRecord graf = User("Andrea Graf"), green = User("Andrea Green"), other = User("Bodo Bar");
  graf.firstDate.assign("03-04-05");
  UserRecord grafOfAnotherDay = graf;
  grafOfAnotherDay.firstDate.assign("03-04-06");
  // Each case looks for graf with hint 2. In "gone" the base has two records, so the hint is past
  // the end. In "moved, and there twice" record 2 is someone else and the index leads to 0 and 3,
  // hence ambiguous; in the last case record 2 is graf itself, and the copy at 0 is not looked
  // for.
  struct Case {
    const char* what;
    std::vector<UserRecord> base;
    bool withIndex;
    int64_t found;
  } cases[] = {
      {"still at its number", {other, other, graf}, true, 2},
      {"moved, by the index", {graf, other, green}, true, 0},
      {"moved, no index: by the names", {other, graf, green}, false, 1},
      {"another of the same name, other first call", {grafOfAnotherDay, graf, green}, true, 1},
      {"gone", {other, green}, true, kUserNotFound},
      {"moved, and there twice", {graf, green, other, graf}, true, kUserAmbiguous},
      {"still at its number, a namesake elsewhere", {graf, other, graf}, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Write leaves an old index in place, so the case without one would otherwise run with the
    // index of the case before.
    if (fake->FileExists("MSG/usersidx.bbs")) fake->RemoveFile("MSG/usersidx.bbs");
    Write(c.base, c.withIndex);
    EXPECT_EQ(Find(graf, 2), c.found);
  }
}

TEST_F(UserFindTest, ABatchChangeKeepsWhatOthersWroteAndYieldsOnAConflict) {
  UserRecord anna = User("Anna", 10);
  anna.credit = 100;
  UserRecord raised = anna;
  // The raise and its price belong together: level 10 to 20 for 10 of the 100 credits. Either both
  // reach the file or neither does.
  raised.security = 20;
  raised.credit = 90;
  struct Case {
    const char* what;
    std::function<void(UserRecord&)> meanwhile;
    BatchMerge result;
    std::function<void(UserRecord&)> expected;
  } cases[] = {
      {"a call counted meanwhile", [](UserRecord& u) { u.noCalls = 5; }, BatchMerge::kWritten,
       [](UserRecord& u) { u.noCalls = 5; u.security = 20; u.credit = 90; }},
      // The sysop's credit stands, and the raise does not go without its cost.
      {"the sysop changed the credit", [](UserRecord& u) { u.credit = 500; }, BatchMerge::kConflict,
       [](UserRecord& u) { u.credit = 500; }},
      {"another user there now", [](UserRecord& u) { u.name.assign("Otto"); }, BatchMerge::kNotThere,
       [](UserRecord& u) { u.name.assign("Otto"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserRecord now = anna;
    c.meanwhile(now);
    // Zed takes record 0, so Anna's number is 1 and a write that ignored the number would miss
    // her.
    Write({User("Zed"), now}, true);
    DosFile users;
    ASSERT_TRUE(OpenUserBaseFileOrReport(users, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenExisting));
    EXPECT_EQ(MergeIntoStoredUser(users, 1, anna, raised), c.result);
    CloseFile(users);
    UserRecord expected = anna;
    c.expected(expected);
    // Read from the file after the close. In the two refused cases the record must hold just what
    // the other side wrote, with neither level 20 nor credit 90 in it.
    EXPECT_EQ(Bytes(testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs")[1]), Bytes(expected));
  }
}

TEST_F(UserFindTest, ARecordHeldByAnotherWriterIsWaitedForAndLeftAlone) {
  UserRecord anna = User("Anna", 10), raised = anna;
  raised.security = 20;
  Write({anna, User("Bert")}, true);
  // Two handles on the same file stand for two processes: a lock taken through one has to keep the
  // other out.
  DosFile holder, users;
  ASSERT_TRUE(OpenUserBaseFileOrReport(holder, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenExisting));
  ASSERT_TRUE(OpenUserBaseFileOrReport(users, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenExisting));
  ASSERT_EQ(LockUserRecord(holder, 0, 0), 0);
  EXPECT_EQ(LockUserRecord(users, 1, 0), 0) << "each record has a lock of its own";
  UnlockUserRecord(users, 1);
  // The fake adds up the time slept, so the difference is what this one call waited. The bound of
  // 10 seconds lies below the batch writer's limit of 30 and leaves the exact wait open.
  int slept = fake->sleptMilliseconds;
  EXPECT_EQ(MergeIntoStoredUser(users, 0, anna, raised), BatchMerge::kBusy);
  EXPECT_GE(fake->sleptMilliseconds - slept, 10 * 1000) << "it waited before giving up";
  EXPECT_EQ(testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs")[0].security, 10);
  UnlockUserRecord(holder, 0);
  // The same call with the same records now succeeds, so the lock was all that stood in its way.
  EXPECT_EQ(MergeIntoStoredUser(users, 0, anna, raised), BatchMerge::kWritten);
  EXPECT_EQ(testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs")[0].security, 20);
  CloseFile(users);
  CloseFile(holder);
}

}  // namespace
