/*
 * Drives the JAM writer through OpenMessageArea, StoreMessage and CloseMessageArea, then reads the
 * files back and checks their bytes. Each test gets a fresh Bbs with a local and a netmail area;
 * tests with a table of cases make another one per case, so that the bases do not mix. The
 * expected numbers depend on the fake clock, on the texts in Greeting and on the order in which
 * WriteMsg adds subfields. The last test lets one write after another fail in a child process.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <set>

#include "core/cp437.h"
#include "core/helpers.h"
#include "messaging/jam_writer.h"
#include "messaging/messaging_test_support.h"
#include "support/message_base_check.h"

namespace {

using msgtest::Area;
using msgtest::Bbs;

const std::string kBase = "RA/JAM/GRUSS";

struct JamTest : ::testing::Test {
  Bbs bbs;
  void SetUp() override {
    bbs.WriteAreas({Area("Grüße"_cp.str(), 0, kAreaJam | kAreaFileAttaches, 1, "C:\\RA\\JAM\\GRUSS"),
                    Area("Netmail", 1, kAreaJam, 2, "C:\\RA\\JAM\\NETMAIL")});
  }
};

// One message per call of `fill`, all in one opening of the area.
template <class Fill>
void Post(uint16_t area, int count, Fill fill) {
  AreaRequest request;
  request.area = area;
  request.pid.assign("TAVIK!RA 1.0");
  OpenMessageArea(request);
  ASSERT_TRUE(request.opened);
  for (int i = 0; i < count; ++i) {
    CurrentWriter->StartNewMsg();
    fill(*CurrentWriter, i);
    StoreMessage(request);
  }
  CloseMessageArea();
}

// The text is 11 characters and the line end that DoStringLn adds, 12 bytes in the .JDT. Offsets
// and sizes expected below build on these lengths.
void Greeting(MessageWriter& w, int) {
  w.SetFrom("Michael Brandt");
  w.SetTo("Erika Muster");
  w.SetSubj("Alles Gute");
  w.SetLocal(true);
  w.SetPriv(true);
  w.DoStringLn("Hallo Erika");
}

TEST_F(JamTest, FirstMessageCreatesTheBase) {
  Post(1, 1, Greeting);
  for (const char* ext : {".JHR", ".JDT", ".JDX", ".JLR"})
    EXPECT_TRUE(HostFileExists(bbs.Host(kBase + ext))) << ext;
  EXPECT_EQ(bbs.Read(kBase + ".JLR"), "");
  JamBaseHeader base = msgtest::ReadJamHeader(bbs, kBase);
  EXPECT_EQ(std::string(base.signature, 4), std::string("JAM\0", 4));
  EXPECT_EQ(base.activeMsgs, 1u);
  EXPECT_EQ(base.modCounter, 1u);
  EXPECT_EQ(base.baseMsgNum, 1u);
  EXPECT_EQ(base.passwordCrc, 0xFFFFFFFFu);
  EXPECT_EQ(base.dateCreated, 1709175845u);

  std::string jdx = bbs.Read(kBase + ".JDX");
  ASSERT_EQ(jdx.size(), 8u);
  auto entry = msgtest::RecordAt<JamIndexRecord>(jdx, 0);
  EXPECT_EQ(entry.hdrOffset, 1024u);
  EXPECT_EQ(entry.toCrc, LowerNameCrc32("Erika Muster"));

  auto msgs = msgtest::ReadJam(bbs, kBase);
  ASSERT_EQ(msgs.size(), 1u);
  const JamMessageHeader& h = msgs[0].header;
  EXPECT_EQ(std::string(h.signature, 4), std::string("JAM\0", 4));
  EXPECT_EQ(h.revision, 1);
  EXPECT_EQ(h.messageNumber, 1u);
  EXPECT_EQ(h.offset, 0u);
  EXPECT_EQ(h.txtLen, 12u);
  EXPECT_EQ(h.attribute, kJamLocal | kJamPrivate | kJamTypeLocal);
  EXPECT_EQ(h.dateWritten, 1709175845u);
  EXPECT_EQ(h.dateProcessed, 1709175845u);
  EXPECT_EQ(msgs[0].text, "Hallo Erika\r");
  EXPECT_EQ(msgs[0].Field(kJamMsgId), "2:240/1.5 35dff425");
  EXPECT_EQ(h.msgIdCrc, LowerNameCrc32("2:240/1.5 35dff425"));
  // The subfields are 26 bytes for the MSGID, 20 PID, 20 recipient, 22 sender and 18 subject, each
  // with its 8-byte header. That makes 106, and 1206 for the file.
  EXPECT_EQ(bbs.Read(kBase + ".JHR").size(), 1024 + 76 + h.subfieldLen);
}

TEST_F(JamTest, ALaterRunAppendsAndCountsAgain) {
  Post(1, 1, Greeting);
  bbs.fake->SetClock(2024, 3, 1, 8, 0, 0);
  Post(1, 2, Greeting);
  JamBaseHeader base = msgtest::ReadJamHeader(bbs, kBase);
  EXPECT_EQ(base.activeMsgs, 3u);
  // Two runs with three messages: modCounter follows the runs, activeMsgs the messages.
  EXPECT_EQ(base.modCounter, 2u);
  EXPECT_EQ(base.dateCreated, 1709175845u);
  auto msgs = msgtest::ReadJam(bbs, kBase);
  ASSERT_EQ(msgs.size(), 3u);
  for (uint32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(msgs[i].header.messageNumber, i + 1);
    // The texts lie end to end, at 0, 12 and 24.
    EXPECT_EQ(msgs[i].header.offset, 12 * i);
    EXPECT_EQ(msgs[i].text, "Hallo Erika\r");
  }
}

TEST_F(JamTest, SubfieldOrderForLocalAndNetmailAreas) {
  Post(1, 1, [](MessageWriter& w, int) {
    Greeting(w, 0);
    w.SetFileAttach("  C:\\RA\\ATTACH\\65E0F2A5.1  ");
  });
  Post(2, 1, Greeting);
  auto local = msgtest::ReadJam(bbs, kBase);
  auto net = msgtest::ReadJam(bbs, "RA/JAM/NETMAIL");
  ASSERT_EQ(local.size(), 1u);
  ASSERT_EQ(net.size(), 1u);
  // MSGID, PID, attachment, recipient, sender, subject: the order of the AddSubfield calls in
  // WriteMsg. A local area gets no address fields.
  EXPECT_EQ(local[0].Ids(), (std::vector<uint16_t>{4, 7, 12, 3, 2, 6}));
  EXPECT_EQ(local[0].Field(kJamAttachedFile), "C:\\RA\\ATTACH\\65E0F2A5.1");
  EXPECT_EQ(local[0].header.attribute & kJamFileAttach, kJamFileAttach);
  EXPECT_EQ(local[0].Field(kJamSubject), "Alles Gute");
  EXPECT_EQ(local[0].Field(kJamPid), "TAVIK!RA 1.0");
  EXPECT_EQ(net[0].Ids(), (std::vector<uint16_t>{1, 0, 4, 7, 3, 2, 6}));
  EXPECT_EQ(net[0].Field(kJamDestAddress), "2:240/1");
  EXPECT_EQ(net[0].Field(kJamOrigAddress), "2:240/1");
  EXPECT_EQ(net[0].Field(kJamMsgId), "21:100/7 35dff426");  // the run's second message
  EXPECT_EQ(net[0].header.attribute, kJamLocal | kJamPrivate | kJamTypeNet);
}

TEST_F(JamTest, KludgeLines) {
  struct Case {
    const char* line;
    std::vector<uint16_t> ids;
    const char* stored;
  } cases[] = {
      {"PATH: 240/1 240/5", {kJamPath}, "240/1 240/5"},
      {"INTL 2:240/1 2:240/5", {}, ""},
      {"TOPT 5", {}, ""},
      {"FMPT 3", {}, ""},
      {"CHRS: IBMPC 2", {kJamKludge}, "CHRS: IBMPC 2"},
      {"", {}, ""},
  };
  for (const Case& c : cases) {
    Bbs local;
    local.WriteAreas({Area("Grüße"_cp.str(), 0, kAreaJam, 0, "C:\\RA\\JAM\\GRUSS")});
    // No names or subject are set, so WriteMsg adds only MSGID and PID behind the line.
    Post(1, 1, [&](MessageWriter& w, int) { w.DoKludgeLn(c.line); });
    auto msgs = msgtest::ReadJam(local, kBase);
    ASSERT_EQ(msgs.size(), 1u);
    // MSGID and PID follow the control lines.
    std::vector<uint16_t> ids = msgs[0].Ids();
    // Checked first, since the subtraction below would wrap for fewer than two ids.
    ASSERT_GE(ids.size(), 2u);
    ids.resize(ids.size() - 2);
    EXPECT_EQ(ids, c.ids) << c.line;
    if (!c.ids.empty()) {
      EXPECT_EQ(msgs[0].subfields[0].text, c.stored) << c.line;
    }
    EXPECT_EQ(msgs[0].text, "") << c.line;
  }
}

// The index CRC lower-cases A to Z only, so that JAM readers find the mail of
// names with capital umlauts.
TEST_F(JamTest, NamesAreTrimmedAndTheRecipientCrcIsTheJamCrc) {
  const std::vector<std::string> names = {"Jürgen Müller"_cp.str(), "JÜRGEN MÜLLER"_cp.str(), "Ömer Übel"_cp.str()};
  Post(1, 3, [&](MessageWriter& w, int i) {
    w.SetFrom("Michael Brandt   ");
    w.SetTo(names[static_cast<size_t>(i)]);
  });
  auto msgs = msgtest::ReadJam(bbs, kBase);
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0].Field(kJamSenderName), "Michael Brandt");
  std::string jdx = bbs.Read(kBase + ".JDX");
  // The two names differ only in the case of their umlauts, which stays as it is, so their CRCs
  // differ.
  const std::string lowered[] = {"jürgen müller"_cp.str(), "jÜrgen mÜller"_cp.str()};
  for (size_t i = 0; i < 2; ++i)
    EXPECT_EQ(msgtest::RecordAt<JamIndexRecord>(jdx, 8 * i).toCrc, Crc32Block(lowered[i].data(), lowered[i].size()))
        << i;
  // A fixed value, unlike the two above, which come from Crc32Block itself and would follow a
  // change in it.
  EXPECT_EQ(msgtest::RecordAt<JamIndexRecord>(jdx, 16).toCrc, 0xAFABE6CDu);
}

TEST_F(JamTest, TextAndSubfieldsAreCutAtTheirLimits) {
  Post(1, 1, [](MessageWriter& w, int) {
    // 3990 and 20 characters meet the limit of 4000: ten b's are kept, the other ten and the c are
    // dropped.
    w.DoString(std::string(3990, 'a'));
    w.DoString(std::string(20, 'b'));
    w.DoChar('c');
    for (int i = 0; i < 10; ++i) w.DoKludgeLn("X-LONG: " + std::string(60, 'k'));
    w.SetTo("Erika Muster");
  });
  auto msgs = msgtest::ReadJam(bbs, kBase);
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].text, std::string(3990, 'a') + std::string(10, 'b'));
  EXPECT_LT(msgs[0].header.subfieldLen, 500u);
  // Six control lines of 76 bytes and the MSGID fit; what would reach 500 is left out.
  EXPECT_EQ(msgs[0].header.subfieldLen, 6 * 76u + 26);
  std::vector<uint16_t> ids(6, kJamKludge);
  ids.push_back(kJamMsgId);
  EXPECT_EQ(msgs[0].Ids(), ids);
}

TEST_F(JamTest, ADamagedBaseIsReportedAndLeftAlone) {
  struct Case {
    const char* what;
    std::string jhr;
  } cases[] = {
      {"wrong signature", std::string("JAN\0", 4) + std::string(1020 + 200, '\x55')},
      {"cut-off header", std::string("JAM\0", 4) + std::string(500, '\0')},
  };
  for (const Case& c : cases) {
    Bbs local;
    local.WriteAreas({Area("Grüße"_cp.str(), 0, kAreaJam, 0, "C:\\RA\\JAM\\GRUSS")});
    local.Write(kBase + ".JHR", c.jhr);
    local.Write(kBase + ".JDT", "text");
    local.Write(kBase + ".JDX", std::string(8, '\x01'));
    AreaRequest request;
    request.area = 1;
    OpenMessageArea(request);
    EXPECT_FALSE(request.opened) << c.what;
    EXPECT_EQ(CurrentWriter, nullptr);
    EXPECT_NE(local.fake->output.find(cp437::ToUtf8("Messagebase beschädigt"_cp)), std::string::npos)
        << c.what << local.fake->output;
    EXPECT_EQ(local.Read(kBase + ".JHR"), c.jhr) << c.what;
    EXPECT_EQ(local.Read(kBase + ".JDT"), "text");
    EXPECT_EQ(local.Read(kBase + ".JDX"), std::string(8, '\x01'));
    // CreateBase makes the .JLR, so its absence shows that the damaged base was not taken for a
    // new one.
    EXPECT_FALSE(HostFileExists(local.Host(kBase + ".JLR")));
  }
}

// Message numbers and file offsets end at 32 bits: a message that would pass
// them is refused as a full base, and the base stays consistent.
TEST_F(JamTest, NumbersAndOffsetsBeyond32BitsMakeTheBaseFull) {
  struct Case {
    const char* what;
    uint32_t baseMsgNum;
    uint64_t textBytes;
    size_t stored;
  } cases[] = {
      {"numbers", 0xFFFFFFFFu, 0, 1},
      {"text offsets", 1, 0xFFFFFFF8u, 0},
  };
  for (const Case& c : cases) {
    Bbs local;
    local.WriteAreas({Area("Grüße"_cp.str(), 0, kAreaJam, 0, "C:\\RA\\JAM\\GRUSS")});
    JamBaseHeader header{};
    std::memcpy(header.signature, "JAM", 4);
    header.baseMsgNum = c.baseMsgNum;
    local.Write(kBase + ".JHR", msgtest::Bytes(header));
    local.Write(kBase + ".JDT", "");
    local.Write(kBase + ".JDX", "");
    std::filesystem::resize_file(local.Host(kBase + ".JDT"), c.textBytes);
    Post(1, 2, Greeting);
    std::string jdx = local.Read(kBase + ".JDX");
    EXPECT_EQ(jdx.size(), c.stored * sizeof(JamIndexRecord)) << c.what;
    EXPECT_EQ(msgtest::ReadJamHeader(local, kBase).activeMsgs, c.stored) << c.what;
    EXPECT_EQ(std::filesystem::file_size(local.Host(kBase + ".JDT")), c.textBytes + 12 * c.stored) << c.what;
    // The other case has a .JDT of nearly 4 GB, which is not read into memory.
    if (c.stored) {
      std::string jdt = local.Read(kBase + ".JDT");
      EXPECT_EQ(basecheck::JamProblem(local.Read(kBase + ".JHR"), &jdt, &jdx), "") << c.what;
      EXPECT_EQ(msgtest::ReadJam(local, kBase).at(0).header.messageNumber, 0xFFFFFFFFu);
    }
    EXPECT_NE(local.fake->output.find("Messagebase voll"), std::string::npos) << c.what << local.fake->output;
  }
}

// The n-th write of a run failing, for every n: the base keeps the messages
// it had and any whole new ones, activeMsgs matching; modCounter tells that
// messages came in.
TEST_F(JamTest, AWriteFailingAnywhereLeavesOnlyWholeMessages) {
  // The fast style forks the running test, so the child starts with the current n and bbs instead
  // of running the test from its start.
  GTEST_FLAG_SET(death_test_style, "fast");
  Post(1, 1, Greeting);
  const char* const exts[] = {".JHR", ".JDT", ".JDX"};
  auto files = [&] {
    std::vector<std::string> bytes;
    for (const char* ext : exts) bytes.push_back(bbs.Read(kBase + ext));
    return bytes;
  };
  const std::vector<std::string> former = files();
  std::set<uint32_t> messageCounts;
  bool through = false;
  for (int n = 1; !through; ++n) {
    // The loop ends when a child gets through with no write failing; this limit keeps it from
    // running forever.
    ASSERT_LT(n, 40) << "the run never got through";
    // Each run starts from the same base of one message, whatever the run before left behind.
    for (size_t i = 0; i < former.size(); ++i) bbs.Write(kBase + exts[i], former[i]);
    EXPECT_EXIT(
        {
          bbs.fake->FailWriteAfter(n);
          Post(1, 2, Greeting);
          std::exit(0);
        },
        [&](int status) {
          // The predicate runs in the parent, so the value of through outlives the child. Status 0
          // means that Post came to its end; 101 is the only other status accepted.
          through = WIFEXITED(status) && WEXITSTATUS(status) == 0;
          return WIFEXITED(status) && (through || WEXITSTATUS(status) == 101);
        },
        "");
    std::vector<std::string> now = files();
    EXPECT_EQ(basecheck::JamProblem(now[0], &now[1], &now[2]), "") << "write " << n;
    // The .JHR is compared from byte 1024 on, because its base header may change. The other two
    // files must start with all their old bytes.
    EXPECT_EQ(now[0].substr(sizeof(JamBaseHeader), former[0].size() - sizeof(JamBaseHeader)),
              former[0].substr(sizeof(JamBaseHeader)))
        << "write " << n;
    for (size_t i = 1; i < now.size(); ++i) EXPECT_EQ(now[i].substr(0, former[i].size()), former[i]) << exts[i];
    JamBaseHeader base = msgtest::ReadJamHeader(bbs, kBase);
    // With no new message kept, the rollback has to restore the files to the byte, the counter
    // included.
    if (base.activeMsgs == 1) EXPECT_EQ(now, former) << "write " << n;
    // The counter reads 2 for one new message or two, whether the unlock wrote it or RollBack did.
    EXPECT_EQ(base.modCounter, base.activeMsgs == 1 ? 1u : 2u) << "write " << n;
    messageCounts.insert(base.activeMsgs);
  }
  // All three counts must turn up, so writes have failed before the first new message was whole
  // and also between the two.
  EXPECT_EQ(messageCounts, (std::set<uint32_t>{1, 2, 3}));
}

}  // namespace
