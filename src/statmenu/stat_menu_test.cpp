/*
 * Runs the whole of RunStatMenu against a fake operating system whose files lie in a host
 * directory, then compares the files it leaves there with bytes put together here. Record, Head,
 * Lines and Block build the expected menus and questionnaires without calling the program's own
 * builders, so a mistake in those cannot hide itself. The later tests break one step at a time, by
 * a directory in the way or by a failing read or write, and check which pair of files survives.
 */
#include "statmenu/stat_menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>

#include "doormenu/generator_fixture.h"
#include "support/fake_os.h"

namespace {

using generator_fixture::kDir;
using generator_fixture::Layout;
using generator_fixture::LayoutBytes;
using generator_fixture::WriteLayouts;

const char* kTitle = "  TAVIK!RA : Statistiken, Usereditor, Lastcaller und alles zum Selbermachen :-)";

// A menu record built from the byte table, not from the program's struct.
std::string Record(int type, std::string_view hotKey, std::string_view text) {
  // The fields are placed by offset, so a changed struct layout shows up as a difference. Bytes
  // that are not set below stay zero, as in the record the program writes.
  std::string r(464, '\0');
  r[0] = static_cast<char>(type);
  // Both masks in one go: 32 bytes from offset 39 and 32 from offset 71, which ends just before
  // 103.
  std::fill(r.begin() + 39, r.begin() + 103, '\xFF');
  for (int day = 0; day < 7; ++day) {
    // 1439 is 059Fh, stored with the low byte first.
    r[117 + 2 * day] = '\x9F';  // 1439
    r[118 + 2 * day] = '\x05';
  }
  // Strings carry a length byte before their characters: Data has its length at 131 and its text
  // from 132, HotKey at 267 and 268, Text at 276 and 277.
  r[131] = 1;
  r[132] = ';';
  r[267] = static_cast<char>(hotKey.size());
  r.replace(268, hotKey.size(), hotKey);
  r[276] = static_cast<char>(text.size());
  r.replace(277, text.size(), text);
  return r;
}

std::string Head(std::string_view menu, std::string_view titleKey, std::string_view title) {
  // The three records that open each menu, in the order BeginMenu appends them; the items follow
  // from record 3 on.
  return Record(0, titleKey, title) + Record(40, "\x01", menu) + Record(3, "Q", "");
}

std::string Lines(std::string_view text) {
  // Lets the expected texts be written with plain line feeds, while the questionnaires hold CR LF.
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

std::string Block(std::string_view key, std::string_view file) {
  // The leading line feed stands for the empty line AddItem puts before each condition.
  return Lines("\nif 1 = \"" + std::string(key) + "\" then\nmenucmnd 5 " + std::string(file) + "\nendif\n");
}

std::string Read(FakeOs& fake, const char* name) { return ReadHostBytes(fake.Host(std::string("TAVIK/") + name)); }

TEST(StatMenu, WritesBothMenusAndQuestionnairesForASmallConfiguration) {
  ScopedFakeOs fake;
  // Each entry is record number, list length and output name. OFF has length 0 and takes no key,
  // so MSGS moves up to key 2. Record 26 lies between the ranges of the two menus and appears in
  // neither. LASTC also has length 0 but is used all the same, because the last-callers record is
  // not asked for its length.
  WriteLayouts(fake.fake, {{0, 10, "BEST"},
                           {3, 0, "OFF"},
                           {5, 5, "MSGS"},
                           {26, 3, "SKIPPED"},
                           {28, 15, "LEECHED"},
                           {30, 15, "BIGF"},
                           {42, 0, "LASTC"}});
  ASSERT_EQ(statmenu::RunStatMenu(kDir), 0);
  EXPECT_EQ(fake->output, "");  // nothing on the screen

  EXPECT_EQ(Read(fake.fake, "statz.mnu"),
            Head("statz", "", kTitle) + Record(45, "1", "BEST") + Record(45, "2", "MSGS"));
  EXPECT_EQ(Read(fake.fake, "statz.q-a"),
            Lines("menucmnd 5 statz\n"
                  "\n:nochmal\nchangecolor 11 0\ndisplay \"||Statistic [?]=List [ENTER]=None >\"\n"
                  "ask 1 1\n\nif 1 = \"\" then\ngoto ende\nendif\n\n"
                  "\nif 1 = \"1\" then\nmenucmnd 5 BEST\nendif\n"
                  "\nif 1 = \"2\" then\nmenucmnd 5 MSGS\nendif\n"
                  "\nif 1 = \"?\" then\nmenucmnd 5 statz\nendif\n\ngoto nochmal\n\n:ENDE\nquit\n"));

  EXPECT_EQ(Read(fake.fake, "statz2.mnu"),
            Head("statz2", std::string_view("\0", 1), "") + Record(45, "1", "LASTC0") +
                Record(45, "2", "LASTC1") + Record(45, "3", "LASTC2") + Record(45, "4", "LASTCB") +
                Record(45, "5", "graph1") + Record(45, "6", "graph2") + Record(45, "7", "graph3") +
                Record(45, "A", "LEECHED") + Record(45, "B", "BIGF"));
  std::string q2 = Read(fake.fake, "statz2.q-a");
  EXPECT_TRUE(q2.starts_with(Lines("menucmnd 5 statz2\n\n:nochmal\n")));
  std::string items = Block("1", "LASTC0") + Block("2", "LASTC1") + Block("3", "LASTC2") +
                      Block("4", "LASTCB") + Block("5", "graph1") + Block("6", "graph2") +
                      Block("7", "graph3") + Block("A", "LEECHED") + Block("B", "BIGF");
  // Searching for the items as one string also proves their order and that nothing stands between
  // them, from the end of the head to the question mark block.
  EXPECT_NE(q2.find(Lines("goto ende\nendif\n\n") + items +
                    Lines("\nif 1 = \"?\" then\nmenucmnd 5 statz2\nendif\n")),
            std::string::npos)
      << q2;
}

TEST(StatMenu, HotKeys) {
  struct Case {
    int item;
    // Covers both ends of each group of keys: the tenth item is the digit 0, the eleventh is A,
    // and the items just outside the range, 0 and 37, give a zero character.
    char key;
  } cases[] = {{1, '1'}, {9, '9'}, {10, '0'}, {11, 'A'}, {26, 'P'}, {36, 'Z'}, {0, 0}, {37, 0}};
  for (const Case& c : cases) EXPECT_EQ(statmenu::HotKeyOf(c.item), c.key) << c.item;
}

TEST(StatMenu, FirstMenuHoldsOnlyTheUserStatistics) {
  ScopedFakeOs fake;
  std::vector<Layout> all;
  // All 43 records are switched on, so the sizes below depend on the record ranges alone.
  for (int record = 0; record < 43; ++record) all.push_back({record, 1, "R" + std::to_string(record)});
  WriteLayouts(fake.fake, all);
  ASSERT_EQ(statmenu::RunStatMenu(kDir), 0);
  std::string first = Read(fake.fake, "statz.mnu");
  // Three head records and the 26 layouts 0 to 25; the last of them is item 26, whose key is P.
  ASSERT_EQ(first.size(), (3 + 26) * 464u);
  EXPECT_EQ(first.substr(28 * 464), Record(45, "P", "R25"));
  std::string second = Read(fake.fake, "statz2.mnu");
  // Four last-callers items, three graphs, records 28 to 41 from hot key A on.
  ASSERT_EQ(second.size(), (3 + 7 + 14) * 464u);
  // The day suffix 0 is appended to the name R42, which gives R420.
  EXPECT_EQ(second.substr(3 * 464, 464), Record(45, "1", "R420"));
  EXPECT_EQ(second.substr(10 * 464, 464), Record(45, "A", "R28"));
  // Record 41 is the fourteenth file list. Counting from item 11 it becomes item 24, and that is
  // key N.
  EXPECT_EQ(second.substr(23 * 464), Record(45, "N", "R41"));
}

TEST(StatMenu, LayoutFileWithoutTheLastCallersRecord) {
  ScopedFakeOs fake;
  // With 42 records the file ends after number 41, so reading record 42 yields nothing. That is no
  // error: the second menu is still written, its graphs keep keys 5 to 7, and keys 1 to 4 stay
  // unused.
  WriteLayouts(fake.fake, {{0, 10, "BEST"}, {33, 10, "SMALL"}}, 42);
  ASSERT_EQ(statmenu::RunStatMenu(kDir), 0);
  EXPECT_EQ(Read(fake.fake, "statz2.mnu"),
            Head("statz2", std::string_view("\0", 1), "") + Record(45, "5", "graph1") +
                Record(45, "6", "graph2") + Record(45, "7", "graph3") + Record(45, "A", "SMALL"));
  EXPECT_EQ(Read(fake.fake, "statz2.q-a").find("LASTC"), std::string::npos);
  EXPECT_EQ(fake->output, "Kein Lastcaller-Layout in tavik!ra.cf2: statz2 ohne Lastcaller-Listen\n");
}

TEST(StatMenu, OversizedNameLengthsCountOnlyTheCapacity) {
  ScopedFakeOs fake;
  std::string layouts = LayoutBytes({{0, 10, "ABCDEFGH"}, {42, 0, "LASTCALL"}});
  // Offset 2273 in a record of 2282 bytes is the length byte of the output name. Lengths of 255
  // and 90 must not make the program read past the eight characters.
  layouts[2273] = static_cast<char>(255);
  layouts[42 * 2282 + 2273] = static_cast<char>(90);
  WriteHostBytes(fake->Host("TAVIK/tavik!ra.cf2"), layouts);
  ASSERT_EQ(statmenu::RunStatMenu(kDir), 0);
  EXPECT_EQ(Read(fake.fake, "statz.mnu").substr(3 * 464), Record(45, "1", "ABCDEFGH"));
  EXPECT_NE(Read(fake.fake, "statz.q-a").find(Block("1", "ABCDEFGH")), std::string::npos);
  // The last-callers name is cut to seven characters before the suffix: LASTCALL becomes LASTCAL
  // and then LASTCALB for the best day.
  EXPECT_EQ(Read(fake.fake, "statz2.mnu").substr(6 * 464, 464), Record(45, "4", "LASTCALB"));
}

// The program's one line for standard error: which layout file it could not open.
TEST(StatMenu, ALayoutFileThatCannotBeOpenedIsNamed) {
  struct Case {
    const char* what;
    std::function<void(FakeOs&)> prepare;
    int exitCode;
    std::string problem;
  } cases[] = {
      {"there", [](FakeOs&) {}, 0, ""},
      {"missing", [](FakeOs& f) { std::filesystem::remove(f.Host("TAVIK/tavik!ra.cf2")); }, 2,
       "statmenu: Datei C:\\TAVIK\\tavik!ra.cf2 nicht gefunden\n"},
      {"its directory missing", [](FakeOs& f) { std::filesystem::remove_all(f.Host("TAVIK")); }, 3,
       "statmenu: Pfad C:\\TAVIK\\ nicht vorhanden\n"},
  };
  for (const Case& c : cases) {
    ScopedFakeOs fake;
    WriteLayouts(fake.fake, {{0, 10, "BEST"}, {42, 0, "LASTC"}});
    c.prepare(fake.fake);
    std::string problem;
    EXPECT_EQ(statmenu::RunStatMenu(kDir, &problem), c.exitCode) << c.what;
    EXPECT_EQ(problem, c.problem) << c.what;
    // The text goes back through the problem argument, so the screen output must stay empty in the
    // failing cases too.
    EXPECT_EQ(fake->output, "") << c.what;
  }
}

TEST(StatMenu, FailuresEndWithTheErrorAndLeaveNoHalfMadePair) {
  // Each run makes four writes, in the order statz.mnu, statz.q-a, statz2.mnu, statz2.q-a, and the
  // number given to FailWriteAfter is the write that fails. Number 1 therefore hits the first menu
  // and number 4 the last questionnaire, when the first pair is already in place.
  struct Case {
    const char* what;
    std::function<void(FakeOs&)> prepare;
    int exitCode;
    bool firstPairKept;
  } cases[] = {
      {"no layout file", [](FakeOs& f) { std::filesystem::remove(f.Host("TAVIK/tavik!ra.cf2")); },
       2, false},
      {"statz.q-a cannot be created",
       [](FakeOs& f) { std::filesystem::create_directories(f.Host("TAVIK/statz.q-a")); }, 5, false},
      {"statz2.mnu cannot be created",
       [](FakeOs& f) { std::filesystem::create_directories(f.Host("TAVIK/statz2.mnu")); }, 5, true},
      {"disk full on statz.mnu", [](FakeOs& f) { f.FailWriteAfter(1); }, 101, false},
      {"disk full on statz2.q-a", [](FakeOs& f) { f.FailWriteAfter(4); }, 101, true},
      {"read error", [](FakeOs& f) { f.FailReadAfter(2); }, 100, false},
  };
  for (const Case& c : cases) {
    ScopedFakeOs fake;
    WriteLayouts(fake.fake, {{0, 10, "BEST"}, {42, 0, "LASTC"}});
    c.prepare(fake.fake);
    EXPECT_EQ(statmenu::RunStatMenu(kDir), c.exitCode) << c.what;
    // Asking for a regular file matters, because some cases put a directory under one of these
    // names.
    EXPECT_EQ(std::filesystem::is_regular_file(fake->Host("TAVIK/statz.mnu")), c.firstPairKept) << c.what;
    if (c.firstPairKept) {
      // Three head records and the one item BEST.
      EXPECT_EQ(Read(fake.fake, "statz.mnu").size(), 4 * 464u) << c.what;
      EXPECT_TRUE(Read(fake.fake, "statz.q-a").ends_with(Lines(":ENDE\nquit\n"))) << c.what;
    }
    EXPECT_FALSE(std::filesystem::is_regular_file(fake->Host("TAVIK/statz2.mnu"))) << c.what;
    EXPECT_FALSE(std::filesystem::is_regular_file(fake->Host("TAVIK/statz2.q-a"))) << c.what;
    // Read and write errors are reported on the screen; a file that cannot be created is told by
    // the exit code alone.
    if (c.exitCode >= 100) {
      EXPECT_NE(fake->output, "") << c.what;
    }
  }
}

TEST(StatMenu, APairThatCannotBeFinishedLeavesTheFormerPair) {
  struct Case {
    const char* what;
    std::function<void(FakeOs&)> fault;
    int exitCode;
    bool firstPairNew;
  } cases[] = {
      {"disk full on statz.q-a", [](FakeOs& f) { f.FailWriteAfter(2); }, 101, false},
      {"disk full on statz2.q-a", [](FakeOs& f) { f.FailWriteAfter(4); }, 101, true},
      {"read error in the second menu", [](FakeOs& f) { f.FailReadAfter(27); }, 100, true},
  };
  const char* names[] = {"statz.mnu", "statz.q-a", "statz2.mnu", "statz2.q-a"};
  for (const Case& c : cases) {
    ScopedFakeOs fake;
    WriteLayouts(fake.fake, {{0, 10, "BEST"}, {42, 0, "LASTC"}});
    // Each former file holds its own name as its content, so a file that still equals its name was
    // left untouched.
    for (const char* name : names) WriteHostBytes(fake->Host(std::string("TAVIK/") + name), name);
    c.fault(fake.fake);
    EXPECT_EQ(statmenu::RunStatMenu(kDir), c.exitCode) << c.what;
    for (int n = 0; n < 4; ++n) {
      bool isNew = n < 2 && c.firstPairNew;
      EXPECT_EQ(Read(fake.fake, names[n]) == names[n], !isNew) << c.what << " " << names[n];
    }
    // The layouts and the four, no temporary file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fake->Host("TAVIK")),
                            std::filesystem::directory_iterator()),
              5)
        << c.what;
  }
}

}  // namespace
