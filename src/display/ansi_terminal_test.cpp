// The ANSI files on a real terminal: every sample layout and a page full of
// awkward colours are written as .ans, fed to a headless terminal emulator
// (tests/render), and the screen is compared cell by cell with the page.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/helpers.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "display/display_files.h"
#include "statistics/sample_layouts_fixture.h"
#include "support/fake_os.h"
#include "support/json_text.h"

namespace {

namespace fs = std::filesystem;

// PC colours keep blue in bit 0 and red in bit 2, ANSI the other way round: PC 1 (blue) becomes 4,
// PC 4 (red) becomes 1, and 0, 2, 5 and 7 stay.
constexpr int kAnsiOfPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// What the screen must show for one row: characters up to the colour
// string's length; colours where they can be seen (a blank shows only its
// background).
struct ScreenLine {
  std::string text;   // code page 437, 80 cells
  // The four are foreground, background, bright and blink; '?' stands where the value cannot be
  // told from the screen.
  std::string cells;  // 4 characters per cell
};

// Finds the last visible cell first and then describes all 80 cells, treating those behind it as
// blanks on black.
ScreenLine ExpectedLine(const uint8_t* chars, int count, std::string_view colours) {
  ScreenLine line{std::string(80, ' '), ""};
  int n = std::min<int>(static_cast<int>(colours.size()), count);
  int length = 0;
  // A space counts only when it has a background, so trailing spaces on black are cut while a
  // coloured bar at the end of a row stays.
  for (int i = 1; i <= n; ++i)
    if (chars[i - 1] != ' ' || (colours[i - 1] & 0x70)) length = i;
  for (int i = 1; i <= 80; ++i) {
    uint8_t a = i <= length ? static_cast<uint8_t>(colours[i - 1]) : 0;
    uint8_t ch = i <= length ? chars[i - 1] : ' ';
    std::string bg(1, static_cast<char>('0' + kAnsiOfPc[(a >> 4) & 7]));
    // Control codes such as the enter code have no fixed look, so all four marks become '?'; a
    // space still has its background compared.
    if (ch == ' ' || ch < 0x20) {
      line.cells += "?" + (ch < 0x20 ? std::string("?") : bg) + "??";
      continue;
    }
    line.text[i - 1] = static_cast<char>(ch);
    // Attribute 0x1E gives "3410": yellow 6 maps to 3, blue 1 maps to 4, bright is on and blink is
    // off.
    line.cells += std::string(1, static_cast<char>('0' + kAnsiOfPc[a & 7])) + bg +
                  ((a & 0x08) ? "1" : "0") + ((a & 0x80) ? "1" : "0");
  }
  return line;
}

// Builds the expected screen as JSON from the page itself and not from the encoder's output, so a
// mistake in the encoder cannot hide in both.
std::string Expectation(const DisplayDocument& document, const LayoutConfig& layout) {
  std::vector<ScreenLine> lines;
  int lastWithText = -1;
  for (int r = 0; !IsEndOfDocument(document, r); ++r) {
    const uint8_t* cells = DocumentRow(document, r);
    // The byte behind the last column names the layout row whose colours apply; an index out of
    // range means the row has no colours.
    int index = cells[kDocumentColumns];
    std::string_view colours = index < kLayoutRows ? layout.Rows[index].colours.view() : "";
    lines.push_back(ExpectedLine(cells, kDocumentColumns, colours));
    if (lines.back().text != std::string(80, ' ') || lines.back().cells.find_first_not_of("?0") != std::string::npos)
      lastWithText = r;
  }
  // Blank rows at the end are dropped, as the encoder drops them, and the prompt follows the last
  // visible row directly. With no visible row, -1 + 1 leaves an empty list.
  lines.resize(static_cast<size_t>(lastWithText + 1));
  if (!Config.EnterPrompt.text.empty()) {
    std::string text = Config.EnterPrompt.text.str() + "\x01";
    std::string colours = Config.EnterPrompt.colours.str();
    // The added enter code needs a colour of its own, or ExpectedLine would cut it off and demand
    // a black blank in its cell.
    if (!colours.empty()) colours += colours.back();
    lines.push_back(ExpectedLine(reinterpret_cast<const uint8_t*>(text.data()),
                                 static_cast<int>(text.size()), colours));
  }
  std::string json = "{\"lines\": [\n";
  for (size_t i = 0; i < lines.size(); ++i)
    json += "{\"text\": " + JsonString(cp437::ToUtf8(lines[i].text)) + ", \"cells\": " +
            JsonString(lines[i].cells) + "}" + (i + 1 < lines.size() ? ",\n" : "\n");
  return json + "]}\n";
}

// Values for every placeholder, with umlauts and box characters in the texts.
std::string SampleValue(ListKind kind, std::string_view code, int width, int rank) {
  // The factor spreads the ranks over numbers of different lengths, and the modulo keeps them to
  // five digits: rank 1 gives 7919, rank 12 gives 95028.
  if (width > 0) return FormatNumber(rank * 7919 % 99991, width);
  static const char* const names[] = {"Jürgen Müller", "Ärger Öztürk", "Björn Groß", "Zoë Ångström"};
  // Four names repeat, so the rank is appended to keep the entries apart.
  std::string name = cp437::FromUtf8(names[rank % 4]) + " " + std::to_string(rank);
  if (code == "%N" || code == "%H") return kind == kFileList && code == "%N" ? name + " (up)" : name;
  if (code == "%G") return cp437::FromUtf8("Köln-Mülheim");
  if (code == "%I" || code == "%O") return "12:3" + std::to_string(rank % 10);
  if (code == "%F" && kind == kFileList) return "TAVIK" + std::to_string(rank) + ".ZIP";
  if (code == "%F") return "NU-D-S";
  if (code == "%A") return cp437::FromUtf8("Spiele ░▒▓ Grafik");
  return "12-24-96";
}

void FillEverything(ListKind kind, DisplayDocument& document, int row,
                    const PlaceholderColumns& columns, int rank) {
  std::span<const Placeholder> set = PlaceholderSet(kind);
  // Placeholder i of the set belongs to columns[i]; both must keep the same order.
  for (size_t i = 0; i < set.size(); ++i) {
    std::string_view code(set[i].code, 2);
    PlaceValue(document, row, columns[i], SampleValue(kind, code, set[i].width, rank));
  }
}

// The page and its expectation must land in the same directory, so AnsiDir has to name the place
// that dir refers to.
void WriteCase(const DisplayDocument& document, const LayoutConfig& layout, const fs::path& dir) {
  WriteAnsiFile(document, layout);
  WriteHostBytes((dir / (layout.OutputName.str() + ".expect.json")).string(),
                 Expectation(document, layout));
}

// A page of hard cases: every background, bright and blink switched on and
// off, blanks in column 1, long blank runs, blank rows, all high characters.
LayoutConfig AwkwardLayout() {
  LayoutConfig layout;
  // Zeroed strings have length 0, so rows that are not set below stay empty and without colours.
  std::memset(&layout, 0, sizeof layout);
  layout.OutputName = "AWKWARD";
  auto row = [&](int r, std::string text, std::string colours) {
    layout.Rows[r].text = text;
    layout.Rows[r].colours = colours;
  };
  std::string all, allColours;
  for (int b = 0; b < 8; ++b)
    for (int f = 0; f < 8; f += 3) {
      all += static_cast<char>('A' + b) + std::string(1, static_cast<char>('a' + f));
      // Every third pair gets 0x88 added, bright and blink: background 1 with foreground 6 becomes
      // 0x9E. The next pair has neither, which forces the encoder through its reset each time.
      allColours += std::string(2, static_cast<char>(b << 4 | f | (f == 6 ? 0x88 : 0)));
    }
  row(0, all + "  x", allColours + "\x47\x07\x0E");
  // The gap of seven blanks lies inside one colour and is long enough for a cursor move instead of
  // spaces.
  row(1, "  Blank start, then       a long gap        and blanks on blue:     ",
      std::string(2, '\x1E') + std::string(40, '\x0A') + std::string(19, '\x0C') + std::string(7, '\x1F'));
  row(2, "", "");
  std::string high;
  // Runs from 0xB0 to 0xFE, 79 characters.
  for (int c = 0xB0; c < 0xB0 + 79; ++c) high += static_cast<char>(c);
  std::string rainbow;
  // Cycles through 1 to 15, leaving out 0, which would be black on black.
  for (int i = 0; i < 79; ++i) rainbow += static_cast<char>(1 + i % 15);
  row(3, high, rainbow);
  row(4, "Blink and back " + std::string(3, '\xDB') + " end",
      std::string(5, '\x8C') + std::string(10, '\x0F') + std::string(3, '\x9E') + std::string(4, '\x07'));
  row(5, "No colours at all", "");
  // The text has 12 characters but the colours reach 32, so 20 blanks on a background must remain
  // visible.
  row(6, "Trailing bar", std::string(12, '\x07') + std::string(20, '\x60'));
  return layout;
}

bool NodeModulesReady(const fs::path& renderDir) {
  std::string command = "sh '" + (renderDir / "ensure-deps").string() + "'";
  return std::system(command.c_str()) == 0;
}

std::string RunCheck(const fs::path& renderDir, const fs::path& dir, int& exitCode) {
  fs::path log = dir / "check.log";
  // The error stream is redirected after the output, so both end up in the log that a failing test
  // prints.
  std::string command = "node '" + (renderDir / "check-ansi.mjs").string() + "' '" + dir.string() +
                        "' >'" + log.string() + "' 2>&1";
  int status = std::system(command.c_str());
  // A process ended by a signal has no exit code; -1 keeps it from passing as success.
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return ReadHostBytes(log.string());
}

TEST(AnsiOnATerminal, ScreenShowsThePagesCharactersAndColours) {
  fs::path renderDir = layout_test::SourceDir() / "tests" / "render";
  ASSERT_TRUE(fs::exists(renderDir / "check-ansi.mjs")) << renderDir;
  ASSERT_TRUE(NodeModulesReady(renderDir)) << "npm ci in " << renderDir << " failed";

  ScopedFakeOs fake;
  fs::create_directories(fake->Host("OUT"));
  fs::path out = fake->Host("OUT");
  AnsiDir = "C:\\OUT\\";
  Config.VideoPreparation = 1;
  Config.EnterPrompt.text = cp437::FromUtf8("  ■ Weiter mit <Enter> ");
  // The length is taken from the stored text, where the square is one byte, and not from the UTF-8
  // literal, where it is three.
  Config.EnterPrompt.colours = std::string(Config.EnterPrompt.text.size(), '\x1E');

  std::vector<uint8_t> memory(kStatisticsDocumentRows * kDocumentRowSize);
  DisplayDocument document = DocumentAt(memory.data(), kStatisticsDocumentRows);

  // Every layout of the sample BBS, filled with twelve entries.
  int written = 0;
  for (layout_test::SampleLayout& sample : layout_test::ReadSampleLayouts()) {
    ListKind kind = LayoutKind(sample.record);
    // Twenty lines leave room for all twelve entries.
    if (sample.layout.ListLength == 0) sample.layout.ListLength = 20;
    auto fill = [kind](DisplayDocument& d, int row, const PlaceholderColumns& c, int rank) {
      FillEverything(kind, d, row, c, rank);
    };
    ASSERT_TRUE(RenderStatisticsList(document, sample.layout, kind, 12, fill)) << sample.file;
    // The next layout reuses the same document, so each page must be written before the loop goes
    // on.
    WriteCase(document, sample.layout, out);
    ++written;
  }
  EXPECT_EQ(written, 40);

  LayoutConfig awkward = AwkwardLayout();
  ClearDocument(document);
  for (int r = 0; r < 7; ++r) PlaceTemplateRow(document, r, awkward, r);
  PlaceTemplateRow(document, 7, awkward, 2);  // blank rows at the end are dropped
  WriteCase(document, awkward, out);

  int exitCode = 0;
  std::string log = RunCheck(renderDir, out, exitCode);
  EXPECT_EQ(exitCode, 0) << log;
  // The 40 sample layouts and the awkward page make 41; the count also catches a file the checker
  // did not pick up.
  EXPECT_NE(log.find("41 files checked, 0 failed"), std::string::npos) << log;
}

}  // namespace
