/*
 * Runs the loading and saving of the settings file against a fake file system, checking the
 * settings in force, the report text and the bytes left on disk. The tests share the global loaded
 * settings, so each starts with a load that resets them from its own, still missing file.
 */
#include "core/web_ini_file.h"

#include <gtest/gtest.h>

#include <string>

#include "core/state.h"
#include "support/fake_os.h"

namespace {

// `fake` must stay declared before `ini`, whose initialiser already uses it.
class WebIniFileTest : public ::testing::Test {
 protected:
  ScopedFakeOs fake;
  std::string ini = fake->Host("BBS/tavik!ra.ini");
  void SetUp() override {
    ProgramBasePath = fake->Host("BBS/tavik!ra.");
    WriteHostBytes(fake->Host("BBS/tavik!ra.cf1"), "");
  }
};

TEST_F(WebIniFileTest, TheRunTakesWhatCountsAndReportsEachDamagedLine) {
  LoadWebSettings(true);
  EXPECT_EQ(ActiveWebSettings().htmlDirectory, "");
  EXPECT_EQ(fake->output, "");
  EXPECT_FALSE(HostFileExists(ini));

  WriteHostBytes(ini, "[web]\nhtml = /srv/www\ncolour = red\njson = /a\n[web]\njson = /b\nbright = ice\n");
  LoadWebSettings(true);
  EXPECT_EQ(ActiveWebSettings().htmlDirectory, "/srv/www");
  EXPECT_EQ(ActiveWebSettings().jsonDirectory, "");
  EXPECT_EQ(ActiveWebSettings().bright, BrightMode::kIce);
  EXPECT_EQ(fake->output, "  ! " + ini + " Zeile 3: Schlüssel colour unbekannt - wird ignoriert\n" +
                              "  ! " + ini + " Zeile 6: json doppelt mit anderem Wert - json gilt als nicht gesetzt\n");

  // A file too long for settings counts for nothing, and the setup leaves it.
  std::string huge = "[web]\nhtml = /h\n" + std::string(kWebIniMaxFileBytes, '\n');
  // The 16 bytes of settings plus 1048576 line ends put the file just over the limit.
  WriteHostBytes(ini, huge);
  fake->output.clear();
  LoadWebSettings(true);
  EXPECT_EQ(ActiveWebSettings().htmlDirectory, "");
  EXPECT_NE(fake->output.find(ini + " länger als 1 MB"), std::string::npos) << fake->output;
  // The load above left the settings empty, so the font is a real change and the save gets as far
  // as the stored file.
  WebSettings mine;
  mine.fontUrl = "http://f";
  EXPECT_EQ(SaveChangedWebSettings(mine), WebIniSave::kNotWritten);
  EXPECT_EQ(ReadHostBytes(ini), huge);
}

TEST_F(WebIniFileTest, TheSetupsSavePutsOnlyItsOwnChangesOntoTheStoredFile) {
  LoadWebSettings(false);
  // Nothing changed: no file is made.
  EXPECT_EQ(SaveChangedWebSettings(LoadedWebSettings), WebIniSave::kNothingToSave);
  EXPECT_FALSE(HostFileExists(ini));

  WebSettings mine = LoadedWebSettings;
  mine.htmlDirectory = "/srv/www/board";
  ASSERT_EQ(SaveChangedWebSettings(mine), WebIniSave::kSaved);
  EXPECT_EQ(ReadHostBytes(ini), "[web]\nhtml = /srv/www/board\n");
  EXPECT_EQ(ActiveWebSettings().htmlDirectory, "/srv/www/board");

  // Meanwhile the sysop's editor adds a comment, a key of its own and the JSON directory.
  WriteHostBytes(ini, "; by hand\r\n[web]\r\nhtml = /srv/www/board\r\njson = /srv/json\r\nextra = 1\r\n");
  // `mine` still has an empty json, but so have the loaded settings, so it is no change of ours
  // and the editor's /srv/json stays.
  mine.bright = BrightMode::kIce;
  ASSERT_EQ(SaveChangedWebSettings(mine), WebIniSave::kSaved);
  EXPECT_EQ(ReadHostBytes(ini),
            "; by hand\r\n[web]\r\nhtml = /srv/www/board\r\njson = /srv/json\r\nextra = 1\r\nbright = ice\r\n");
  // What the file says now is what the next save starts from.
  EXPECT_EQ(LoadedWebSettings.jsonDirectory, "/srv/json");
  EXPECT_EQ(LoadedWebSettings.bright, BrightMode::kIce);
}

}  // namespace
