// The layouts in the layout file as the setup loads and stores them, and the
// way into and out of a layout editor through the menus.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "core/setup_config.h"
#include "core/state.h"
#include "setup/engine_test_support.h"
#include "setup/field_bindings.h"
#include "setup/layout_store.h"
#include "setup/menu_engine.h"
#include "support/fake_os.h"
#include "support/screen_cells.h"
#include "ui/screen.h"

namespace {

using namespace screentest;

using engine_test::kEnter;
using engine_test::kEsc;

constexpr size_t kRecord = kLayoutBufferSize;
using engine_test::EntryLabelled, engine_test::EntryOfKind, engine_test::HeaderOf;
const int kMainMenu = HeaderOf(2), kUserStatisticsEntry = EntryLabelled(2, "User Statistics"),
          kLastcallersEntry = EntryLabelled(2, "Lastcallers");
const int kUserStatistics = HeaderOf(9), kLastcallers = HeaderOf(8), kLastcallersLayout = EntryLabelled(8, "Layout");
const int kEditor = HeaderOf(25), kLengthField = EntryOfKind(25, kByteField), kQuestion = HeaderOf(26),
          kYes = EntryOfKind(26, kStoreLayout), kNo = EntryOfKind(26, kBack);
const int kLastcallersEditor = HeaderOf(30);
// The user statistics' layout entries and the editor's lines, from 0.
int LayoutEntry(int n) { return EntryOfKind(9, kEditLayout, n); }
int EditorLine(int n) { return EntryOfKind(25, kColourLineField, n); }

const char* const kLayoutFile = "TAVIK/TAVIK!RA.cf2";

// A record whose every byte tells its slot and place, reserved bytes too.
std::string RecordOf(int slot) {
  std::string r(kRecord, '\0');
  for (size_t i = 0; i < kRecord; ++i) r[i] = static_cast<char>((slot * 31 + i * 7) & 0xFF);
  r[1920] = 10;  // a list length the field shows as it is
  return r;
}

std::string FileOf(int records) {
  std::string f;
  for (int s = 0; s < records; ++s) f += RecordOf(s);
  return f;
}

std::string RecordIn(const std::string& file, int slot) { return file.substr(slot * kRecord, kRecord); }
std::string Buffer() { return std::string(reinterpret_cast<const char*>(LayoutBuffer), kRecord); }

struct LayoutEditorTest : ::testing::Test {
  ScopedFakeOs scoped;
  void SetUp() override { engine_test::StartAtMainMenu(scoped.fake); }
  bool Type(std::initializer_list<os::KeyPress> keys) { return engine_test::Type(scoped.fake, keys); }
  std::string File() { return scoped->GetFile(kLayoutFile); }
  // Opens the layout entry `entry` of the user statistics with Enter (or Ctrl+Enter).
  void OpenUserStatisticsLayout(int entry, os::KeyPress key = kEnter) {
    if (engine_test::ActiveHeader() != kUserStatistics) {
      engine_test::Select(kMainMenu, kUserStatisticsEntry);
      ASSERT_TRUE(Type({kEnter}));
      ASSERT_EQ(engine_test::ActiveHeader(), kUserStatistics);
    }
    engine_test::Select(kUserStatistics, entry);
    ASSERT_TRUE(Type({key}));
  }
  // Esc out of a changed layout, and the save question answered.
  void LeaveAnswering(int answer) {
    ASSERT_TRUE(Type({kEsc}));
    ASSERT_EQ(engine_test::ActiveHeader(), kQuestion);
    engine_test::Select(kQuestion, answer);
    ASSERT_TRUE(Type({kEnter}));
  }
  // The editor's length field set to 5: "5" replaces what is there.
  void ChangeLength() {
    engine_test::Select(kEditor, kLengthField);
    ASSERT_TRUE(Type({kEnter, {'5', 6}, kEnter}));
    ASSERT_EQ(LayoutBuffer[1920], 5);
  }
};

TEST_F(LayoutEditorTest, LoadTakesEveryByteOfTheRecordAndEmptyWhereThereIsNone) {
  scoped->PutFile(kLayoutFile, FileOf(3) + std::string(100, 'x'));
  ASSERT_TRUE(LoadLayoutSlot(2));
  EXPECT_EQ(Buffer(), RecordOf(2));
  // The torn record after the last whole one, and slots past the end, are empty.
  for (int slot : {3, 40}) {
    ASSERT_TRUE(LoadLayoutSlot(slot));
    EXPECT_EQ(Buffer(), std::string(kRecord, '\0')) << slot;
  }
  scoped->RemoveFile(kLayoutFile);
  std::memset(LayoutBuffer, 1, kRecord);
  ASSERT_TRUE(LoadLayoutSlot(0));
  EXPECT_EQ(Buffer(), std::string(kRecord, '\0'));
}

TEST_F(LayoutEditorTest, StoreWritesItsRecordOnlyAndExtendsWithZeroRecords) {
  struct Case {
    const char* what;
    std::string before;
    int slot;
    std::string after;  // with the stored record as "S"
  };
  const std::string stored = RecordOf(9);
  const std::string torn = FileOf(2) + std::string(100, 'x');
  const Case cases[] = {
      {"in place", FileOf(3), 1, RecordOf(0) + stored + RecordOf(2)},
      {"the last", FileOf(3), 2, FileOf(2) + stored},
      {"past the end", FileOf(2), 4, FileOf(2) + std::string(2 * kRecord, '\0') + stored},
      {"past a torn record", torn, 3, torn + std::string(kRecord - 100, '\0') + stored},
      {"over a torn record", torn, 2, FileOf(2) + stored},
      {"no file yet", "", 1, std::string(kRecord, '\0') + stored},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.before.empty())
      scoped->RemoveFile(kLayoutFile);
    else
      scoped->PutFile(kLayoutFile, c.before);
    std::memcpy(LayoutBuffer, stored.data(), kRecord);
    ASSERT_TRUE(StoreLayoutSlot(c.slot));
    EXPECT_TRUE(File() == c.after) << File().size() << " bytes, " << c.after.size() << " meant";
  }
}

TEST_F(LayoutEditorTest, ChangedLayoutIsStoredOnYesAndLeftOnNo) {
  scoped->PutFile(kLayoutFile, FileOf(4));
  // Unchanged: Esc goes straight back to the statistics screen.
  OpenUserStatisticsLayout(LayoutEntry(1));
  ASSERT_EQ(engine_test::ActiveHeader(), kEditor);
  EXPECT_EQ(Buffer(), RecordOf(1));
  ASSERT_TRUE(Type({kEsc}));
  EXPECT_EQ(engine_test::ActiveHeader(), kUserStatistics);
  EXPECT_EQ(File(), FileOf(4));

  // Changed: the question; Esc goes back into the editor, NO leaves the file.
  OpenUserStatisticsLayout(LayoutEntry(1));
  ChangeLength();
  ASSERT_TRUE(Type({kEsc}));
  ASSERT_EQ(engine_test::ActiveHeader(), kQuestion);
  ASSERT_TRUE(Type({kEsc}));
  ASSERT_EQ(engine_test::ActiveHeader(), kEditor);
  EXPECT_EQ(LayoutBuffer[1920], 5);
  LeaveAnswering(kNo);
  EXPECT_EQ(engine_test::ActiveHeader(), kUserStatistics);
  EXPECT_EQ(File(), FileOf(4));

  // YES stores the record of its slot and nothing else.
  OpenUserStatisticsLayout(LayoutEntry(1));
  ChangeLength();
  LeaveAnswering(kYes);
  EXPECT_EQ(engine_test::ActiveHeader(), kUserStatistics);
  std::string expected = RecordOf(1);
  expected[1920] = 5;
  EXPECT_EQ(File(), RecordOf(0) + expected + RecordOf(2) + RecordOf(3));
  // The screen under the editor is the statistics screen again.
  EXPECT_EQ(Screen[4 * kScreenColumns + 4].character, 'B');  // "Beste Anrufer"
}

// Up and Down walk the lines while drawing; past the first line the walk
// stops on "Load BIN" and waits instead of opening its dialog.
TEST_F(LayoutEditorTest, UpAndDownWalkTheLinesAndStopOnLoadBin) {
  scoped->PutFile(kLayoutFile, FileOf(1));
  OpenUserStatisticsLayout(LayoutEntry(0));
  const int depth = Engine.depth;
  engine_test::Select(kEditor, EditorLine(0));
  // (With no key left, the fake's Esc ends the third line.)
  ASSERT_TRUE(Type({kEnter, kDown, kDown}));
  EXPECT_EQ(Engine.current, EditorLine(2)) << "drawing the third line";
  engine_test::Select(kEditor, EditorLine(1));
  // An "x" the bar ignores; an open dialog would take it as a file name.
  ASSERT_TRUE(Type({kEnter, kUp, kUp, {'x', 1}, engine_test::kSpace}));
  EXPECT_EQ(Engine.current, EntryOfKind(25, kOpenMenu)) << "Load BIN";
  EXPECT_EQ(Engine.depth, depth);
  for (const std::string& path : scoped->openedPaths) EXPECT_EQ(path.find(".bin"), std::string::npos) << path;
}

TEST_F(LayoutEditorTest, CtrlEnterCopiesTheLoadedLayoutIntoAnotherSlot) {
  scoped->PutFile(kLayoutFile, FileOf(4));
  OpenUserStatisticsLayout(LayoutEntry(0));
  ASSERT_TRUE(Type({kEsc}));
  OpenUserStatisticsLayout(LayoutEntry(3), kCtrlEnter);
  ASSERT_EQ(engine_test::ActiveHeader(), kEditor);
  EXPECT_EQ(Buffer(), RecordOf(0));
  // Nothing is written before the sysop says so, and the copy counts as a change.
  EXPECT_EQ(File(), FileOf(4));
  LeaveAnswering(kYes);
  EXPECT_EQ(File(), FileOf(3) + RecordOf(0));
}

TEST_F(LayoutEditorTest, LastcallersLayoutIsSlot42) {
  scoped->PutFile(kLayoutFile, FileOf(2));
  engine_test::Select(kMainMenu, kLastcallersEntry);
  ASSERT_TRUE(Type({kEnter}));
  ASSERT_EQ(engine_test::ActiveHeader(), kLastcallers);
  engine_test::Select(kLastcallers, kLastcallersLayout);
  ASSERT_TRUE(Type({kEnter}));
  ASSERT_EQ(engine_test::ActiveHeader(), kLastcallersEditor);
  // The name field: seven characters, typed over what is there.
  engine_test::Select(kLastcallersEditor, EntryOfKind(30, kTextField));
  ASSERT_TRUE(Type({kEnter, {'C', 1}, {'A', 1}, {'L', 1}, {'L', 1}, kEnter}));
  LeaveAnswering(kYes);
  EXPECT_EQ(engine_test::ActiveHeader(), kLastcallers);
  std::string file = File();
  ASSERT_EQ(file.size(), 43 * kRecord);
  EXPECT_EQ(file.substr(0, 2 * kRecord), FileOf(2));
  EXPECT_EQ(file.substr(2 * kRecord, 40 * kRecord), std::string(40 * kRecord, '\0'));
  EXPECT_EQ(RecordIn(file, 42).substr(2273, 5), std::string("\x04" "CALL"));
}

}  // namespace
