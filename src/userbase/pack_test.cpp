#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <new>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/cp437.h"
#include "core/helpers.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"
#include "userbase/test_base.h"
#include "userbase/user_record.h"

// Heap use of the code under test: every allocation of this test program is
// counted, with its size kept in front of the block.
namespace heap {
size_t inUse = 0;
size_t peak = 0;
}  // namespace heap

void* operator new(size_t size) {
  void* block = std::malloc(size + 16);
  if (!block) std::abort();
  *static_cast<size_t*>(block) = size;
  heap::inUse += size;
  heap::peak = std::max(heap::peak, heap::inUse);
  return static_cast<char*>(block) + 16;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return operator new(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return operator new(size); }
void operator delete(void* p) noexcept {
  if (!p) return;
  void* block = static_cast<char*>(p) - 16;
  heap::inUse -= *static_cast<size_t*>(block);
  std::free(block);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { operator delete(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { operator delete(p); }

using testbase::Deleted;
using testbase::Names;
using testbase::User;
using Strings = std::vector<std::string>;

namespace {

// Record k of a side file: its number, then a byte made from it.
std::string SideRecord(uint32_t k, size_t size) {
  std::string record(size, static_cast<char>(k * 31 + 7));
  std::memcpy(record.data(), &k, sizeof k);
  return record;
}

// A base of `count` users named alike, the former record number in the
// comment; every seventh is deleted. `level` picks each user's level.
std::vector<UserRecord> NumberedUsers(uint32_t count, uint16_t (*level)(uint32_t)) {
  std::vector<UserRecord> users(count, User("User"));
  for (uint32_t n = 0; n < count; ++n) {
    users[n].comment.assign(std::to_string(n));
    users[n].security = level(n);
    users[n].xiRecord = static_cast<int32_t>(n);
    if (n % 7 == 6) users[n].attribute |= kUserDeleted;
  }
  return users;
}

uint16_t ScatteredLevel(uint32_t n) { return static_cast<uint16_t>((n * 2654435761u >> 16) % 97); }

class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testbase::UseMessageBase(fake.fake);
    SysopName = "Tavik Sysop";
    BatchMode = true;
    Config.SortOrder = 1;
    Config.SecondarySortOrder = 1;
    fake->SetClock(2026, 12, 22);
  }

  void WriteUsers(const std::vector<UserRecord>& users) { testbase::WriteRecordsTo(fake.fake, "users.bbs", users); }
  std::vector<UserRecord> Users() { return testbase::ReadRecordsFrom<UserRecord>(fake.fake, "users.bbs"); }
  std::string Bytes(const std::string& file) { return ReadHostBytes(testbase::BasePath(fake.fake, file)); }
  bool Exists(const std::string& file) { return HostFileExists(testbase::BasePath(fake.fake, file)); }
  // A side file of `count` records of `size` bytes, record k filled with the byte base + k.
  void WriteNumberedSide(const std::string& file, uint32_t count, size_t size, size_t tornBytes = 0) {
    std::string bytes;
    for (uint32_t k = 0; k < count; ++k) bytes += SideRecord(k, size);
    WriteHostBytes(testbase::BasePath(fake.fake, file), bytes + std::string(tornBytes, 'T'));
  }
  void WriteSide(const std::string& file, int count, size_t size, char base) {
    std::string bytes;
    for (int k = 0; k < count; ++k) bytes += std::string(size, static_cast<char>(base + k));
    WriteHostBytes(testbase::BasePath(fake.fake, file), bytes);
  }
  Strings PackedNames() {
    SortAndPackUserBase();
    return Names(Users());
  }

  ScopedFakeOs fake;
};

TEST_F(PackTest, SysopComesFirstWhateverTheKey) {
  UserRecord anton = User("Anton Abel", 900);
  anton.noCalls = 5000;
  UserRecord sysop = User("tavik SYSOP", 1);  // compared without regard to case
  for (int kind : {0, 1, 2, 3, 4, 5, 6, 10, 12, 13, 14}) {
    Config.SortOrder = static_cast<uint8_t>(kind);
    WriteUsers({anton, User("Zora Zander", 500), sysop});
    EXPECT_EQ(PackedNames().front(), "tavik SYSOP") << "kind " << kind;
  }
}

TEST_F(PackTest, LevelThenSecondaryNameThenFormerOrder) {
  Config.SortOrder = 4;
  // "Bertolt Z..." and "Bertolt A..." agree in the first six letters, all the
  // secondary key holds: they keep their file order.
  WriteUsers({User("Bertolt Zeta", 10), User("Carl", 20), User("Anna", 10), User("Bertolt Alpha", 10)});
  EXPECT_EQ(PackedNames(), (Strings{"Carl", "Anna", "Bertolt Zeta", "Bertolt Alpha"}));
}

TEST_F(PackTest, NamesEqualUnderTheKeyKeepTheirFormerOrder) {
  // Letters after the eighth, digits, blanks and punctuation do not count; Ü is U.
  const std::string mueller = "Müller"_cp.str();
  WriteUsers({User("Meyer-Schmidt 2"), User(mueller), User("Meyerschmidtz 1"), User("Abel"), User("Muller")});
  EXPECT_EQ(PackedNames(), (Strings{"Abel", "Meyer-Schmidt 2", "Meyerschmidtz 1", mueller, "Muller"}));
}

TEST_F(PackTest, DontSortKeepsFileOrderSysopFirstAndDropsDeleted) {
  Config.SortOrder = 0;
  std::vector<UserRecord> users = {User("Zeno"), User("Bea"), Deleted(User("Gone")), User("Tavik Sysop"), User("Abe")};
  int xi = 7;
  for (UserRecord& u : users) u.xiRecord = xi--;
  WriteUsers(users);
  Strings expected{"Tavik Sysop", "Zeno", "Bea", "Abe"};
  EXPECT_EQ(PackedNames(), expected);
  // A second night changes nothing.
  EXPECT_EQ(PackedNames(), expected);
}

TEST_F(PackTest, DateKeysPutTheOldestFirstAndTodayOrInvalidLast) {
  struct Dated {
    const char* name;
    const char* date;
  };
  // Year 95 is 1995 and 10 is 2010; the clock says 12-22-26.
  std::vector<Dated> dated = {{"Today", "12-22-26"}, {"Old", "01-15-95"}, {"Invalid", "13-01-99"},
                              {"Mid", "06-01-10"},   {"NoDate", "  -  -  "}, {"Recent", "12-01-26"}};
  // Equal day counts (0) fall back to the secondary name.
  Strings expected{"Old", "Mid", "Recent", "Invalid", "NoDate", "Today"};
  for (int kind : {12, 13, 14}) {
    std::vector<UserRecord> users;
    for (const Dated& d : dated) {
      UserRecord u = User(d.name);
      String<8>& field = kind == 12 ? u.birthDate : kind == 13 ? u.firstDate : u.lastDate;
      field.assign(d.date);
      users.push_back(u);
    }
    Config.SortOrder = static_cast<uint8_t>(kind);
    WriteUsers(users);
    EXPECT_EQ(PackedNames(), expected) << "kind " << kind;
  }
}

TEST_F(PackTest, AllDeletedBaseIsCutToNothing) {
  WriteUsers({Deleted(User("A")), Deleted(User("B"))});
  WriteSide("usersxi.bbs", 2, 200, 'x');
  WriteSide("lastread.bbs", 2, 400, 'l');
  WriteSide("30_days.bbs", 2, 512, 'd');
  SortAndPackUserBase();
  for (const char* file : {"users.bbs", "usersxi.bbs", "lastread.bbs", "30_days.bbs", "usersidx.bbs"})
    EXPECT_EQ(Bytes(file).size(), 0u) << file;
  EXPECT_EQ(Bytes("users.bak").size(), 2u * 1016);
  EXPECT_NE(fake->output.find("→ 2 User gelöscht"), std::string::npos);
}

TEST_F(PackTest, ShortLastRecordIsDroppedAndCountedDeleted) {
  WriteUsers({User("B"), Deleted(User("C")), User("A")});
  std::string former = Bytes("users.bbs") + std::string(500, 'T');
  WriteHostBytes(testbase::BasePath(fake.fake, "users.bbs"), former);
  EXPECT_EQ(PackedNames(), (Strings{"A", "B"}));
  EXPECT_EQ(Bytes("users.bbs").size(), 2u * 1016);
  EXPECT_EQ(Bytes("users.bak"), former);  // the backup keeps the torn record too
  EXPECT_NE(fake->output.find("Sortiere Userbase : 4 User"), std::string::npos);
  EXPECT_NE(fake->output.find("→ 2 User gelöscht"), std::string::npos);
}

TEST_F(PackTest, ReportLinesOfARun) {
  WriteUsers({User("B"), Deleted(User("C")), User("A")});
  SortAndPackUserBase();
  std::string bar(40, 'o');
  EXPECT_EQ(fake->output,
            "■ Sortiere Userbase : 3 User\n"
            "  ∙ Sortiere User.............: " + bar + " OK!\n"
            "  → 1 User gelöscht\n"
            "  ∙ Schreibe Userbase.........: " + bar + " OK!\n"
            "  ∙ Sortiere Extrainformationen\n"
            "  ∙ Erstelle Index für die Userbase\n");
}

TEST_F(PackTest, XiRecordsIndexAndSideFilesFollowTheUsers) {
  // File order C, D (deleted), A, B; by name A, B, C.
  std::vector<UserRecord> users = {User("C"), Deleted(User("D")), User("A"), User("B")};
  users[0].xiRecord = 7;  // beyond the end of usersxi.bbs and lastread.bbs
  users[1].xiRecord = 1;
  users[2].xiRecord = 2;
  users[3].xiRecord = 0;
  users[3].handle.assign("Bee");
  std::memset(users[2].reserved487, 0xA5, sizeof users[2].reserved487);
  std::memset(users[2].reserved968, 0x5A, sizeof users[2].reserved968);
  WriteUsers(users);
  WriteSide("usersxi.bbs", 3, 200, 'x');
  WriteSide("lastread.bbs", 3, 400, 'l');
  WriteSide("30_days.bbs", 4, 512, 'd');
  std::string formerXi = Bytes("usersxi.bbs"), formerLast = Bytes("lastread.bbs"), formerDays = Bytes("30_days.bbs");

  SortAndPackUserBase();

  std::vector<UserRecord> packed = Users();
  ASSERT_EQ(Names(packed), (Strings{"A", "B", "C"}));
  for (int j = 0; j < 3; ++j) EXPECT_EQ(packed[j].xiRecord, j);
  EXPECT_EQ(std::memcmp(packed[0].reserved487, users[2].reserved487, 400), 0);
  EXPECT_EQ(std::memcmp(packed[0].reserved968, users[2].reserved968, 48), 0);
  // usersxi and lastread by the former xiRecord (2, 0, 7 - missing, zeros) ...
  EXPECT_EQ(Bytes("usersxi.bbs"), std::string(200, 'x' + 2) + std::string(200, 'x') + std::string(200, '\0'));
  EXPECT_EQ(Bytes("lastread.bbs"), std::string(400, 'l' + 2) + std::string(400, 'l') + std::string(400, '\0'));
  // ... the activity file by the former record number (2, 3, 0).
  EXPECT_EQ(Bytes("30_days.bbs"), std::string(512, 'd' + 2) + std::string(512, 'd' + 3) + std::string(512, 'd'));
  EXPECT_EQ(Bytes("usersxi.bak"), formerXi);
  EXPECT_EQ(Bytes("lastread.bak"), formerLast);
  EXPECT_EQ(Bytes("30_days.bak"), formerDays);
  EXPECT_GE(fake->syncCalls, 4);  // every backup went to disk

  auto index = testbase::ReadRecordsFrom<UserIndexRecord>(fake.fake, "usersidx.bbs");
  ASSERT_EQ(index.size(), 3u);
  EXPECT_EQ(index[0].nameCrc, NameCrc32("A"));
  EXPECT_EQ(index[0].handleCrc, 0xFFFFFFFFu);
  EXPECT_EQ(index[1].handleCrc, NameCrc32("BEE"));
  EXPECT_EQ(index[2].nameCrc, NameCrc32("c"));
}

TEST_F(PackTest, MissingSideFilesAreSkippedAndNotCreated) {
  std::vector<UserRecord> users = {User("B"), User("A")};
  users[1].xiRecord = 1;
  WriteUsers(users);
  WriteSide("usersxi.bbs", 2, 200, 'x');
  SortAndPackUserBase();
  EXPECT_EQ(Names(Users()), (Strings{"A", "B"}));
  for (const char* file : {"lastread.bbs", "lastread.bak", "30_days.bbs", "30_days.bak"}) EXPECT_FALSE(Exists(file)) << file;
  EXPECT_EQ(Bytes("usersxi.bbs"), std::string(200, 'y') + std::string(200, 'x'));
}

TEST_F(PackTest, MissingUserBaseIsReportedAndNothingIsWritten) {
  WriteSide("usersxi.bbs", 1, 200, 'x');
  SortAndPackUserBase();
  EXPECT_NE(fake->output.find("  ! Datei C:\\MSG\\users.bbs nicht gefunden"), std::string::npos);
  EXPECT_FALSE(Exists("users.bak"));
  EXPECT_FALSE(Exists("usersxi.bak"));
  EXPECT_FALSE(Exists("usersidx.bbs"));
}

// 65,536 records: far beyond the 8,192 of a table in WorkBuffer, up to the
// last 16-bit record number. No user is lost or doubled, levels fall, and
// equal keys keep their file order.
TEST_F(PackTest, LargestSortableBaseKeepsEveryUserInOrder) {
  Config.SortOrder = 4;
  const uint32_t count = kMaxSortableUsers;
  std::vector<UserRecord> users(count, User(""));
  for (uint32_t n = 0; n < count; ++n) {
    const char* names[] = {"Ada", "Bert", "Cleo", "Dora"};
    users[n].name.assign(names[(n * 7) % 4]);
    users[n].security = static_cast<uint16_t>((n * 2654435761u) % 5);
    users[n].comment.assign(std::to_string(n));  // the former record number
    users[n].xiRecord = static_cast<int32_t>(n);
    if (n % 1000 == 999) users[n].attribute |= kUserDeleted;
  }
  WriteUsers(users);
  SortAndPackUserBase();
  std::vector<UserRecord> packed = Users();
  ASSERT_EQ(packed.size(), count - count / 1000);
  std::vector<bool> seen(count, false);
  for (size_t j = 0; j < packed.size(); ++j) {
    uint32_t former = static_cast<uint32_t>(std::stoul(packed[j].comment.str()));
    ASSERT_FALSE(seen[former]);
    seen[former] = true;
    ASSERT_EQ(packed[j].xiRecord, static_cast<int32_t>(j));
    if (j == 0) continue;
    const UserRecord& a = packed[j - 1];
    const UserRecord& b = packed[j];
    ASSERT_GE(a.security, b.security) << j;
    if (a.security == b.security) {
      ASSERT_LE(std::string_view(a.name), std::string_view(b.name)) << j;
      if (a.name.view() == b.name.view()) {
        ASSERT_LT(std::stoul(a.comment.str()), std::stoul(b.comment.str())) << j;
      }
    }
  }
  EXPECT_EQ(testbase::ReadRecordsFrom<UserIndexRecord>(fake.fake, "usersidx.bbs").size(), packed.size());
}

// Beyond the sort's ceiling the base is not sorted, but its deleted users
// still go, so it can come back under the ceiling; the others keep their
// file order and take their side records along.
TEST_F(PackTest, ABaseBeyondTheCeilingLosesItsDeletedUsersInFileOrder) {
  const uint32_t count = kMaxSortableUsers + 3;
  std::vector<UserRecord> users = NumberedUsers(count, [](uint32_t n) { return static_cast<uint16_t>(n % 5); });
  users[0].name.assign("Zora");  // not moved to the front: the base is not sorted
  WriteUsers(users);
  WriteNumberedSide("usersxi.bbs", count, 200);
  SortAndPackUserBase();
  EXPECT_NE(fake->output.find("Sortiere Userbase : 65539 User"), std::string::npos) << fake->output;
  EXPECT_NE(fake->output.find("  ! Userbase zu groß zum Sortieren"), std::string::npos);
  EXPECT_NE(fake->output.find("→ 9362 User gelöscht"), std::string::npos) << fake->output;
  std::vector<UserRecord> packed = Users();
  ASSERT_EQ(packed.size(), count - count / 7);
  std::string side = Bytes("usersxi.bbs");
  ASSERT_EQ(side.size(), packed.size() * 200);
  uint32_t former = 0;
  for (size_t j = 0; j < packed.size(); ++j, ++former) {
    if (former % 7 == 6) ++former;
    ASSERT_EQ(packed[j].comment.str(), std::to_string(former)) << j;
    ASSERT_EQ(packed[j].xiRecord, static_cast<int32_t>(j));
    ASSERT_EQ(side.substr(j * 200, 200), SideRecord(former, 200)) << j;
  }
  EXPECT_EQ(Bytes("users.bak").size(), static_cast<uint64_t>(count) * 1016);
}

// Bases larger than one block of every record size, in orders that keep long
// runs of the former file and in scattered ones: each user keeps its side
// records, by former xiRecord (zeros where that is no whole record) or, for
// the activity file, by former record number.
TEST_F(PackTest, LargeBasesInAnyOrderKeepEveryRecordWithItsUser) {
  struct Shape {
    const char* name;
    uint8_t sortOrder;
    uint16_t (*level)(uint32_t);
  };
  const Shape shapes[] = {
      {"former order", 0, [](uint32_t) -> uint16_t { return 10; }},
      {"runs of 1500 reversed", 4, [](uint32_t n) { return static_cast<uint16_t>(n / 1500); }},
      {"scattered", 4, ScatteredLevel},
  };
  const uint32_t count = 12000, xiCount = count - 40, daysCount = count - 60;
  for (const Shape& shape : shapes) {
    SCOPED_TRACE(shape.name);
    Config.SortOrder = shape.sortOrder;
    std::vector<UserRecord> users = NumberedUsers(count, shape.level);
    for (uint32_t n = 0; n < count; ++n) {
      users[n].xiRecord = static_cast<int32_t>((n * 7919) % count);  // a permutation
      if (n % 997 == 5) users[n].xiRecord = static_cast<int32_t>(count + n);
      if (n % 991 == 3) users[n].xiRecord = -1 - static_cast<int32_t>(n % 5);
    }
    WriteUsers(users);
    WriteNumberedSide("usersxi.bbs", xiCount, 200);
    WriteNumberedSide("lastread.bbs", count, 400, 123);  // a torn last record counts as missing
    WriteNumberedSide("30_days.bbs", daysCount, 512);
    std::string formerLastRead = Bytes("lastread.bbs");

    std::vector<uint32_t> expected;
    for (uint32_t n = 0; n < count; ++n)
      if (!IsDeletedUser(users[n])) expected.push_back(n);
    std::stable_sort(expected.begin(), expected.end(),
                     [&](uint32_t a, uint32_t b) { return users[a].security > users[b].security; });

    SortAndPackUserBase();

    std::vector<UserRecord> packed = Users();
    ASSERT_EQ(packed.size(), expected.size());
    std::string xi, lastRead, days;
    for (size_t j = 0; j < packed.size(); ++j) {
      uint32_t n = expected[j];
      ASSERT_EQ(packed[j].comment.str(), std::to_string(n)) << j;
      ASSERT_EQ(packed[j].xiRecord, static_cast<int32_t>(j));
      int32_t former = users[n].xiRecord;
      bool hasXi = former >= 0 && static_cast<uint32_t>(former) < xiCount;
      bool hasLastRead = former >= 0 && static_cast<uint32_t>(former) < count;
      xi += hasXi ? SideRecord(former, 200) : std::string(200, '\0');
      lastRead += hasLastRead ? SideRecord(former, 400) : std::string(400, '\0');
      days += n < daysCount ? SideRecord(n, 512) : std::string(512, '\0');
    }
    EXPECT_TRUE(Bytes("usersxi.bbs") == xi);
    EXPECT_TRUE(Bytes("lastread.bbs") == lastRead);
    EXPECT_TRUE(Bytes("30_days.bbs") == days);
    EXPECT_TRUE(Bytes("lastread.bak") == formerLastRead);
    EXPECT_EQ(testbase::ReadRecordsFrom<UserIndexRecord>(fake.fake, "usersidx.bbs").size(), packed.size());
  }
}

// The pack and the update hold a few bytes a user and fixed buffers, never
// the files themselves (20,000 users with their side files are 42 MB).
TEST_F(PackTest, PackAndUpdateMemoryStaysBoundedWhateverTheBaseSize) {
  Config.SortOrder = 4;
  size_t packPeak[2], updatePeak[2];
  const uint32_t sizes[2] = {5000, 20000};
  for (int run = 0; run < 2; ++run) {
    uint32_t count = sizes[run];
    WriteUsers(NumberedUsers(count, ScatteredLevel));
    WriteNumberedSide("usersxi.bbs", count, 200);
    WriteNumberedSide("lastread.bbs", count, 400);
    WriteNumberedSide("30_days.bbs", count, 512);
    fake->output.clear();
    size_t before = heap::inUse;
    heap::peak = before;
    SortAndPackUserBase();
    packPeak[run] = heap::peak - before;
    before = heap::inUse;
    heap::peak = before;
    UpdateActivityFile();
    updatePeak[run] = heap::peak - before;
  }
  EXPECT_LT(packPeak[1], 8u << 20);
  EXPECT_LT(updatePeak[1], 1u << 20);
  // What grows with the base: the sort table and its companions.
  EXPECT_LT(packPeak[1] - packPeak[0], 96u * (sizes[1] - sizes[0]));
  EXPECT_EQ(updatePeak[1], updatePeak[0]);
}

// The backups are made beside last night's and take their place only once
// all are whole: a pack that fails while backing up keeps every former
// backup byte for byte, and leaves no half backup behind.
TEST_F(PackTest, AFailureWhileBackingUpKeepsLastNightsBackups) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const char* files[] = {"users", "usersxi", "lastread", "30_days"};
  WriteUsers({User("C"), Deleted(User("D")), User("A"), User("B")});
  WriteSide("usersxi.bbs", 4, 200, 'x');
  WriteSide("lastread.bbs", 4, 400, 'l');
  WriteSide("30_days.bbs", 4, 512, 'd');
  std::map<std::string, std::string> former;
  for (const char* f : files) {
    WriteHostBytes(testbase::BasePath(fake.fake, std::string(f) + ".bak"), std::string("last night's ") + f);
    former[std::string(f) + ".bak"] = Bytes(std::string(f) + ".bak");
    former[std::string(f) + ".bbs"] = Bytes(std::string(f) + ".bbs");
  }
  std::string directory = std::filesystem::path(testbase::BasePath(fake.fake, "users.bbs")).parent_path();
  for (int n = 1; n <= 4; ++n) {
    EXPECT_EXIT(
        {
          fake->FailWriteAfter(n);
          SortAndPackUserBase();
          std::exit(0);
        },
        ::testing::ExitedWithCode(101), "");
    for (const auto& [name, bytes] : former) EXPECT_EQ(Bytes(name), bytes) << name << " after write " << n;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
      EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path() << " after write " << n;
  }
}

TEST_F(PackTest, TooLittleRoomForTheBackupsChangesNothing) {
  WriteUsers({User("C"), Deleted(User("D")), User("A")});
  WriteSide("usersxi.bbs", 3, 200, 'x');
  std::string users = Bytes("users.bbs");
  fake->SetFreeSpace(3 * 1016 + 3 * 200 - 1);
  SortAndPackUserBase();
  EXPECT_NE(fake->output.find("  ! Zu wenig Platz für die Sicherungen in "), std::string::npos) << fake->output;
  EXPECT_NE(fake->output.find(": 3648 Bytes nötig, 3647 frei - Userbase bleibt unverändert"), std::string::npos)
      << fake->output;
  EXPECT_EQ(Bytes("users.bbs"), users);
  for (const char* file : {"users.bak", "usersxi.bak", "usersidx.bbs"}) EXPECT_FALSE(Exists(file)) << file;
}

// A full disk at any write of the pack ends the program with 101, and on the
// way out every file is put back as it was: nothing stays half rewritten.
TEST_F(PackTest, FullDiskAtAnyWriteLeavesTheFormerBaseRecoverable) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const char* files[] = {"users", "usersxi", "lastread", "30_days"};
  bool sawFailure = false;
  for (int n = 1; n <= 12; ++n) {
    for (const char* f : files) std::filesystem::remove(testbase::BasePath(fake.fake, std::string(f) + ".bak"));
    WriteUsers({User("C"), Deleted(User("D")), User("A"), User("B")});
    WriteSide("usersxi.bbs", 4, 200, 'x');
    WriteSide("lastread.bbs", 4, 400, 'l');
    WriteSide("30_days.bbs", 4, 512, 'd');
    std::map<std::string, std::string> former;
    for (const char* f : files) former[f] = Bytes(std::string(f) + ".bbs");

    EXPECT_EXIT(
        {
          fake->FailWriteAfter(n);
          SortAndPackUserBase();
          std::exit(0);
        },
        [&](int status) {
          sawFailure |= WIFEXITED(status) && WEXITSTATUS(status) == 101;
          return WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 101);
        },
        "");
    bool failed = Users().size() == 4;
    for (const char* f : files) {
      std::string name = f;
      bool kept = Bytes(name + ".bbs") == former[name];
      bool backedUp = Exists(name + ".bak") && Bytes(name + ".bak") == former[name];
      EXPECT_TRUE(kept || backedUp) << name << " after a failure at write " << n;
      if (failed) EXPECT_TRUE(kept) << name << " after a failure at write " << n;
    }
    EXPECT_FALSE(Exists("userpack.flg")) << n;
  }
  EXPECT_TRUE(sawFailure);
}

// The writes after the four backups are the mark and then the first into
// users.bbs: failing there, users.bbs is put back from its backup.
TEST_F(PackTest, FullDiskWhileRewritingExitsWithWriteErrorAndBackupsAreWhole) {
  GTEST_FLAG_SET(death_test_style, "fast");
  WriteUsers({User("C"), Deleted(User("D")), User("A"), User("B")});
  WriteSide("usersxi.bbs", 4, 200, 'x');
  WriteSide("lastread.bbs", 4, 400, 'l');
  WriteSide("30_days.bbs", 4, 512, 'd');
  std::string formerUsers = Bytes("users.bbs");
  EXPECT_EXIT(
      {
        fake->FailWriteAfter(6);
        SortAndPackUserBase();
        std::exit(0);
      },
      ::testing::ExitedWithCode(101), "");
  EXPECT_EQ(Bytes("users.bak"), formerUsers);
  EXPECT_EQ(Bytes("users.bbs"), formerUsers);
  EXPECT_EQ(Bytes("usersxi.bak"), std::string(200, 'x') + std::string(200, 'y') + std::string(200, 'z') + std::string(200, '{'));
  EXPECT_EQ(Bytes("lastread.bak").size(), 1600u);
  EXPECT_EQ(Bytes("30_days.bak").size(), 2048u);
}

}  // namespace
