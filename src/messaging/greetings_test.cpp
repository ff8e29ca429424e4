/*
 * Runs the birthday and new-user tasks on a small test system and checks who is written to, in
 * which area, with what text and attachment. GreetingBbs fills the global Config and writes areas
 * and templates; a test then adds a user file, calls a task and reads the Hudson or JAM base back.
 * The user file has to be there before the task runs, and a day already marked in Config.DayFlags
 * makes a further call send nothing.
 */
#include <gtest/gtest.h>

#include <functional>

#include "core/cp437.h"
#include "core/helpers.h"
#include "core/setup_config.h"
#include "core/tasks.h"
#include "messaging/greetings.h"
#include "messaging/messaging_test_support.h"

namespace {

using msgtest::Area;
using msgtest::Bbs;

struct SampleUser {
  const char* name;
  const char* handle;
  const char* birth;
  const char* first;
  bool deleted = false;
};

// The record is zeroed before the fields are filled, so the bytes that go to the user file are
// defined wherever a row gives no value.
UserRecord MakeUser(const SampleUser& s) {
  UserRecord u;
  std::memset(&u, 0, sizeof u);
  u.name.assign(s.name);
  u.handle.assign(s.handle);
  u.location.assign("Kiel");
  u.birthDate.assign(s.birth);
  u.firstDate.assign(s.first);
  u.security = 10;
  if (s.deleted) u.attribute |= kUserDeleted;
  return u;
}

// Areas: 1 Hudson "Geburtstage", 2 JAM "Neue User" with attaches, 3 JAM without, 4 Hudson "Sysop".
struct GreetingBbs : Bbs {
  GreetingBbs() {
    CreateHudsonBase();
    WriteAreas({Area("Geburtstage"), Area("Neue User", 0, kAreaJam | kAreaFileAttaches, 0, "C:\\RA\\JAM\\NEU"),
                Area("Ohne Attach", 0, kAreaJam, 0, "C:\\RA\\JAM\\OHNE"), Area("Sysop")});
    SetBit(Config.OptionBits, kOptBirthdayGreetings, 1);
    SetBit(Config.OptionBits, kOptNewUserGreetings, 1);
    // Area numbers count the list above from 1. Slot 2 of MessageAreas is the area for birthdays,
    // 3 the one for greeting new users and 4 the one for the sysop's list; MessageSubjects uses
    // the same slots.
    Config.MessageAreas[2] = 1;
    Config.MessageAreas[3] = 2;
    Config.MessageAreas[4] = 4;
    Config.MessageSubjects[2].assign("Alles Gute!");
    Config.MessageSubjects[3].assign("Willkommen");
    Config.MessageSubjects[4].assign("Neue User");
    // 1 addresses by name even when the user has a handle; 2 takes the handle where there is one.
    Config.MessageAddressing = 1;
    Write("TAVIK/MSGTXT/birthday.msg", "Hallo %NAME,\r\nalles Gute zum %AGE. Geburtstag!\r\n");
    Write("TAVIK/MSGTXT/newuser.msg", "Willkommen, %NAME!\r\n");
  }
  void WriteUsers(const std::vector<SampleUser>& users) {
    std::string bytes;
    for (const auto& u : users) bytes += msgtest::Bytes(MakeUser(u));
    Write("RA/MSGBASE/USERS.BBS", bytes);
  }
  // Takes in every board in stored order, so it tells who was greeted only while nothing but
  // birthday messages is in the Hudson base.
  std::vector<std::string> HudsonRecipients() {
    std::vector<std::string> names;
    for (const auto& m : msgtest::ReadHudson(*this)) names.push_back(m.header.whoTo.str());
    return names;
  }
};

struct GreetingTest : ::testing::Test {
  GreetingBbs bbs;
  void WriteUsers(const std::vector<SampleUser>& users) { bbs.WriteUsers(users); }
  std::vector<std::string> HudsonRecipients() { return bbs.HudsonRecipients(); }
};

// 02-29 is matched on the leap day alone: in 2023 Anna is greeted neither on 28 February nor on 1
// March. Bernd's blank date matches no day, and Dora shows that a deleted user is greeted like the
// others.
TEST_F(GreetingTest, BirthdaysOnTheirDayOnly) {
  const std::vector<SampleUser> users = {{"Anna Leap", "", "02-29-80", "01-01-20"},
                                         {"Bernd Ohne", "", "  -  -  ", "01-01-20"},
                                         {"Carla Feb", "", "02-28-90", "01-01-20"},
                                         {"Dora Weg", "", "02-29-76", "01-01-20", true}};
  struct Case {
    int year, month, day;
    std::vector<std::string> greeted;
  } cases[] = {{2024, 2, 29, {"Anna Leap", "Dora Weg"}}, {2023, 3, 1, {}}, {2023, 2, 28, {"Carla Feb"}}};
  for (const Case& c : cases) {
    // The row before has marked the day and left its messages. Without both resets this row would
    // send nothing, or find the old recipients again.
    Config.DayFlags = 0;
    bbs.CreateHudsonBase();
    WriteUsers(users);
    bbs.fake->SetClock(c.year, c.month, c.day);
    SendBirthdayGreetings();
    EXPECT_EQ(HudsonRecipients(), c.greeted) << c.year << "-" << c.month << "-" << c.day;
    EXPECT_TRUE(Config.DayFlags & kDayBirthdays);
  }
  // The base still holds the last row, 28 February 2023, when someone born in 1990 turns 33. The
  // CR LF of the template arrives as a CR alone.
  auto msgs = msgtest::ReadHudson(bbs);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].header.subject.str(), "Alles Gute!");
  EXPECT_EQ(msgs[0].header.whoFrom.str(), "Michael Brandt");
  EXPECT_EQ(msgtest::BodyOf(msgs[0].text), "Hallo Carla Feb,\ralles Gute zum 33. Geburtstag!\r");
  EXPECT_NE(bbs.fake->output.find(cp437::ToUtf8("■ Geburtstagsgrüße"_cp)), std::string::npos);
}

// 1981 had no 29 February, but the match goes by month and day, so Bernd is greeted on the clock's
// leap day all the same.
TEST_F(GreetingTest, HandleAddressingFallsBackToTheName) {
  WriteUsers({{"Anna Leap", "Annie", "02-29-80", ""}, {"Bernd Ohne", "", "02-29-81", ""}});
  Config.MessageAddressing = 2;
  SendBirthdayGreetings();
  EXPECT_EQ(HudsonRecipients(), (std::vector<std::string>{"Annie", "Bernd Ohne"}));
}

TEST_F(GreetingTest, NewUsersAreThoseOfYesterdayWithAListForTheSysop) {
  // The clock stands at 29 February 2024, so yesterday is 02-28-24. Users of today and of the day
  // before yesterday are left out; a deleted one is not.
  WriteUsers({{"Heute Neu", "", "", "02-29-24"},
              {"Gestern Eins", "G1", "05-05-00", "02-28-24"},
              {"Vorgestern", "", "", "02-27-24"},
              {"Gestern Zwei", "", "  -  -  ", "02-28-24", true},
              {"Gestern Drei", "G3", "01-01-80", "02-28-24"}});
  SendNewUserGreetings();
  auto greeted = msgtest::ReadJam(bbs, "RA/JAM/NEU");
  ASSERT_EQ(greeted.size(), 3u);
  EXPECT_EQ(greeted[0].Field(kJamReceiverName), "Gestern Eins");
  EXPECT_EQ(greeted[1].Field(kJamReceiverName), "Gestern Zwei");
  EXPECT_EQ(greeted[2].Field(kJamReceiverName), "Gestern Drei");
  EXPECT_EQ(greeted[0].Field(kJamSubject), "Willkommen");
  EXPECT_EQ(greeted[0].text, "Willkommen, Gestern Eins!\r");
  EXPECT_TRUE(Config.DayFlags & kDayNewUsers);

  auto list = msgtest::ReadHudson(bbs);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0].header.whoTo.str(), "Michael Brandt");
  EXPECT_EQ(list[0].header.whoFrom.str(), TitleText.substr(0, 35));
  EXPECT_EQ(list[0].header.subject.str(), "Neue User");
  EXPECT_EQ(list[0].header.msgAttr, kHudsonLocal | kHudsonPrivate);
  // Ages are full years on the clock's day: 05-05-00 gives 23 because May is still to come,
  // 01-01-80 gives 44, and a blank birth date gives 0. An empty handle keeps its line.
  EXPECT_EQ(msgtest::BodyOf(list[0].text),
            "Folgende User haben sich neu eingetragen:\r"
            "\r    Name : Gestern Eins\r  Handle : G1\rLocation : Kiel\r   Alter : 23\r"
            "\r    Name : Gestern Zwei\r  Handle : \rLocation : Kiel\r   Alter : 0\r"
            "\r    Name : Gestern Drei\r  Handle : G3\rLocation : Kiel\r   Alter : 44\r");
}

TEST_F(GreetingTest, NoNewUserSendsNoList) {
  WriteUsers({{"Heute Neu", "", "", "02-29-24"}});
  SendNewUserGreetings();
  EXPECT_TRUE(msgtest::ReadJam(bbs, "RA/JAM/NEU").empty());
  EXPECT_TRUE(msgtest::ReadHudson(bbs).empty());
  // Having nobody to greet still counts as done for the day.
  EXPECT_TRUE(Config.DayFlags & kDayNewUsers);
}

TEST(Greetings, EachNewUserGetsACopyOfTheAttachment) {
  // The directory name is the clock's second in hex, 1709175845 = 65DFF425, with a counter behind
  // the dot. A number whose directory exists is passed over and the next user goes on from there,
  // so with .1 taken the two users get .2 and .3.
  struct Case {
    const char* what;
    const char* taken;  // a directory someone made in the same second
    std::vector<std::string> expected;
  } cases[] = {{"fresh", nullptr, {"65DFF425.1", "65DFF425.2"}},
               {"name taken", "65DFF425.1", {"65DFF425.2", "65DFF425.3"}}};
  for (const Case& c : cases) {
    GreetingBbs bbs;
    // 70003 bytes are more than 16 bits can count, and the different tail shows that the last
    // piece was copied too.
    bbs.Write("TAVIK/WELCOME.ZIP", std::string(70000, 'Z') + "end");
    Config.SystemPaths[4].assign("C:\\TAVIK\\WELCOME.ZIP");
    bbs.WriteUsers({{"Gestern Eins", "", "", "02-28-24"}, {"Gestern Zwei", "", "", "02-28-24"}});
    if (c.taken) std::filesystem::create_directories(bbs.Host(std::string("RA/ATTACH/") + c.taken));
    SendNewUserGreetings();
    auto greeted = msgtest::ReadJam(bbs, "RA/JAM/NEU");
    ASSERT_EQ(greeted.size(), 2u) << c.what;
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(greeted[i].Field(kJamAttachedFile), "C:\\RA\\ATTACH\\" + c.expected[i]) << c.what;
      EXPECT_EQ(greeted[i].header.attribute & kJamFileAttach, kJamFileAttach) << c.what;
      EXPECT_EQ(bbs.Read("RA/ATTACH/" + c.expected[i] + "/WELCOME.ZIP"), std::string(70000, 'Z') + "end")
          << c.what;
    }
  }
}

TEST_F(GreetingTest, AnAreaWithoutAttachesGetsTheGreetingAlone) {
  bbs.Write("TAVIK/WELCOME.ZIP", "zip");
  Config.SystemPaths[4].assign("C:\\TAVIK\\WELCOME.ZIP");
  // The attachment stays configured and only the area changes, so the missing kAreaFileAttaches
  // alone decides the outcome.
  Config.MessageAreas[3] = 3;
  WriteUsers({{"Gestern Eins", "", "", "02-28-24"}});
  SendNewUserGreetings();
  auto greeted = msgtest::ReadJam(bbs, "RA/JAM/OHNE");
  ASSERT_EQ(greeted.size(), 1u);
  EXPECT_EQ(greeted[0].Field(kJamAttachedFile), "<none>");
  EXPECT_NE(bbs.fake->output.find(cp437::ToUtf8("  ! In der Area Ohne Attach sind keine File-Attaches möglich"_cp)),
            std::string::npos)
      << bbs.fake->output;
  EXPECT_TRUE(std::filesystem::is_empty(bbs.Host("RA/ATTACH")));
}

TEST(Greetings, TheDayIsMarkedOnlyWhenTheWholeTaskRan) {
  struct Case {
    const char* what;
    std::function<void(GreetingBbs&)> spoil;
    bool marked;
  } cases[] = {
      {"all there", [](GreetingBbs&) {}, true},
      {"templates missing",
       [](GreetingBbs& b) {
         std::filesystem::remove(b.Host("TAVIK/MSGTXT/birthday.msg"));
         std::filesystem::remove(b.Host("TAVIK/MSGTXT/newuser.msg"));
       },
       false},
      {"user base missing", [](GreetingBbs& b) { std::filesystem::remove(b.Host("RA/MSGBASE/USERS.BBS")); }, false},
      {"no area configured", [](GreetingBbs&) { Config.MessageAreas[2] = Config.MessageAreas[3] = 0; }, false},
      {"base locked elsewhere", [](GreetingBbs& b) { b.fake->FailLocks(33); }, false},
  };
  for (const Case& c : cases) {
    GreetingBbs bbs;
    // This user has a birthday today and was new yesterday, so one record gives both tasks
    // something to send.
    bbs.WriteUsers({{"Anna Leap", "", "02-29-80", "02-28-24"}});
    c.spoil(bbs);
    SendBirthdayGreetings();
    SendNewUserGreetings();
    EXPECT_EQ((Config.DayFlags & kDayBirthdays) != 0, c.marked) << c.what;
    EXPECT_EQ((Config.DayFlags & kDayNewUsers) != 0, c.marked) << c.what;
    bbs.fake->FailLocks(0);
    // The next event of the same day sends nothing more.
    size_t before = msgtest::ReadHudson(bbs).size() + msgtest::ReadJam(bbs, "RA/JAM/NEU").size();
    if (c.marked) {
      SendBirthdayGreetings();
      SendNewUserGreetings();
      EXPECT_EQ(msgtest::ReadHudson(bbs).size() + msgtest::ReadJam(bbs, "RA/JAM/NEU").size(), before);
      EXPECT_EQ(before, 3u);  // birthday, greeting, list
    } else {
      EXPECT_EQ(before, 0u) << c.what;
    }
  }
}

}  // namespace
