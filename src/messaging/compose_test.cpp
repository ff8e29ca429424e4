/*
 * Checks placeholder expansion and the re-flow against a fake system whose files and drives the
 * tests control. The expansion tests call ExpandPlaceholder directly, with the user's values in
 * the global CurrentUser. Most of the others go through Composed, which opens a JAM area, writes
 * and stores one message, closes the area and reads the newest message back. What they compare is
 * therefore the stored text, with CR as the line end.
 */
#include <gtest/gtest.h>

#include "core/cp437.h"
#include "messaging/compose.h"
#include "messaging/messaging_test_support.h"

namespace {

using msgtest::Area;
using msgtest::Bbs;

void SetSampleUser() {
  std::memset(&CurrentUser, 0, sizeof CurrentUser);
  CurrentUser.name.assign("Erika Muster");
  CurrentUser.handle.assign("Eri");
  CurrentUser.security = 20;
  CurrentUser.uploads = 7;
  CurrentUser.uploadsK = 1234;
  CurrentUser.noCalls = 99;
  CurrentUser.msgsPosted = 12;
  // With the clock at 2024-02-29 this birthday, the first of March, is still one day off, so the
  // age is 43 and not 44.
  CurrentUser.birthDate.assign("03-01-80");
}

TEST(ExpandPlaceholder, KeywordsAndTheirTails) {
  Bbs bbs;  // clock 2024-02-29
  SetSampleUser();
  TotalCalls = 4711;
  PlaceholderContext context{30, {}};
  context.sums.calls = 3;
  context.sums.msgs = 4;
  context.sums.uploads = 5;
  context.sums.uploadsK = 600;
  // Three characters are too few, so %UP stays as it is while %UP. expands; %UPK shows the longer
  // keyword winning over UP. Only capitals match, and an unknown word loses its percent sign.
  struct Case {
    const char* word;
    const char* expanded;
  } cases[] = {
      {"%SYSOP", "Michael Brandt"}, {"%BOX!", "Nordlicht BBS!"}, {"%NAME,", "Erika Muster,"},
      {"%HANDLE", "Eri"},           {"%LEVEL", "20"},            {"%UPK", "1234"},
      {"%UP.", "7."},               {"%UP", "%UP"},              {"%AGE", "43"},
      {"%CALLS", "99"},             {"%MSGSxyz", "12xyz"},       {"%DAYS", "30"},
      {"%D_UPK", "600"},            {"%D_UP", "5"},              {"%D_CALLS", "3"},
      {"%D_MSGS", "4"},             {"%TCALLS", "4711"},         {"%nameX", "nameX"},
      {"%Abcdef", "Abcdef"},        {"NAME", "NAME"},            {"x%NAME", "x%NAME"},
      {"%%NAME", "%NAME"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandPlaceholder(c.word, context), c.expanded) << c.word;
}

struct DriveFake : FakeOs {
  std::map<char, std::pair<uint64_t, uint64_t>> drives;  // free, total
  bool DiskSpace(std::string_view path, uint64_t* freeBytes, uint64_t* totalBytes) override {
    auto it = drives.find(path.empty() ? '?' : path[0]);
    // Drive Z is not in the map, so this false leads to the zero sizes behind its 0.0 and its
    // dash.
    if (it == drives.end()) return false;
    *freeBytes = it->second.first;
    *totalBytes = it->second.second;
    return true;
  }
};

TEST(ExpandPlaceholder, DriveForms) {
  DriveFake fake;
  // 1234567 of 4000000 thousands are free, 30 percent after cutting, so %PC: gives 70.
  fake.drives['C'] = {1234567890ull, 4000000000ull};
  fake.drives['D'] = {50000, 0};
  fake.drives['E'] = {250000000, 1000000000};
  os::Install(fake.AsSeam());
  struct Case {
    const char* word;
    const char* expanded;
  } cases[] = {
      {"%FC:", "1234.5"}, {"%SC:", "4000.0"}, {"%PC:", "70"},    {"%FD:", "0.0"},
      {"%PD:", "-"},      {"%PE:%", "75%"},   {"%FZ:", "0.0"},   {"%PZ:", "-"},
      {"%Fc:", "Fc:"},    {"%XC:", "XC:"},    {"%FC;", "FC;"},   {"%SE:,", "1000.0,"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandPlaceholder(c.word, {}), c.expanded) << c.word;
  // The fake is local to this test, so it is taken out before it goes out of scope.
  os::Install({});
}

// Composes the template into a JAM base and returns the message text.
std::string Composed(Bbs& bbs, std::string_view text) {
  AreaRequest request;
  request.area = 1;
  OpenMessageArea(request);
  if (!request.opened) return "<not opened>";
  ComposeMessage(reinterpret_cast<const uint8_t*>(text.data()), text.size(), {});
  StoreMessage(request);
  CloseMessageArea();
  // Read only after the area is closed. One base may serve many calls, and back() picks the
  // message just stored.
  auto msgs = msgtest::ReadJam(bbs, "RA/JAM/T");
  return msgs.empty() ? "<none>" : msgs.back().text;
}

struct ComposeTest : ::testing::Test {
  Bbs bbs;
  void SetUp() override {
    bbs.WriteAreas({Area("Test", 0, kAreaJam, 0, "C:\\RA\\JAM\\T")});
    SetSampleUser();
  }
};

TEST_F(ComposeTest, ReflowsIntoLinesOfAbout74) {
  const std::string line70(70, 'x'), line20(20, 'y');
  std::string sixtyWords;
  // Cutting to 59 drops the last blank and the x makes 60, which with the CR is 61 and joins the
  // next line. One character less gives exactly 60 and keeps the line end.
  for (int i = 0; i < 12; ++i) sixtyWords += "wort ";  // 60 characters
  struct Case {
    const char* what;
    std::string in, out;
  } cases[] = {
      {"placeholder in a line", "Hallo %NAME, alles Gute zum Geburtstag\r\n",
       "Hallo Erika Muster, alles Gute zum Geburtstag\r"},
      {"short lines keep their ends", line20 + "\r\n" + line20 + "\r\n", line20 + "\r" + line20 + "\r"},
      {"a long line joins the next", "aa " + line70.substr(3) + "\r\nweiter\r\n",
       "aa " + line70.substr(3) + "\rweiter\r"},
      {"60 characters join", sixtyWords.substr(0, 59) + "x\r\nweiter\r\n", sixtyWords.substr(0, 59) + "x weiter\r"},
      {"59 characters do not", sixtyWords.substr(0, 58) + "x\r\nweiter\r\n", sixtyWords.substr(0, 58) + "x\rweiter\r"},
      {"empty line", "eins\r\n\r\nzwei\r\n", "eins\r\rzwei\r"},
      {"runs of blanks", "a  b\r\n", "a  b\r"},
      {"no final line end", "ende", "ende\r"},
      {"LF only is ignored", "a\nb\r", "ab\r"},
      {"empty template", "", "\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(Composed(bbs, c.in), c.out) << c.what;
}

TEST_F(ComposeTest, AWordPastColumn74StartsANewLine) {
  std::string words;
  for (int i = 0; i < 20; ++i) words += "abcdefg ";  // 160 characters in one source line
  std::string out = Composed(bbs, words + "\r\n");
  // Nine words of 7 and their blanks fill 71 columns; the tenth would end past 74.
  std::string nine;
  for (int i = 0; i < 9; ++i) nine += std::string(i ? " " : "") + "abcdefg";
  EXPECT_EQ(out.substr(0, nine.size() + 1), nine + "\r");
  // The source line is long, so its CR became a blank and the stored text does not end in one; the
  // loop checks the closed lines only.
  for (size_t start = 0, end; (end = out.find('\r', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 74u);
    EXPECT_NE(out[start], ' ');
  }
}

TEST_F(ComposeTest, SetsSenderAndAttributes) {
  Composed(bbs, "x\r\n");
  auto msgs = msgtest::ReadJam(bbs, "RA/JAM/T");
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].Field(kJamSenderName), "Michael Brandt");
  EXPECT_EQ(msgs[0].header.attribute, kJamLocal | kJamPrivate | kJamTypeLocal);
}

TEST_F(ComposeTest, BadTemplatesStayWithinTheirLimits) {
  std::string binary;
  // 37 is odd, so the low byte runs through all 256 values before it repeats, CR, LF, blank and
  // percent sign included.
  for (int i = 0; i < 4000; ++i) binary += static_cast<char>((i * 37) & 0xFF);
  std::string longWords(10000, 'w');
  // 2 + 3993 + 5 characters fill the template exactly, so no closing CR is added and nothing ends
  // the last word.
  std::string full = "b " + std::string(3993, 'a') + " last";  // 4000 characters, no line end
  struct Case {
    const char* what;
    std::string in;
  } cases[] = {{"binary", binary}, {"one 10000-character word", longWords}, {"no line end at 4000", full}};
  for (const Case& c : cases) {
    std::string out = Composed(bbs, c.in);
    EXPECT_LE(out.size(), 4000u) << c.what;
    size_t longest = 0;
    for (size_t start = 0, end; start < out.size(); start = end + 1) {
      end = out.find('\r', start);
      if (end == std::string::npos) end = out.size();
      longest = std::max(longest, end - start);
    }
    // A word of up to 80 characters is moved to a new line but not split, so a line may pass 74.
    EXPECT_LE(longest, 81u) << c.what;
  }
  // A word is cut at 80; its long line's end counts as a blank.
  EXPECT_EQ(Composed(bbs, std::string(200, 'w') + "\r\n"), "\r" + std::string(80, 'w'));
  // The word still open at the 4000th character is lost.
  std::string out = Composed(bbs, full);
  EXPECT_EQ(out.find("last"), std::string::npos);
  EXPECT_EQ(out.substr(0, 2), "b\r");
}

TEST_F(ComposeTest, ReadsOnlyTheFirst4000Bytes) {
  bbs.Write("TAVIK/MSGTXT/BIRTHDAY.MSG", std::string(5000, 'z'));
  MessageTemplate t;
  ASSERT_TRUE(ReadTemplate("birthday.msg", t));
  EXPECT_EQ(t.count, 4000u);
  EXPECT_FALSE(ReadTemplate("downgra.msg", t));
  EXPECT_NE(bbs.fake->output.find("  ! Datei C:\\TAVIK\\MSGTXT\\downgra.msg nicht gefunden"), std::string::npos)
      << bbs.fake->output;
}

}  // namespace
