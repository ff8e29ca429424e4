/*
 * Posts messages through HudsonWriter into a test base and compares the resulting files with what
 * the format and the former contents demand. PostAll drives a whole run: it opens an area, fills
 * and stores each message through CurrentWriter and closes the area again, after which the tests
 * read the files back. Several tests first write files with odd lengths or full counters, and one
 * lets each write of a run fail in turn to see what is left on disk.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <set>

#include "core/cp437.h"
#include "messaging/hudson_writer.h"
#include "messaging/messaging_test_support.h"
#include "support/message_base_check.h"

namespace {

using msgtest::Area;
using msgtest::Bbs;

// The defaults make {} a complete message, so a test spells out only the fields it is about. An
// empty `attach` means no attachment.
struct Post {
  std::string to = "Erika Muster";
  std::string subject = "Hallo";
  std::string text = "Text\r";
  std::string attach;
};

// Area 3 is the third entry of the area list, and its messages carry board number 3. The caller
// has to check `opened` and keeps the request for StoreMessage.
AreaRequest OpenArea(uint16_t area = 3) {
  AreaRequest request;
  request.area = area;
  request.pid.assign("TAVIK!RA");
  OpenMessageArea(request);
  return request;
}

// Gives one result per message. An empty list means that the area did not open, which differs from
// a message that was refused on storing. SetFileAttach comes before SetSubj on purpose: the
// subject must not replace the path.
std::vector<int> PostAll(const std::vector<Post>& posts, uint16_t area = 3) {
  std::vector<int> results;
  AreaRequest request = OpenArea(area);
  if (!request.opened) return results;
  for (const Post& p : posts) {
    CurrentWriter->StartNewMsg();
    CurrentWriter->SetFrom("Michael Brandt");
    CurrentWriter->SetTo(p.to);
    if (!p.attach.empty()) CurrentWriter->SetFileAttach(p.attach);
    CurrentWriter->SetSubj(p.subject);
    CurrentWriter->DoString(p.text);
    results.push_back(StoreMessage(request));
  }
  // Messages of an unfinished batch reach the files only on closing, so tests read the base after
  // this call.
  CloseMessageArea();
  return results;
}

struct HudsonTest : ::testing::Test {
  Bbs bbs;
  void SetUp() override { bbs.WriteAreas({Area("Eins"), Area("Zwei"), Area("Drei", 0, 0, 1)}); }
};

// The header file is empty while the counters stand at 41, so the numbers 42 and 43 can only come
// from MSGINFO.BBS. totalOnBoard counts from 0 and board 3 is entry 2, which goes from 5 to 7;
// lowMsg stays as it was.
TEST_F(HudsonTest, NumbersAndCountersFollowTheInfoRecord) {
  bbs.CreateHudsonBase(41);
  HudsonInfo info = msgtest::ReadHudsonInfo(bbs);
  info.lowMsg = 7;
  info.totalOnBoard[2] = 5;
  bbs.Write("RA/MSGBASE/MSGINFO.BBS", msgtest::Bytes(info));

  EXPECT_EQ(PostAll({{"Erika Muster"}, {"Jürgen Weiß"}}), (std::vector<int>{0, 0}));
  info = msgtest::ReadHudsonInfo(bbs);
  EXPECT_EQ(info.lowMsg, 7);
  EXPECT_EQ(info.highMsg, 43);
  EXPECT_EQ(info.totalMsgs, 43);
  EXPECT_EQ(info.totalOnBoard[2], 7);
  EXPECT_EQ(info.totalOnBoard[0], 0);

  auto msgs = msgtest::ReadHudson(bbs);
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].header.msgNum, 42);
  EXPECT_EQ(msgs[1].header.msgNum, 43);
  EXPECT_EQ(msgs[0].header.board, 3);
  EXPECT_EQ(msgs[0].header.startBlock, 0);
  EXPECT_EQ(msgs[1].header.startBlock, msgs[0].header.numBlocks);
  EXPECT_EQ(msgs[1].header.whoTo.str(), "Jürgen Weiß");
  EXPECT_EQ(msgs[0].header.postDate.str(), "02-29-24");
  EXPECT_EQ(msgs[0].header.postTime.str(), "03:04");

  // Two index records of 3 bytes make 6, the second at offset 3. The recipients take 36 bytes
  // each, a length byte and 35 characters.
  std::string idx = bbs.Read("RA/MSGBASE/MSGIDX.BBS");
  ASSERT_EQ(idx.size(), 6u);
  EXPECT_EQ(msgtest::RecordAt<HudsonIndex>(idx, 3).msgNum, 43);
  EXPECT_EQ(msgtest::RecordAt<HudsonIndex>(idx, 3).board, 3);
  std::string to = bbs.Read("RA/MSGBASE/MSGTOIDX.BBS");
  ASSERT_EQ(to.size(), 72u);
  EXPECT_EQ(msgtest::RecordAt<String<35>>(to, 36).str(), "Jürgen Weiß");
}

TEST_F(HudsonTest, EveryMessageStartsWithPidAndMsgidLines) {
  bbs.CreateHudsonBase();
  PostAll({{}});
  auto msgs = msgtest::ReadHudson(bbs);
  ASSERT_EQ(msgs.size(), 1u);
  // 2024-02-29 03:04:05 is 1709175845; minus 0x30000000 gives 0x35dff425.
  EXPECT_EQ(msgs[0].text, "\x01PID: TAVIK!RA\r\x01MSGID: 2:240/1.5 35dff425\rText\r");
}

// The two kludge lines take 42 of the characters a message can hold, so a total of 255 leaves 213
// for the text. 256 opens a second block with one character in it, 3825 fills all 15, and of 5000
// the last 1175 are dropped.
TEST_F(HudsonTest, TextFillsBlocksOf255) {
  const size_t kludges = std::string("\x01PID: TAVIK!RA\r\x01MSGID: 2:240/1.5 35dff425\r").size();
  struct Case {
    size_t total;
    uint16_t blocks;
    uint8_t lastLength;
  } cases[] = {{255, 1, 255}, {256, 2, 1}, {510, 2, 255}, {3825, 15, 255}, {5000, 15, 255}};
  for (const Case& c : cases) {
    Bbs local;
    local.WriteAreas({Area("Eins"), Area("Zwei"), Area("Drei", 0, 0, 1)});
    local.CreateHudsonBase();
    Post p;
    p.text = std::string(c.total - kludges, 'a');
    PostAll({p});
    auto msgs = msgtest::ReadHudson(local);
    ASSERT_EQ(msgs.size(), 1u);
    EXPECT_EQ(msgs[0].header.numBlocks, c.blocks) << c.total;
    EXPECT_EQ(msgs[0].blockLengths.back(), c.lastLength) << c.total;
    EXPECT_EQ(msgs[0].text.size(), std::min<size_t>(c.total, 3825)) << c.total;
    // Each block takes 256 bytes on disk, its length byte included, even when it holds a single
    // character.
    EXPECT_EQ(local.Read("RA/MSGBASE/MSGTXT.BBS").size(), c.blocks * 256u) << c.total;
  }
}

TEST_F(HudsonTest, AttachedFileKeepsTheSubjectAndPointsAreNotStored) {
  bbs.CreateHudsonBase();
  Post attach;
  attach.attach = "C:\\RA\\ATTACH\\65E0F2A5.1";
  attach.subject = "Willkommen";
  PostAll({attach, {}});
  auto msgs = msgtest::ReadHudson(bbs);
  ASSERT_EQ(msgs.size(), 2u);
  EXPECT_EQ(msgs[0].header.subject.str(), "C:\\RA\\ATTACH\\65E0F2A5.1");
  EXPECT_EQ(msgs[0].header.netAttr, kHudsonFileAttach);
  // The next message starts without the attachment.
  EXPECT_EQ(msgs[1].header.subject.str(), "Hallo");
  EXPECT_EQ(msgs[1].header.netAttr, 0);
}

// The mail types 0, 1 and 2 are local, net and echo. The netmail and pending bits are expected
// although no setter is called for them, since WriteMsg adds them from the mail type.
TEST_F(HudsonTest, MailTypesAndAttributeBits) {
  bbs.CreateHudsonBase();
  AreaRequest request = OpenArea();
  ASSERT_TRUE(request.opened);
  struct Case {
    uint8_t mailType;
    bool priv, local, rcvd, sent, req;
    uint8_t msgAttr, netAttr;
  } cases[] = {
      {0, true, true, false, false, false, kHudsonPrivate | kHudsonLocal, 0},
      {1, false, false, true, true, true, kHudsonNetmail | kHudsonNetPending | kHudsonReceived,
       kHudsonSent | kHudsonFileRequest},
      {2, false, false, false, false, false, kHudsonEchoPending, 0},
  };
  for (const Case& c : cases) {
    // Type and addresses are set before StartNewMsg, which must not clear them; the attribute
    // setters have to follow it.
    CurrentWriter->SetMailType(c.mailType);
    CurrentWriter->SetDest({2, 240, 5, 9});
    CurrentWriter->SetOrig({3, 241, 6, 8});
    CurrentWriter->StartNewMsg();
    CurrentWriter->SetPriv(c.priv);
    CurrentWriter->SetLocal(c.local);
    CurrentWriter->SetRcvd(c.rcvd);
    CurrentWriter->SetSent(c.sent);
    CurrentWriter->SetFileReq(c.req);
    StoreMessage(request);
  }
  CloseMessageArea();
  auto msgs = msgtest::ReadHudson(bbs);
  ASSERT_EQ(msgs.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(msgs[i].header.msgAttr, cases[i].msgAttr) << i;
    EXPECT_EQ(msgs[i].header.netAttr, cases[i].netAttr) << i;
    EXPECT_EQ(msgs[i].header.destZone, 2);
    EXPECT_EQ(msgs[i].header.destNode, 5);
    EXPECT_EQ(msgs[i].header.origNet, 241);
  }
}

// Each row reaches one limit and stays clear of the others. A highMsg of 32767 would make the next
// number 32768, too large for the signed index field, and 65345 blocks are one more than the last
// start allowed.
TEST_F(HudsonTest, AFullBaseGetsNothing) {
  struct Case {
    const char* what;
    uint16_t highMsg, totalMsgs, onBoard;
    uint32_t textBlocks;
  } cases[] = {
      {"message number 32768", 32767, 100, 0, 0},
      {"totalMsgs at 65535", 100, 65535, 0, 0},
      {"board counter at 65535", 100, 100, 65535, 0},
      {"more than 65344 blocks", 100, 100, 0, 65345},
  };
  for (const Case& c : cases) {
    Bbs local;
    local.WriteAreas({Area("Eins"), Area("Zwei"), Area("Drei")});
    local.CreateHudsonBase();
    HudsonInfo info{};
    info.highMsg = c.highMsg;
    info.totalMsgs = c.totalMsgs;
    info.totalOnBoard[2] = c.onBoard;
    local.Write("RA/MSGBASE/MSGINFO.BBS", msgtest::Bytes(info));
    // Sets the length without writing 65345 blocks; the writer derives its block number from the
    // file length alone.
    std::filesystem::resize_file(local.Host("RA/MSGBASE/MSGTXT.BBS"), uint64_t{c.textBlocks} * 256);
    EXPECT_EQ(PostAll({{}}), std::vector<int>{kBaseFull}) << c.what;
    // The whole info record is compared, so a refused message may not have moved any counter.
    EXPECT_EQ(local.Read("RA/MSGBASE/MSGINFO.BBS"), msgtest::Bytes(info)) << c.what;
    EXPECT_EQ(local.Read("RA/MSGBASE/MSGHDR.BBS"), "") << c.what;
    EXPECT_EQ(std::filesystem::file_size(local.Host("RA/MSGBASE/MSGTXT.BBS")), uint64_t{c.textBlocks} * 256);
    EXPECT_NE(local.fake->output.find("Area Drei: Messagebase voll"), std::string::npos) << c.what;
  }
}

TEST_F(HudsonTest, InconsistentFileLengthsKeepExistingMessages) {
  bbs.CreateHudsonBase(2);
  // Two headers, one index entry, three recipients, texts with a torn last block.
  std::string headers(2 * 187, '\x11'), index(3, '\x22'), to(3 * 36, '\x33'), texts(2 * 256 + 100, '\x44');
  bbs.Write("RA/MSGBASE/MSGHDR.BBS", headers);
  bbs.Write("RA/MSGBASE/MSGIDX.BBS", index);
  bbs.Write("RA/MSGBASE/MSGTOIDX.BBS", to);
  bbs.Write("RA/MSGBASE/MSGTXT.BBS", texts);
  // Two whole headers put the new one at position 2. The single index entry lags behind that and
  // stays alone, the third recipient is overwritten, and the text starts at block 2, over the 100
  // torn bytes.
  PostAll({{}});
  std::string h = bbs.Read("RA/MSGBASE/MSGHDR.BBS"), t = bbs.Read("RA/MSGBASE/MSGTXT.BBS");
  EXPECT_EQ(h.substr(0, headers.size()), headers);
  EXPECT_EQ(h.size(), 3 * 187u);
  EXPECT_EQ(t.substr(0, 512), texts.substr(0, 512));
  auto written = msgtest::RecordAt<HudsonHeader>(h, 2 * 187);
  EXPECT_EQ(written.startBlock, 2);
  EXPECT_EQ(written.msgNum, 3);
  // The index is behind the headers: not written to rather than left with a gap.
  EXPECT_EQ(bbs.Read("RA/MSGBASE/MSGIDX.BBS"), index);
  EXPECT_EQ(bbs.Read("RA/MSGBASE/MSGTOIDX.BBS").substr(0, 72), to.substr(0, 72));
}

// Several messages under one lock on such a base: each lands where the files
// really end, and the files the writer lets lag stay as they were.
TEST_F(HudsonTest, LaterMessagesOfARunFollowTheFilesAsWritten) {
  bbs.CreateHudsonBase(2);
  std::string headers(2 * 187, '\x11'), index(3 * 3, '\x22'), to(5 * 36, '\x33'), texts(2 * 256 + 100, '\x44');
  bbs.Write("RA/MSGBASE/MSGHDR.BBS", headers);
  bbs.Write("RA/MSGBASE/MSGIDX.BBS", index);
  bbs.Write("RA/MSGBASE/MSGTOIDX.BBS", to);
  bbs.Write("RA/MSGBASE/MSGTXT.BBS", texts);
  Post twoBlocks;
  // With the kludge lines this makes 342 characters, so two blocks. The three messages start at
  // blocks 2, 4 and 5, and the text file ends after 6 blocks.
  twoBlocks.text = std::string(300, 'a');
  PostAll({twoBlocks, {}, {}});
  std::string h = bbs.Read("RA/MSGBASE/MSGHDR.BBS");
  ASSERT_EQ(h.size(), 5 * 187u);
  EXPECT_EQ(msgtest::RecordAt<HudsonHeader>(h, 3 * 187).startBlock, 4);
  EXPECT_EQ(msgtest::RecordAt<HudsonHeader>(h, 4 * 187).startBlock, 5);
  EXPECT_EQ(msgtest::RecordAt<HudsonHeader>(h, 4 * 187).msgNum, 5);
  EXPECT_EQ(bbs.Read("RA/MSGBASE/MSGTXT.BBS").size(), 6 * 256u);
  // The index caught up at its third record and follows from there.
  std::string i = bbs.Read("RA/MSGBASE/MSGIDX.BBS");
  // Three index records beside two headers are enough to keep up: the first message replaces the
  // third record and the other two are appended, which makes five.
  ASSERT_EQ(i.size(), 5 * 3u);
  EXPECT_EQ(msgtest::RecordAt<HudsonIndex>(i, 4 * 3).msgNum, 5);
  // Recipients ahead of the headers are overwritten in place, not appended to.
  std::string t = bbs.Read("RA/MSGBASE/MSGTOIDX.BBS");
  ASSERT_EQ(t.size(), 5 * 36u);
  EXPECT_EQ(t.substr(0, 72), to.substr(0, 72));
  EXPECT_EQ(msgtest::RecordAt<String<35>>(t, 4 * 36).str(), "Erika Muster");
  EXPECT_EQ(msgtest::ReadHudsonInfo(bbs).highMsg, 5);
}

// The order matters: it is the order in which HudsonProblem gets the contents, entry 0 is the info
// file and entry 3 the headers.
const char* const kHudsonFiles[] = {"MSGINFO.BBS", "MSGIDX.BBS", "MSGTOIDX.BBS", "MSGHDR.BBS", "MSGTXT.BBS"};

std::vector<std::string> HudsonFiles(Bbs& bbs) {
  std::vector<std::string> files;
  for (const char* name : kHudsonFiles) files.push_back(bbs.Read(std::string("RA/MSGBASE/") + name));
  return files;
}

// The n-th write of a run failing, for every n: the base is left with the
// messages it had and any whole batches of new ones, the counters matching
// them. The run is one batch and one message more.
TEST_F(HudsonTest, AWriteFailingAnywhereLeavesOnlyWholeMessages) {
  GTEST_FLAG_SET(death_test_style, "fast");
  bbs.CreateHudsonBase();
  PostAll({{}});
  const std::vector<std::string> former = HudsonFiles(bbs);
  Post threeBlocks;
  // 642 characters with the kludge lines, so each message covers three blocks and a cut can fall
  // inside its text.
  threeBlocks.text = std::string(600, 'a');
  std::set<size_t> messageCounts;
  bool through = false;
  // Ends with the first n that is higher than the number of writes in the run, when the child gets
  // through. The limit of 40 keeps a run that always fails from looping forever.
  for (int n = 1; !through; ++n) {
    ASSERT_LT(n, 40) << "the run never got through";
    // All five files go back to the same state, since the run before may have added a batch.
    for (size_t i = 0; i < former.size(); ++i) bbs.Write(std::string("RA/MSGBASE/") + kHudsonFiles[i], former[i]);
    // The posts run in a child process. What it does to the files stays for the checks below,
    // while its memory, and with it the armed failure, is gone.
    EXPECT_EXIT(
        {
          bbs.fake->FailWriteAfter(n);
          std::vector<Post> posts(kHudsonBatchMessages, threeBlocks);
          posts.push_back({"Jürgen Weiß"});
          PostAll(posts);
          std::exit(0);
        },
        [&](int status) {
          // This check runs in the parent, so `through` can end the loop. Status 101 is accepted
          // as the end after a failed write; a signal or another status fails the test.
          through = WIFEXITED(status) && WEXITSTATUS(status) == 0;
          return WIFEXITED(status) && (through || WEXITSTATUS(status) == 101);
        },
        "");
    std::vector<std::string> now = HudsonFiles(bbs);
    EXPECT_EQ(basecheck::HudsonProblem(now[0], now[1], now[2], now[3], now[4]), "") << "write " << n;
    // Starts at 1 because MSGINFO.BBS is rewritten in place; the other files may only grow behind
    // their former contents.
    for (size_t i = 1; i < now.size(); ++i)
      EXPECT_EQ(now[i].substr(0, former[i].size()), former[i]) << kHudsonFiles[i] << ", write " << n;
    // The base began with number 0, so highMsg has to equal the number of whole headers.
    size_t count = now[3].size() / sizeof(HudsonHeader);
    EXPECT_EQ(msgtest::ReadHudsonInfo(bbs).highMsg, count) << "write " << n;
    messageCounts.insert(count);
  }
  // Cut short in the first batch, in the second, and not at all.
  EXPECT_EQ(messageCounts, (std::set<size_t>{1, 1 + kHudsonBatchMessages, 2 + kHudsonBatchMessages}));
}

// Counters cut short beside existing messages would hand their numbers out
// again: reported, nothing written. Without messages the base is a new one.
TEST_F(HudsonTest, AShortInfoRecordBesideMessagesIsADamagedBase) {
  // 200 bytes are part of the 406-byte record, so a cut counts as damage just as an empty file
  // does. Only the absence of headers makes an empty info file a new base.
  struct Case {
    const char* what;
    size_t infoBytes;
    bool withMessage;
  } cases[] = {{"empty beside a message", 0, true}, {"cut short beside a message", 200, true}, {"new base", 0, false}};
  for (const Case& c : cases) {
    Bbs local;
    local.WriteAreas({Area("Eins"), Area("Zwei"), Area("Drei")});
    local.CreateHudsonBase();
    // The message is posted while the counters are still whole; only then is the info file cut.
    if (c.withMessage) PostAll({{}});
    local.Write("RA/MSGBASE/MSGINFO.BBS", local.Read("RA/MSGBASE/MSGINFO.BBS").substr(0, c.infoBytes));
    const std::vector<std::string> former = HudsonFiles(local);
    // The damage shows when the area is opened, so there is no result at all rather than an error
    // code per message. A new base starts from zero counters and gives its first message number 1.
    std::vector<int> results = PostAll({{}});
    bool reported =
        local.fake->output.find(cp437::ToUtf8("  ! Area Drei: Messagebase beschädigt"_cp)) != std::string::npos;
    if (c.withMessage) {
      EXPECT_TRUE(results.empty()) << c.what;
      EXPECT_TRUE(reported) << c.what << local.fake->output;
      EXPECT_EQ(HudsonFiles(local), former) << c.what;
    } else {
      EXPECT_EQ(results, std::vector<int>{0}) << c.what;
      EXPECT_FALSE(reported) << c.what;
      EXPECT_EQ(msgtest::ReadHudson(local).at(0).header.msgNum, 1) << c.what;
      EXPECT_EQ(msgtest::ReadHudsonInfo(local).totalMsgs, 1) << c.what;
    }
  }
}

}  // namespace
