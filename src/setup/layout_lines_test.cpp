// Whole layout lines: Del, Ins and Ctrl+Ins through the line clipboard, and
// a BIN screen file taken as layout.
#include "setup/layout_lines.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/setup_config.h"
#include "setup/field_bindings.h"
#include "setup/menu_engine.h"
#include "support/fake_os.h"
#include "support/screen_cells.h"
#include "ui/screen.h"

namespace {

using namespace screentest;

using namespace menu;

constexpr uint8_t kDel = 0x53, kIns = 0x52, kCtrlIns = 0x92;

// The field of line n's text, which is string 2n; n = 12 gives string 24, the first one past the
// layout lines.
MenuItem LayoutLine(int n) { return TextLike(kColourLineField, {1, n, 79}, kBindLayoutLines, 2 * n, 79, 0); }
std::string Line(int n) { return std::string(reinterpret_cast<const char*>(LayoutBuffer) + 160 * n, 160); }

// Line n of the fixture: its text says which line it was.
std::string Marked(int n) {
  std::string line(160, '\0');
  std::string text = "line " + std::to_string(n);
  line[0] = static_cast<char>(text.size());
  line.replace(1, text.size(), text);
  line[80] = static_cast<char>(text.size());
  line.replace(81, text.size(), std::string(text.size(), static_cast<char>(n + 1)));
  return line;
}

// Each test starts with twelve distinguishable lines, an empty clipboard and a known filler behind
// the lines.
struct LayoutLinesTest : ::testing::Test {
  ScopedFakeOs fake;
  void SetUp() override {
    StartMenuEngine(0);
    ClearScreen(0);
    // The lines overwrite only the first 1920 bytes, so the 0xAA left from there on shows up a
    // move that runs too far.
    std::memset(LayoutBuffer, 0xAA, sizeof LayoutBuffer);
    for (int n = 0; n < 12; ++n) std::memcpy(LayoutBuffer + 160 * n, Marked(n).data(), 160);
    // The engine is global, so a line taken by an earlier case would otherwise still be here.
    std::memset(Engine.clipboard.bytes, 0, sizeof Engine.clipboard.bytes);
  }
  std::string Clipboard() { return std::string(reinterpret_cast<const char*>(Engine.clipboard.bytes), 160); }
};

// Negative, so that neither can be mistaken for one of the old line numbers 0 to 11.
constexpr int kEmpty = -1, kFromClipboard = -2;

TEST_F(LayoutLinesTest, DelInsAndCopyGoThroughTheClipboard) {
  struct Case {
    const char* what;
    MenuItem item;
    uint8_t scan;
    bool clipboardFull;    // holds line 20's marks before
    std::vector<int> lines;  // what each line then holds: its old number, kEmpty or kFromClipboard
    int clipboard;         // the old line it holds afterwards, kEmpty or kFromClipboard
  } cases[] = {
      {"Del on the last line", LayoutLine(11), kDel, false, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, kEmpty}, 11},
      {"Del in the middle", LayoutLine(3), kDel, true, {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, kEmpty}, 3},
      {"Ins on the last line", LayoutLine(11), kIns, true,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, kFromClipboard}, kFromClipboard},
      {"Ins in the middle", LayoutLine(3), kIns, true,
       {0, 1, 2, kFromClipboard, 3, 4, 5, 6, 7, 8, 9, 10}, kFromClipboard},
      {"Ins of an empty clipboard", LayoutLine(0), kIns, false, {kEmpty, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, kEmpty},
      {"Ctrl+Ins copies", LayoutLine(5), kCtrlIns, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, 5},
      {"not a layout line", TextLike(kColourLineField, {0, 5, 80}, kBindEditorLines, 0, 80, 0), kDel, true,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, kFromClipboard},
      {"a colour string", TextLike(kColourField, {0, 3, 6}, kBindLayoutLines, 6, 1, 0), kDel, true,
       {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, kFromClipboard},
      {"past the last line", LayoutLine(12), kDel, true, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, kFromClipboard},
  };
  // Mark 20 lies outside the layout's 0 to 11, so clipboard content can't pass for a line that
  // merely moved.
  auto expected = [](int what) {
    return what == kEmpty ? std::string(160, '\0') : what == kFromClipboard ? Marked(20) : Marked(what);
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework runs this once per test, but each case needs fresh lines and an empty
    // clipboard.
    SetUp();
    if (c.clipboardFull) std::memcpy(Engine.clipboard.bytes, Marked(20).data(), 160);
    RunLineOperation(c.item, c.scan, Engine.clipboard);
    for (int n = 0; n < 12; ++n) EXPECT_EQ(Line(n), expected(c.lines[static_cast<size_t>(n)])) << "line " << n;
    EXPECT_EQ(Clipboard(), expected(c.clipboard));
    EXPECT_EQ(LayoutBuffer[1920], 0xAA) << "the rest of the layout is untouched";
  }
}

// A BIN record: 80 cells; cell i holds 'A' + record (0 every seventh) in colour i + record.
std::string BinRecord(int r) {
  std::string record;
  for (int i = 0; i < 80; ++i) {
    // In record 2, cell 3 is character 0 in colour 5 and cell 4 is 'C' in colour 6.
    record += static_cast<char>(i % 7 == 3 ? 0 : 'A' + r);
    record += static_cast<char>(i + r);
  }
  return record;
}

// A tail shorter than 160 bytes makes a torn last record, which the load must ignore.
std::string BinFile(int records, int tailBytes = 0) {
  std::string bytes;
  for (int r = 0; r < records; ++r) bytes += BinRecord(r);
  return bytes + std::string(static_cast<size_t>(tailBytes), 'T');
}

// Line n as taken from record n.
std::string Loaded(int n) {
  // Cells 0 to 78 only, with blanks for the zero characters: for record 2, byte 4 is a blank and
  // byte 84 is colour 5.
  std::string line(160, '\0');
  line[0] = line[80] = 79;
  for (int i = 0; i < 79; ++i) {
    line[static_cast<size_t>(1 + i)] = static_cast<char>(i % 7 == 3 ? ' ' : 'A' + n);
    line[static_cast<size_t>(81 + i)] = static_cast<char>(i + n);
  }
  return line;
}

const MenuItem kNameField{kLoadBin, 0, 0, 6, 4, 0, 0, 0x1F, 66};

// The keys are queued before LoadBin runs, since it doesn't return until it has read Enter or Esc.
void TypeName(FakeOs& fake, std::string_view name, os::KeyPress last = kEnter) {
  for (char c : name) fake.keys.push_back({static_cast<uint8_t>(c), 1});
  fake.keys.push_back(last);
}

// Covers the added extension, a name that keeps its own, a file with more rows than lines, and
// torn tails: 2 records and 100 bytes load 2 lines, 159 bytes load none.
TEST_F(LayoutLinesTest, BinFilesFillTheLinesTheyHave) {
  struct Case {
    const char* file;
    std::string bytes;
    const char* typed;
    const char* opened;
    int loaded;
  } cases[] = {
      {"LOGO.BIN", BinFile(3), "c:\\logo", "c:\\logo.bin", 3},
      {"LOGO.SCR", BinFile(13), "C:\\LOGO.SCR", "C:\\LOGO.SCR", 12},
      {"LOGO.BIN", BinFile(2, 100), "C:\\LOGO", "C:\\LOGO.bin", 2},
      {"LOGO.BIN", BinFile(0, 159), "C:\\LOGO", "C:\\LOGO.bin", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    SetUp();
    // Otherwise a file of an earlier case could still be found.
    fake->ClearFiles();
    fake->PutFile(c.file, c.bytes);
    TypeName(fake.fake, c.typed);
    LoadBin(kNameField);
    EXPECT_TRUE(fake->keys.empty());
    // Stops here when nothing was opened, because back() needs a non-empty list.
    ASSERT_FALSE(fake->openedPaths.empty());
    EXPECT_EQ(fake->openedPaths.back(), c.opened);
    EXPECT_EQ(fake->openModes.back(), os::kModeReadOnlyDenyNone);
    // Lines without a record must keep their old marks rather than be cleared.
    for (int n = 0; n < 12; ++n) EXPECT_EQ(Line(n), n < c.loaded ? Loaded(n) : Marked(n)) << "line " << n;
    EXPECT_EQ(LayoutBuffer[1920], 0xAA);
  }
}

TEST_F(LayoutLinesTest, EscOrAMissingFileLeavesTheLayout) {
  fake->PutFile("LOGO.BIN", BinFile(3));
  // The file exists, so Esc alone is what prevents the load.
  TypeName(fake.fake, "C:\\LOGO", kEsc);
  LoadBin(kNameField);
  EXPECT_TRUE(fake->openedPaths.empty());

  // The error window waits for its key and goes again.
  fake->outputIsTerminal = fake->inputIsTerminal = true;
  std::vector<os::Cell> before(Screen, Screen + 25 * 80);
  TypeName(fake.fake, "C:\\NONE");
  // Meant for the error window: were it not to wait, this key would still be queued at the check
  // below.
  fake->keys.push_back({' ', 0x39});
  LoadBin(kNameField);
  EXPECT_TRUE(fake->keys.empty());
  EXPECT_EQ(fake->openedPaths.back(), "C:\\NONE.bin");
  // No SetUp runs between the two calls, so this covers the cancelled prompt as well as the
  // missing file.
  for (int n = 0; n < 12; ++n) EXPECT_EQ(Line(n), Marked(n)) << "line " << n;
  // Compares rows 6 to 24, characters only, with the screen as it was before the prompt.
  for (int i = 6 * 80; i < 25 * 80; ++i)
    ASSERT_EQ(Screen[i].character, before[static_cast<size_t>(i)].character) << "cell " << i;
}

}  // namespace
