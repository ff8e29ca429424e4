/*
 * Checks the exact bytes of the display encoders and the files their writers leave on disk. The
 * encoder tests draw rows into a Page, encode it in memory and compare the result with literals or
 * take it apart. The last two tests point the global AnsiDir at a directory on the host and go
 * through the writers, with the in-memory encoding or a former file as the expected content.
 */
#include "display/display_files.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/helpers.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "display/page_fixture.h"
#include "support/fake_os.h"

namespace {

const std::string kEsc = "\x1b";
const std::string kReset = kEsc + "[0m";
std::string Avt(uint8_t attribute) { return std::string("\x16\x01", 2) + static_cast<char>(attribute); }
std::string AvtRun(char c, int n) { return std::string("\x19") + c + static_cast<char>(n); }

// Bright and blink go off only by a reset, which drops everything else too, so what is still
// wanted is sent again: 0x8F to 0x0F gives [0;1m. From 0x1F to 0x07 the reset alone already yields
// white on black.
TEST(AnsiFile, AttributeChanges) {
  struct Case {
    const char* what;
    Bytes colours;
    std::string expected;
  } cases[] = {
      {"bright white on blue, then white on black: a reset only", {0x1F, 0x07},
       kReset + kEsc + "[1;44mA" + kReset + "B\r\n"},
      {"bright and blink switched on, row ends on black", {0x9E, 0x9E},
       kReset + kEsc + "[1;5;33;44mAB" + kEsc + "[40m\r\n"},
      {"foreground only", {0x0C, 0x02}, kReset + kEsc + "[1;31mA" + kEsc + "[0;32mB\r\n"},
      {"blink off keeps bright", {0x8F, 0x0F}, kReset + kEsc + "[1;5mA" + kEsc + "[0;1mB\r\n"},
  };
  for (const Case& c : cases) {
    Page page;
    page.Row("AB", c.colours);
    EXPECT_EQ(page.Encode(EncodeAnsi), c.expected) << c.what;
  }
}

TEST(AnsiFile, BlankRunsAndBackgrounds) {
  Page page;
  page.Row("a    b     c", 0x07);            // four blanks stay, five become a jump
  page.Row("ab", {0x07, 0x07, 0x17, 0x17});  // coloured trailing blanks are written
  // 0x4E has a red background and 0x0A none, so one coloured blank is written before the jump over
  // columns 2 to 6.
  page.Row("      x", {0x4E, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A, 0x0A});
  EXPECT_EQ(page.Encode(EncodeAnsi),
            kReset + "a    b" + kEsc + "[5Cc\r\n" + "ab" + kEsc + "[44m  " + kEsc + "[40m\r\n" +
                // column 1 takes the current foreground, keeps its red background
                kEsc + "[41m " + kEsc + "[40m" + kEsc + "[5C" + kEsc + "[1;32mx\r\n");
  // ASCII has no backgrounds, so the two coloured blanks after ab are left out, and inner blank
  // runs keep their length.
  EXPECT_EQ(page.Encode(EncodeAscii), "a    b     c\r\nab\r\n      x\r\n");
}

TEST(DisplayFormats, BlankRowsPromptAndVideoPreparation) {
  Page page;
  page.Row("Hi", 0x07);
  page.Row("", 0x07);
  page.Row("   ", 0x07);  // blanks on black count as an empty row
  page.Row("Yo", 0x07);
  page.Row("", 0x07);  // dropped at the end
  EXPECT_EQ(page.Encode(EncodeAscii), "Hi\r\n\r\n\r\nYo\r\n");
  EXPECT_EQ(page.Encode(EncodeAnsi), kReset + "Hi\r\n\r\n\r\nYo\r\n");
  EXPECT_EQ(page.Encode(EncodeAvatar), Avt(0x07) + "Hi\r\n\r\n\r\nYo\r\n");

  // The prompt ends in a 0x01 byte in all three formats; ANSI and Avatar add a line end after it,
  // ASCII does not.
  Config.EnterPrompt.text = "Weiter";
  Config.EnterPrompt.colours = std::string(6, '\x0E');
  Config.VideoPreparation = 1;
  EXPECT_EQ(page.Encode(EncodeAscii), "Hi\r\n\r\n\r\nYo\r\nWeiter\x01");
  EXPECT_EQ(page.Encode(EncodeAnsi),
            kReset + kEsc + "[2J" + "Hi\r\n\r\n\r\nYo\r\n" + kEsc + "[1;33mWeiter\x01\r\n");
  EXPECT_EQ(page.Encode(EncodeAvatar),
            "\x0c" + Avt(0x07) + "Hi\r\n\r\n\r\nYo\r\n" + Avt(0x0E) + "Weiter\x01\r\n");

  Config.VideoPreparation = 2;
  Config.EnterPrompt.text.clear();
  EXPECT_EQ(page.Encode(EncodeAnsi), kReset + kEsc + "[1;1H" + "Hi\r\n\r\n\r\nYo\r\n");
  EXPECT_EQ(page.Encode(EncodeAvatar).substr(0, 4), std::string("\x16\x08\x01\x01", 4));
  // RIP has neither preparation nor prompt, and needs no empty lines.
  EXPECT_EQ(page.Encode(EncodeRip),
            "!|*|c00|S0107|c0F|c07|@0000Hi\r\n!|@000OYo\r\n!!|#|#|#");
}

TEST(AvatarFile, RunsAndAttributes) {
  Page page;
  page.Row("AAAxBB", 0x07);  // starts as 0x07 XOR 0x10, so the colour is sent
  page.Row("zzz", 0x07);     // a run at the end of the row
  // A run also ends where the attribute changes: six blanks become three on 0x17 and three on
  // 0x47. The row returns to 0x07 before its line end.
  page.Row("x      ", {0x07, 0x17, 0x17, 0x17, 0x47, 0x47, 0x47});
  EXPECT_EQ(page.Encode(EncodeAvatar), Avt(0x07) + AvtRun('A', 3) + "xBB\r\n" + AvtRun('z', 3) +
                                           "\r\n" + "x" + Avt(0x17) + AvtRun(' ', 3) + Avt(0x47) +
                                           AvtRun(' ', 3) + Avt(0x07) + "\r\n");
}

TEST(ColouredFormats, EmptyColourStringGivesAnEmptyRow) {
  Page page;
  page.Row("Hello", Bytes{});
  EXPECT_EQ(page.Encode(EncodeAscii), "Hello\r\n");
  EXPECT_EQ(page.Encode(EncodeAnsi), kReset);
  EXPECT_EQ(page.Encode(EncodeAvatar), "");
  EXPECT_EQ(page.Encode(EncodeRip), "!|*|c00|S0107|c0F!|#|#|#");
  // A colour index that names no layout row has no colours either.
  page.Row("Odd", 0x0F);
  // 31 is the highest index that does not end the page, yet it lies beyond the 12 layout rows.
  // ASCII therefore still writes the row, while ANSI finds no colours for it.
  SetRowColourIndex(page.document, 1, 31);
  EXPECT_EQ(page.Encode(EncodeAnsi), kReset);
  EXPECT_EQ(page.Encode(EncodeAscii), "Hello\r\nOdd\r\n");
}

TEST(RipFile, PositionsEscapesAndColours) {
  Page page;
  // Character cells are 8 by 8 units: the bar at column index 3 gets x = 24, written 0O, and the
  // next row gets y = 8. The blank is skipped by a new position; bar and exclamation mark are RIP
  // syntax and take a backslash.
  page.Row("Hi |x!", 0x0F);
  page.Row("ab", 0x0C);
  EXPECT_EQ(page.Encode(EncodeRip),
            "!|*|c00|S0107|c0F|c0F|@0000Hi|@0O00\\|x\\!\r\n"
            "!|c0C|@0008ab\r\n"
            "!|#|#|#");
  EXPECT_EQ(MegaNum2(0), "00");
  EXPECT_EQ(MegaNum2(35), "0Z");
  EXPECT_EQ(MegaNum2(36), "10");
  // 1288 = 35 * 36 + 28, which gives Z and S; 1295 is the greatest value two digits can hold.
  EXPECT_EQ(MegaNum2(1288), "ZS");
  EXPECT_EQ(MegaNum2(1295), "ZZ");
}

TEST(RipFile, LongRowsAreContinued) {
  Page page;
  // The commands before the text take 27 characters; 51 letters and the backslash bring the line
  // to 79, and the other 28 letters follow on the next.
  page.Row(std::string(79, 'x'), 0x07);
  EXPECT_EQ(page.Encode(EncodeRip),
            "!|*|c00|S0107|c0F|c07|@0000" + std::string(51, 'x') + "\\\r\n" +
                std::string(28, 'x') + "\r\n!|#|#|#");

  // Colour on every column: commands move to fresh lines before they grow too long.
  Page mixed;
  Bytes colours;
  std::string text;
  for (int i = 0; i < 79; ++i) {
    colours.push_back(i % 2 ? 0x0C : 0x0A);
    text += static_cast<char>('a' + i % 26);
  }
  mixed.Row(text, colours);
  std::string rip = mixed.Encode(EncodeRip);
  size_t start = 0, letters = 0;
  bool continued = false;
  // The closing line has no CRLF, so the loop ends with start pointing at it.
  for (size_t end; (end = rip.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = rip.substr(start, end - start);
    EXPECT_LE(line.size(), 80u) << line;
    if (!continued) {
      EXPECT_EQ(line[0], '!') << line;
    }
    continued = line.back() == '\\';
    if (continued) line.pop_back();
    for (size_t i = 0; i < line.size(); ++i) {
      // Steps over whole commands so that only page letters are counted: |c0A has 4 characters and
      // |@0000 has 6, one of them covered by the loop's ++i. The opening |*|c00 and |S0107 are 6
      // characters each as well, so the second case fits them too.
      if (line[i] == '|') i += line[i + 1] == 'c' ? 3 : 5;  // colour or position
      else if (line[i] != '!') ++letters;
    }
  }
  EXPECT_EQ(letters, 79u);
  EXPECT_EQ(rip.substr(start), "!|#|#|#");
}

// y is row * 8 in two base-36 digits: row 161 gives 1288, but row 162 would need 1296, one past
// the limit. Rows 0 to 161 remain, 162 in all.
TEST(RipFile, RowsBeyondTheLastAddressableOneAreLeftOut) {
  Page page;
  page.layout.Rows[0].text = "row";
  page.layout.Rows[0].colours = std::string(3, '\x07');
  for (int r = 0; r < 170; ++r) PlaceTemplateRow(page.document, r, page.layout, 0);
  std::string rip = page.Encode(EncodeRip);
  EXPECT_NE(rip.find("|@00ZSrow\r\n"), std::string::npos);  // row 161, y = 1288
  size_t rows = 0;
  for (size_t at = 0; (at = rip.find("row\r\n", at)) != std::string::npos; ++at) ++rows;
  EXPECT_EQ(rows, 162u);
  EXPECT_EQ(rip.substr(rip.size() - 9), "\r\n!|#|#|#");
  // The other formats write every row.
  std::string ascii = page.Encode(EncodeAscii);
  EXPECT_EQ(ascii.size(), 170u * 5);
}

TEST(WriteDisplayFiles, FormatsByOptionIntoTheDisplayDirectory) {
  Page page;
  BatchMode = true;
  std::filesystem::create_directories(page.fake->Host("DISPLAY"));
  AnsiDir = "C:\\DISPLAY\\";
  page.layout.OutputName = "BESTE";
  // Text is copied into the page when placed, but colours are looked up by layout row when
  // encoding. Page rows 0, 12, 24 and 36 therefore all take the colours set last, at r = 36.
  for (int r = 0; r < 40; ++r) {  // long enough to be written in several pieces
    page.layout.Rows[r % 12].text = "Zeile " + std::to_string(r) + std::string(40, 'a' + r % 7);
    page.layout.Rows[r % 12].colours = std::string(60, static_cast<char>(0x01 + r % 0x7F));
    PlaceTemplateRow(page.document, r, page.layout, r % 12);
  }
  Config.EnterPrompt.text = "Enter";
  Config.EnterPrompt.colours = std::string(5, '\x0F');
  for (int bit : {kOptAscii, kOptAnsi, kOptAvatar, kOptRip}) SetBit(Config.OptionBits, bit, 1);
  WriteDisplayFiles(page.document, page.layout);
  EXPECT_EQ(ReadHostBytes(page.fake->Host("DISPLAY/BESTE.asc")), page.Encode(EncodeAscii));
  EXPECT_EQ(ReadHostBytes(page.fake->Host("DISPLAY/BESTE.ans")), page.Encode(EncodeAnsi));
  EXPECT_EQ(ReadHostBytes(page.fake->Host("DISPLAY/BESTE.avt")), page.Encode(EncodeAvatar));
  EXPECT_EQ(ReadHostBytes(page.fake->Host("DISPLAY/BESTE.rip")), page.Encode(EncodeRip));
  EXPECT_EQ(page.fake->output, "");

  // A file that cannot be created is reported; the other formats go on.
  page.layout.OutputName = "ZWEI";
  // A directory of the same name stands in the way of the .ans file. RIP comes after ANSI in the
  // writing order, so its file shows that the run went on.
  std::filesystem::create_directories(page.fake->Host("DISPLAY/ZWEI.ans"));
  SetBit(Config.OptionBits, kOptAvatar, 0);
  WriteDisplayFiles(page.document, page.layout);
  EXPECT_NE(page.fake->output.find("ZWEI.ans"), std::string::npos);
  EXPECT_TRUE(HostFileExists(page.fake->Host("DISPLAY/ZWEI.asc")));
  EXPECT_FALSE(HostFileExists(page.fake->Host("DISPLAY/ZWEI.avt")));
  EXPECT_TRUE(HostFileExists(page.fake->Host("DISPLAY/ZWEI.rip")));

  // An empty page writes nothing at all.
  page.layout.OutputName = "LEER";
  ClearDocument(page.document);
  SetBit(Config.OptionBits, kOptAvatar, 1);
  WriteDisplayFiles(page.document, page.layout);
  // Called directly too, since each single-format writer tests for an empty page itself.
  WriteAnsiFile(page.document, page.layout);
  for (const char* name : {"LEER.asc", "LEER.ans", "LEER.avt", "LEER.rip"})
    EXPECT_FALSE(HostFileExists(page.fake->Host(std::string("DISPLAY/") + name))) << name;
}

TEST(WriteDisplayFiles, AFailedWriteLeavesTheFormerFileAndNoTemporaryOne) {
  Page page;
  BatchMode = true;
  std::string dir = page.fake->Host("DISPLAY");
  std::filesystem::create_directories(dir);
  AnsiDir = "C:\\DISPLAY\\";
  page.layout.OutputName = "BESTE";
  page.Row("Anna Berg", 0x0E);
  std::string former = "\x1b[0mthe former list\r\n";
  WriteHostBytes(dir + "/BESTE.ans", former);
  page.fake->FailWriteAfter(1);
  // The statement runs in a child process that has to exit with code 101; the files are on the
  // host's disk, so the parent can inspect them afterwards.
  EXPECT_EXIT(WriteAnsiFile(page.document, page.layout), ::testing::ExitedWithCode(101), "");
  EXPECT_EQ(ReadHostBytes(dir + "/BESTE.ans"), former);
  auto entries = std::filesystem::directory_iterator(dir);
  // One entry means only BESTE.ans is left, with no unfinished replacement beside it.
  EXPECT_EQ(std::distance(entries, std::filesystem::directory_iterator()), 1);
}

}  // namespace
