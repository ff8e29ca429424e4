/*
 * Tests saving users at two levels: SaveUserAsLoaded, which only reports an outcome, and
 * StoreEditedUser, which also shows boxes and updates the editor. The common pattern is to write a
 * base to disk, load a user into the editor, change the base as another program would, save, and
 * compare whole files byte for byte. Queued keys serve as a counter for boxes, since a box takes a
 * key and a silent save leaves it. The fixture fixes the clock at 24 December 2026, on which the
 * century tests depend.
 */
#include "setup/user_store.h"
#include "setup/user_save.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/state.h"
#include "setup/menu_engine.h"
#include "support/fake_os.h"
#include "ui/screen.h"
#include "userbase/test_base.h"
#include "userbase/userbase_lock.h"

namespace {

using testbase::User;

// The raw bytes of the record, so that a comparison also covers reserved areas and what lies
// behind the end of each string.
std::string Bytes(const UserRecord& user) { return std::string(reinterpret_cast<const char*>(&user), sizeof user); }

// Writes at a byte offset of the record, for places the tests want to fill with exact bytes,
// length byte included. The caller must stay within the record.
void SetReserved(UserRecord& user, size_t offset, std::string_view bytes) {
  std::memcpy(reinterpret_cast<uint8_t*>(&user) + offset, bytes.data(), bytes.size());
}
std::string Reserved(const UserRecord& user, size_t offset, size_t length) {
  return std::string(reinterpret_cast<const char*>(&user) + offset, length);
}

// The index that belongs to these users, one entry per record in the same order; used both to set
// up a base and as the expected result.
std::vector<UserIndexRecord> IndexOf(const std::vector<UserRecord>& users) {
  std::vector<UserIndexRecord> index;
  for (const UserRecord& u : users) index.push_back(MakeUserIndexRecord(u));
  return index;
}

struct UserStoreTest : ::testing::Test {
  ScopedFakeOs fake;
  std::vector<UserRecord> users;
  void SetUp() override {
    fake->SetClock(2026, 12, 24);
    testbase::UseMessageBase(fake.fake);
    StartMenuEngine(0);
    users = {User("Anna Alt", 10), User("Bert Berg", 20), User("Carl Cron", 30)};
    users[1].location.assign("Bremen");
    users[1].noCalls = 17;
    WriteBase(users);
  }
  // Writes users and index together so that they agree. Called again inside a loop, it takes back
  // what the previous case stored.
  void WriteBase(const std::vector<UserRecord>& records) {
    testbase::WriteRecordsTo(fake.fake, "users.bbs", records);
    testbase::WriteRecordsTo(fake.fake, "usersidx.bbs", IndexOf(records));
  }
  std::string File(const std::string& name) { return ReadHostBytes(testbase::BasePath(fake.fake, name)); }
  // The editor as the list leaves it: user n loaded into the buffer.
  void Open(int32_t n) {
    // Loads from the fixture's list, not from disk. When a test has written a changed base before,
    // the editor therefore holds the older state, just as if another program had written after
    // loading.
    CurrentUser = users[static_cast<size_t>(n)];
    Engine.user.loaded = CurrentUser;
    Engine.user.record = n;
  }
};

TEST_F(UserStoreTest, ExistingUserChangesOnlyItsRecordAndItsIndexEntry) {
  struct Case {
    const char* what;
    std::function<void(UserRecord&)> change;
    bool indexChanges;
  } cases[] = {
      {"location", [](UserRecord& u) { u.location.assign("Hamburg"); }, false},
      {"name", [](UserRecord& u) { u.name.assign("Bert Neu"); }, true},
      {"handle", [](UserRecord& u) { u.handle.assign("BB"); }, true},
      {"counter and flag", [](UserRecord& u) { u.noCalls = 18; u.attribute2 |= kUserHidden; }, false},
  };
  // Each case starts from a fresh base and changes one thing about user 1; records 0 and 2 must
  // keep every byte.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBase(users);
    std::string indexBefore = File("usersidx.bbs");
    Open(1);
    c.change(CurrentUser);
    StoreEditedUser(Engine.user);
    std::vector<UserRecord> expected = users;
    // After a successful save CurrentUser holds the record that was written.
    expected[1] = CurrentUser;
    std::vector<UserRecord> stored = testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs");
    ASSERT_EQ(stored.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Bytes(stored[i]), Bytes(expected[i])) << "record " << i;
    std::vector<UserIndexRecord> index = IndexOf(expected);
    std::string indexWanted(reinterpret_cast<const char*>(index.data()), index.size() * sizeof index[0]);
    EXPECT_EQ(File("usersidx.bbs"), indexWanted);
    if (!c.indexChanges) {
      EXPECT_EQ(File("usersidx.bbs"), indexBefore);
    }
    EXPECT_EQ(Bytes(Engine.user.loaded), Bytes(CurrentUser)) << "the stored user is the loaded one now";
    EXPECT_TRUE(Engine.notice.empty());
  }
}

TEST_F(UserStoreTest, IndexThatEndsEarlyIsFilledUpToTheRecord) {
  // Only user 0 has an entry while user 2 is renamed. Writing entry 2 alone would leave a gap, so
  // the entry of user 1 has to be made from users.bbs as well.
  testbase::WriteRecordsTo(fake.fake, "usersidx.bbs", std::vector<UserIndexRecord>{MakeUserIndexRecord(users[0])});
  Open(2);
  CurrentUser.name.assign("Carla Cron");
  StoreEditedUser(Engine.user);
  std::vector<UserRecord> expected = users;
  expected[2] = CurrentUser;
  std::vector<UserIndexRecord> index = IndexOf(expected);
  EXPECT_EQ(File("usersidx.bbs"), std::string(reinterpret_cast<const char*>(index.data()), 3 * sizeof index[0]));
}

TEST_F(UserStoreTest, UsersBbsIsOpenedDenyNone) {
  Open(1);
  CurrentUser.name.assign("Bert Neu");
  // Forgets the files opened while setting up, so that only those of the save are checked.
  fake->openModes.clear();
  fake->openedPaths.clear();
  StoreEditedUser(Engine.user);
  ASSERT_EQ(fake->openModes.size(), fake->openedPaths.size());
  // In a DOS open mode bits 4 to 6 hold the sharing mode; the mask leaves out the access bits,
  // which may differ from file to file.
  for (size_t i = 0; i < fake->openedPaths.size(); ++i)
    EXPECT_EQ(fake->openModes[i] & 0x70, os::kModeDenyNone & 0x70) << fake->openedPaths[i];
}

// Another process changed the base since the user was loaded: the sysop's
// changes go onto the user as it lies now, wherever that is; both sides'
// changes stay, and a field both changed differently is the sysop's call.
TEST_F(UserStoreTest, ChangesGoOntoTheUserAsItIsNowWhereverItIs) {
  // The answers to the conflict box, and a key that closes a plain notice.
  const os::KeyPress kMine{'M', 0x32}, kTheirs{'T', 0x14}, kEsc{27, 0x01}, kAnyKey{13, 0x1C};
  struct Case {
    const char* what;
    // What the other program does: applied to a copy of the users that goes to disk before the
    // editor loads its older state.
    std::function<void(std::vector<UserRecord>&)> meanwhile;
    std::function<void(UserRecord&)> sysop;
    std::vector<os::KeyPress> keys;  // the answers to the boxes
    bool stored;                     // StoreEditedUser's result: false goes back to editing
    int at;                          // where the user is written, -1 nowhere
    // Starts from user 1 as loaded, so it has to name the changes of both sides. Not called when
    // `at` is -1.
    std::function<void(UserRecord&)> expected;
  } cases[] = {
      {"a pack moved the user", [](auto& b) { std::swap(b[1], b[2]); }, [](UserRecord& u) { u.security = 99; }, {},
       true, 2, [](UserRecord& u) { u.security = 99; }},
      {"a node counted a call", [](auto& b) { b[1].noCalls = 18; }, [](UserRecord& u) { u.security = 99; }, {}, true,
       1, [](UserRecord& u) { u.security = 99; u.noCalls = 18; }},
      {"the same change on both sides", [](auto& b) { b[1].security = 99; }, [](UserRecord& u) { u.security = 99; },
       {}, true, 1, [](UserRecord& u) { u.security = 99; }},
      {"both changed the level: Mine", [](auto& b) { b[1].security = 5; b[1].noCalls = 18; },
       [](UserRecord& u) { u.security = 99; }, {kMine}, true, 1,
       [](UserRecord& u) { u.security = 99; u.noCalls = 18; }},
      {"both changed the level: Theirs", [](auto& b) { b[1].security = 5; },
       [](UserRecord& u) { u.security = 99; u.location.assign("Kiel"); }, {kTheirs}, true, 1,
       [](UserRecord& u) { u.security = 5; u.location.assign("Kiel"); }},
      {"both changed the level: Esc", [](auto& b) { b[1].security = 5; }, [](UserRecord& u) { u.security = 99; },
       {kEsc}, false, -1, [](UserRecord& u) { u.security = 5; }},
      {"the user is gone", [](auto& b) { b.erase(b.begin() + 1); }, [](UserRecord& u) { u.security = 99; },
       {kAnyKey}, true, -1, nullptr},
      {"the user is there twice now", [](auto& b) { b[2] = b[1]; b[0] = b[1]; b[1] = User("Otto"); },
       [](UserRecord& u) { u.security = 99; }, {kAnyKey}, true, -1, nullptr},
  };
  // The three cases in which both sides changed the level differ only in the answer: Mine writes
  // 99, Theirs keeps 5 but still stores the sysop's new location, and Esc writes nothing.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<UserRecord> now = users;
    c.meanwhile(now);
    WriteBase(now);
    std::string indexBefore = File("usersidx.bbs");
    Open(1);
    c.sysop(CurrentUser);
    // Kept because a successful save replaces CurrentUser; after Esc it has to be unchanged.
    const UserRecord edited = CurrentUser;
    fake->keys.assign(c.keys.begin(), c.keys.end());
    fake->keys.push_back(kAnyKey);  // left over unless a box too many took it
    Engine.user.indexValid = true;
    EXPECT_EQ(StoreEditedUser(Engine.user), c.stored);
    EXPECT_EQ(fake->keys.size(), 1u) << "every box answered, no box more";
    // Starts from what the other program left, so when nothing is to be written its version must
    // survive untouched.
    std::vector<UserRecord> expected = now;
    if (c.at >= 0) {
      UserRecord& u = expected[static_cast<size_t>(c.at)];
      u = users[1];
      c.expected(u);
      EXPECT_EQ(Engine.user.record, c.at);
      EXPECT_EQ(Bytes(Engine.user.loaded), Bytes(u)) << "the editor holds what was stored";
    }
    std::vector<UserRecord> stored = testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs");
    ASSERT_EQ(stored.size(), expected.size());
    for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(Bytes(stored[i]), Bytes(expected[i])) << "record " << i;
    EXPECT_EQ(File("usersidx.bbs"), indexBefore) << "name and handle are as they were";
    if (!c.stored) EXPECT_EQ(Bytes(CurrentUser), Bytes(edited)) << "the edit is kept";
    // Still valid when the user was written at record 1 or when Esc went back to editing. Stale
    // when he was written at record 2, and when he was gone or there twice, where the call returns
    // true without a write.
    EXPECT_EQ(Engine.user.indexValid, c.at == 1 || (c.at < 0 && !c.stored)) << "the list rebuilt when moved or gone";
  }
}

TEST_F(UserStoreTest, ARecordAnotherWriterHoldsIsWaitedForThenTheEditIsKept) {
  DosFile holder;
  // A second handle on users.bbs plays the other program: the lock it takes on record 1 stands in
  // the way of the save.
  ASSERT_TRUE(OpenUserBaseFileOrReport(holder, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenExisting));
  ASSERT_EQ(LockUserRecord(holder, 1, 0), 0);
  Open(1);
  CurrentUser.security = 99;
  const std::string before = File("users.bbs");
  // Only the difference counts, since setting up may have slept too. The save waits up to 4000 ms
  // for a record, well inside the two limits below.
  int slept = fake->sleptMilliseconds;
  fake->keys.assign({os::KeyPress{13, 0x1C}});
  EXPECT_FALSE(StoreEditedUser(Engine.user));
  EXPECT_TRUE(fake->keys.empty()) << "a box said so";
  EXPECT_GE(fake->sleptMilliseconds - slept, 2000) << "it waited a moment";
  EXPECT_LE(fake->sleptMilliseconds - slept, 10000) << "but not long";
  EXPECT_EQ(File("users.bbs"), before);
  EXPECT_EQ(CurrentUser.security, 99);
  // With the record free, the same edit is saved by simply calling again. No key is queued now, so
  // this save must pass without a question.
  UnlockUserRecord(holder, 1);
  EXPECT_TRUE(StoreEditedUser(Engine.user));
  EXPECT_EQ(testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs")[1].security, 99);
  CloseFile(holder);
}

// The store itself asks nothing and shows nothing: it says what happened,
// and a conflict is written only once the request carries its answer.
TEST_F(UserStoreTest, SaveSaysWhatHappenedWithoutABox) {
  struct Case {
    const char* what;
    std::function<void(std::vector<UserRecord>&)> meanwhile;
    bool holdRecord;  // another writer keeps record 1 locked
    UserSave outcome;
    // Compared only for outcomes that wrote; the 0 in the other rows is a filler.
    uint32_t at;
  } cases[] = {
      {"nobody else", [](auto&) {}, false, UserSave::kStored, 1},
      {"a node counted a call", [](auto& b) { b[1].noCalls = 18; }, false, UserSave::kMerged, 1},
      {"a pack moved the user", [](auto& b) { std::swap(b[1], b[2]); }, false, UserSave::kMoved, 2},
      {"both changed the level", [](auto& b) { b[1].security = 5; }, false, UserSave::kConflict, 0},
      {"the user is gone", [](auto& b) { b.erase(b.begin() + 1); }, false, UserSave::kGone, 0},
      {"the user is there twice", [](auto& b) { b[2] = b[1]; b[0] = b[1]; b[1] = User("Otto"); }, false,
       UserSave::kTwice, 0},
      {"the record is held", [](auto&) {}, true, UserSave::kRecordBusy, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<UserRecord> now = users;
    c.meanwhile(now);
    WriteBase(now);
    DosFile holder;
    if (c.holdRecord) {
      ASSERT_TRUE(OpenUserBaseFileOrReport(holder, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenExisting));
      ASSERT_EQ(LockUserRecord(holder, 1, 0), 0);
    }
    const std::string before = File("users.bbs");
    UserRecord edited = users[1];
    edited.security = 99;
    // The callback is a plain function pointer, so its lambda cannot capture and needs a static
    // counter, set back for each case.
    static int waits;
    waits = 0;
    UserSaveRequest request{1, users[1], edited};
    request.waiting = [](bool) { ++waits; };
    // Nobody should take this key: if it is gone afterwards, the store has shown a box.
    fake->keys.assign({os::KeyPress{13, 0x1C}});
    UserSaveResult result = SaveUserAsLoaded(request);
    // Released before the next case writes its base.
    if (c.holdRecord) {
      UnlockUserRecord(holder, 1);
      CloseFile(holder);
    }
    EXPECT_EQ(result.outcome, c.outcome);
    // The edit sets level 99, which no record on disk has, so a write is bound to change the file
    // and an unchanged file proves there was none.
    EXPECT_EQ(UserWasWritten(result.outcome), File("users.bbs") != before);
    EXPECT_EQ(fake->keys.size(), 1u) << "no box took the key";
    // One call with true before the wait and one with false after it, although the lock was never
    // got.
    EXPECT_EQ(waits, c.holdRecord ? 2 : 0) << "told when it begins and ends to wait";
    if (UserWasWritten(result.outcome)) {
      EXPECT_EQ(result.at, c.at);
      EXPECT_EQ(result.written.security, 99);
      EXPECT_EQ(Bytes(testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs")[c.at]), Bytes(result.written));
    }
    // The remaining steps answer the conflict, so the other cases end here.
    if (result.outcome != UserSave::kConflict) continue;
    ASSERT_FALSE(result.conflicts.empty());
    // Answered with the sysop's values, the same request writes.
    request.answered = result.conflicts;
    request.editedWins = true;
    UserSaveResult answered = SaveUserAsLoaded(request);
    // Merged, not stored: the record on disk had level 5 where the loaded one had 20, so another
    // program's change was met even though the sysop's 99 replaced it.
    EXPECT_EQ(answered.outcome, UserSave::kMerged);
    EXPECT_EQ(testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs")[1].security, 99);
  }
}

TEST_F(UserStoreTest, NewUserIsAppendedToAllItsFiles) {
  // Run once with and once without lastread.bbs, because an append must extend that file where it
  // exists but not create it where it does not.
  for (bool withLastRead : {true, false}) {
    SCOPED_TRACE(withLastRead ? "with lastread.bbs" : "without lastread.bbs");
    WriteBase(users);
    // Three entries, one for each existing user, so that the new user's entry falls at 3 in this
    // file too.
    testbase::WriteRecordsTo(fake.fake, "usersxi.bbs", std::vector<std::array<uint8_t, kUserXiRecordSize>>(3));
    if (fake->FileExists("MSG/lastread.bbs")) fake->RemoveFile("MSG/lastread.bbs");
    if (withLastRead)
      testbase::WriteRecordsTo(fake.fake, "lastread.bbs", std::vector<std::array<uint8_t, kLastReadRecordSize>>(3));
    PrepareNewUser();
    CurrentUser.name.assign("Dora Neu");
    // Record -1 is what makes the save append instead of merge.
    Engine.user.record = -1;
    Engine.user.loaded = CurrentUser;
    StoreEditedUser(Engine.user);
    // Records count from 0, so the fourth user is number 3, and the editor now treats him as an
    // existing one.
    EXPECT_EQ(Engine.user.record, 3);
    std::vector<UserRecord> stored = testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs");
    ASSERT_EQ(stored.size(), 4u);
    EXPECT_EQ(stored[3].name.str(), "Dora Neu");
    // The new record points to its own entry in usersxi.bbs.
    EXPECT_EQ(stored[3].xiRecord, 3);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(Bytes(stored[i]), Bytes(users[i]));
    EXPECT_EQ(File("usersidx.bbs").size(), 4 * sizeof(UserIndexRecord));
    EXPECT_EQ(File("usersxi.bbs").size(), 4 * kUserXiRecordSize);
    EXPECT_EQ(fake->FileExists("MSG/lastread.bbs"), withLastRead);
    if (withLastRead) {
      EXPECT_EQ(File("lastread.bbs").size(), 4 * kLastReadRecordSize);
    }
  }
}

TEST_F(UserStoreTest, NoNewUserBeyondTheCeiling) {
  // Nodes filled the base to the ceiling while the sysop typed in the new user.
  std::filesystem::resize_file(testbase::BasePath(fake.fake, "users.bbs"),
                               static_cast<uintmax_t>(kMaxSortableUsers) * sizeof(UserRecord));
  testbase::WriteRecordsTo(fake.fake, "usersxi.bbs", std::vector<std::array<uint8_t, kUserXiRecordSize>>(3));
  testbase::WriteRecordsTo(fake.fake, "lastread.bbs", std::vector<std::array<uint8_t, kLastReadRecordSize>>(3));
  // Copies taken beforehand: a refused user must not leave an entry in one of the companion files,
  // which would put them out of step with users.bbs.
  const std::string xi = File("usersxi.bbs"), lastRead = File("lastread.bbs"), index = File("usersidx.bbs");
  PrepareNewUser();
  CurrentUser.name.assign("Dora Neu");
  Engine.user.record = -1;
  Engine.user.loaded = CurrentUser;
  // Keeps the screen as it stands when a key is read, since the box is gone once the save returns.
  fake->RecordScreenAtKeys();
  StoreEditedUser(Engine.user);
  EXPECT_EQ(Engine.user.record, -1) << "still a new user, its edit kept";
  EXPECT_EQ(CurrentUser.name.str(), "Dora Neu");
  EXPECT_EQ(std::filesystem::file_size(testbase::BasePath(fake.fake, "users.bbs")),
            static_cast<uintmax_t>(kMaxSortableUsers) * sizeof(UserRecord));
  EXPECT_EQ(File("usersxi.bbs"), xi);
  EXPECT_EQ(File("lastread.bbs"), lastRead);
  EXPECT_EQ(File("usersidx.bbs"), index);
  // The screen holds cp437, so it is converted before looking for the text.
  EXPECT_NE(cp437::ToUtf8(fake->screenAtKeys).find("der neue User wurde nicht gespeichert"), std::string::npos);
}

// Byte offsets in the record, 3 apart: each field is a length byte and two characters. Together
// they fill the 12 bytes from 985 to 996.
constexpr size_t kLastCentury = 985, kFirstCentury = 988, kBirthCentury = 991, kSubCentury = 994;

TEST_F(UserStoreTest, CenturyOfTwoDigitDates) {
  // Today is 12-24-26.
  struct Case {
    // For the first pair, "12-24-26" is today itself and still counts as 2026, while "12-25-26"
    // would lie ahead and becomes 1926. For the subscriptions, 2030 is within fifty years of 2026,
    // but 2080 is not and becomes 1980.
    const char* date;
    UserDate which;
    const char* century;
  } cases[] = {
      {"12-24-26", kLastDate, "20"}, {"12-25-26", kLastDate, "19"},  // not after today
      {"05-01-60", kBirthDate, "19"}, {"01-01-00", kFirstDate, "20"},
      {"01-01-30", kSubDate, "20"},   {"01-01-80", kSubDate, "19"},  // a subscription may run ahead
      {"  -  -  ", kBirthDate, ""},   {"13-01-20", kLastDate, ""},   // no date
  };
  for (const Case& c : cases) EXPECT_EQ(CenturyOfDate(c.date, c.which), c.century) << c.date;
}

TEST_F(UserStoreTest, EditedDatesTakeTheirCenturyWhereTheRecordKeepsOne) {
  // A reference into the fixture's list, so the dates set here reach both the base on disk and the
  // editor.
  UserRecord& bert = users[1];
  bert.lastDate.assign("12-20-26");
  bert.firstDate.assign("01-01-99");
  bert.birthDate.assign("03-03-70");
  bert.subDate.assign("01-01-27");
  // The literal is split after \x02 because a hex escape takes all hex digits that follow; joined,
  // "20" would be read as part of it.
  SetReserved(bert, kLastCentury, "\x02" "20");
  SetReserved(bert, kFirstCentury, "\x02" "19");
  SetReserved(bert, kBirthCentury, "\x02" "19");
  SetReserved(bert, kSubCentury, "\x02" "AB");  // an older board's bytes: not a century
  WriteBase(users);
  Open(1);
  // Read as 2099 it would lie after today, so it becomes 1999 and the stored century has to change
  // from "20" to "19".
  CurrentUser.lastDate.assign("12-31-99");  // changed: 1999
  CurrentUser.birthDate.assign("bad-date");  // changed, but no date: left alone
  CurrentUser.subDate.assign("01-01-30");   // changed, but no century kept
  SetReserved(CurrentUser, kFirstCentury, "\x02" "19");
  StoreEditedUser(Engine.user);
  UserRecord stored = testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs")[1];
  EXPECT_EQ(Reserved(stored, kLastCentury, 3), "\x02" "19");
  EXPECT_EQ(Reserved(stored, kFirstCentury, 3), "\x02" "19") << "unchanged date";
  // The text was changed to something that is no date, which yields no century, so the old one
  // stays.
  EXPECT_EQ(Reserved(stored, kBirthCentury, 3), "\x02" "19");
  EXPECT_EQ(Reserved(stored, kSubCentury, 3), "\x02" "AB");
  EXPECT_EQ(stored.lastDate.str(), "12-31-99");
}

TEST_F(UserStoreTest, NewUserGetsTheCenturiesWhenTheSysopsRecordKeepsThem) {
  // Points to record 2, because the centuries of a new user follow the record that belongs to this
  // name.
  SysopName = "Carl Cron";
  for (bool sysopCarries : {true, false}) {
    SCOPED_TRACE(sysopCarries ? "sysop keeps centuries" : "sysop keeps none");
    std::vector<UserRecord> base = users;
    if (sysopCarries)
      for (size_t at : {kLastCentury, kFirstCentury, kBirthCentury, kSubCentury}) SetReserved(base[2], at, "\x02" "20");
    WriteBase(base);
    PrepareNewUser();  // today's dates, no birth date
    CurrentUser.name.assign("Dora Neu");
    // In the past on purpose: 2089 is more than fifty years after 2026, so it becomes 1989 and
    // this one century differs from today's.
    CurrentUser.subDate.assign("06-30-89");
    Engine.user.record = -1;
    Engine.user.loaded = CurrentUser;
    StoreEditedUser(Engine.user);
    UserRecord stored = testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs").back();
    ASSERT_EQ(stored.name.str(), "Dora Neu");
    if (sysopCarries) {
      EXPECT_EQ(Reserved(stored, kLastCentury, 3), "\x02" "20");
      EXPECT_EQ(Reserved(stored, kFirstCentury, 3), "\x02" "20");
      EXPECT_EQ(Reserved(stored, kBirthCentury, 3), "\x02" "20") << "no birth date yet: today's century";
      EXPECT_EQ(Reserved(stored, kSubCentury, 3), "\x02" "19");
    } else {
      // Four fields of 3 bytes each, all still zero: without the pattern in the sysop's record
      // nothing is written there.
      EXPECT_EQ(Reserved(stored, kLastCentury, 12), std::string(12, '\0'));
    }
  }
  // The name is a global and would outlast this test.
  SysopName.clear();
}

}  // namespace
