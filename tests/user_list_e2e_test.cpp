// The user editor's list as a sysop uses it: opened from the main menu or
// with -U on a sample BBS, moved, searched and re-sorted by keys on a tmux
// terminal, and users.bbs compared byte for byte after Del.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "e2e_support.h"
#include "setup_screen.h"
#include "tmux_screen.h"
#include "userbase/user_record.h"

namespace {

using namespace std::chrono_literals;

// Three different colours, so the tests can tell the bar, the cell of the current column and plain
// list text apart by attribute alone.
constexpr int kRowBar = 0x70, kCellBar = 0x1F, kListColour = 0x17;
// Columns (0-based) of the template below.
constexpr int kNameColumn = 5, kLevelColumn = 34, kAgeColumn = 40, kMarkColumn = 61;

// A code's position in this text is the column its field starts in: %P takes 2 cells and 3 blanks
// follow, so %N is at 5; 5 + 2 + 27 puts %l at 34, and 4 blanks later %A is at 40. %E comes out at
// 61.
std::string ListTemplate() { return "%P   %N" + std::string(27, ' ') + "%l    %A %B       %F       %E"; }

void UseListLayout(const e2e::SampleBbs& bbs) {
  e2e::ChangeConfig(bbs, [](SetupConfig& c) {
    c.EditorTitleLine1.text.assign("  Nr Name                         Level Age Born     First");
    c.EditorTitleLine1.colours.assign(std::string(80, '\x1E'));
    c.EditorTitleLine2.text.assign(std::string(62, '-'));
    c.EditorListLine.text.assign(ListTemplate());
    c.EditorListLine.colours.assign(std::string(80, static_cast<char>(kListColour)));
    c.BarColours[0].assign(std::string(1, static_cast<char>(kRowBar)));
    c.BarColours[1].assign(std::string(1, static_cast<char>(kCellBar)));
  });
}

std::vector<UserRecord> ReadUsers(const e2e::SampleBbs& bbs) {
  std::string bytes = e2e::ReadFile(bbs.Path("RA/MSGBASE/users.bbs"));
  std::vector<UserRecord> users(bytes.size() / sizeof(UserRecord));
  std::memcpy(static_cast<void*>(users.data()), bytes.data(), users.size() * sizeof(UserRecord));
  return users;
}

std::string Trimmed(std::string s) {
  // On a text of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so everything is
  // erased and an empty string comes back.
  s.erase(s.find_last_not_of(' ') + 1);
  s.erase(0, std::min(s.size(), s.find_first_not_of(' ')));
  return s;
}

// The letters a name shown on screen sorts by, upper-cased; the German
// umlauts and é count as their base letter.
std::string SortLetters(const std::string& utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    if (std::isalpha(c)) {
      out += static_cast<char>(std::toupper(c));
    } else if (c == 0xC3 && i + 1 < utf8.size()) {
      // These letters are two bytes in UTF-8, and clearing 0x20 in the second makes lower case
      // upper: ä is C3 A4 and becomes C3 84, so it counts as A. The other letters after C3, such
      // as ß, add nothing.
      unsigned char next = static_cast<unsigned char>(utf8[++i]) & ~0x20;
      if (next == 0x84) out += 'A';
      if (next == 0x96) out += 'O';
      if (next == 0x9C) out += 'U';
      if (next == 0x89) out += 'E';
    }
  }
  return out;
}

bool PlainName(const std::string& name) {
  return std::all_of(name.begin(), name.end(),
                     [](char c) { return c == ' ' || std::isalpha(static_cast<unsigned char>(c)); });
}

class UserListScreen : public ::testing::Test {
 protected:
  void SetUp() override { E2E_NEED_TOOL(tmux::Screen::Available(), "tmux"); }
  void Open(const std::string& options, std::vector<std::string> args = {"-U"}, int rows = 25) {
    bbs = std::make_unique<e2e::SampleBbs>(options);
    ASSERT_TRUE(bbs->generated) << bbs->generatorOutput;
    // The layout is written first, then the files are kept, and the program starts last, so the
    // copies show the state it finds.
    UseListLayout(*bbs);
    users = ReadUsers(*bbs);
    usersFile = e2e::ReadFile(UsersPath());
    indexFile = e2e::ReadFile(bbs->Path("RA/MSGBASE/usersidx.bbs"));
    ASSERT_TRUE(setupscreen::Start(screen, *bbs, args, rows));
    if (args.empty()) {
      ASSERT_TRUE(screen.WaitForText("User Editor")) << screen.Last().Dump();
      screen.Press({"Enter"});
    }
    ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) {
      return g.Contains("Level Age Born") && BarRow(g) > 0;
    })) << screen.Last().Dump();
  }
  std::string UsersPath() const { return bbs->Path("RA/MSGBASE/users.bbs"); }

  static int BarRow(const tmux::Grid& g) {
    // Starts below the two title lines. Columns 78 and 79 lie behind the last field, so the cell
    // bar of the current column cannot hide the row bar there; without a bar the result is -1.
    for (int r = 2; r < g.rows; ++r)
      if (g.Attribute(78, r) == kRowBar && g.Attribute(79, r) == kRowBar) return r;
    return -1;
  }
  // The leading 0 keeps stoi from throwing on a blank cell, which then reads as 0; "  12" becomes
  // "012" and gives 12.
  static int RecordOn(const tmux::Grid& g, int row) { return std::stoi("0" + Trimmed(g.Text(0, row, 4))); }
  static std::string NameOn(const tmux::Grid& g, int row) { return Trimmed(g.Text(kNameColumn, row, 29)); }
  static int NumberOn(const tmux::Grid& g, int column, int width, int row) {
    return std::stoi("0" + Trimmed(g.Text(column, row, width)));
  }

  // Keys, then until the screen has settled; the grid and the bar's row.
  tmux::Grid After(const std::vector<std::string>& keys) {
    screen.Press(keys);
    screen.WaitForStable(250ms);
    return screen.Capture();
  }
  tmux::Grid Typed(const std::string& text) {
    screen.Type(text);
    screen.WaitForStable(250ms);
    return screen.Capture();
  }
  int Highlighted() { return RecordOn(screen.Last(), BarRow(screen.Last())); }

  // For runs started with -U: there Esc in the list ends the program, while a list opened from the
  // main menu goes back to that menu.
  void LeaveByEsc() {
    screen.Press({"Escape"});
    ASSERT_TRUE(screen.WaitForEnd()) << screen.Last().Dump();
    EXPECT_EQ(screen.ExitStatus(), 0);
  }

  std::unique_ptr<e2e::SampleBbs> bbs;
  tmux::Screen screen;
  std::vector<UserRecord> users;
  std::string usersFile, indexFile;
};

TEST_F(UserListScreen, OpensFromTheMainMenuMovesAndGoesBack) {
  Open("", {});
  tmux::Grid g = screen.Last();
  ASSERT_EQ(users.size(), 300u);
  for (int r = 2; r <= 24; ++r) {
    ASSERT_EQ(RecordOn(g, r), r - 2) << g.Dump();
    // The name is cut to 29 characters while it is still one byte per character; cut after the
    // conversion, an umlaut could be split or the text come out too short.
    EXPECT_EQ(NameOn(g, r),
              Trimmed(cp437::ToUtf8(users[static_cast<size_t>(r - 2)].name.str().substr(0, 29))));
  }
  EXPECT_EQ(BarRow(g), 2);
  EXPECT_EQ(g.Attribute(0, 2), kCellBar) << g.AttributeDump(2);  // the "%P" cell of the current column
  EXPECT_EQ(g.Attribute(3, 2), kCellBar) << g.AttributeDump(2);
  EXPECT_EQ(g.Attribute(kNameColumn, 2), kRowBar) << g.AttributeDump(2);
  EXPECT_EQ(g.Attribute(0, 3), kListColour) << g.AttributeDump(3);
  EXPECT_EQ(g.Text(0, 0, 12), "  Nr Name   ");

  // The cases build on each other. With 23 rows, End puts record 300 - 23 = 277 on top. The first
  // PgDn moves the bar to the bottom of the page, the second turns the page to record 23; PgUp
  // goes to the top of that page, and Up from there scrolls by one to 22.
  struct Case {
    std::vector<std::string> keys;
    int barRow, topRecord;
  } cases[] = {
      {{"Down", "Down", "Down"}, 5, 0},
      {{"End"}, 24, 277},
      {{"Up"}, 23, 277},
      {{"Home"}, 2, 0},
      {{"PgDn"}, 24, 0},
      {{"PgDn"}, 24, 23},
      {{"PgUp"}, 2, 23},
      {{"Up"}, 2, 22},
  };
  for (const Case& c : cases) {
    g = After(c.keys);
    EXPECT_EQ(BarRow(g), c.barRow) << c.keys[0] << "\n" << g.Dump();
    EXPECT_EQ(RecordOn(g, 2), c.topRecord) << c.keys[0] << "\n" << g.Dump();
  }
  screen.Press({"Escape"});
  ASSERT_TRUE(screen.WaitForText("User editor with online sorting")) << screen.Last().Dump();
  EXPECT_FALSE(screen.Last().Contains("Level Age Born"));
  EXPECT_EQ(e2e::ReadFile(UsersPath()), usersFile);
}

TEST_F(UserListScreen, ColumnsChangeKeepingTheUserAndSearchEachKind) {
  Open("");
  tmux::Grid g = After({"Down", "Down", "Down", "Down", "Down"});
  ASSERT_EQ(Highlighted(), 5);
  struct Column {
    int column, width;
  } columns[] = {{kNameColumn, 29}, {kLevelColumn, 6}, {kAgeColumn, 3}};
  // Right: the same user stays highlighted and the cell bar moves on.
  for (const Column& c : columns) {
    g = After({"Right"});
    EXPECT_EQ(Highlighted(), 5) << g.Dump();
    EXPECT_EQ(g.Attribute(c.column, BarRow(g)), kCellBar) << g.AttributeDump(BarRow(g));
    // The cell right behind the field must be in the row's colour again, which checks the width of
    // the cell bar.
    EXPECT_EQ(g.Attribute(c.column + c.width, BarRow(g)), kRowBar) << g.AttributeDump(BarRow(g));
    // Down and Up move within the column's order and come back to the user.
    int row = BarRow(g);
    g = After({"Down"});
    EXPECT_EQ(BarRow(g), row + 1) << g.Dump();
    EXPECT_NE(Highlighted(), 5) << g.Dump();
    g = After({"Up"});
    EXPECT_EQ(Highlighted(), 5) << g.Dump();
  }
  g = After({"Left", "Left"});  // back on the name column

  // A name: the first in name order that begins with the letters typed.
  std::string wanted;
  // Taken from record 150 on and from plain letters and blanks, so it can be typed as it stands.
  for (size_t n = 150; n < users.size() && wanted.empty(); ++n)
    if (PlainName(users[n].name.str())) wanted = users[n].name.str();
  std::string typed = wanted.substr(0, 6);
  std::string letters = SortLetters(typed);
  g = Typed(typed);
  int row = BarRow(g);
  ASSERT_GT(row, 0) << g.Dump();
  EXPECT_EQ(SortLetters(NameOn(g, row)).substr(0, letters.size()), letters) << typed << "\n" << g.Dump();
  // On row 2 there is no list row above to compare with. Otherwise that row must sort before the
  // letters, which makes the found user the first match.
  if (row > 2) {
    EXPECT_LT(SortLetters(NameOn(g, row - 1)).substr(0, letters.size()), letters) << g.Dump();
  }
  screen.Press({"BSpace", "BSpace"});
  g = After({"BSpace"});
  EXPECT_EQ(BarRow(g), row) << "a shorter text refines backwards, never beyond the place";

  // A level: the first user whose level is not above it (larger levels first).
  g = After({"Right"});
  // The level of an existing user, so an exact hit can be expected; the row above must be higher,
  // as larger levels come first.
  int level = users[10].security;
  g = Typed(std::to_string(level));
  row = BarRow(g);
  EXPECT_EQ(NumberOn(g, kLevelColumn, 5, row), level) << g.Dump();
  if (row > 2) {
    EXPECT_GT(NumberOn(g, kLevelColumn, 5, row - 1), level) << g.Dump();
  }

  // An age in the birth-date column: 30 years and one more, oldest first.
  g = After({"Right"});
  g = Typed("30");
  row = BarRow(g);
  EXPECT_LE(NumberOn(g, kAgeColumn, 2, row), 31) << g.Dump();
  if (row > 2) {
    EXPECT_GE(NumberOn(g, kAgeColumn, 2, row - 1), 30) << g.Dump();
  }

  LeaveByEsc();
  EXPECT_EQ(e2e::ReadFile(UsersPath()), usersFile);
}

TEST_F(UserListScreen, DelMarksAndUnmarksOnlyThatRecord) {
  Open("");
  tmux::Grid g = After({"Down", "Down"});
  ASSERT_EQ(Highlighted(), 2);
  bool wasDeleted = (users[2].attribute & kUserDeleted) != 0;
  g = After({"DC"});
  // Record 2 is on row 4, behind the two title lines. Del flips the mark, so what is expected
  // depends on the sample's state.
  EXPECT_EQ(g.Text(kMarkColumn, 4, 1), wasDeleted ? " " : "■") << g.Dump();
  std::string after = e2e::ReadFile(UsersPath());
  ASSERT_EQ(after.size(), usersFile.size());
  // The one byte that may differ: record 2 begins after two whole records, and the attribute's
  // offset is added.
  const size_t flipped = 2 * sizeof(UserRecord) + offsetof(UserRecord, attribute);
  for (size_t i = 0; i < after.size(); ++i) {
    if (i == flipped) continue;
    ASSERT_EQ(after[i], usersFile[i]) << "byte " << i;
  }
  EXPECT_EQ(static_cast<uint8_t>(after[flipped]), static_cast<uint8_t>(usersFile[flipped] ^ kUserDeleted));
  g = After({"DC"});
  EXPECT_EQ(g.Text(kMarkColumn, 4, 1), wasDeleted ? "■" : " ") << g.Dump();
  EXPECT_TRUE(e2e::ReadFile(UsersPath()) == usersFile) << "undeleted: as it was";
  EXPECT_TRUE(e2e::ReadFile(bbs->Path("RA/MSGBASE/usersidx.bbs")) == indexFile);
  LeaveByEsc();
}

TEST_F(UserListScreen, LargeBaseFindsItsLastUserBySearching) {
  Open("--users 3000");
  ASSERT_EQ(users.size(), 3000u);
  tmux::Grid g = Typed("2999");  // file order: the record number
  EXPECT_EQ(Highlighted(), 2999) << g.Dump();
  EXPECT_EQ(BarRow(g), 24);
  // By name: the last user's name finds a user of the same letters.
  g = After({"Right"});
  EXPECT_EQ(Highlighted(), 2999) << g.Dump();
  std::string name = users[2999].name.str();
  g = Typed(name.substr(0, 20));
  // Several users can share the letters, so the name found is compared by its first 8 letters and
  // not by record number.
  EXPECT_EQ(SortLetters(NameOn(g, BarRow(g))).substr(0, 8), SortLetters(name).substr(0, 8)) << name << "\n"
                                                                                            << g.Dump();
  LeaveByEsc();
  EXPECT_EQ(e2e::ReadFile(UsersPath()), usersFile);
}

TEST_F(UserListScreen, TallTerminalShowsFortyEightRows) {
  Open("", {"-U"}, 50);
  // The list has rows 2 to 49, which is 48 records: with 299 on the last row, 300 - 48 = 252 is on
  // the first.
  tmux::Grid g = After({"End"});
  EXPECT_EQ(BarRow(g), 49) << g.Dump();
  EXPECT_EQ(RecordOn(g, 49), 299);
  EXPECT_EQ(RecordOn(g, 2), 252);
  LeaveByEsc();
}

}  // namespace
