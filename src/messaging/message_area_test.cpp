/*
 * Checks area lookup, locking, addresses and MSGID serials by posting through the real writers
 * onto a fake drive and reading the base files back. A test builds a Bbs, writes area records and,
 * if needed, an index, then calls PostOne or OpenMessageArea. CurrentWriter and the serial counter
 * are shared by the whole process, so several tests also check that no writer is left behind.
 */
#include <gtest/gtest.h>

#include "core/cp437.h"
#include "messaging/message_writer.h"
#include "messaging/messaging_test_support.h"

namespace {

using msgtest::Area;
using msgtest::Bbs;

// Posts one message with the given recipient into the area; true when it was opened.
bool PostOne(uint16_t area, std::string_view to = "Erika Muster") {
  AreaRequest request;
  request.area = area;
  request.pid.assign("TAVIK!RA test");
  OpenMessageArea(request);
  if (!request.opened) return false;
  CurrentWriter->StartNewMsg();
  CurrentWriter->SetTo(to);
  CurrentWriter->DoStringLn("Hallo");
  // The result is not passed on: true from PostOne means the area opened, not that the message was
  // stored.
  StoreMessage(request);
  CloseMessageArea();
  return true;
}

TEST(AddressText, PointOnlyWhenSet) {
  EXPECT_EQ(AddressText({2, 240, 1, 5}), "2:240/1.5");
  EXPECT_EQ(AddressText({2, 240, 1, 0}), "2:240/1");
  EXPECT_EQ(AddressText({0, 0, 0, 0}), "0:0/0");
  EXPECT_EQ(AddressText({65535, 65535, 65535, 65535}), "65535:65535/65535.65535");
}

TEST(OpenMessageArea, FindsTheAreaRecordWithAndWithoutIndex) {
  struct Case {
    const char* what;
    bool withIndex;
    uint16_t area;
    bool opened;
    const char* name;
  } cases[] = {
      {"record n-1 without index", false, 2, true, "Lokal"},
      {"index 12 -> 3rd record", true, 12, true, "Netmail"},
      {"index entry 0 is no area", true, 1, false, ""},
      {"empty name is no area", false, 4, false, ""},
      {"beyond the file", false, 9, false, ""},
      {"Hudson above 200", true, 201, false, "Zu hoch"},
  };
  for (const Case& c : cases) {
    // A new Bbs for each case keeps the files of one case out of the next.
    Bbs bbs;
    bbs.CreateHudsonBase();
    bbs.WriteAreas({Area("Allgemein"), Area("Lokal"), Area("Netmail", 1), Area(""), Area("Zu hoch")});
    if (c.withIndex) {
      std::vector<uint16_t> index(201, 0);
      // Entry 11 belongs to area 12 and names the third record, Netmail; entry 200 sends area 201
      // to the fifth. The other entries stay 0, which is what area 1 meets.
      index[11] = 3;
      index[200] = 5;
      bbs.WriteAreaIndex(index);
    }
    AreaRequest request;
    request.area = c.area;
    OpenMessageArea(request);
    EXPECT_EQ(request.opened, c.opened) << c.what;
    // The Hudson area above 200 is refused only after its record was read, so its name is expected
    // although it did not open.
    EXPECT_EQ(request.areaName.str(), c.name) << c.what;
    if (request.opened) CloseMessageArea();
    EXPECT_EQ(CurrentWriter, nullptr) << c.what;
  }
}

TEST(OpenMessageArea, AreaZeroTouchesNoFile) {
  Bbs bbs;
  // A default request has area 0, which is turned away before the index or the area file is looked
  // at.
  AreaRequest request;
  OpenMessageArea(request);
  EXPECT_FALSE(request.opened);
  EXPECT_TRUE(bbs.fake->openedPaths.empty());
}

TEST(OpenMessageArea, MissingAreaFileIsReportedInEnglish) {
  Bbs bbs;
  AreaRequest request;
  request.area = 1;
  OpenMessageArea(request);
  EXPECT_FALSE(request.opened);
  EXPECT_NE(bbs.fake->output.find("! ERROR 002 : C:\\RA\\MESSAGES.RA NOT FOUND"), std::string::npos)
      << bbs.fake->output;
}

TEST(OpenMessageArea, OversizedStringsInTheAreaRecordAreCut) {
  Bbs bbs;
  bbs.CreateHudsonBase();
  MessageAreaRecord r = Area("");
  // Filling the record with X and then setting both lengths to 255 claims more characters than the
  // fields hold; the name must come back as its 40. Address index 200 lies outside 0..9 and falls
  // back to address 0.
  std::memset(&r, 'X', sizeof r);
  r.name.length = 255;
  r.jamBase.length = 255;
  r.attribute = 0;  // Hudson
  r.addressIndex = 200;
  bbs.WriteAreas({r});
  AreaRequest request;
  request.area = 1;
  OpenMessageArea(request);
  ASSERT_TRUE(request.opened);
  EXPECT_EQ(request.areaName.str(), std::string(40, 'X'));
  CloseMessageArea();
}

TEST(OpenMessageArea, NetmailUsesTheFirstAddressAndTheAreaAddressForTheMsgid) {
  struct Case {
    uint8_t type;
    uint8_t addressIndex;
    uint8_t msgAttr;
    uint16_t origNode;
    const char* msgid;
  } cases[] = {
      {1, 2, kHudsonNetmail | kHudsonNetPending, 1, "MSGID: 21:100/7 "},
      {0, 1, 0, 0, "MSGID: 2:240/1.5 "},
      {7, 2, 0, 0, "MSGID: 21:100/7 "},    // unknown type: local
      {0, 12, 0, 0, "MSGID: 2:240/1 "},    // index outside 0..9: address 0
  };
  for (const Case& c : cases) {
    Bbs bbs;
    bbs.CreateHudsonBase();
    bbs.WriteAreas({Area("Area", c.type, 0, c.addressIndex)});
    ASSERT_TRUE(PostOne(1));
    auto msgs = msgtest::ReadHudson(bbs);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].header.msgAttr, c.msgAttr) << int(c.type);
    EXPECT_EQ(msgs[0].header.origNode, c.origNode) << int(c.type);
    EXPECT_EQ(msgs[0].header.destNode, c.origNode) << int(c.type);
    EXPECT_EQ(msgs[0].header.destNet, c.origNode ? 240 : 0) << int(c.type);
    EXPECT_NE(msgs[0].text.find(c.msgid), std::string::npos) << msgs[0].text;
  }
}

// Messages written within one second still get MSGIDs of their own: the
// run's first serial comes from the clock, each further one (in any area and
// base) is the next.
TEST(MsgIdSerial, EveryMessageOfARunHasItsOwn) {
  Bbs bbs;
  bbs.CreateHudsonBase();
  bbs.WriteAreas({Area("Allgemein"), Area("Grüße"_cp.str(), 0, kAreaJam, 0, "C:\\RA\\JAM\\GRUSS")});
  // The four posts take the serials ending in 25, 26, 27 and 28. The Hudson area gets the first
  // and last, the JAM area the middle two, and the Hudson ids are collected first, hence the order
  // expected below.
  for (uint16_t area : {1, 2, 2, 1}) ASSERT_TRUE(PostOne(area));
  std::vector<std::string> ids;
  for (const auto& m : msgtest::ReadHudson(bbs)) {
    size_t at = m.text.find("MSGID: ");
    ids.push_back(m.text.substr(at, m.text.find('\r', at) - at));
  }
  for (const auto& m : msgtest::ReadJam(bbs, "RA/JAM/GRUSS")) ids.push_back("MSGID: " + m.Field(kJamMsgId));
  EXPECT_EQ(ids, (std::vector<std::string>{"MSGID: 2:240/1 35dff425", "MSGID: 2:240/1 35dff428",
                                           "MSGID: 2:240/1 35dff426", "MSGID: 2:240/1 35dff427"}));

  // A new run an hour later starts from the clock again.
  bbs.fake->SetClock(2024, 2, 29, 4, 4, 5);
  // Without the restart the next serial would be 35dff429. With it the clock counts again: one
  // hour is 0xe10 seconds, and 35dff425 plus e10 is 35e00235.
  RestartMsgIdSerials();
  ASSERT_TRUE(PostOne(2));
  EXPECT_EQ(msgtest::ReadJam(bbs, "RA/JAM/GRUSS").back().Field(kJamMsgId), "2:240/1 35e00235");
}

TEST(OpenMessageArea, ABaseLockedElsewhereGetsNothingAndIsReported) {
  for (bool jam : {false, true}) {
    Bbs bbs;
    bbs.CreateHudsonBase(41);
    bbs.WriteAreas({Area("Geburtstage", 0, jam ? kAreaJam : 0, 0, "C:\\RA\\JAM\\BDAY")});
    ASSERT_TRUE(PostOne(1));  // the JAM base now exists
    std::string before = bbs.Read("RA/MSGBASE/MSGINFO.BBS") + bbs.Read("RA/MSGBASE/MSGHDR.BBS") +
                         bbs.Read("RA/JAM/BDAY.JHR") + bbs.Read("RA/JAM/BDAY.JDX");
    // 33 is the DOS code for a lock violation, which ProblemText words as "gesperrt".
    bbs.fake->FailLocks(33);
    bbs.fake->sleptMilliseconds = 0;
    EXPECT_FALSE(PostOne(1));
    EXPECT_EQ(CurrentWriter, nullptr);
    // At least 19 waits of half a second, 9500 ms on the fake clock, must pass before the writer
    // gives up.
    EXPECT_GE(bbs.fake->sleptMilliseconds, 19 * 500);
    EXPECT_NE(bbs.fake->output.find("Area Geburtstage: Messagebase gesperrt"), std::string::npos) << bbs.fake->output;
    std::string after = bbs.Read("RA/MSGBASE/MSGINFO.BBS") + bbs.Read("RA/MSGBASE/MSGHDR.BBS") +
                        bbs.Read("RA/JAM/BDAY.JHR") + bbs.Read("RA/JAM/BDAY.JDX");
    // Counters, headers and index must be the same bytes as before, so the refused post left no
    // trace in them.
    EXPECT_EQ(before, after) << (jam ? "JAM" : "Hudson");
  }
}

TEST(OpenMessageArea, MissingHudsonFilesLeaveNoWriter) {
  Bbs bbs;
  bbs.CreateHudsonBase();
  // One missing file of the five is enough to refuse the base, and the header file must then stay
  // empty.
  std::filesystem::remove(bbs.Host("RA/MSGBASE/MSGTXT.BBS"));
  bbs.WriteAreas({Area("Allgemein")});
  EXPECT_FALSE(PostOne(1));
  EXPECT_EQ(CurrentWriter, nullptr);
  EXPECT_NE(bbs.fake->output.find("MSGTXT.BBS NOT FOUND"), std::string::npos) << bbs.fake->output;
  EXPECT_EQ(bbs.Read("RA/MSGBASE/MSGHDR.BBS"), "");
}

}  // namespace
