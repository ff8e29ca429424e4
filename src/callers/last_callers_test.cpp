/*
 * Checks the last-callers lists from outside: the tests write a layout, call records and log text
 * as files, run WriteCallerList or BuildLastCallers, and compare the display files, the JSON file
 * and the day files that result. LastCallersTest covers what a list shows and whom it leaves out,
 * mostly by rendering one prepared ls0. LastCallersFromLogTest adds users and a log, and follows
 * whole runs, where the clock, the log and the newest record in ls0 together decide whether the
 * day files rotate. The last tests bring in another line that rotates first or holds the day
 * files' lock.
 */
#include "callers/last_callers.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "callers/callers_fixture.h"
#include "core/cp437.h"
#include "core/tasks.h"
#include "core/web_settings.h"
#include "statistics/layout.h"

namespace {

// The layout must be written before a list is asked for; options and group levels may be changed
// up to that moment, because WriteCallerList reads them anew each time.
class LastCallersTest : public CallersFixture {
 protected:
  void SetUp() override {
    CallersFixture::SetUp();
    // List and ListExists look at the .asc file, which is not written when this option is off.
    SetOption(kOptAscii, true);
    Config.LocalConnectText.assign("Lokal");
  }

  static void SetOption(int bit, bool on) { SetBit(Config.OptionBits, bit, on ? 1 : 0); }

  // Fills only the record at kLastCallersLayout and writes the complete layout file, so each call
  // replaces the previous layout. There may be no more rows than a LayoutConfig holds, as the
  // index is not checked. The default name has eight characters on purpose: WriteCallerList keeps
  // seven and adds the day letter, so LASTCALL becomes LASTCAL0.
  void WriteLayout(const std::vector<std::string>& rows, const std::string& name = "LASTCALL") {
    std::vector<LayoutConfig> layouts(kLayoutRecordCount);
    std::memset(static_cast<void*>(layouts.data()), 0, layouts.size() * sizeof(LayoutConfig));
    LayoutConfig& layout = layouts[kLastCallersLayout];
    for (size_t r = 0; r < rows.size(); ++r) layout.Rows[r].text.assign(rows[r]);
    layout.OutputName.assign(name);
    WriteHostBytes(fake->Host("TAVIK/TAVIK!RA.cf2"),
                   std::string_view(reinterpret_cast<const char*>(layouts.data()),
                                    layouts.size() * sizeof(LayoutConfig)));
  }

  // A call that is shown under the default options: not hidden, and with a rate other than 0,
  // which would make it local. It ended on 22 December at 10:30, and tests of a day change set
  // LogoffDay to 21 for yesterday.
  static CallRecord Call(const std::string& name, uint16_t security = 20, uint16_t rate = 14400,
                         uint16_t flags = 0) {
    CallRecord call{};
    call.line = 1;
    call.name.assign(name);
    call.city.assign("Kiel");
    call.rate = rate;
    call.calls = 12;
    call.logonTime.assign("10:00");
    call.logoffTime.assign("10:30");
    call.LogoffDay = 22;
    call.LogoffMonth = 12;
    call.Security = security;
    call.Flags = flags;
    return call;
  }

  // The calls always go into ls0; the letter only chooses the name of the list. A list that was
  // not written is therefore seen with ListExists afterwards, not here.
  std::string Listed(const std::vector<CallRecord>& calls, char letter = '0') {
    WriteDayFile('0', calls);
    DosFile file;
    EXPECT_TRUE(OpenFileOrReport(file, DayFileName('0'), kCallRecordSize, os::kModeDenyNone,
                                 kOpenExisting));
    WriteCallerList(file, letter);
    CloseFile(file);
    return List(letter);
  }

  // The name is the output name after its cut to seven characters, without the day letter.
  std::string List(char letter, const std::string& name = "LASTCAL") {
    return ReadHostBytes(fake->Host("TAVIK/DISPLAY/" + name + letter + ".asc"));
  }
  bool ListExists(char letter) {
    return HostFileExists(fake->Host(std::string("TAVIK/DISPLAY/LASTCAL") + letter + ".asc"));
  }
};

// Group rows are the layout rows with a caller placeholder, here the third and the fifth. "unused"
// between them is dropped, while the rows before the first and after the last are copied. With a
// level of 100, the calls with 150 and exactly 100 take the second group row, the one with 20 the
// first. The number runs on across the groups, and a call without a handle shows its name under
// %H.
TEST_F(LastCallersTest, GroupRowsByLevelBetweenHeaderAndTrailer) {
  Config.GroupLevels[0] = 100;
  WriteLayout({"Heute", "", "%P %N", "unused", "%P VIP %H", "Ende %G"});
  CallRecord vip = Call("Anna Berg", 150);
  vip.handle.assign("Anni");
  std::string list = Listed({vip, Call("Uwe Kahl", 20), Call("Eva Lang", 100)}, '2');
  // Rows after the last group row are copied, placeholders and all.
  EXPECT_EQ(list, "Heute\r\n\r\n 1 VIP Anni\r\n 2 Uwe Kahl\r\n 3 VIP Eva Lang\r\nEnde %G\r\n");
}

// Rate 0 appears as the local connect text, and 123456 calls are cut to the four columns of the
// field. The flag column has only the two letters switched on: U was done, D was not, and the
// new-user flag has no place although the call carries it.
TEST_F(LastCallersTest, FieldsOfACallerRow) {
  WriteLayout({"%P|%N          |%G     |%I   |%O   |%B   |%C  |%F|%L"});
  SetOption(kOptLastCallersLocal, true);
  SetOption(kOptFlagNewUser + 1, true);  // U
  SetOption(kOptFlagNewUser + 2, true);  // D
  CallRecord local = Call("Uwe Kahl", 20, 0, kCallUploaded | kCallNewUser);
  local.calls = 123456;
  EXPECT_EQ(Listed({Call("Anna Berg"), local}),
            " 1|Anna Berg   |Kiel   |10:00|10:30|14400|  12|--| 1\r\n"
            " 2|Uwe Kahl    |Kiel   |10:00|10:30|Lokal|1234|U-| 1\r\n");
}

// Each JSON row has only the values whose placeholders stand in its group's layout row, so the
// second has a handle but no name. The hidden call takes no number, and the local rate stays the
// number 0 instead of the page's text. Quotes are escaped, and the CP437 byte 0x84 comes out as a
// UTF-8 ä.
TEST_F(LastCallersTest, JsonFileHasTheShownCallsWithEachGroupRowsValues) {
  std::filesystem::create_directories(fake->Host("WEB"));
  WebSettings web;
  web.jsonDirectory = fake->Host("WEB");
  SetActiveWebSettings(web);
  Config.GroupLevels[0] = 100;
  SetOption(kOptLastCallersLocal, true);
  SetOption(kOptAscii, false);
  WriteLayout({"Heute", "%P %N %G %I-%O %B", "%P VIP %H %C %L"});
  CallRecord hidden = Call("Heimlich"), local = Call("<b>Uwe</b> \"K\x84hl\"", 20, 0), vip = Call("Anna Berg", 150);
  hidden.attribute = 1;
  local.logoffTime.assign("23:59");
  vip.handle.assign("Anni");
  vip.line = 7;
  Listed({hidden, local, vip}, '1');
  SetActiveWebSettings(WebSettings{});
  std::string json = ReadHostBytes(fake->Host("WEB/LASTCAL1.json"));
  EXPECT_NE(json.find("  \"kind\": \"lastCallers\",\n  \"title\": \"Heute\",\n"), std::string::npos) << json;
  EXPECT_NE(json.find("  \"rows\": [\n"
                      "    {\"number\": 1, \"name\": \"<b>Uwe</b> \\\"Kähl\\\"\", \"location\": \"Kiel\", "
                      "\"login\": \"10:00\", \"logoff\": \"23:59\", \"rate\": 0},\n"
                      "    {\"number\": 2, \"handle\": \"Anni\", \"calls\": 12, \"line\": 7}\n"
                      "  ]\n}\n"),
            std::string::npos)
      << json;
  EXPECT_FALSE(ListExists('1'));
}

// A busy day: the 100th call keeps its three digits, the first 99 their two.
TEST_F(LastCallersTest, RunningNumbersPastNinetyNineKeepAllTheirDigits) {
  // The second blank after %P leaves room for a third digit. Number 99 is placed with width 2 and
  // number 100 with width 3, so the names stay in the same column.
  WriteLayout({"%P  %N"});
  std::vector<CallRecord> calls(101, Call("Eva Lang"));
  std::string list = Listed(calls);
  EXPECT_EQ(list.substr(0, 14), " 1  Eva Lang\r\n");
  EXPECT_NE(list.find("\r\n99  Eva Lang\r\n100 Eva Lang\r\n101 Eva Lang\r\n"), std::string::npos) << list;
}

// Each of the first three calls is held back by a different option: the sysop's name, the hidden
// attribute and the rate 0. The name is in capitals because the comparison ignores case.
TEST_F(LastCallersTest, WhoIsLeftOut) {
  WriteLayout({"%N"});
  CallRecord hidden = Call("Hans Wolf");
  hidden.attribute = 1;
  std::vector<CallRecord> calls = {Call("MICHAEL BRANDT"), hidden, Call("Eva Lang", 20, 0),
                                   Call("Anna Berg")};
  struct Case {
    int option;
    std::string list;
  } cases[] = {
      {-1, "Anna Berg\r\n"},
      {kOptLastCallersSysop, "MICHAEL BRANDT\r\nAnna Berg\r\n"},
      {kOptLastCallersHidden, "Hans Wolf\r\nAnna Berg\r\n"},
      {kOptLastCallersLocal, "Eva Lang\r\nAnna Berg\r\n"},
  };
  // Exactly the case's own bit is on in each round; -1 equals none of them, so there all three are
  // off.
  for (const Case& c : cases) {
    for (int bit : {kOptLastCallersSysop, kOptLastCallersHidden, kOptLastCallersLocal})
      SetOption(bit, bit == c.option);
    EXPECT_EQ(Listed(calls), c.list) << c.option;
  }
}

// Each option adds one place to the column, whether or not the call has the flag. With the first
// and last options off, seven places remain, U D S R P C G, and C is the sixth. kCallNotStored has
// no letter and leaves no trace.
TEST_F(LastCallersTest, FlagColumnShowsTheSwitchedOnFlagsInOrder) {
  uint16_t all = kCallNewUser | kCallUploaded | kCallDownloaded | kCallSentMessage | kCallReadMail |
                 kCallPaged | kCallChatted | kCallPlayedGames | kCallLostCarrier;
  EXPECT_EQ(CallerFlagColumn(all), "");
  for (int k = 0; k < 9; ++k) SetOption(kOptFlagNewUser + k, true);
  EXPECT_EQ(CallerFlagColumn(all), "NUDSRPCGL");
  EXPECT_EQ(CallerFlagColumn(kCallUploaded | kCallLostCarrier), "-U------L");
  SetOption(kOptFlagNewUser, false);
  SetOption(kOptFlagNewUser + 8, false);
  EXPECT_EQ(CallerFlagColumn(kCallChatted | kCallNotStored), "-----C-");
}

// The limit counts document rows, not calls: the header takes one of the 380, which leaves 379 for
// callers. The trailer is placed after the loop and is not held to the limit.
TEST_F(LastCallersTest, ListEndsAt380RowsAndTheTrailerStillFollows) {
  WriteLayout({"Kopf", "%N", "Fuss"});
  std::vector<CallRecord> calls(500, Call("Anna Berg"));
  std::string list = Listed(calls);
  size_t rows = 0;
  for (size_t p = list.find("Anna Berg"); p != std::string::npos; p = list.find("Anna Berg", p + 1))
    ++rows;
  EXPECT_EQ(rows, 379u);
  EXPECT_EQ(list.substr(list.size() - 6), "Fuss\r\n");
}

// Neither case may leave a file behind: without a group row WriteCallerList returns before it
// builds a document, and without the layout file it returns even earlier.
TEST_F(LastCallersTest, NoListWithoutLayoutOrGroupRow) {
  WriteLayout({"Kopf ohne Namen"});
  Listed({Call("Anna Berg")});
  EXPECT_FALSE(ListExists('0'));
  DeleteFile(LayoutFileName());
  Listed({Call("Anna Berg")});
  EXPECT_FALSE(ListExists('0'));
}

// The records are cut off before flags and level, and PlaceCallerRows copies them into a zeroed
// CallRecord, so the level is 0. That is below 100, giving the first group row; once the group's
// level is 0 too, 0 <= 0 holds and everyone moves to the second.
TEST_F(LastCallersTest, FromLastCallBbsEveryoneIsInTheFirstGroup) {
  WriteLayout({"A %N", "B %N"});
  Config.GroupLevels[0] = 100;
  std::string records;
  for (const char* name : {"Anna Berg", "Uwe Kahl"}) {
    CallRecord call = Call(name);
    // The layout has no %G, but PutCallerValues still fetches the city of each shown call, so the
    // excessive length is met here all the same.
    call.city.length = 200;  // beyond its 25 characters
    records.append(reinterpret_cast<const char*>(&call), kLastCallRecordSize);
  }
  WriteHostBytes(fake->Host("RA/lastcall.bbs"), records);
  BuildLastCallers();
  EXPECT_EQ(List('0'), "A Anna Berg\r\nA Uwe Kahl\r\n");
  EXPECT_NE(fake->output.find("∙ 2 Anrufer heute"), std::string::npos);
  Config.GroupLevels[0] = 0;
  BuildLastCallers();
  EXPECT_EQ(List('0'), "B Anna Berg\r\nB Uwe Kahl\r\n");
}

// BuildLastCallers takes the way through the log here. The user files have to exist as well,
// because OpenLogSources gives up if one of its files is missing.
class LastCallersFromLogTest : public LastCallersTest {
 protected:
  void SetUp() override {
    LastCallersTest::SetUp();
    SetOption(kOptLastCallersFromLog, true);
    WriteLayout({"%N          %L"});
    WriteUsers({User("Anna Berg"), User("Uwe Kahl"), User("Eva Lang")});
  }
  // A row of the layout above: the name in 12 columns, then the line.
  static std::string Row(const std::string& name, int line = 1) {
    // The name may have at most 12 characters, since a longer one would make the count of blanks
    // wrap around. The line must be a single digit, which stands right-aligned in two columns.
    return name + std::string(12 - name.size(), ' ') + " " + std::to_string(line) + "\r\n";
  }
};

TEST_F(LastCallersFromLogTest, LaterRunsOfTheDayAddOnlyNewCalls) {
  CallRecord otherLine = Call("Eva Lang");
  otherLine.line = 2;
  otherLine.logoffTime.assign("11:40");
  WriteDayFile('0', {otherLine});
  LogText log;
  log.Date(21, "Dec").Call("23:00:00", "23:30:00", "Uwe Kahl");
  log.Date(22, "Dec").Call("09:00:00", "09:30:15", "Anna Berg").Call("10:00:00", "10:30:00", "Uwe Kahl");
  WriteLog(log.text);
  fake->SetClock(2026, 12, 22, 11, 0);
  BuildLastCallers();
  EXPECT_EQ(CallNames(ReadDayFile('0')),
            (std::vector<std::string>{"Eva Lang", "Anna Berg", "Uwe Kahl"}));
  EXPECT_EQ(List('0'), Row("Eva Lang", 2) + Row("Anna Berg") + Row("Uwe Kahl"));

  log.At("11:00:00", "Anna Berg on-line at 2400");
  WriteLog(log.text);
  BuildLastCallers();  // the open call is not stored yet
  EXPECT_EQ(ReadDayFile('0').size(), 3u);
  log.At("11:10:00", "User off-line").Call("11:20:00", "11:25:00", "Eva Lang");
  WriteLog(log.text);
  BuildLastCallers();
  EXPECT_EQ(CallNames(ReadDayFile('0')), (std::vector<std::string>{"Eva Lang", "Anna Berg", "Uwe Kahl",
                                                                   "Anna Berg", "Eva Lang"}));
  EXPECT_FALSE(ListExists('1'));
}

// The first call of today triggers the change: lsb takes a copy of ls0, as 2 records beat none,
// then ls1 becomes ls2 and ls0 becomes ls1. Only a run that changed the day writes the lists of
// the older files.
TEST_F(LastCallersFromLogTest, FirstRunOfANewDayRotatesTheDayFiles) {
  CallRecord yesterday = Call("Uwe Kahl");
  yesterday.LogoffDay = 21;
  WriteDayFile('0', {yesterday, yesterday});
  WriteDayFile('1', {Call("Eva Lang")});
  WriteLog(LogText().Date(22, "Dec").Call("00:10:00", "00:20:00", "Anna Berg").text);
  fake->SetClock(2026, 12, 22, 0, 30);
  BuildLastCallers();
  EXPECT_EQ(CallNames(ReadDayFile('0')), std::vector<std::string>{"Anna Berg"});
  EXPECT_EQ(ReadDayFile('1').size(), 2u);
  EXPECT_EQ(CallNames(ReadDayFile('2')), std::vector<std::string>{"Eva Lang"});
  EXPECT_EQ(ReadDayFile('b').size(), 2u);  // made at the first day change
  EXPECT_EQ(List('0'), Row("Anna Berg"));
  EXPECT_EQ(List('1'), Row("Uwe Kahl") + Row("Uwe Kahl"));
  EXPECT_EQ(List('2'), Row("Eva Lang"));
  EXPECT_EQ(List('B'), List('1'));

  // Later that day only today's list is written again.
  for (char letter : {'0', '1', '2', 'B'}) DeleteFile(AnsiDir + "LASTCAL" + letter + ".asc");
  fake->SetClock(2026, 12, 22, 9, 0);
  BuildLastCallers();
  EXPECT_TRUE(ListExists('0'));
  EXPECT_FALSE(ListExists('1') || ListExists('2') || ListExists('B'));
  // The busiest day stays when the day just ended was quieter.
  fake->SetClock(2026, 12, 23, 0, 5);
  // The log has no call of the 23rd, so the rotation comes after the scan has reached the end of
  // the log. The ended day has 1 record against 2 in lsb, which therefore stays.
  BuildLastCallers();
  EXPECT_EQ(ReadDayFile('b').size(), 2u);
  EXPECT_EQ(CallNames(ReadDayFile('1')), std::vector<std::string>{"Anna Berg"});
}

// The day of a call is that of its logoff. The one ending at 23:50 is flushed to the old ls0
// before the rotation, while the one from 23:55 to 00:15 opens the new file. The flush also has to
// precede the copy to lsb, or that would hold 1 record instead of 2.
TEST_F(LastCallersFromLogTest, CallsEndedBeforeMidnightStayWithTheirDay) {
  CallRecord recorded = Call("Uwe Kahl");
  recorded.LogoffDay = 21;
  recorded.logoffTime.assign("22:00");
  WriteDayFile('0', {recorded});
  LogText log;
  log.Date(21, "Dec").Call("21:30:00", "22:00:00", "Uwe Kahl").Call("23:00:00", "23:50:00", "Eva Lang");
  log.At("23:55:00", "Anna Berg on-line at 2400").Date(22, "Dec").At("00:15:00", "User off-line");
  log.Call("01:00:00", "01:10:00", "Uwe Kahl");
  WriteLog(log.text);
  fake->SetClock(2026, 12, 22, 2, 0);
  BuildLastCallers();
  EXPECT_EQ(CallNames(ReadDayFile('1')), (std::vector<std::string>{"Uwe Kahl", "Eva Lang"}));
  EXPECT_EQ(CallNames(ReadDayFile('0')), (std::vector<std::string>{"Anna Berg", "Uwe Kahl"}));
  EXPECT_EQ(ReadDayFile('b').size(), 2u);
}

// This line has no record in ls0, so the day change must be recognised from the other line's
// newest record. Otherwise today's call would join yesterday's file.
TEST_F(LastCallersFromLogTest, ALineQuietYesterdayStillStartsTheNewDay) {
  CallRecord otherLine = Call("Eva Lang");
  otherLine.line = 2;
  otherLine.LogoffDay = 21;
  WriteDayFile('0', {otherLine});
  WriteLog(LogText().Date(22, "Dec").Call("08:00:00", "08:20:00", "Anna Berg").text);
  BuildLastCallers();
  EXPECT_EQ(CallNames(ReadDayFile('0')), std::vector<std::string>{"Anna Berg"});
  EXPECT_EQ(CallNames(ReadDayFile('1')), std::vector<std::string>{"Eva Lang"});
}

TEST_F(LastCallersFromLogTest, AMissingFileChangesNothing) {
  CallRecord yesterday = Call("Uwe Kahl");
  yesterday.LogoffDay = 21;
  WriteDayFile('0', {yesterday});
  WriteLog(LogText().Date(22, "Dec").Call("08:00:00", "08:20:00", "Anna Berg").text);
  // The index is the last file OpenLogSources opens, so the run stops with the others already open
  // but before any call is read or any day file moved.
  DeleteFile(MessageBaseDir + "usersidx.bbs");
  BuildLastCallers();
  EXPECT_NE(fake->output.find("usersidx.bbs nicht gefunden"), std::string::npos);
  EXPECT_EQ(CallNames(ReadDayFile('0')), std::vector<std::string>{"Uwe Kahl"});
  EXPECT_FALSE(HostFileExists(fake->Host("TAVIK/TAVIK!RA.ls1")));
  DeleteFile(LogFileName);
  BuildLastCallers();
  EXPECT_NE(fake->output.find("LOG1.TXT nicht gefunden"), std::string::npos);
  EXPECT_FALSE(ListExists('0'));
}

// The day files' lock of every line: one byte of lsb at 1 TiB.
constexpr uint64_t kDayFilesLock = uint64_t{1} << 40;

// Another line rotates the day files just before this one gets their lock for
// its own rotation (the first time it takes it is to open ls0).
class OtherLineRotatesFirst : public FakeOs {
 public:
  // Stands for the other line's whole rotation and runs before the lock is granted, so this line
  // finds the files already moved.
  std::function<void()> rotate;
  // Counts requests for the exclusive day files' lock only; append locks lie at another offset,
  // and releases are of another kind.
  int locks = 0;
  int LockRange(int handle, uint64_t offset, uint64_t length, os::LockKind kind) override {
    if (offset == kDayFilesLock && kind == os::kLockExclusive && ++locks == 2) rotate();
    return FakeOs::LockRange(handle, offset, length, kind);
  }
};

// This line plans a rotation from what it read at the start, but must look again once it holds the
// lock. The reopened ls0 then ends with a call of today, so nothing is moved a second time;
// otherwise yesterday would slip on to ls2. The run still counts as a day change and writes the
// list of ls1.
TEST_F(LastCallersFromLogTest, ALineFindingTheDayFilesRotatedByAnotherKeepsYesterdayInLs1) {
  CallRecord recorded = Call("Uwe Kahl"), otherLine = Call("Eva Lang"), otherToday = Call("Eva Lang");
  recorded.LogoffDay = otherLine.LogoffDay = 21;
  recorded.logoffTime.assign("22:00");
  otherLine.line = otherToday.line = 2;
  WriteDayFile('0', {recorded, otherLine});
  WriteDayFile('1', {Call("Anna Berg")});
  LogText log;
  log.Date(21, "Dec").Call("21:30:00", "22:00:00", "Uwe Kahl").Call("23:00:00", "23:50:00", "Anna Berg");
  log.Date(22, "Dec").Call("00:10:00", "00:20:00", "Uwe Kahl");
  WriteLog(log.text);

  OtherLineRotatesFirst other;
  // The second fake works on the same host directory, so the files written through the fixture are
  // the ones it sees.
  other.SetEnv("TAVIKRA_DRIVE_C", fake->root);
  other.SetClock(2026, 12, 22, 0, 30);
  other.rotate = [&] {
    namespace fs = std::filesystem;
    // ls1 has to move first, or the rename of ls0 would replace it.
    fs::rename(fake->Host("TAVIK/TAVIK!RA.ls1"), fake->Host("TAVIK/TAVIK!RA.ls2"));
    fs::rename(fake->Host("TAVIK/TAVIK!RA.ls0"), fake->Host("TAVIK/TAVIK!RA.ls1"));
    WriteDayFile('0', {otherToday});
  };
  os::Install(other.AsSeam());
  BuildLastCallers();
  // The fixture's own fake goes back in before the local one is destroyed.
  os::Install(fake.fake.AsSeam());

  EXPECT_EQ(other.locks, 2);
  // The call that ended before midnight went to yesterday's file before the lock.
  EXPECT_EQ(CallNames(ReadDayFile('1')), (std::vector<std::string>{"Uwe Kahl", "Eva Lang", "Anna Berg"}));
  EXPECT_EQ(CallNames(ReadDayFile('0')), (std::vector<std::string>{"Eva Lang", "Uwe Kahl"}));
  EXPECT_EQ(CallNames(ReadDayFile('2')), std::vector<std::string>{"Anna Berg"});
  EXPECT_EQ(List('1'), Row("Uwe Kahl") + Row("Eva Lang", 2) + Row("Anna Berg"));
  EXPECT_EQ(List('0'), Row("Eva Lang", 2) + Row("Uwe Kahl"));
}

// The first lock is wanted just for opening ls0, so the run ends there, after the full wait of
// 30000 ms, with no call recorded and no list written.
TEST_F(LastCallersFromLogTest, ADayFilesLockThatIsNotLetGoLeavesThemForALaterRun) {
  CallRecord yesterday = Call("Uwe Kahl");
  yesterday.LogoffDay = 21;
  WriteDayFile('0', {yesterday});
  WriteLog(LogText().Date(22, "Dec").Call("00:10:00", "00:20:00", "Anna Berg").text);
  fake->SetClock(2026, 12, 22, 0, 30);
  int holder = 0;
  ASSERT_EQ(fake->Open("C:\\TAVIK\\TAVIK!RA.lsb", os::kModeDenyNone, true, &holder), 0);
  ASSERT_EQ(fake->LockRange(holder, kDayFilesLock, 1, os::kLockExclusive), 0);
  BuildLastCallers();
  EXPECT_NE(fake->output.find("Lastcaller-Tagesdateien von einer anderen Line gesperrt"), std::string::npos)
      << fake->output;
  EXPECT_GE(fake->sleptMilliseconds, 30000);
  EXPECT_EQ(CallNames(ReadDayFile('0')), std::vector<std::string>{"Uwe Kahl"});
  EXPECT_FALSE(HostFileExists(fake->Host("TAVIK/TAVIK!RA.ls1")));
  EXPECT_FALSE(ListExists('0'));

  // Closing the handle gives up its lock, and the next run makes up for everything: it rotates and
  // records the call still waiting in the log.
  fake->Close(holder);
  BuildLastCallers();
  EXPECT_EQ(CallNames(ReadDayFile('1')), std::vector<std::string>{"Uwe Kahl"});
  EXPECT_EQ(CallNames(ReadDayFile('0')), std::vector<std::string>{"Anna Berg"});
}

}  // namespace
