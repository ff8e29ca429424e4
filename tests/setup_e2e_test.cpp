// The full-screen setup program as a sysop uses it: started on a terminal of
// 80 x 25 or 80 x 50 rows on a sample BBS, driven by keys, read back by text
// and colour, and its configuration file compared byte for byte.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <thread>

#include "e2e_support.h"
#include "setup_screen.h"
#include "tmux_screen.h"

namespace {

using namespace std::chrono_literals;

constexpr int kBoxColour = 0x1F;   // frame and texts of the default menu style
constexpr int kHelpColour = 0x0F;  // help lines start bright white on black

// ---- Helpers: the program on its terminal ----

bool OptionIn(const std::string& bytes, int bit) {
  // Bit 20, for example, is bit 4 of byte 2. The cast keeps a byte above 0x7F from being
  // sign-extended before the shift.
  return (static_cast<uint8_t>(bytes[offsetof(SetupConfig, OptionBits) + bit / 8]) >> (bit % 8)) & 1;
}

// The UTF-8 characters of a text, one a screen cell.
std::vector<std::string> CodePoints(std::string_view text) {
  // A byte of the form 10xxxxxx continues the character before it, so the three bytes of "√"
  // become one entry. A continuation byte at the very start opens an entry of its own, as there is
  // no last one to extend.
  std::vector<std::string> out;
  for (unsigned char c : text)
    if ((c & 0xC0) != 0x80 || out.empty())
      out.emplace_back(1, static_cast<char>(c));
    else
      out.back() += static_cast<char>(c);
  return out;
}

int Cells(std::string_view text) { return static_cast<int>(CodePoints(text).size()); }

// A text padded with blanks to `width` cells.
std::string Padded(const std::string& text, int width) {
  // Without the lower bound of 0, a text longer than `width` would give a negative count, which
  // turns into a huge size_t.
  return text + std::string(static_cast<size_t>(std::max(0, width - Cells(text))), ' ');
}

// Comparing the full 80 columns also catches the tail of a longer help text that was not wiped.
std::string HelpRow(const std::string& help) { return Padded(help, 80); }

::testing::AssertionResult HasBar(const tmux::Grid& g, int column, int row, int width, int colour) {
  // Checks every cell of the bar and then the neighbour on either side, so a bar that is too long
  // fails as well as one that is too short. Neighbours outside the grid are skipped.
  for (int c = column; c < column + width; ++c)
    if (g.Attribute(c, row) != colour)
      return ::testing::AssertionFailure() << "no bar at column " << c << ", row " << row << "\n"
                                           << g.Dump() << "row " << row << ": " << g.AttributeDump(row);
  for (int c : {column - 1, column + width})
    if (c >= 0 && c < g.columns && g.Attribute(c, row) == colour)
      return ::testing::AssertionFailure()
             << "bar wider than " << width << " at column " << c << ", row " << row << "\n"
             << g.Dump() << "row " << row << ": " << g.AttributeDump(row);
  return ::testing::AssertionSuccess();
}

// Looks at the two end cells only, which is enough to wait for a bar. HasBar makes the strict
// check once the screen has arrived and says which cell is wrong.
bool BarAt(const tmux::Grid& g, int column, int row, int width, int colour) {
  return g.Attribute(column, row) == colour && g.Attribute(column + width - 1, row) == colour;
}

// If the modes could not be read, the other values mean nothing, so the first check is fatal. It
// leaves this helper only; the calling test goes on.
void ExpectTerminalRestored(const tmux::EndOfRun& end) {
  ASSERT_TRUE(end.valid) << "the pane's modes at the end were not read";
  EXPECT_FALSE(end.alternateScreen) << end.screen.Dump();
  EXPECT_FALSE(end.keypadMode) << end.screen.Dump();
  EXPECT_TRUE(end.cursorVisible) << end.screen.Dump();
}

// Offsets past the end of the shorter string count as changed: "abc" against "abXd" gives 2 and 3.
std::vector<size_t> ChangedOffsets(const std::string& a, const std::string& b) {
  std::vector<size_t> changed;
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i)
    if (i >= a.size() || i >= b.size() || a[i] != b[i]) changed.push_back(i);
  return changed;
}

// The checksum covers the whole record, its own field included, so that field must hold the
// placeholder while the sum is computed. The stored value is therefore taken out first.
bool CrcValid(const std::string& bytes) {
  SetupConfig config = e2e::ConfigOf(bytes);
  uint32_t stored = config.Crc;
  config.Crc = SetupConfigPlaceholder;
  return bytes.size() == sizeof config && Crc32Block(&config, sizeof config) == stored;
}

struct Stored {
  size_t offset;
  std::string bytes;
};

// The saved file is the former one with the expected bytes and a fresh save
// stamp: version, time and date of the save, checksum.
void ExpectSaved(const std::string& before, const std::string& after, std::vector<Stored> expected) {
  // Must be fatal and come first, because the loop below indexes `after` with offsets that would
  // lie outside a shorter file.
  ASSERT_EQ(after.size(), kSetupConfigSize);
  EXPECT_TRUE(CrcValid(after));
  std::string wanted = before;
  // Each replacement has the length of what it replaces, so the bytes behind it keep their
  // offsets.
  for (const Stored& s : expected) wanted.replace(s.offset, s.bytes.size(), s.bytes);
  for (size_t offset : ChangedOffsets(wanted, after))
    EXPECT_TRUE(e2e::IsSaveStamp(offset)) << "byte " << offset << " is " << int(static_cast<uint8_t>(after[offset]))
                                     << ", expected " << int(static_cast<uint8_t>(wanted[offset]));
  // The loop above lets any value pass in the bytes of the save stamp, so the version and the date
  // need checks of their own.
  SetupConfig saved = e2e::ConfigOf(after);
  EXPECT_EQ(saved.Version, 3);
  // The save was moments ago: today, or yesterday when midnight came between.
  const std::time_t now = std::time(nullptr);
  bool dated = false;
  // A save at 23:59:58 that is checked at 00:00:03 still matches, since five minutes earlier was
  // the former day. tm_year counts from 1900 and tm_mon from 0, hence the additions.
  for (std::time_t t : {now, now - 300}) {
    std::tm day{};
    localtime_r(&t, &day);
    dated |= saved.LastRunDate.year == day.tm_year + 1900 && saved.LastRunDate.month == day.tm_mon + 1 &&
             saved.LastRunDate.day == day.tm_mday;
  }
  EXPECT_TRUE(dated) << saved.LastRunDate.day << "." << saved.LastRunDate.month << "." << saved.LastRunDate.year;
}

// ---- The main menu ----

struct MainEntry {
  const char* label;
  // Cells are counted from 0, as on the 25-row screen. The width is that of the bar, not of the
  // label: "Setup" has 5 characters in a bar of 11.
  int column, row, width;
  const char* help;
};

// The first entry must stay "User Editor": it is where the bar starts, the default of
// WaitForMainMenu and what Entry returns when nothing matches. The no-break spaces belong to the
// expected text; a plain blank in their place would make the comparison fail.
constexpr MainEntry kMainMenu[] = {
    {"User Editor", 5, 6, 11, "User editor with online sorting and searching functions"},
    {"User Global", 5, 7, 11, "Change settings of a group of users"},
    {"User Sorter", 5, 8, 11, "Sort and pack the userbase"},
    {"Setup", 5, 10, 11, "Change layout of the User Editor"},
    {"Lastcallers", 20, 6, 15, "Define the\u00A0layout\u00A0of\u00A0your lastcallers"},
    {"User Statistics", 20, 7, 15, "Define the\u00A0layout\u00A0of\u00A0your User Statistics"},
    {"File\u00A0Statistics", 20, 8, 15, "Define the layout of your File Statistics"},
    {"Setup", 20, 10, 15, "Set up the Statistics"},
    {"Level Manager", 41, 6, 13, "Reward a user for his upload activities with a better security level"},
    {"Messages", 41, 7, 13, "Send messages to users on certain events"},
    {"Event", 41, 8, 13, "What to do on the daily event"},
    {"Directories", 61, 6, 11, "Directories of all files needed"},
    {"Auto\u00A0Config", 61, 7, 11, "Read the config.ra file (needs RA environment variable)"},
    {"Web", 61, 8, 11, "Die Listen als Webseiten und JSON-Dateien"},
    {"Setup", 61, 10, 11, "Set\u00A0up\u00A0the\u00A0Menu style"},
};

// The label alone is not enough, since "Setup" stands in columns 5, 20 and 61. A pair that is not
// in the table gives the first entry and no error, so labels must be written exactly as there,
// no-break spaces included.
const MainEntry& Entry(std::string_view label, int column) {
  for (const MainEntry& e : kMainMenu)
    if (label == e.label && column == e.column) return e;
  return kMainMenu[0];
}

// The menu moves down by 7 rows on the tall screen, while the help stays on the last row, 24 or 49
// counted from 0. The sub-menus have shifts of their own.
int MainShift(int rows) { return rows >= 50 ? 7 : 0; }
int HelpLine(int rows) { return rows >= 50 ? 49 : 24; }

// A row inside the main menu's box (columns 2 to 74) with the labels of that row.
std::string MainMenuRow(int row) {
  // One string per cell, because a frame character or an umlaut takes several bytes but a single
  // column. Row 9 has no entry and so comes out as the two frame lines with blanks between them.
  std::vector<std::string> cells(80, " ");
  cells[2] = cells[74] = "│";
  for (const MainEntry& e : kMainMenu)
    if (e.row == row)
      for (size_t i = 0; const std::string& ch : CodePoints(e.label)) cells[static_cast<size_t>(e.column) + i++] = ch;
  std::string out;
  for (const std::string& c : cells) out += c;
  return out;
}

// Asks for the bar and the help text together: a capture may fall between the drawing of the two,
// and only both show that the move is complete.
bool ShowsBarOn(const tmux::Grid& g, const MainEntry& e, int rows, int colour) {
  return BarAt(g, e.column, e.row + MainShift(rows), e.width, colour) && g.Row(HelpLine(rows)) == HelpRow(e.help);
}

bool WaitForMainMenu(tmux::Screen& screen, int rows, int colour, const MainEntry& on = kMainMenu[0]) {
  return screen.WaitUntil([&](const tmux::Grid& g) { return ShowsBarOn(g, on, rows, colour); });
}

// The strict counterpart of ShowsBarOn, to be called once the wait has succeeded: it checks each
// cell of the bar, the label and the colour of the help line, and reports them one by one.
void ExpectMainMenuBar(const tmux::Grid& g, const MainEntry& e, int rows, int colour) {
  const int row = e.row + MainShift(rows);
  EXPECT_TRUE(HasBar(g, e.column, row, e.width, colour));
  EXPECT_EQ(g.Text(e.column, row, Cells(e.label)), e.label);
  EXPECT_EQ(g.Row(HelpLine(rows)), HelpRow(e.help)) << g.Dump();
  EXPECT_EQ(g.Attribute(0, HelpLine(rows)), kHelpColour) << g.AttributeDump(HelpLine(rows));
}

// GoogleTest builds a new object for each test, so each has its own sample board and its own
// terminal, and a changed configuration does not reach the next test.
class SetupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    E2E_NEED_TOOL(tmux::Screen::Available(), "tmux");
    ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
    // Read before the program starts, as the reference for what a run changed or left alone.
    original = e2e::ReadFile(e2e::ConfigPath(bbs));
  }

  // Starts the setup and waits for its main menu.
  void OpenSetup(int rows) {
    ASSERT_TRUE(setupscreen::Start(screen, bbs, {}, rows)) << screen.Last().Dump();
    // The bar colour comes from the board's configuration, so a test that changes the colour must
    // do it before this call.
    ASSERT_TRUE(WaitForMainMenu(screen, rows, e2e::MenuBarColour(bbs))) << screen.Last().Dump();
  }

  // The program ends with exit code 0 and its closing line on a restored terminal.
  void ExpectNormalEnd() {
    // The exit status and the final screen are only there once the program has ended, so the wait
    // comes first.
    ASSERT_TRUE(screen.WaitForEnd()) << screen.Last().Dump();
    EXPECT_EQ(screen.ExitStatus(), 0) << screen.Last().Dump();
    tmux::EndOfRun end = screen.End();
    EXPECT_TRUE(end.screen.Contains("TAVIK!RA beendet")) << end.screen.Dump();
    ExpectTerminalRestored(end);
  }

  // Members are destroyed in reverse order, so the screen goes before the board that its program
  // was started on.
  e2e::SampleBbs bbs;
  tmux::Screen screen;
  std::string original;
};

struct StartCase {
  const char* name;
  int rows;
  int barColour;  // 0: the sample's own
};
// GoogleTest finds this by the type of the parameter and prints the name in its messages;
// otherwise it would show the bytes of the struct.
void PrintTo(const StartCase& c, std::ostream* os) { *os << c.name; }

class SetupMainMenu : public SetupTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(SetupMainMenu, OpensOnUserEditorAndTheBarFollowsTheArrowKeys) {
  const StartCase& c = GetParam();
  // Has to happen before the colour is read on the next line and before the program starts. The
  // value 0x4E means yellow (14) on red (4).
  if (c.barColour)
    e2e::ChangeConfig(bbs,
                      [&](SetupConfig& config) { config.BarColours[2].chars[0] = static_cast<char>(c.barColour); });
  const int bar = e2e::MenuBarColour(bbs), shift = MainShift(c.rows);
  OpenSetup(c.rows);
  tmux::Grid g = screen.Last();

  // The box from (2, 2) to (74, 12), shifted down on a tall screen.
  EXPECT_TRUE(screen.State().alternateScreen);
  int column = 0, row = 0;
  ASSERT_TRUE(g.Find("Main Menu", &column, &row)) << g.Dump();
  EXPECT_EQ(row, 2 + shift) << g.Dump();
  EXPECT_EQ(g.Text(2, 2 + shift, 1), "┌") << g.Dump();
  EXPECT_EQ(g.Text(74, 2 + shift, 1), "┐") << g.Dump();
  EXPECT_EQ(g.Text(2, 12 + shift, 1), "└") << g.Dump();
  EXPECT_EQ(g.Text(74, 12 + shift, 1), "┘") << g.Dump();
  std::string heads = g.Row(4 + shift);
  // Each search starts where the last heading was found, which checks the order from left to
  // right. A missing heading leaves `at` alone, so the others are still looked for.
  size_t at = 0;
  for (const char* head : {"Userbase", "Statistics", "Maintenance", "Tavik!RA"}) {
    size_t found = heads.find(head, at);
    EXPECT_NE(found, std::string::npos) << head << " missing or out of order in row " << 4 + shift << "\n" << g.Dump();
    if (found != std::string::npos) at = found;
  }
  // Whole rows are compared, so stray characters beside the box show up too. Row 9 is the empty
  // one between the entries and the "Setup" line.
  for (int r : {6, 7, 8, 9, 10}) EXPECT_EQ(g.Row(r + shift), MainMenuRow(r)) << g.Dump();
  // "User Global" is not selected at this point, so its first cell must have the plain colour of
  // the box.
  EXPECT_EQ(g.Attribute(5, 7 + shift), kBoxColour) << g.AttributeDump(7 + shift);
  ExpectMainMenuBar(g, kMainMenu[0], c.rows, bar);

  // Right and Left go to the neighbour on the same row; past the last item
  // (or the first) they go on in the row below (or above) that has one.
  struct Step {
    const char* key;
    const char* label;
    int column;
  };
  // Up and Down follow the columns and wrap round: Up from the first entry reaches "Setup" at 61,
  // and Down from "Event" at 41, which has nothing below it, goes to "Directories" at the top of
  // the next column. Right from "Web" in row 8 skips the empty row 9 and lands on "Setup" at 5.
  const Step steps[] = {
      {"Up", "Setup", 61},          {"Down", "User Editor", 5},
      {"Down", "User Global", 5},   {"Left", "Directories", 61},
      {"Right", "User Global", 5},  {"Right", "User Statistics", 20},
      {"Left", "User Global", 5},   {"Up", "User Editor", 5},
      {"Right", "Lastcallers", 20}, {"Right", "Level Manager", 41},
      {"Down", "Messages", 41},     {"Down", "Event", 41},
      {"Right", "Web", 61},         {"Right", "Setup", 5},
      {"Left", "Web", 61},          {"Left", "Event", 41},
      {"Down", "Directories", 61},  {"Down", "Auto\u00A0Config", 61},
      {"Down", "Web", 61},          {"Down", "Setup", 61},
      {"Right", "User Editor", 5},
  };
  const MainEntry* from = &kMainMenu[0];
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.key) + " from " + from->label + " (" + std::to_string(from->column) + ")");
    const MainEntry& to = Entry(step.label, step.column);
    screen.Press({step.key});
    // The next key is sent only after this one has taken effect, so a wrong move is reported at
    // the step that made it. A miss is fatal, because all later steps start from here.
    ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& now) { return ShowsBarOn(now, to, c.rows, bar); }))
        << "expected the bar on " << to.label << " at " << to.column << ", " << to.row + shift << "\n"
        << screen.Last().Dump();
    ExpectMainMenuBar(screen.Last(), to, c.rows, bar);
    from = &to;
  }
}

// The case names become part of the test names, so they may hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(SetupScreens, SetupMainMenu,
                         ::testing::Values(StartCase{"Rows25", 25, 0}, StartCase{"Rows50", 50, 0},
                                           StartCase{"Rows25OwnBarColour", 25, 0x4E}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Check boxes, leaving and walking through the sub-menus ----

struct EventCheck {
  const char* label;
  // The row is that of the 25-row screen, and the bit is a number within OptionBits as OptionIn
  // takes it.
  int row, bit;
  const char* help;
};

constexpr EventCheck kEventChecks[] = {
    {"Statistiken", 5, 20, "Beim Event Statistiken erstellen"},
    {"Auslastungsgraph", 6, 21, "Auslastungsgraph erstellen"},
    {"Automatischer Levelupdater", 8, 22, "Userlevel beim Event automatisch Updaten"},
    {"Nachricht bei neuem Level", 9, 23,
     "Nachricht an User, die einen besseren oder schlechteren Level bekommen haben"},
    {"Userbase Sortieren", 11, 24, "Userbase Sortieren [Für Stats der letzten x Tage: Statt RAUSER benutzen !]"},
    {"Geburtstagsgruß", 13, 25, "Geburtstagsgrüße verschicken"},
    {"Neuuserbegrüßung", 14, 26, "Neuuser mit Nachricht begrüßen"},
};
// The check mark stands in the first cell of the bar, so the same column serves for finding the
// bar and for reading the mark.
constexpr int kEventColumn = 12, kEventWidth = 26;

const char* Mark(bool on) { return on ? "√" : "·"; }

class SetupSubMenus : public SetupTest, public ::testing::WithParamInterface<int> {};

TEST_P(SetupSubMenus, CheckBoxesToggleEscReturnsAndPgDnOpensTheNextEntry) {
  const int rows = GetParam(), bar = e2e::MenuBarColour(bbs);
  // These boxes move by 10 rows on the tall screen, the main menu by 7, so the two shifts must not
  // be mixed.
  const int shift = rows >= 50 ? 10 : 0;  // the Event and Directories boxes
  OpenSetup(rows);
  const MainEntry& event = Entry("Event", 41);
  // From "User Editor" over "Lastcallers", "Level Manager" and "Messages" to "Event".
  screen.Press({"Right", "Right", "Down", "Down"});
  ASSERT_TRUE(WaitForMainMenu(screen, rows, bar, event)) << screen.Last().Dump();
  screen.Press({"Enter"});
  auto eventBoxOpen = [&](const tmux::Grid& g) {
    return g.Row(3 + shift).find("Event [Parameter: -E]") != std::string::npos;
  };
  ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) {
    return eventBoxOpen(g) && BarAt(g, kEventColumn, 5 + shift, kEventWidth, bar);
  })) << screen.Last().Dump();
  tmux::Grid g = screen.Last();
  EXPECT_TRUE(HasBar(g, kEventColumn, 5 + shift, kEventWidth, bar));
  EXPECT_EQ(g.Row(HelpLine(rows)), HelpRow(kEventChecks[0].help)) << g.Dump();
  for (const EventCheck& check : kEventChecks) {
    // The marks on the screen are compared with the bits of the file as it was before the start,
    // so the sample may have any of them on or off.
    EXPECT_EQ(g.Text(kEventColumn, check.row + shift, 1), Mark(OptionIn(original, check.bit))) << check.label << "\n"
                                                                                               << g.Dump();
    EXPECT_NE(g.Row(check.row + shift).find(check.label), std::string::npos) << check.label << "\n" << g.Dump();
  }

  // Space and Enter both flip a check box; twice is as before.
  struct Toggle {
    int item;
    const char* key;
    bool on;
  };
  // Both options are flipped and flipped back, once beginning with Space and once with Enter. The
  // configuration thus ends as it began, which the exit without a question at the end of this test
  // depends on.
  const bool first = OptionIn(original, kEventChecks[0].bit), second = OptionIn(original, kEventChecks[1].bit);
  for (const Toggle& t : {Toggle{0, "Space", !first}, Toggle{0, "Enter", first}, Toggle{1, "Enter", !second},
                          Toggle{1, "Space", second}}) {
    const EventCheck& check = kEventChecks[t.item];
    SCOPED_TRACE(std::string(t.key) + " on " + check.label);
    // The bar stays on the item after a toggle, so Down is needed only for the step from the first
    // check box to the second.
    if (!BarAt(screen.Capture(), kEventColumn, check.row + shift, kEventWidth, bar)) {
      screen.Press({"Down"});
      ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& now) {
        return BarAt(now, kEventColumn, check.row + shift, kEventWidth, bar) &&
               now.Row(HelpLine(rows)) == HelpRow(check.help);
      })) << screen.Last().Dump();
    }
    screen.Press({t.key});
    // Not fatal, so that the remaining toggles are still tried and reported.
    EXPECT_TRUE(screen.WaitUntil([&](const tmux::Grid& now) {
      return now.Text(kEventColumn, check.row + shift, 1) == Mark(t.on);
    })) << screen.Last().Dump();
  }

  // Esc: back in the main menu, the bar where it was.
  screen.Press({"Escape"});
  // Asks for the Event box to be gone as well as for the bar in the menu, so a half-drawn screen
  // does not count.
  ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& now) {
    return !eventBoxOpen(now) && ShowsBarOn(now, event, rows, bar);
  })) << screen.Last().Dump();
  for (int r : {6, 7, 8, 9, 10})
    EXPECT_EQ(screen.Last().Row(r + MainShift(rows)), MainMenuRow(r)) << screen.Last().Dump();
  ExpectMainMenuBar(screen.Last(), event, rows, bar);

  // PgDn leaves Event and opens Directories without another key.
  screen.Press({"Enter"});
  ASSERT_TRUE(screen.WaitUntil(eventBoxOpen)) << screen.Last().Dump();
  screen.Press({"PgDn"});
  // Waits for the title and for the bar on the first field, which together show that the new box
  // is open and ready for keys.
  ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& now) {
    return now.Row(4 + shift).find("Directories") != std::string::npos && BarAt(now, 3, 6 + shift, 8, bar);
  })) << screen.Last().Dump();
  g = screen.Last();
  EXPECT_EQ(g.Row(HelpLine(rows)), HelpRow("Systempfad mit config.ra und files.ra")) << g.Dump();
  // The field is read over its full 66 cells, so anything left behind the short path would be
  // found.
  EXPECT_EQ(g.Text(12, 6 + shift, 66), Padded("C:\\RA", 66)) << g.Dump();

  screen.Press({"Escape"});
  // The bar has to be on "Directories" now and no longer on "Event": the main menu follows the
  // change that PgDn made.
  ASSERT_TRUE(WaitForMainMenu(screen, rows, bar, Entry("Directories", 61))) << screen.Last().Dump();
  // Each box flipped twice: nothing changed, so Esc ends without a question.
  screen.Press({"Escape"});
  ExpectNormalEnd();
  EXPECT_FALSE(screen.End().screen.Contains("Save changes")) << screen.End().screen.Dump();
  EXPECT_EQ(e2e::ReadFile(e2e::ConfigPath(bbs)), original);
}

INSTANTIATE_TEST_SUITE_P(SetupScreens, SetupSubMenus, ::testing::Values(25, 50),
                         [](const auto& info) { return "Rows" + std::to_string(info.param); });

// ---- Fields: typed, shown and saved ----

struct Edit {
  int column, row;    // the item's bar, on the short screen
  // The first Enter opens the field and the second one ends the input.
  std::string typed;  // Enter, the text, Enter; empty: only `key`
  const char* key = "Enter";
};

struct Shown {
  int column, row, width;  // on the short screen
  std::string text;
};

struct FieldCase {
  const char* name;
  const char* entry;  // in the main menu
  int entryColumn;
  // The keys begin at "User Editor", where the bar stands after the start, and end with the Enter
  // that opens the box.
  std::vector<std::string> open;  // from "User Editor"
  int titleRow;
  const char* title;
  // How far this box moves down on the 50-row screen. Each box has its own value, here 0, 16 or
  // 10, and it applies to the title, the edits and the shown texts alike.
  int tallShift;
  std::vector<Edit> edits;
  std::vector<Shown> shown;
  std::vector<Stored> stored;
};
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.name; }

// A string[capacity] as the record holds it: length byte, text, zeros.
std::string StringBytes(const std::string& text, size_t capacity) {
  // "Am Ort" with capacity 8 gives the length 6, the six characters and two zeros, nine bytes in
  // all. The text must not be longer than the capacity, or the unsigned subtraction wraps round.
  return std::string(1, static_cast<char>(text.size())) + text + std::string(capacity - text.size(), '\0');
}

// Numbers are stored low byte first: 65535 is FF FF and area 1 is 01 00. The latter needs an
// explicit length, since a plain literal would end at the zero. The path fields start in row 6, so
// rows 9 and 11 are the elements 3 and 5 of SystemPaths. A path fills columns 12 to 77, and the
// blank at 78 shows that the surplus characters did not run over.
const FieldCase kFieldCases[] = {
    {"Lastcallers",
     "Lastcallers",
     20,
     {"Right", "Enter"},
     3,
     "Lastcallers",
     0,
     // Blanks around the text are dropped; a word number stops at 65535.
     {{8, 15, " Am Ort "}, {8, 17, "70000"}},
     {{16, 15, 8, "Am Ort  "}, {19, 17, 5, "65535"}},
     {{offsetof(SetupConfig, LocalConnectText), StringBytes("Am Ort", 8)},
      {offsetof(SetupConfig, GroupLevels), "\xFF\xFF"}}},
    {"Messages",
     "Messages",
     41,
     {"Right", "Right", "Down", "Enter"},
     1,
     "Messages",
     16,
     // Choosing "Handle" clears "Name"; area 0 does not exist and becomes 1.
     {{3, 4, "", "Space"}, {3, 9, "0"}},
     {{3, 3, 1, "·"}, {3, 4, 1, "√"}, {18, 9, 4, "1   "}},
     {{offsetof(SetupConfig, MessageAddressing), "\x02"},
      {offsetof(SetupConfig, MessageAreas), std::string("\x01\x00", 2)}}},
    {"Directories",
     "Directories",
     61,
     {"Right", "Right", "Right", "Enter"},
     4,
     "Directories",
     10,
     // Paths are capitals as they are typed; 70 characters stop at 66.
     {{3, 9, "c:\\bbs\\rip\\"}, {3, 11, std::string(70, 'x')}},
     {{12, 9, 66, Padded("C:\\BBS\\RIP\\", 66)}, {12, 11, 66, std::string(66, 'X')}, {78, 11, 1, " "}},
     {{offsetof(SetupConfig, SystemPaths) + 3 * sizeof(String<66>), StringBytes("C:\\BBS\\RIP\\", 66)},
      {offsetof(SetupConfig, SystemPaths) + 5 * sizeof(String<66>), StringBytes(std::string(66, 'X'), 66)}}},
};

class SetupFields : public SetupTest, public ::testing::WithParamInterface<std::tuple<FieldCase, int>> {};

TEST_P(SetupFields, TypedValuesShowAsStoredAndYesSavesThem) {
  const auto& [c, rows] = GetParam();
  const int bar = e2e::MenuBarColour(bbs), shift = rows >= 50 ? c.tallShift : 0;
  OpenSetup(rows);
  // Sent in one go from the main menu; the wait for the title then shows whether they led to the
  // right box.
  screen.Press(c.open);
  ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) {
    return g.Row(c.titleRow + shift).find(c.title) != std::string::npos;
  })) << screen.Last().Dump();

  for (const Edit& e : c.edits) {
    SCOPED_TRACE("field at " + std::to_string(e.column) + ", " + std::to_string(e.row + shift));
    ASSERT_TRUE(tmux::MoveBarTo(screen, e.column, e.row + shift, bar)) << screen.Last().Dump();
    // The bar is on the field even before the first key, so its colour alone would end the wait
    // below at once. The grid taken here lets the wait ask for a change of the screen as well.
    tmux::Grid before = screen.Capture();
    if (e.typed.empty()) {
      screen.Press({e.key});
    } else {
      screen.Press({"Enter"});
      screen.Type(e.typed);
      screen.Press({"Enter"});
    }
    // Done when the bar is back on the field.
    EXPECT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) {
      // While a text is being typed the screen already differs from `before`; the bar's colour on
      // the field is the second condition, which tells that the input is over.
      return !(g == before) && g.Attribute(e.column, e.row + shift) == bar;
    })) << screen.Last().Dump();
  }
  auto allShown = [&](const tmux::Grid& g) {
    for (const Shown& s : c.shown)
      if (g.Text(s.column, s.row + shift, s.width) != s.text) return false;
    return true;
  };
  // Waits for all texts together, as the last field may still be redrawn. The loop after it
  // repeats the comparison one by one, so that a failure names the position and both texts.
  EXPECT_TRUE(screen.WaitUntil(allShown, 3s)) << screen.Last().Dump();
  for (const Shown& s : c.shown)
    EXPECT_EQ(screen.Last().Text(s.column, s.row + shift, s.width), s.text)
        << "at " << s.column << ", " << s.row + shift << "\n"
        << screen.Last().Dump();

  screen.Press({"Escape"});
  // Leaving the box must lead back to the entry it was opened from; from there the next Escape
  // asks to end the program.
  ASSERT_TRUE(WaitForMainMenu(screen, rows, bar, Entry(c.entry, c.entryColumn))) << screen.Last().Dump();
  screen.Press({"Escape"});
  ASSERT_TRUE(screen.WaitForText("Save changes ?")) << screen.Last().Dump();
  // The question and its buttons may arrive in different captures. Enter must wait until "YES" at
  // (22, 8) has the bar, because it confirms the selected button.
  ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) { return BarAt(g, 22, 8, 3, bar); })) << screen.Last().Dump();
  screen.Press({"Enter"});
  ExpectNormalEnd();
  // Compares the entire file, so a field that changed without being edited fails the test too.
  ExpectSaved(original, e2e::ReadFile(e2e::ConfigPath(bbs)), c.stored);
}

INSTANTIATE_TEST_SUITE_P(SetupScreens, SetupFields,
                         ::testing::Combine(::testing::ValuesIn(kFieldCases), ::testing::Values(25, 50)),
                         [](const auto& info) {
                           // Gives names such as "LastcallersRows25", which keeps the two screen
                           // sizes of a case apart.
                           return std::string(std::get<0>(info.param).name) + "Rows" +
                                  std::to_string(std::get<1>(info.param));
                         });

// ---- The exit flow ----

struct ExitCase {
  const char* name;
  int rows;
  bool change;                     // flip "Statistiken" in the Event box first
  // With a change made, the keys start inside the Event box: the first Escape closes it and the
  // second asks to end. "M-x" is tmux's way of writing Alt+X and is sent from the box directly.
  std::vector<std::string> leave;  // the keys that ask to end
  const char* answer;              // "YES", "NO" or nullptr: no question expected
};
void PrintTo(const ExitCase& c, std::ostream* os) { *os << c.name; }

const ExitCase kExitCases[] = {
    {"UnchangedEndsAtOnce", 25, false, {"Escape"}, nullptr},
    {"YesSaves", 25, true, {"Escape", "Escape"}, "YES"},
    {"YesSavesOnTheTallScreen", 50, true, {"Escape", "Escape"}, "YES"},
    {"NoLeavesTheFile", 25, true, {"Escape", "Escape"}, "NO"},
    {"AltXFromTheSubMenu", 25, true, {"M-x"}, "YES"},
};

class SetupExit : public SetupTest, public ::testing::WithParamInterface<ExitCase> {};

TEST_P(SetupExit, AsksOnlyAfterAChangeAndSavesOnlyOnYes) {
  const ExitCase& c = GetParam();
  // Applies to the Event box only; the exit dialog is looked for at the same place on both
  // screens.
  const int bar = e2e::MenuBarColour(bbs), shift = c.rows >= 50 ? 10 : 0;
  OpenSetup(c.rows);
  if (c.change) {
    screen.Press({"Right", "Right", "Down", "Down", "Enter"});
    ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) {
      return BarAt(g, kEventColumn, 5 + shift, kEventWidth, bar);
    })) << screen.Last().Dump();
    screen.Press({"Space"});
    // The changed mark must be on the screen before the leaving keys are sent. It is the opposite
    // of the bit in the original file, whichever value that has.
    ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) {
      return g.Text(kEventColumn, 5 + shift, 1) == Mark(!OptionIn(original, kEventChecks[0].bit));
    })) << screen.Last().Dump();
  }
  screen.Press(c.leave);
  // A null answer means that no question is expected. It must be tested before a string_view is
  // made of it, since building one from a null pointer is undefined.
  if (c.answer) {
    // The dialog lies at (19, 6) on both screen sizes, "YES" first.
    ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) { return BarAt(g, 22, 8, 3, bar); })) << screen.Last().Dump();
    tmux::Grid g = screen.Last();
    EXPECT_NE(g.Row(6).find("Save changes ?"), std::string::npos) << g.Dump();
    EXPECT_EQ(g.Text(22, 8, 3), "YES") << g.Dump();
    EXPECT_EQ(g.Text(36, 8, 2), "NO") << g.Dump();
    EXPECT_TRUE(HasBar(g, 22, 8, 3, bar));
    EXPECT_EQ(g.Row(HelpLine(c.rows)), HelpRow("Save and exit")) << g.Dump();
    // "YES" is selected when the dialog opens, so only "NO" needs the step to the right, with its
    // own help text as a second sign that the selection moved.
    if (std::string_view(c.answer) == "NO") {
      screen.Press({"Right"});
      ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& now) { return BarAt(now, 36, 8, 2, bar); }))
          << screen.Last().Dump();
      EXPECT_TRUE(HasBar(screen.Last(), 36, 8, 2, bar));
      EXPECT_EQ(screen.Last().Row(HelpLine(c.rows)), HelpRow("Exit without saving")) << screen.Last().Dump();
    }
    screen.Press({"Enter"});
  }
  ExpectNormalEnd();
  // The program has ended normally by now, so the last screen can be searched for a question that
  // should not have come up.
  if (!c.answer) {
    EXPECT_FALSE(screen.End().screen.Contains("Save changes")) << screen.End().screen.Dump();
  }
  const std::string after = e2e::ReadFile(e2e::ConfigPath(bbs));
  if (c.answer && std::string_view(c.answer) == "YES") {
    // Option 20 is bit 4 of byte 2, so the expected byte is the original one with 0x10 flipped.
    // The other options in that byte have to keep their values.
    const size_t byte = offsetof(SetupConfig, OptionBits) + kEventChecks[0].bit / 8;
    ExpectSaved(original, after,
                {{byte, std::string(1, static_cast<char>(original[byte] ^ (1 << (kEventChecks[0].bit % 8))))}});
  } else {
    // Covers "NO" as well as the unchanged case: not even the version, the time or the checksum
    // may be written again.
    EXPECT_EQ(after, original);
  }
}

INSTANTIATE_TEST_SUITE_P(SetupFlow, SetupExit, ::testing::ValuesIn(kExitCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Ends that are not the exit dialog's ----

TEST_F(SetupTest, DamagedConfigurationEndsWithCode40BeforeAnyScreen) {
  std::string bytes = original;
  // Flips a single bit in a text field. The size and the layout of the file stay as they were, so
  // only the checksum can tell that it is damaged.
  bytes[offsetof(SetupConfig, EnterPrompt) + 5] ^= 0x20;
  e2e::WriteFile(e2e::ConfigPath(bbs), bytes);
  ASSERT_TRUE(setupscreen::Start(screen, bbs));
  ASSERT_TRUE(screen.WaitForEnd()) << screen.Last().Dump();
  EXPECT_EQ(screen.ExitStatus(), 40);
  tmux::EndOfRun end = screen.End();
  EXPECT_TRUE(end.screen.Contains("Config-File kaputt :-(")) << end.screen.Dump();
  EXPECT_FALSE(end.screen.Contains("Main Menu")) << end.screen.Dump();
  ExpectTerminalRestored(end);
  // The program must leave the damaged file as it found it, neither repaired nor overwritten.
  EXPECT_EQ(e2e::ReadFile(e2e::ConfigPath(bbs)), bytes);
}

class SetupStopped : public SetupTest, public ::testing::WithParamInterface<int> {};

TEST_P(SetupStopped, StopSignalEndsWith128PlusSignalOnARestoredTerminal) {
  const int signal = GetParam();
  OpenSetup(25);
  EXPECT_TRUE(screen.State().alternateScreen);
  int pid = screen.ProgramPid();
  // Has to be fatal: kill() with pid 0 would send the signal to the test's own process group, and
  // a negative number to another group or to every process it may reach.
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, signal), 0);
  ASSERT_TRUE(screen.WaitForEnd()) << screen.Last().Dump();
  // SIGTERM is 15 and gives 143, SIGHUP is 1 and gives 129, as a shell reports a program that a
  // signal ended. The closing message must carry the same number.
  EXPECT_EQ(screen.ExitStatus(), 128 + signal);
  tmux::EndOfRun end = screen.End();
  EXPECT_TRUE(end.screen.Contains("Tavik!Ra mit Errorlevel " + std::to_string(128 + signal) + " abgebrochen"))
      << end.screen.Dump();
  ExpectTerminalRestored(end);
  EXPECT_EQ(e2e::ReadFile(e2e::ConfigPath(bbs)), original);
}

INSTANTIATE_TEST_SUITE_P(SetupSignals, SetupStopped, ::testing::Values(SIGTERM, SIGHUP),
                         [](const auto& info) { return info.param == SIGTERM ? "Term" : "Hangup"; });

// A sample board's configuration has no list template of its own: the list
// opens with the one a new installation gets, and leaving it ends the program.
TEST_F(SetupTest, UserEditorSwitchOpensTheListAndLeavingItEnds) {
  ASSERT_TRUE(setupscreen::Start(screen, bbs, {"-U"}));
  // This column text stands for the open list; Escape is sent only after it has appeared.
  ASSERT_TRUE(screen.WaitForText("Letzter")) << screen.Last().Dump();
  EXPECT_FALSE(screen.Last().Contains("Main Menu"));
  screen.Press({"Escape"});
  ASSERT_TRUE(screen.WaitForEnd()) << screen.Last().Dump();
  EXPECT_EQ(screen.ExitStatus(), 0);
  tmux::EndOfRun end = screen.End();
  ExpectTerminalRestored(end);
  // The list works with a template that the file does not contain, but merely opening and leaving
  // it must not write that template back.
  EXPECT_EQ(e2e::ReadFile(e2e::ConfigPath(bbs)), original);
}

struct Size {
  int columns, rows;
};
void PrintTo(const Size& s, std::ostream* os) { *os << s.columns << "x" << s.rows; }

class SetupSmallTerminal : public SetupTest, public ::testing::WithParamInterface<Size> {};

TEST_P(SetupSmallTerminal, AsksToEnlargeAndShowsTheMenuOnceItIs) {
  const Size size = GetParam();
  ASSERT_TRUE(setupscreen::Start(screen, bbs, {}, size.rows, size.columns)) << screen.Last().Dump();
  // Counts the rows that hold anything other than blanks. find_first_not_of gives npos for a blank
  // row, so each used row adds 1.
  auto usedRows = [](const tmux::Grid& g) {
    int used = 0;
    for (int r = 0; r < g.rows; ++r) used += g.Row(r).find_first_not_of(' ') != std::string::npos;
    return used;
  };
  // An empty screen is stable too, so first something has to appear; only then does waiting for a
  // stable screen say that the message is complete.
  ASSERT_TRUE(screen.WaitUntil([&](const tmux::Grid& g) { return usedRows(g) > 0; })) << screen.Last().Dump();
  ASSERT_TRUE(screen.WaitForStable());
  // Exactly one row in use means the message alone, without remains of a menu that does not fit.
  EXPECT_EQ(usedRows(screen.Last()), 1) << screen.Last().Dump();
  EXPECT_FALSE(screen.Last().Contains("Main Menu")) << screen.Last().Dump();
  EXPECT_NE(screen.ProgramPid(), 0) << "the program ended";

  // 80 x 25 is the smallest size the menu is expected on. The same running program has to draw it
  // after the change of size, without a key and without a new start.
  ASSERT_TRUE(screen.Resize(80, 25));
  ASSERT_TRUE(WaitForMainMenu(screen, 25, e2e::MenuBarColour(bbs))) << screen.Last().Dump();
  for (int r : {6, 7, 8}) EXPECT_EQ(screen.Last().Row(r), MainMenuRow(r)) << screen.Last().Dump();
  screen.Press({"Escape"});
  ExpectNormalEnd();
}

// One size is too small both ways, one lacks a single row and one a single column, so each limit
// is tested on its own.
INSTANTIATE_TEST_SUITE_P(SetupSizes, SetupSmallTerminal, ::testing::Values(Size{60, 20}, Size{80, 24}, Size{79, 25}),
                         [](const auto& info) {
                           return std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
                         });

// ---- The harness itself, on programs that run today ----

TEST(SetupHarness, ReadsPcColoursFromTheCapture) {
  // An attribute is background * 16 + foreground, plus 0x80 for blinking. The PC numbers colours
  // differently from the escape codes: red is 1 there and 4 here, so 94 on 41 gives 0x49. For "C",
  // brown 6 on cyan 3 is 0x36, and blinking makes it 0xB6.
  tmux::Grid g = tmux::ParseCapture(
      "\x1b[37m\x1b[40mA\x1b[94m\x1b[41mB\x1b[0;5;33;46mC\x1b[38;5;12;48;5;6mD\x1b[0mE√\n"
      "F\x1b[93;44m!\n",
      6, 3);
  EXPECT_EQ(g.Row(0), "ABCDE√");
  EXPECT_EQ(g.Attribute(0, 0), 0x07);
  EXPECT_EQ(g.Attribute(1, 0), 0x49);  // light blue on red
  EXPECT_EQ(g.Attribute(2, 0), 0xB6);  // blinking brown on cyan
  EXPECT_EQ(g.Attribute(3, 0), 0xB9);  // 256-colour forms of PC colours; still blinking
  EXPECT_EQ(g.Attribute(4, 0), 0x07);  // the terminal's default colours
  EXPECT_EQ(g.Text(5, 0, 1), "√");
  EXPECT_EQ(g.Attribute(0, 1), 0x07);  // colours carry over to the next line
  EXPECT_EQ(g.Attribute(1, 1), 0x1E);  // yellow on blue
  // The text has two lines but the grid three rows; the missing one is filled with blanks to the
  // full width.
  EXPECT_EQ(g.Row(2), "      ");
  int column = -1, row = -1;
  // The column is counted in cells and not in bytes.
  EXPECT_TRUE(g.Find("E√", &column, &row));
  EXPECT_EQ(column, 4);
  EXPECT_EQ(row, 0);
}

TEST(SetupHarness, DrivesAProgramAndReadsWhatItLeftBehind) {
  E2E_NEED_TOOL(tmux::Screen::Available(), "tmux");
  tmux::Screen screen;
  // The script switches to the alternate screen, sets keypad mode and hides the cursor, then ends
  // without undoing any of it. Its read keeps it alive until the test has typed a line. Positions
  // in escape codes count from 1, so 3;5 is column 4, row 2 of the grid.
  ASSERT_TRUE(screen.Start({"/bin/sh", "-c",
                            "printf '\\033[?1049h\\033=\\033[?25l\\033[3;5H\\033[0;35;42mready'; IFS= read -r line; "
                            "printf '\\033[4;1H\\033[0;95;44m[%s]' \"$line\"; exit 3"},
                           {60, 10, "/tmp", {}}));
  ASSERT_TRUE(screen.WaitForText("ready")) << screen.Last().Dump();
  // Magenta (5) on green (2).
  EXPECT_EQ(screen.Last().Attribute(4, 2), 0x25);
  tmux::PaneState running = screen.State();
  EXPECT_TRUE(running.alternateScreen);
  EXPECT_TRUE(running.keypadMode);
  EXPECT_FALSE(running.cursorVisible);
  screen.Type("a b");
  screen.Press({"Enter"});
  ASSERT_TRUE(screen.WaitForEnd()) << screen.Last().Dump();
  EXPECT_EQ(screen.ExitStatus(), 3);
  tmux::EndOfRun end = screen.End();
  ASSERT_TRUE(end.valid);
  EXPECT_EQ(end.screen.Text(0, 3, 5), "[a b]") << end.screen.Dump();
  EXPECT_EQ(end.screen.Attribute(0, 3), 0x1D) << end.screen.AttributeDump(3);
  // All three modes are still set after the end, which proves that ExpectTerminalRestored would
  // notice a program that does not clean up.
  EXPECT_TRUE(end.alternateScreen);
  EXPECT_TRUE(end.keypadMode);
  EXPECT_FALSE(end.cursorVisible);
}

TEST(SetupHarness, FindsTheProgramToStopIt) {
  E2E_NEED_TOOL(tmux::Screen::Available(), "tmux");
  tmux::Screen screen;
  ASSERT_TRUE(screen.Start({"sleep", "60"}, {80, 25, "/tmp", {}}));
  int pid = 0;
  // The program may need a moment to start, and until then the pid is 0. The loop asks up to 100
  // times with 20 ms between, so it gives up after about two seconds.
  for (int i = 0; i < 100 && pid == 0; ++i) {
    pid = screen.ProgramPid();
    if (!pid) std::this_thread::sleep_for(20ms);
  }
  ASSERT_GT(pid, 0);
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  ASSERT_TRUE(screen.WaitForEnd());
  // sleep does not handle SIGTERM and is ended by it, which the harness must report as 143, the
  // same form that the setup program's own exit code takes.
  EXPECT_EQ(screen.ExitStatus(), 128 + SIGTERM);
}

TEST(SetupHarness, BatchRunShowsTheLogoInItsColours) {
  E2E_NEED_TOOL(tmux::Screen::Available(), "tmux");
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  tmux::Screen screen;
  ASSERT_TRUE(setupscreen::Start(screen, bbs, {"-G"}));
  ASSERT_TRUE(screen.WaitForEnd()) << screen.Last().Dump();
  EXPECT_EQ(screen.ExitStatus(), 0);
  tmux::EndOfRun end = screen.End();
  const tmux::Grid& g = end.screen;
  // The logo from (5, 1): white letters, the yellow "!", cyan lower half, a blue rule.
  EXPECT_EQ(g.Text(5, 1, 5), "█████") << g.Dump();
  // The low digit is the foreground colour: F is white, E yellow, B light cyan, 3 cyan and 1 blue,
  // each on black.
  EXPECT_EQ(g.Attribute(5, 1), 0x0F) << g.AttributeDump(1);
  EXPECT_EQ(g.Attribute(33, 1), 0x0E) << g.AttributeDump(1);
  EXPECT_EQ(g.Attribute(7, 3), 0x0B) << g.AttributeDump(3);
  EXPECT_EQ(g.Attribute(7, 4), 0x03) << g.AttributeDump(4);
  EXPECT_EQ(g.Attribute(5, 6), 0x01) << g.AttributeDump(6);
  EXPECT_TRUE(g.Contains("TAVIK!RA beendet")) << g.Dump();
  ExpectTerminalRestored(end);
}

}  // namespace
