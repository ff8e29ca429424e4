// tavik!ra.ini as a sysop meets it: the Web screen under Tavik!RA edits it,
// its save keeps his comments and what his editor changed meanwhile, and a
// batch run reads it, reporting each line that does not count.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "e2e_support.h"
#include "setup_screen.h"
#include "tmux_screen.h"

namespace {

using namespace std::string_literals;

constexpr int kBoxFrame = 0x1F;

std::string IniPath(const e2e::SampleBbs& bbs) { return bbs.Path("TAVIK/tavik!ra.ini"); }

class WebScreenTest : public setupscreen::SetupScreenTest {
 protected:
  void OpenWebScreen() {
    Open(61, 8, "HTML   :");
    ASSERT_TRUE(WaitForBar(3, 6)) << screen.Last().Dump();
  }
};

TEST_F(WebScreenTest, TypedSettingsGoIntoTheFileBesideWhatTheSysopsEditorWroteMeanwhile) {
  const std::string byHand =
      "; Webseiten des Boards\n[web]\nhtml = /srv/www/alt\nthema = dunkel\n\n[eigenes]\nx = 1\n";
  e2e::WriteFile(IniPath(bbs), byHand);
  StartSetup();
  ASSERT_TRUE(screen.Last().Contains("Web")) << screen.Last().Dump();
  MoveBar(61, 8);
  EXPECT_EQ(screen.Last().Row(24).rfind("Die Listen als Webseiten und JSON-Dateien", 0), 0u) << screen.Last().Dump();
  OpenWebScreen();

  tmux::Grid web = screen.Last();
  EXPECT_EQ(web.Text(0, 4, 9), "┌─■ Web ■") << web.Dump();
  EXPECT_EQ(web.Text(3, 6, 8), "HTML   :");
  EXPECT_EQ(web.Text(12, 6, 12), "/srv/www/alt") << "the loaded value: " << web.Dump();
  EXPECT_EQ(web.Text(3, 7, 8), "JSON   :");
  EXPECT_EQ(web.Text(3, 8, 8), "Font   :");
  EXPECT_EQ(web.Text(3, 10, 17), "Blinkende Zeichen");
  EXPECT_EQ(web.Text(3, 11, 1), "√") << "blink until the file says ice: " << web.Dump();
  EXPECT_EQ(web.Text(5, 11, 7), "Blinken");
  EXPECT_EQ(web.Text(20, 11, 1), "·");
  EXPECT_EQ(web.Text(22, 11, 10), "iCE-Farben");
  EXPECT_EQ(web.Attribute(0, 5), kBoxFrame) << web.AttributeDump(5);
  EXPECT_EQ(web.Row(24).rfind("Verzeichnis für die Listen als Webseiten [leer: keine Webseiten]", 0), 0u) << web.Dump();

  Edit(3, 6, "/srv/www/Board Seiten");
  Edit(3, 8, "https://example.org/fonts/unifont.woff2");
  MoveBar(20, 11);
  screen.Press({"Space"});
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return g.Text(20, 11, 1) == "√" && g.Text(3, 11, 1) == "·"; }))
      << screen.Last().Dump();

  // Meanwhile the sysop's editor sets the JSON directory and adds a comment.
  const std::string edited =
      "; Webseiten des Boards\n[web]\nhtml = /srv/www/alt\nthema = dunkel\njson = /srv/json ; von Hand\n"
      "\n[eigenes]\nx = 1\n";
  e2e::WriteFile(IniPath(bbs), edited);

  screen.Press({"Escape"});
  ASSERT_TRUE(screen.WaitUntil([](const tmux::Grid& g) { return !g.Contains("HTML   :"); })) << screen.Last().Dump();
  LeaveSetup(true);
  EXPECT_EQ(e2e::ReadFile(IniPath(bbs)),
            "; Webseiten des Boards\n[web]\nhtml = /srv/www/Board Seiten\nthema = dunkel\n"
            "json = /srv/json ; von Hand\nfont = https://example.org/fonts/unifont.woff2\nbright = ice\n"
            "\n[eigenes]\nx = 1\n");
}

// A setup of `board` at its main menu, then its Web screen with `text` typed
// into the field of `row`, back in the main menu.
void TypeIntoWebScreen(tmux::Screen& setup, const e2e::SampleBbs& board, int bar, int row, const std::string& text) {
  ASSERT_TRUE(setupscreen::Start(setup, board));
  ASSERT_TRUE(setupscreen::WaitForMainMenu(setup, bar)) << setup.Last().Dump();
  ASSERT_TRUE(tmux::MoveBarTo(setup, 61, 8, bar, "Down", 40)) << setup.Last().Dump();
  setup.Press({"Enter"});
  ASSERT_TRUE(tmux::WaitForBar(setup, 3, 6, bar)) << setup.Last().Dump();
  ASSERT_TRUE(tmux::MoveBarTo(setup, 3, row, bar, "Down", 40)) << setup.Last().Dump();
  ASSERT_TRUE(tmux::EditFieldAt(setup, 3, row, bar, text)) << setup.Last().Dump();
  setup.Press({"Escape"});
  ASSERT_TRUE(setup.WaitUntil([](const tmux::Grid& g) { return !g.Contains("HTML   :"); })) << setup.Last().Dump();
}

void LeaveAnswering(tmux::Screen& setup, int bar, bool save) {
  setup.Press({"Escape"});
  ASSERT_TRUE(setupscreen::AnswerSaveQuestion(setup, bar, save)) << setup.Last().Dump();
  ASSERT_TRUE(setup.WaitForEnd()) << setup.Last().Dump();
  EXPECT_EQ(setup.ExitStatus(), 0);
}

// The file is the sysop's: it comes only with a saved setting, and then as
// the one section the setup knows.
TEST_F(WebScreenTest, NoFileUntilASettingIsSaved) {
  for (bool save : {false, true}) {
    SCOPED_TRACE(save ? "saved" : "not saved");
    e2e::SampleBbs board;
    ASSERT_TRUE(board.generated) << board.generatorOutput;
    EXPECT_EQ(board.Run("-G").exitCode, 0);
    tmux::Screen setup;
    TypeIntoWebScreen(setup, board, bar, 7, "/srv/json");
    LeaveAnswering(setup, bar, save);
    if (save)
      EXPECT_EQ(e2e::ReadFile(IniPath(board)), "[web]\njson = /srv/json\n");
    else
      EXPECT_FALSE(std::filesystem::exists(IniPath(board)));
  }
}

// Two setups open at once, each changing another key: the second save finds
// the first one's key in the file and keeps it.
TEST_F(WebScreenTest, TwoSetupsSavingDifferentKeysKeepBoth) {
  e2e::WriteFile(IniPath(bbs), "[web]\n; zwei Setups\n");
  tmux::Screen first, second;
  TypeIntoWebScreen(first, bbs, bar, 6, "/srv/www/eins");
  TypeIntoWebScreen(second, bbs, bar, 8, "http://zwei/font.woff2");
  LeaveAnswering(first, bar, true);
  LeaveAnswering(second, bar, true);
  EXPECT_EQ(e2e::ReadFile(IniPath(bbs)), "[web]\n; zwei Setups\nhtml = /srv/www/eins\nfont = http://zwei/font.woff2\n");
}

TEST(WebSettingsFile, ABatchRunReportsEachDamagedLineAndLeavesTheFile) {
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  const std::string damaged = "[web]\nhtml = /srv/www\nfarbe = rot\nbright = bunt\njson = /a\0b\n"s;
  e2e::WriteFile(IniPath(bbs), damaged);
  e2e::RunResult run = bbs.Run("-G");
  EXPECT_EQ(run.exitCode, 0) << run.output;
  const std::string ini = IniPath(bbs);
  for (const std::string& line : {"  ! " + ini + " Zeile 3: Schlüssel farbe unbekannt - wird ignoriert",
                                  "  ! " + ini + " Zeile 4: bright ist weder blink noch ice - es gilt blink",
                                  "  ! " + ini + " Zeile 5: Steuerzeichen in der Zeile - wird ignoriert"})
    EXPECT_NE(run.output.find(line + "\n"), std::string::npos) << line << "\n" << run.output;
  EXPECT_EQ(e2e::ReadFile(ini), damaged);
}

}  // namespace
