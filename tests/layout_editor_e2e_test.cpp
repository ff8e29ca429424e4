// The layout editors of the setup as a sysop draws with them: a statistics
// layout drawn with the line-drawing keys, typed and coloured, its lines
// moved, saved and shown by the next statistics run on a terminal; a BIN
// screen loaded as layout; a layout copied into another list; the
// last-callers layout stored past the end of a short layout file; the user
// editor's list line and bar colours, and the menu bar colour, saved in the
// configuration. Files are compared byte for byte with what the keys must
// have made of them.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/setup_config.h"
#include "e2e_support.h"
#include "setup_screen.h"
#include "statistics/layout.h"
#include "support/json_text.h"
#include "tmux_screen.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using Line = ColouredLine<79>;
constexpr size_t kRecord = sizeof(LayoutConfig);
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

LayoutConfig RecordOf(const std::string& file, int slot) {
  LayoutConfig layout;
  std::memset(&layout, 0, sizeof layout);
  if (file.size() >= (static_cast<size_t>(slot) + 1) * kRecord) std::memcpy(&layout, file.data() + slot * kRecord, kRecord);
  return layout;
}

std::string BytesOf(const LayoutConfig& layout) { return std::string(reinterpret_cast<const char*>(&layout), kRecord); }

std::string WithRecord(std::string file, int slot, const LayoutConfig& layout) {
  file.replace(static_cast<size_t>(slot) * kRecord, kRecord, BytesOf(layout));
  return file;
}

// The first differences of two layout files, by record and offset; empty when equal.
std::string LayoutDifferences(const std::string& got, const std::string& wanted) {
  std::string out;
  if (got.size() != wanted.size())
    out += "size " + std::to_string(got.size()) + ", expected " + std::to_string(wanted.size()) + "\n";
  int shown = 0;
  for (size_t i = 0; i < std::min(got.size(), wanted.size()) && shown < 12; ++i) {
    if (got[i] == wanted[i]) continue;
    out += "record " + std::to_string(i / kRecord) + " byte " + std::to_string(i % kRecord) + ": " +
           std::to_string(static_cast<uint8_t>(got[i])) + ", expected " +
           std::to_string(static_cast<uint8_t>(wanted[i])) + "\n";
    ++shown;
  }
  return out;
}

// Configuration bytes that differ other than by the save stamp.
std::string ConfigDifferences(const std::string& got, const SetupConfig& wanted) {
  const std::string want(reinterpret_cast<const char*>(&wanted), sizeof wanted);
  if (got.size() != want.size()) return "size " + std::to_string(got.size());
  std::string out;
  for (size_t i = 0; i < got.size(); ++i)
    if (got[i] != want[i] && !e2e::IsSaveStamp(i))
      out += "byte " + std::to_string(i) + ": " + std::to_string(static_cast<uint8_t>(got[i])) + ", expected " +
             std::to_string(static_cast<uint8_t>(want[i])) + "\n";
  return out;
}

void Put(Line& line, int position, uint8_t character, uint8_t attribute) {
  line.text.chars[position - 1] = static_cast<char>(character);
  line.colours.chars[position - 1] = static_cast<char>(attribute);
}

// Alt+1 .. Alt+7: every word starts the gradient anew, blanks take it too.
void PaintGradient(Line& line, const uint8_t (&gradient)[6]) {
  int index = 0;
  for (size_t i = 0; i < line.text.size(); ++i) {
    auto c = [&](size_t k) { return static_cast<uint8_t>(line.text.chars[k]); };
    if (c(i) > ' ' && (i == 0 || c(i - 1) <= ' ')) index = 0;
    line.colours.chars[i] = static_cast<char>(gradient[index]);
    if (index < 5) ++index;
  }
}

// ---- What the terminal emulator must show of a display file ----

struct ShownRow {
  std::string text;   // UTF-8, 80 cells
  std::string cells;  // foreground, background, bold, blink per cell; "?" for any
};

// A row that is the layout line alone: its characters in its colours, a
// blank shows only its background.
ShownRow RowOfLine(const Line& line) {
  std::string chars(80, ' ');
  ShownRow row;
  size_t n = std::min(line.text.size(), line.colours.size());
  for (size_t i = 0; i < 80; ++i) {
    uint8_t ch = i < n ? static_cast<uint8_t>(line.text.chars[i]) : ' ';
    uint8_t a = i < n ? static_cast<uint8_t>(line.colours.chars[i]) : 0;
    char bg = static_cast<char>('0' + kAnsiOfPc[(a >> 4) & 7]);
    if (ch == ' ') {
      row.cells += {'?', bg, '?', '?'};
      continue;
    }
    chars[i] = static_cast<char>(ch);
    row.cells += {static_cast<char>('0' + kAnsiOfPc[a & 7]), bg, (a & 0x08) ? '1' : '0', (a & 0x80) ? '1' : '0'};
  }
  row.text = cp437::ToUtf8(chars);
  return row;
}

// Any other row: the text the ASCII file has there, in any colours.
ShownRow RowOfText(std::string_view cp437Line) {
  std::string chars;
  for (char c : cp437Line)
    if (static_cast<uint8_t>(c) >= 0x20) chars += c;
  chars.resize(80, ' ');
  return {cp437::ToUtf8(chars), std::string(4 * 80, '?')};
}

std::string ExpectationJson(const std::vector<ShownRow>& rows) {
  std::string json = "{\"lines\": [\n";
  for (size_t i = 0; i < rows.size(); ++i)
    json += "{\"text\": " + JsonString(rows[i].text) + ", \"cells\": " + JsonString(rows[i].cells) + "}" +
            (i + 1 < rows.size() ? ",\n" : "\n");
  return json + "]}\n";
}

std::vector<std::string> AsciiLines(const std::string& bytes) { return e2e::CrLfLines(bytes); }

// ---- A BIN screen file ----

struct BinCell {
  uint8_t character, attribute;
};
using BinRow = std::vector<BinCell>;  // 80 cells

// Three rows of a box with colours of every background, a blinking cell,
// a cell of character 0 and shades; the 80th cell lies beyond a layout line.
std::vector<BinRow> BinRows() {
  std::vector<BinRow> rows(3, BinRow(80));
  for (int i = 0; i < 80; ++i) {
    rows[0][i] = {static_cast<uint8_t>(i == 0 ? 0xDA : i == 78 ? 0xBF : 0xC4), 0x1E};
    rows[1][i] = {static_cast<uint8_t>(i == 0 || i == 78 ? 0xB3 : 'a' + i % 26),
                  static_cast<uint8_t>(i == 0 ? 0x1E : (i % 8) << 4 | (15 - i % 16))};
    rows[2][i] = {static_cast<uint8_t>(i == 0 ? 0xC0 : i == 78 ? 0xD9 : 0xB0 + i % 3), 0x19};
  }
  rows[0][40].attribute = 0x9C;
  rows[1][20] = {0, 0x40};
  rows[1][60] = {0xDB, 0x0D};
  rows[0][79] = rows[1][79] = rows[2][79] = {'X', 0x4F};
  return rows;
}

std::string BinBytes(const std::vector<BinRow>& rows) {
  std::string bytes;
  for (const BinRow& row : rows)
    for (BinCell cell : row) bytes += {static_cast<char>(cell.character), static_cast<char>(cell.attribute)};
  return bytes;
}

// ---- The setup program on a sample BBS ----

class LayoutEditorTest : public setupscreen::SetupScreenTest {
 protected:
  std::string LayoutPath() const { return bbs.Path("TAVIK/tavik!ra.cf2"); }

  // Keys, then a wait until the screen shows what they must have done.
  void PressUntil(const std::vector<std::string>& keys, const std::function<bool(const tmux::Grid&)>& done) {
    screen.Press(keys);
    ASSERT_TRUE(screen.WaitUntil(done)) << screen.Last().Dump();
  }

  void OpenUserStatistics() {
    screen.Press({"Right"});
    ASSERT_TRUE(WaitForBar(20, 6)) << screen.Last().Dump();
    Open(20, 7, "Beste Anrufer");
  }

  // A statistics entry's editor, by Enter or by Ctrl+Enter (the copy).
  void OpenLayout(int column, int row, const char* key = "Enter") {
    MoveBar(column, row);
    screen.Press({key});
    ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) {
      return g.Text(0, 16, 8) == "Load BIN" && g.Row(24).starts_with("Edit Layout");
    })) << screen.Last().Dump();
  }

  // Esc out of a changed editor and the answer to "Save changes ?"; back on
  // the screen that shows `back`.
  void LeaveChangedEditor(bool save, const char* back) {
    screen.Press({"Escape"});
    ASSERT_TRUE(screen.WaitForText("Save changes ?")) << screen.Last().Dump();
    // The question keeps the answer given last.
    if (save)
      MoveBar(12, 4, "Left");
    else
      MoveBar(26, 4, "Right");
    screen.Press({"Enter"});
    ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) { return !g.Contains("Save changes ?") && g.Contains(back); }))
        << screen.Last().Dump();
  }

  // Esc to the main menu and out; the exit dialog, if there is one, answered.
  void Quit(bool saveConfig = false) {
    screen.Press({"Escape"});
    ASSERT_TRUE(screen.WaitForText("Main Menu")) << screen.Last().Dump();
    LeaveSetup(saveConfig, false);
  }
};

TEST_F(LayoutEditorTest, DrawnLayoutIsSavedAsItsRecordAndShownByTheNextStatistics) {
  const std::string before = e2e::ReadFile(LayoutPath());
  const LayoutConfig old = RecordOf(before, 0);
  ASSERT_EQ(old.OutputName.str(), "ANRUFER");
  ASSERT_GT(old.Rows[8].text.size(), 8u);
  StartSetup();
  OpenUserStatistics();
  MoveBar(4, 4);
  const tmux::Grid statistics = screen.Capture();
  OpenLayout(4, 4);
  tmux::Grid opened = screen.Capture();
  EXPECT_EQ(opened.Text(1, 1, static_cast<int>(old.Rows[1].text.size())), cp437::ToUtf8(old.Rows[1].text.view()))
      << opened.Dump();
  EXPECT_EQ(opened.Text(0, 13, 8), "Length :") << opened.Dump();
  EXPECT_EQ(opened.Text(2, 14, 6), "Name :");
  EXPECT_EQ(opened.Text(9, 14, 7), "ANRUFER");
  EXPECT_EQ(opened.Text(35, 12, 14), "%C [&C]: Calls") << "the legend: " << opened.Dump();

  // Line 0: a double-line box edge from the F-keys, then text and a keypad
  // cross in light magenta on blue; Down stores it and edits line 1, which
  // gets gradient 3.
  MoveBar(1, 0);
  PressUntil({"Enter"}, [](const tmux::Grid& g) { return g.Text(4, 21, 3) == "┌ ┐"; });
  screen.Press({"M-F2", "F1", "F5", "F5", "F5", "F2", "C-Down", "C-Down", "C-Right"});
  screen.Type("Hi");
  PressUntil({"KP5"}, [](const tmux::Grid& g) { return g.Text(1, 0, 8) == "╔═══╗Hi╬" && g.Text(4, 21, 3) == "╔ ╗"; });
  EXPECT_EQ(screen.Last().Attribute(6, 0), 0x1D) << screen.Last().AttributeDump(0);
  PressUntil({"Down", "M-3", "Enter"}, [&](const tmux::Grid& g) {
    return g.Attribute(1, 1) == bar && g.Text(4, 21, 1) == " ";
  });
  // Line 2: Esc leaves it as it was.
  MoveBar(1, 2);
  PressUntil({"Enter"}, [](const tmux::Grid& g) { return g.Text(4, 21, 1) == "╔"; });
  screen.Type("XYZ");
  ASSERT_TRUE(screen.WaitForText("XYZ")) << screen.Last().Dump();
  PressUntil({"Escape"}, [](const tmux::Grid& g) { return !g.Contains("XYZ") && g.Text(4, 21, 1) == " "; });

  // The footer copied in front of line 2 (line 11 falls off), and the old
  // line 3 deleted (line 11 comes back empty).
  const std::string footer = cp437::ToUtf8(old.Rows[8].text.view());
  MoveBar(1, 8);
  screen.Press({"C-IC"});
  MoveBar(1, 2, "Up");
  PressUntil({"IC"}, [&](const tmux::Grid& g) { return g.Row(2).find(footer) != std::string::npos; });
  MoveBar(1, 4);
  const std::string line3 = cp437::ToUtf8(old.Rows[3].text.view());
  PressUntil({"DC"}, [&](const tmux::Grid& g) {
    return g.Row(4).find(line3) == std::string::npos && g.Row(3).find("╟") != std::string::npos;
  });
  LeaveChangedEditor(true, "Telerechnung-Sparer");
  ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) { return g == statistics; }))
      << "not repainted as it was:\n" << screen.Last().Dump() << statistics.Dump();
  Quit();

  LayoutConfig wanted = old;
  for (int position : {1, 2, 3, 4, 5}) Put(wanted.Rows[0], position, "\xC9\xCD\xCD\xCD\xBB"[position - 1], 0x0F);
  Put(wanted.Rows[0], 6, 'H', 0x1D);
  Put(wanted.Rows[0], 7, 'i', 0x1D);
  Put(wanted.Rows[0], 8, 0xCE, 0x1D);
  PaintGradient(wanted.Rows[1], {15, 11, 11, 3, 3, 3});
  wanted.Rows[2] = old.Rows[8];
  wanted.Rows[3] = old.Rows[2];
  std::memset(&wanted.Rows[11], 0, sizeof wanted.Rows[11]);
  const std::string after = e2e::ReadFile(LayoutPath());
  ASSERT_EQ(LayoutDifferences(after, WithRecord(before, 0, wanted)), "");

  // The next statistics run draws the list from it: rows 0 to 4 are the
  // layout's lines before its list rows.
  const fs::path renderDir = e2e::SourceDir() / "tests" / "render";
  ASSERT_EQ(e2e::RunCommand(renderDir.string(), "sh ensure-deps").exitCode, 0) << "npm ci in " << renderDir;
  e2e::RunResult run = bbs.Run("-S");
  ASSERT_EQ(run.exitCode, 0) << run.output;
  e2e::TempDir shown;
  fs::copy_file(bbs.Path("TAVIK/DISPLAY/ANRUFER.ans"), shown.path + "/ANRUFER.ans");
  std::vector<std::string> ascii = AsciiLines(e2e::ReadFile(bbs.Path("TAVIK/DISPLAY/ANRUFER.asc")));
  ASSERT_GT(ascii.size(), 5u);
  std::vector<ShownRow> rows;
  for (size_t r = 0; r < ascii.size(); ++r) rows.push_back(r < 5 ? RowOfLine(wanted.Rows[r]) : RowOfText(ascii[r]));
  e2e::WriteFile(shown.path + "/ANRUFER.expect.json", ExpectationJson(rows));
  e2e::RunResult check = e2e::RunCommand(renderDir.string(), "node check-ansi.mjs " + e2e::Quote(shown.path));
  EXPECT_EQ(check.exitCode, 0) << check.output;
}

TEST_F(LayoutEditorTest, BinFileLoadedAsLayoutFillsItsLinesAndIsSaved) {
  const std::vector<BinRow> bin = BinRows();
  const std::string binPath = bbs.Path("TAVIK/box.lay");
  // A torn fourth record at the end, which is not read.
  std::string torn;
  for (int i = 0; i < 50; ++i) torn += "Z\x4F";
  e2e::WriteFile(binPath, BinBytes(bin) + torn);
  // The same file as a picture, as the sysop's drawing program shows it.
  e2e::TempDir pictures;
  e2e::RunResult drawn =
      e2e::RunCommand(pictures.path, "ansilove -q -t bin -c 80 -o box.png " + e2e::Quote(binPath));
  ASSERT_EQ(drawn.exitCode, 0) << drawn.output;
  ASSERT_EQ(e2e::ReadFile(pictures.path + "/box.png").substr(0, 4), "\x89PNG");

  const std::string before = e2e::ReadFile(LayoutPath());
  const LayoutConfig old = RecordOf(before, 0);
  StartSetup();
  OpenUserStatistics();
  OpenLayout(4, 4);
  MoveBar(0, 16);
  const tmux::Grid unloaded = screen.Capture();
  // A name without a point gets ".bin": that file is not there, and the
  // file service says so.
  PressUntil({"Enter"}, [](const tmux::Grid& g) { return g.Contains("Binary File to load"); });
  screen.Type("box");
  PressUntil({"Enter"}, [](const tmux::Grid& g) { return g.Contains("box.bin nicht gefunden"); });
  PressUntil({"Enter"}, [&](const tmux::Grid& g) {
    return !g.Contains("Binary File to load") && !g.Contains("nicht gefunden") && g.Attribute(0, 16) == bar;
  });
  for (int r = 0; r < 12; ++r) EXPECT_EQ(screen.Last().Row(r), unloaded.Row(r)) << "row " << r;
  PressUntil({"Enter"}, [](const tmux::Grid& g) { return g.Contains("Binary File to load"); });
  screen.Type("box.lay");
  PressUntil({"Enter"}, [&](const tmux::Grid& g) {
    return !g.Contains("Binary File to load") && g.Attribute(0, 16) == bar && g.Text(1, 0, 1) == "┌";
  });

  const tmux::Grid loaded = screen.Capture();
  for (int r = 0; r < 3; ++r) {
    for (int column = 1; column <= 79; ++column) {
      SCOPED_TRACE("row " + std::to_string(r) + " column " + std::to_string(column));
      BinCell cell = bin[r][column - 1];
      std::string character(1, static_cast<char>(cell.character ? cell.character : ' '));
      ASSERT_EQ(loaded.Text(column, r, 1), cp437::ToUtf8(character)) << loaded.Dump();
      // A blank shows only its background.
      int mask = character == " " ? 0x70 : 0xFF;
      ASSERT_EQ(loaded.Attribute(column, r) & mask, cell.attribute & mask) << loaded.AttributeDump(r);
    }
  }
  for (int r = 3; r < 12; ++r) {
    EXPECT_EQ(loaded.Row(r), unloaded.Row(r)) << "row " << r;
    EXPECT_EQ(loaded.AttributeDump(r), unloaded.AttributeDump(r)) << "row " << r;
  }

  // The editor's screen drawn the same way from tmux's own capture, as the
  // README pictures are made.
  const std::string captured = screen.CaptureText();
  ASSERT_TRUE(screen.Last() == loaded) << "the screen changed after it was loaded:\n" << screen.Last().Dump();
  e2e::WriteFile(pictures.path + "/screen.txt", captured);
  const fs::path source = e2e::SourceDir();
  e2e::RunResult redrawn = e2e::RunCommand(
      pictures.path, "python3 " + e2e::Quote((source / "scripts" / "screen-to-bin.py").string()) +
                         " screen.txt screen.bin 3 && ansilove -q -t bin -c 80 -o screen.png screen.bin");
  ASSERT_EQ(redrawn.exitCode, 0) << redrawn.output;
  // Character 0 is drawn blank, as the editor shows it. The blink bit does
  // not change the picture: it is checked with the attributes above.
  const fs::path renderDir = source / "tests" / "render";
  ASSERT_EQ(e2e::RunCommand(renderDir.string(), "sh ensure-deps").exitCode, 0) << "npm ci in " << renderDir;
  // Cells 0..78 of the file are columns 1..79 of the editor.
  const std::string compareCells = e2e::Quote((renderDir / "compare-cells.mjs").string());
  e2e::RunResult compared =
      e2e::RunCommand(pictures.path, "node " + compareCells + " box.png screen.png 79 3 0 0 1 0");
  EXPECT_EQ(compared.exitCode, 0) << compared.output;
  LeaveChangedEditor(true, "Telerechnung-Sparer");
  Quit();

  LayoutConfig wanted = old;
  for (int r = 0; r < 3; ++r) {
    std::string chars, attrs;
    for (int i = 0; i < 79; ++i) {
      chars += static_cast<char>(bin[r][i].character ? bin[r][i].character : ' ');
      attrs += static_cast<char>(bin[r][i].attribute);
    }
    wanted.Rows[r].text.assign(chars);
    wanted.Rows[r].colours.assign(attrs);
  }
  EXPECT_EQ(LayoutDifferences(e2e::ReadFile(LayoutPath()), WithRecord(before, 0, wanted)), "");
}

// Ctrl+Enter on an entry opens its editor on the layout loaded last; YES
// stores that as the entry's own, NO stores nothing.
TEST_F(LayoutEditorTest, CtrlEnterCopiesTheLastLayoutIntoAnotherEntryOnlyWithYes) {
  const std::string before = e2e::ReadFile(LayoutPath());
  const LayoutConfig source = RecordOf(before, 0), target = RecordOf(before, 8);
  ASSERT_NE(BytesOf(source), BytesOf(target));
  StartSetup();
  OpenUserStatistics();
  OpenLayout(4, 4);
  const std::string title = cp437::ToUtf8(source.Rows[1].text.view());
  // Unchanged: Esc goes straight back.
  PressUntil({"Escape"}, [](const tmux::Grid& g) { return g.Contains("Telerechnung-Sparer"); });
  MoveBar(4, 13);  // "Treueste User"
  const tmux::Grid statistics = screen.Capture();
  OpenLayout(4, 13, "C-j");
  EXPECT_NE(screen.Last().Row(1).find(title), std::string::npos) << screen.Last().Dump();
  LeaveChangedEditor(false, "Telerechnung-Sparer");
  ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) { return g == statistics; }))
      << "not repainted as it was:\n" << screen.Last().Dump() << statistics.Dump();
  EXPECT_EQ(LayoutDifferences(e2e::ReadFile(LayoutPath()), before), "") << "NO wrote the layout";

  OpenLayout(4, 13, "C-j");
  LeaveChangedEditor(true, "Telerechnung-Sparer");
  Quit();
  EXPECT_EQ(LayoutDifferences(e2e::ReadFile(LayoutPath()), WithRecord(before, 8, source)), "");
}

TEST_F(LayoutEditorTest, LastCallersLayoutIsStoredPastTheEndOfAShortLayoutFile) {
  const std::string full = e2e::ReadFile(LayoutPath());
  ASSERT_GE(full.size(), 30 * kRecord);
  const std::string shortFile = full.substr(0, 30 * kRecord);
  e2e::WriteFile(LayoutPath(), shortFile);
  StartSetup();
  Open(20, 6, "Lastcallers");
  MoveBar(8, 13);
  PressUntil({"Enter"}, [](const tmux::Grid& g) {
    return g.Text(0, 13, 5) == "Name:" && g.Text(0, 15, 8) == "Load BIN" && g.Row(24).starts_with("Layout selber");
  });
  // The record is not in the file yet: an empty layout.
  for (int r = 0; r < 12; ++r) EXPECT_EQ(screen.Last().Text(1, r, 79), std::string(79, ' ')) << screen.Last().Dump();
  MoveBar(1, 0);
  PressUntil({"Enter"}, [](const tmux::Grid& g) { return g.Text(4, 21, 1) == "┌"; });
  screen.Type("Hallo");
  PressUntil({"Enter"}, [](const tmux::Grid& g) { return g.Text(1, 0, 5) == "Hallo" && g.Text(4, 21, 1) == " "; });
  MoveBar(0, 13);
  screen.Press({"Enter"});
  screen.Type("LAST");
  PressUntil({"Enter"}, [&](const tmux::Grid& g) { return g.Text(6, 13, 4) == "LAST" && g.Attribute(0, 13) == bar; });
  LeaveChangedEditor(true, "Flags:");
  Quit();

  LayoutConfig wanted;
  std::memset(&wanted, 0, sizeof wanted);
  wanted.Rows[0].text.assign("Hallo");
  wanted.Rows[0].colours.assign(std::string(5, '\x0F'));
  wanted.OutputName.assign("LAST");
  std::string expected = shortFile + std::string(12 * kRecord, '\0') + BytesOf(wanted);
  EXPECT_EQ(LayoutDifferences(e2e::ReadFile(LayoutPath()), expected), "");
}

// "Setup" under "Userbase": the list line typed and a bar colour set are
// configuration, saved by the exit dialog.
TEST_F(LayoutEditorTest, UserEditorListLineAndBarColourAreSavedWithTheConfiguration) {
  const std::string before = e2e::ReadFile(e2e::ConfigPath(bbs));
  StartSetup();
  Open(5, 10, "User Editor Color & Layout Setup");
  EXPECT_EQ(screen.Last().Text(0, 10, 6), "Bar 1:") << screen.Last().Dump();
  MoveBar(0, 7);
  PressUntil({"Enter"}, [](const tmux::Grid& g) { return g.Text(4, 21, 1) == "┌"; });
  screen.Type("%P %N");
  PressUntil({"Enter"}, [](const tmux::Grid& g) { return g.Text(0, 7, 5) == "%P %N" && g.Text(4, 21, 1) == " "; });
  MoveBar(0, 10);
  // Yellow on green, taken into the cell by Alt+A.
  PressUntil({"Enter", "C-Down", "C-Right", "C-Right", "M-a", "Enter"},
             [](const tmux::Grid& g) { return g.Attribute(7, 10) == 0x2E && g.Text(4, 21, 1) == " "; });
  EXPECT_EQ(screen.Last().Text(7, 10, 1), "■");
  Quit(true);

  SetupConfig wanted = e2e::ConfigOf(before);
  wanted.EditorListLine.text.assign("%P %N");
  wanted.EditorListLine.colours.assign(std::string(5, '\x0F'));
  wanted.BarColours[0].assign("\x2E");
  EXPECT_EQ(ConfigDifferences(e2e::ReadFile(e2e::ConfigPath(bbs)), wanted), "");
}

TEST_F(LayoutEditorTest, MenuBarColourSetOnItsFieldColoursTheMenusAndIsSaved) {
  constexpr int kNewBar = 0x4E;  // yellow on red
  ASSERT_NE(bar, kNewBar);
  const std::string before = e2e::ReadFile(e2e::ConfigPath(bbs));
  StartSetup();
  Open(61, 10, "Bar:");
  MoveBar(11, 12);
  PressUntil({"Enter", "C-Down", "C-Right", "C-Right", "C-Right", "C-Right", "M-a", "Enter"},
             [](const tmux::Grid& g) { return g.Attribute(11, 12) == kNewBar; });
  screen.Press({"Escape"});
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return g.Contains("Main Menu") && g.Attribute(61, 10) == kNewBar; }))
      << screen.Last().Dump();
  screen.Press({"Escape"});
  ASSERT_TRUE(screen.WaitForText("Save changes ?")) << screen.Last().Dump();
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return g.Attribute(22, 8) == kNewBar; })) << screen.Last().Dump();
  screen.Press({"Enter"});
  ASSERT_TRUE(screen.WaitForEnd()) << screen.Last().Dump();

  SetupConfig wanted = e2e::ConfigOf(before);
  wanted.BarColours[2].chars[0] = static_cast<char>(kNewBar);
  EXPECT_EQ(ConfigDifferences(e2e::ReadFile(e2e::ConfigPath(bbs)), wanted), "");

  tmux::Screen again;
  ASSERT_TRUE(setupscreen::Start(again, bbs));
  ASSERT_TRUE(again.WaitUntil([](const tmux::Grid& g) { return g.Contains("Main Menu") && g.Attribute(5, 6) == kNewBar; }))
      << again.Last().Dump();
}

}  // namespace
