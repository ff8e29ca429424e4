// The level manager run by the menu engine from the main menu: the list of
// rules, its keys, the rule form and the rule file written when it is left.
#include "setup/level_list.h"
#include "setup/engine_test_support.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "setup/menu_engine.h"
#include "support/fake_os.h"
#include "support/screen_cells.h"
#include "ui/screen.h"

namespace {

using namespace screentest;

using engine_test::kEnter;
using engine_test::kEsc;


// Both are looked up at namespace scope, before a fixture's SetUp has run, so neither lookup may
// depend on StartMenuEngine having been called.
const int kMainHeader = engine_test::HeaderOf(2), kFormHeader = engine_test::HeaderOf(24);
// The form's field of the rule's member at `offset`, of `kind`'s size.
int RuleField(int kind, size_t offset) {
  // The form's bindings count in units of the field's own size, so a word at offset 6 is looked up
  // as index 3. Kinds other than byte and word count as 4 bytes, and `offset` must be a multiple
  // of the size.
  const size_t size = kind == kByteField ? 1 : kind == kWordField ? 2 : 4;
  return engine_test::EntryBound(24, kind, kBindLevelRule, static_cast<int>(offset / size));
}
constexpr int kFirstListRow = 10;

LevelRule Rule(uint16_t level, uint16_t absCalls = 0) {
  LevelRule r{};
  r.level = level;
  r.absCalls = absCalls;
  return r;
}

// The list row inside the frame (columns 1 to 78).
std::string Row(int row) {
  // Columns 0 and 79 hold the frame and are left out. After the conversion to UTF-8 a mark such as
  // ► takes several bytes, so tests look at marks with starts_with and ends_with instead of by
  // column index.
  std::string out;
  for (int c = 1; c <= 78; ++c) out += static_cast<char>(Screen[row * 80 + c].character);
  return cp437::ToUtf8(out);
}
std::string Trimmed(std::string s) {
  // On a row of spaces find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole string
  // is erased and a blank row compares equal to "".
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// Tests reach the list in two ways: Visit calls RunLevelList directly, while OpenList and
// EditField go through the menu engine and so cover the way to the form and back. Both take their
// keys from the fake's queue.
struct LevelListTest : ::testing::Test {
  ScopedFakeOs fake;
  void SetUp() override {
    ScreenLayoutDefaults();
    // The base path ends in the dot because the rule file's name is made by appending "lvl" to it;
    // RulePath must name the same file on the host.
    ProgramBasePath = "C:\\TAVIK\\TAVIK!RA.";
    SystemDir = "C:\\RA\\";
    fake->MakeDirectories("TAVIK");
    fake->MakeDirectories("RA");
    ForgetLevelRules();
    StartMenuEngine(0);
  }
  std::string RulePath() { return fake->Host("TAVIK/TAVIK!RA.lvl"); }
  // The rules go out as raw records in the order given, so a test can store them unsorted; `tail`
  // adds bytes after the last whole record.
  void WriteRules(const std::vector<LevelRule>& rules, std::string_view tail = "") {
    std::string bytes(reinterpret_cast<const char*>(rules.data()), rules.size() * sizeof(LevelRule));
    WriteHostBytes(RulePath(), bytes + std::string(tail));
  }
  std::vector<LevelRule> SavedRules() {
    std::string bytes = ReadHostBytes(RulePath());
    // This check does not stop the function: with a broken file the division below drops the
    // incomplete record, and the copy stays within the bytes read.
    EXPECT_EQ(bytes.size() % sizeof(LevelRule), 0u);
    std::vector<LevelRule> rules(bytes.size() / sizeof(LevelRule));
    std::memcpy(rules.data(), bytes.data(), rules.size() * sizeof(LevelRule));
    return rules;
  }
  std::vector<int> SavedLevels() {
    std::vector<int> levels;
    for (const LevelRule& r : SavedRules()) levels.push_back(r.level);
    return levels;
  }
  void WriteLimits(const std::vector<uint16_t>& levels) {
    std::string bytes;
    for (uint16_t level : levels) {
      // A record is 80 bytes with the level in the first two, low byte first: level 300 is stored
      // as 0x2C, 0x01. The rest stays zero.
      std::string record(80, '\0');
      record[0] = static_cast<char>(level & 0xFF);
      record[1] = static_cast<char>(level >> 8);
      bytes += record;
    }
    WriteHostBytes(fake->Host("RA/LIMITS.RA"), bytes);
  }
  bool Type(std::initializer_list<os::KeyPress> keys) { return engine_test::Type(fake.fake, keys); }
  // Only queues the characters; nothing reads them until the engine or the list runs.
  void TypeText(std::string_view text) {
    for (char c : text) fake->keys.push_back(Char(c));
  }
  int ActiveHeader() { return engine_test::ActiveHeader(); }
  // From the main menu into the list, which runs on `listKeys` (Esc once
  // they run out).
  void OpenList(std::initializer_list<os::KeyPress> listKeys = {}) {
    // A failed ASSERT returns from this helper but not from the test that called it, so tests
    // check ActiveHeader themselves before going on.
    ASSERT_TRUE(Type({}));
    engine_test::Select(kMainHeader, engine_test::EntryLabelled(2, "Level Manager"));
    // The list reads its keys within a single menu turn, so the Enter that opens it and the list's
    // own keys have to be in the queue together.
    fake->keys.push_back(kEnter);
    ASSERT_TRUE(Type(listKeys));
  }
  // The form's bar on entry n, then Enter, the text, Enter.
  void EditField(int n, std::string_view text) {
    engine_test::Select(kFormHeader, n);
    fake->keys.push_back(kEnter);
    TypeText(text);
    fake->keys.push_back(kEnter);
    ASSERT_TRUE(Type({}));
  }
  // One visit of the list on the keys, then Enter: the level of the rule the
  // bar stands on, with the rows left on the screen as they were shown.
  int Visit(std::initializer_list<os::KeyPress> keys) {
    // Keys go to the back of the queue, so those a test queued before the call are read first.
    // Since Enter ends the visit, nothing is saved, and rules, marks and bar position carry over
    // to the next visit.
    for (const os::KeyPress& k : keys) fake->keys.push_back(k);
    fake->keys.push_back(kEnter);
    EXPECT_EQ(RunLevelList(), LevelListEnd::kEdit) << "the form is opened";
    return EditedLevelRule()->level;
  }
};

// The two rules of level 20 differ in absCalls, 50 and 7, which shows that sorting keeps their
// file order. Zero values appear as dashes.
TEST_F(LevelListTest, RulesAreListedByLevelHighestFirstWithEqualLevelsInFileOrder) {
  LevelRule a = Rule(20, 50), b = Rule(100), c = Rule(20, 7);
  a.cost = 100;
  a.absKilobytes = 12345678;
  b.windowDays = 30;
  b.windowCalls = 10;
  b.deleteDays = 90;
  WriteRules({a, b, c});
  EXPECT_EQ(Visit({}), 100) << "the bar starts on the first rule";
  EXPECT_EQ(Row(10), "    100     -  30   10    -    -      -     -     -     -     -       -   90  ");
  // The eight digits fill their column, so the dash before them is the empty column to the left
  // and not a minus sign.
  EXPECT_EQ(Row(11), "     20   100   -    -    -    -      -     -    50     -     -12345678    -  ");
  EXPECT_EQ(Row(12), "     20     -   -    -    -    -      -     -     7     -     -       -    -  ");
  EXPECT_EQ(Trimmed(Row(13)), "");
}

// Sorted, the rule at index i has level 12 - i, and ten rows fit. Nine Downs reach index 9 (level
// 3) without scrolling; the tenth puts level 11 on top. Fifteen stop at index 11 (level 1) with
// index 2 (level 10) on top.
TEST_F(LevelListTest, TwelveRulesShowTenAndScrollByOneStoppingAtBothEnds) {
  std::vector<LevelRule> rules;
  for (int i = 1; i <= 12; ++i) rules.push_back(Rule(static_cast<uint16_t>(i)));
  WriteRules(rules);
  struct Case {
    std::vector<os::KeyPress> keys;
    int selected, firstShown;
  } cases[] = {
      {{kUp}, 12, 12},
      {std::vector<os::KeyPress>(9, kDown), 3, 12},
      {std::vector<os::KeyPress>(10, kDown), 2, 11},
      {std::vector<os::KeyPress>(15, kDown), 1, 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys.size());
    // The list position outlives a visit, so without this each case would start where the last one
    // ended.
    ForgetLevelRules();
    for (const os::KeyPress& k : c.keys) fake->keys.push_back(k);
    EXPECT_EQ(Visit({}), c.selected);
    EXPECT_EQ(std::stoi(Row(10).substr(0, 8)), c.firstShown);
  }
  // From the bottom row back up: the list scrolls back by one at the top row.
  ForgetLevelRules();
  for (int i = 0; i < 11; ++i) fake->keys.push_back(kDown);
  // Nine Ups bring the bar from index 11 to index 2, the top row; the tenth has to scroll, which
  // puts level 11 there.
  for (int i = 0; i < 10; ++i) fake->keys.push_back(kUp);
  EXPECT_EQ(Visit({}), 11);
  EXPECT_EQ(std::stoi(Row(10).substr(0, 8)), 11);
}

TEST_F(LevelListTest, EscSavesTheRulesInListOrderLeavingOutThoseMarkedForDeletion) {
  WriteRules({Rule(10), Rule(30), Rule(20), Rule(40)});
  // 40 30 20 10: mark 30, mark and unmark 20, mark 10.
  Visit({kDown, kDel, kDown, kDel, kDel, kDown, kDel});
  EXPECT_TRUE(Row(11).ends_with("■")) << Row(11);
  EXPECT_FALSE(Row(12).ends_with("■")) << Row(12);
  EXPECT_TRUE(Row(13).ends_with("■")) << Row(13);
  EXPECT_EQ(ReadHostBytes(RulePath()).size(), 4 * sizeof(LevelRule)) << "nothing written before Esc";
  fake->keys.push_back(kEsc);
  EXPECT_EQ(RunLevelList(), LevelListEnd::kLeave);
  EXPECT_EQ(SavedLevels(), (std::vector<int>{40, 20}));
  // The bit of value 2 must not reach the file, not even for rule 20, which was marked and
  // unmarked again.
  for (const LevelRule& r : SavedRules()) EXPECT_EQ(r.ruleFlags & 2, 0);
  // Read anew on the next visit: the deleted rules are gone.
  Visit({});
  EXPECT_EQ(Trimmed(Row(10)), "     40     -   -    -    -    -      -     -     -     -     -       -    -");
  EXPECT_NE(Row(11).find("     20"), std::string::npos);
  EXPECT_EQ(Trimmed(Row(12)), "");
}

TEST_F(LevelListTest, TheRulesAreReadOnceARunAndAnewByTheNextRun) {
  WriteRules({Rule(10)});
  EXPECT_EQ(Visit({}), 10);
  WriteRules({Rule(20)});
  EXPECT_EQ(Visit({}), 10) << "back from the form, the list keeps the sysop's rules";
  // Starting the engine calls ForgetLevelRules, which is what makes the next visit read the file.
  StartMenuEngine(0);
  EXPECT_EQ(Visit({}), 20) << "a new run reads the file";
}

TEST_F(LevelListTest, TwoInsertsWithoutSavingKeepAllThirtyTwoSlots) {
  std::vector<LevelRule> rules;
  for (int i = 0; i < kMaxLevelRules - 1; ++i) rules.push_back(Rule(static_cast<uint16_t>(100 + i)));
  WriteRules(rules);
  // The 32nd rule is added and opened; Ins on a full list is refused.
  fake->keys.push_back(kIns);
  // Ins ends the run by itself, so no Enter is queued; an extra one would stay in the queue for
  // the next visit.
  RunLevelList();
  EXPECT_EQ(EditedLevelRule()->level, 0);
  EXPECT_EQ(Visit({kIns}), 0) << "Ins did nothing; the bar is still on the new rule";
  fake->keys.push_back(kEsc);
  RunLevelList();
  EXPECT_EQ(SavedRules().size(), 32u);
  EXPECT_EQ(SavedLevels().back(), 0) << "the new rule, level 0, last";
}

TEST_F(LevelListTest, LevelsWithARecordInLimitsAreMarked) {
  WriteRules({Rule(30), Rule(20), Rule(10)});
  WriteLimits({5, 20, 30});
  Visit({});
  EXPECT_TRUE(Row(10).starts_with("►")) << Row(10);
  EXPECT_TRUE(Row(11).starts_with("►"));
  EXPECT_TRUE(Row(12).starts_with(" ")) << "no record for level 10";
  // The file is emptied while the rules stay loaded, so a vanished mark can only come from reading
  // the limits again.
  WriteLimits({});
  Visit({});
  EXPECT_TRUE(Row(10).starts_with(" ")) << "marks are found anew on every visit";
}

TEST_F(LevelListTest, EnterEditsTheRuleInTheFormAndTheListFollowsItsNewLevel) {
  WriteRules({Rule(30), Rule(20), Rule(10)});
  OpenList({kDown, kDown, kEnter});
  ASSERT_EQ(ActiveHeader(), kFormHeader);
  EXPECT_EQ(EditedLevelRule()->level, 10);
  EditField(RuleField(kWordField, offsetof(LevelRule, level)), "50");
  EditField(RuleField(kByteField, offsetof(LevelRule, windowDays)), "2");  // pulled up to 3
  EditField(RuleField(kLongField, offsetof(LevelRule, absKilobytes)), "123456");
  EditField(RuleField(kWordField, offsetof(LevelRule, deleteDays)), "90");
  // Back in the list the bar is on the rule at its new place, the top.
  ASSERT_TRUE(Type({kEsc, kDown, kEnter}));
  ASSERT_EQ(ActiveHeader(), kFormHeader);
  EXPECT_EQ(EditedLevelRule()->level, 30);
  ASSERT_TRUE(Type({kEsc, kEsc}));
  EXPECT_EQ(ActiveHeader(), kMainHeader);
  std::vector<LevelRule> saved = SavedRules();
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(saved[0].level, 50);
  EXPECT_EQ(saved[0].windowDays, 3);
  EXPECT_EQ(saved[0].absKilobytes, 123456u);
  EXPECT_EQ(saved[0].deleteDays, 90);
  EXPECT_EQ(saved[1].level, 30);
  EXPECT_EQ(saved[2].level, 20);
}

TEST_F(LevelListTest, AnEmptyOrMissingRuleFileOpensTheFormOfANewRuleAtOnce) {
  for (bool missing : {true, false}) {
    SCOPED_TRACE(missing ? "missing" : "empty");
    // Forgets the rules of the previous pass. The fake and its files stay, so the second pass
    // starts with the saved level 25 on disk until WriteRules empties the file.
    SetUp();
    if (missing) std::remove(RulePath().c_str());
    else WriteRules({});
    OpenList();
    ASSERT_EQ(ActiveHeader(), kFormHeader);
    LevelRule zero{};
    EXPECT_EQ(std::memcmp(EditedLevelRule(), &zero, sizeof zero), 0);
    EditField(RuleField(kWordField, offsetof(LevelRule, level)), "25");
    ASSERT_TRUE(Type({kEsc, kEsc}));
    EXPECT_EQ(SavedLevels(), (std::vector<int>{25}));
  }
}

TEST_F(LevelListTest, InsOpensTheFormOfANewRuleAndTheListReturnsToIt) {
  WriteRules({Rule(10)});
  OpenList({kIns});
  ASSERT_EQ(ActiveHeader(), kFormHeader);
  EditField(RuleField(kWordField, offsetof(LevelRule, level)), "5");
  // Enter without moving the bar shows where it stands after the form: on the new rule at the
  // second row, not on level 10 at the top.
  ASSERT_TRUE(Type({kEsc, kEnter}));
  EXPECT_EQ(EditedLevelRule()->level, 5) << "below level 10, and still selected";
  ASSERT_TRUE(Type({kEsc, kEsc}));
  EXPECT_EQ(SavedLevels(), (std::vector<int>{10, 5}));
}

TEST_F(LevelListTest, AShortLastRecordIsNoRuleAndTheFileStaysUntilEsc) {
  WriteRules({Rule(10)}, std::string(20, '\x7F'));
  const std::string before = ReadHostBytes(RulePath());
  // With one rule Down has nowhere to go; if the leftover bytes counted as a rule, the bar would
  // move onto it.
  EXPECT_EQ(Visit({kDown}), 10);
  EXPECT_EQ(Trimmed(Row(11)), "");
  OpenList({kEnter});
  EditField(RuleField(kWordField, offsetof(LevelRule, level)), "99");
  EXPECT_EQ(ReadHostBytes(RulePath()), before);
  ASSERT_TRUE(Type({kEsc, kEsc}));
  // SavedRules also checks for whole records, so this shows that the leftover bytes are gone once
  // the file is rewritten.
  EXPECT_EQ(SavedLevels(), (std::vector<int>{99}));
}


TEST_F(LevelListTest, AFailedWriteEndsTheRunWithTheFormerRuleFileInPlace) {
  WriteRules({Rule(10), Rule(20), Rule(30)});
  const std::string before = ReadHostBytes(RulePath());
  // The statement runs in a child process: its queued keys and marks are lost with it, but the
  // files are on the host, so the parent can inspect them. If the list returned, exit code 0 would
  // fail the test.
  EXPECT_EXIT(
      {
        fake->keys.push_back(kDel);
        fake->keys.push_back(kEsc);
        fake->FailWriteAfter(1);
        RunLevelList();
        std::exit(0);
      },
      ::testing::ExitedWithCode(101), "");
  EXPECT_EQ(ReadHostBytes(RulePath()), before);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(fake->Host("TAVIK")))
    names.push_back(entry.path().filename());
  EXPECT_EQ(names, std::vector<std::string>{"TAVIK!RA.lvl"}) << "no temporary file left";
}

}  // namespace
