#include "setup/notice_box.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/cp437.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "support/fake_os.h"
#include "support/screen_cells.h"
#include "ui/screen.h"

namespace {

using namespace screentest;

// The rows of the screen that hold the text, and the first such row.
int RowHolding(const std::vector<os::Cell>& cells, std::string_view text) {
  for (int r = 0; r < ScreenRows(); ++r)
    if (RowBytes(cells, r).find(text) != std::string::npos) return r;
  return -1;
}

struct NoticeBoxTest : ::testing::Test {
  ScopedFakeOs scoped;
  FakeOs& fake = scoped.fake;
  std::vector<std::vector<os::Cell>> atKey;  // the screen at every key waited for
  std::vector<os::Cell> before;
  void SetUp() override {
    fake.beforeKey = [this] { atKey.emplace_back(Screen, Screen + kScreenColumns * kScreenMaxRows); };
    ScreenLayoutDefaults();
    // A screen that is not blank, so that a restore that leaves a hole shows.
    for (int i = 0; i < kScreenColumns * kScreenMaxRows; ++i)
      Screen[i] = os::Cell{static_cast<uint8_t>('a' + i % 26), static_cast<uint8_t>(i % 127 + 1)};
    before.assign(Screen, Screen + kScreenColumns * kScreenMaxRows);
  }
  void ExpectScreenRestored() {
    EXPECT_EQ(std::memcmp(before.data(), Screen, sizeof Screen), 0) << "the screen under the box is not back";
  }
};

TEST_F(NoticeBoxTest, ShowsTheTextFramedAndRestoresTheScreenAfterOneKey) {
  fake.keys = {{'x', 0x2D}, {13, 0x1C}};
  std::string text = "Der User wurde von einem anderen Programm verschoben; nichts gespeichert.\n"
                     "[Name] steht jetzt auf Platz 17 und überall sonst bleibt alles, wie es war, auch bei langem Text."_cp.str();
  ShowNoticeBox(text);
  ASSERT_EQ(atKey.size(), 1u);  // one key, the next one stays for the caller
  EXPECT_EQ(fake.keys.size(), 1u);
  const std::vector<os::Cell>& shown = atKey[0];
  int title = RowHolding(shown, "Hinweis");
  int first = RowHolding(shown, "Der User wurde");
  ASSERT_GE(title, 0);
  ASSERT_EQ(first, title + 2);  // a blank row between the edge and the text
  std::string firstRow = RowBytes(shown, first);
  // Wrapped between words, brackets shown as typed, in the box's text colours.
  size_t column = firstRow.find("Der User");
  ASSERT_EQ(RowBytes(shown, first + 1).find_first_not_of(' ', column - 1), column);
  int named = RowHolding(shown, "[Name] steht");
  ASSERT_GT(named, first + 1);
  EXPECT_EQ(RowBytes(shown, named).find("[Name]"), column) << "a line starts after a \\n";
  uint8_t textColour = static_cast<uint8_t>(Config.ColourPatterns[2].chars[0]);
  EXPECT_EQ(shown[first * kScreenColumns + column].attribute, textColour);
  EXPECT_EQ(shown[named * kScreenColumns + column].attribute, textColour) << "a bracket is no topic";
  EXPECT_EQ(shown[first * kScreenColumns + column - 3].character,
            static_cast<uint8_t>(Config.FrameTemplate[1].text.chars[0]));  // the frame's left edge
  EXPECT_NE(RowHolding(shown, "wie es war"), -1);
  ExpectScreenRestored();

  Config.ColourPatterns[0].assign("\x4e");  // titles told apart from texts
  ShowNoticeBox("[Gast] nicht gefunden");  // a bracket first of all is no topic either
  ASSERT_EQ(atKey.size(), 2u);
  int row = RowHolding(atKey[1], "[Gast] nicht");
  ASSERT_GE(row, 0);
  size_t at = RowBytes(atKey[1], row).find("[Gast]");
  EXPECT_EQ(atKey[1][row * kScreenColumns + at].attribute, textColour);
  ExpectScreenRestored();
}

TEST_F(NoticeBoxTest, ConflictAnswersByKey) {
  struct Case {
    std::vector<os::KeyPress> keys;
    ConflictAnswer answer;
  } cases[] = {
      {{{13, 0x1C}}, ConflictAnswer::kMine},
      {{{0, 0x4D}, {13, 0x1C}}, ConflictAnswer::kTheirs},
      {{{0, 0x4D}, {0, 0x4B}, {13, 0x1C}}, ConflictAnswer::kMine},
      {{{9, 0x0F}, {13, 0x1C}}, ConflictAnswer::kTheirs},
      {{{'t', 0x14}}, ConflictAnswer::kTheirs},
      {{{'M', 0x32}}, ConflictAnswer::kMine},
      {{{0, 0x4D}, {27, 1}}, ConflictAnswer::kBack},
      {{{'q', 0x10}, {27, 1}}, ConflictAnswer::kBack},
      {{}, ConflictAnswer::kBack},  // the input ended
  };
  for (const Case& c : cases) {
    fake.keys.assign(c.keys.begin(), c.keys.end());
    atKey.clear();
    EXPECT_EQ(AskConflict("Der User wurde ge\x84ndert.", {"Level", "Flags"}), c.answer) << c.keys.size();
    EXPECT_TRUE(fake.keys.empty());
    ExpectScreenRestored();
  }
}

TEST_F(NoticeBoxTest, ConflictNamesTheFieldsAndShowsTheChosenButton) {
  fake.keys = {{0, 0x4D}, {13, 0x1C}};
  ASSERT_EQ(AskConflict("Der User wurde inzwischen ge\x84ndert.", {"Security Level", "Flags", "Handle"}),
            ConflictAnswer::kTheirs);
  ASSERT_EQ(atKey.size(), 2u);
  const uint8_t bar = static_cast<uint8_t>(Config.BarColours[2].chars[0]);
  for (int shot = 0; shot < 2; ++shot) {
    const std::vector<os::Cell>& shown = atKey[static_cast<size_t>(shot)];
    ASSERT_NE(RowHolding(shown, "Konflikt"), -1);
    ASSERT_NE(RowHolding(shown, "Security Level, Flags, Handle"), -1);
    int row = RowHolding(shown, "Mine");
    ASSERT_GE(row, 0);
    std::string text = RowBytes(shown, row);
    size_t mine = text.find("Mine"), theirs = text.find("Theirs");
    ASSERT_NE(theirs, std::string::npos);
    const os::Cell* cells = &shown[static_cast<size_t>(row * kScreenColumns)];
    // The bar covers the chosen button and a blank either side, and only it.
    size_t on = shot == 0 ? mine : theirs, off = shot == 0 ? theirs : mine;
    EXPECT_EQ(cells[on - 1].attribute, bar);
    EXPECT_EQ(cells[on].attribute, bar);
    EXPECT_NE(cells[off].attribute, bar);
  }
  ExpectScreenRestored();
}

TEST_F(NoticeBoxTest, ATallTextStaysOnTheScreen) {
  std::string text;
  for (int i = 0; i < 40; ++i) text += "Zeile\n";
  fake.keys = {{13, 0x1C}};
  ShowNoticeBox(text);
  ASSERT_EQ(atKey.size(), 1u);
  // Nothing of the box below the screen's last row, the last row kept.
  const std::vector<os::Cell>& shown = atKey[0];
  for (int c = 0; c < kScreenColumns; ++c)
    EXPECT_EQ(shown[static_cast<size_t>(24 * kScreenColumns + c)].character, before[static_cast<size_t>(24 * kScreenColumns + c)].character);
  ExpectScreenRestored();
}

}  // namespace
