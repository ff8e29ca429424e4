/*
 * Checks the parsing and editing of the settings text in memory, mostly through tables of cases.
 * Reading cases give a file's bytes and expect settings and problems; setting cases give the text
 * before and after one key is set. Both go through splitting and serialising, so byte-exact round
 * trips are tested along the way.
 */
#include "core/web_ini.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using D = WebIniDamage;

// Settings left as {} mean every output off and bright at blink, which is also what damaged values
// fall back to.
struct ReadCase {
  const char* name;
  std::string bytes;
  WebSettings expected;
  std::vector<std::pair<int, D>> problems;  // line, damage
};

WebSettings Settings(std::string html, std::string json, std::string font, BrightMode bright = BrightMode::kBlink) {
  return {std::move(html), std::move(json), std::move(font), bright};
}

TEST(WebIniReadTest, WhatEachFileSetsAndWhichLinesDoNotCount) {
  const std::vector<ReadCase> cases = {
      {"empty file: all off", "", {}, {}},
      {"every key, spaces kept inside, case of keys free",
       "; published by nginx\n[Web]\n  HTML =  /srv/www/Board Pages  \njson=/srv/json\n\n# font\n"
       "font = https://example.org/u.woff2?a=1;b=2\nbright = ICE\n",
       Settings("/srv/www/Board Pages", "/srv/json", "https://example.org/u.woff2?a=1;b=2", BrightMode::kIce),
       {}},
      {"CRLF lines and a BOM", "\xEF\xBB\xBF[web]\r\nhtml = C:\\www\r\n", Settings("C:\\www", "", ""), {}},
      {"keys of other sections and outside any are not ours",
       "html = /before\n[other]\nhtml = /other\nnonsense line\n[web]\njson = /j\n[more]\n",
       Settings("", "/j", ""), {}},
      {"an empty value is off", "[web]\nhtml =\nbright =\n", {}, {}},
      {"damaged lines of [web] are reported and ignored",
       "[web]\nhtml /no/equals\n= /no/key\ncolour = red\nbright = flash\njson = /a\x01z\n"
       "font = \xC3(\n[web\n",
       {},
       {{2, D::kNotKeyValue},
        {3, D::kNotKeyValue},
        {4, D::kUnknownKey},
        {5, D::kUnknownBright},
        {6, D::kControlByte},
        {7, D::kNotUtf8},
        {8, D::kNotKeyValue}}},
      {"a NUL byte", std::string("[web]\nhtml = /a\0b\njson = /j\n", 28), Settings("", "/j", ""),
       {{2, D::kControlByte}}},
      {"an overlong line", "[web]\nhtml = /" + std::string(kWebIniMaxLineBytes, 'x') + "\njson = /j\n",
       Settings("", "/j", ""), {{2, D::kTooLong}}},
      {"a key again with another value, also in a second [web]: off",
       "[web]\nhtml = /a\njson = /j\nhtml = /a\n[web]\nhtml = /b\nhtml = /c\n", Settings("", "/j", ""),
       {{6, D::kDuplicateKey}}},
      {"a key again with the same value counts", "[web]\nfont = /f\nfont = /f\n", Settings("", "", "/f"), {}},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    WebIni ini = SplitWebIni(c.bytes);
    // Checked for damaged input too: splitting must lose nothing, or a save would alter lines it
    // does not own.
    EXPECT_EQ(SerialiseWebIni(ini), c.bytes);
    WebIniReading reading = ReadWebIni(ini);
    EXPECT_EQ(reading.settings.htmlDirectory, c.expected.htmlDirectory);
    EXPECT_EQ(reading.settings.jsonDirectory, c.expected.jsonDirectory);
    EXPECT_EQ(reading.settings.fontUrl, c.expected.fontUrl);
    EXPECT_EQ(reading.settings.bright, c.expected.bright);
    std::vector<std::pair<int, D>> got;
    for (const WebIniProblem& p : reading.problems) got.emplace_back(p.line, p.damage);
    // Compares order as well as content, so problems must come in line order and no extra one may
    // appear.
    EXPECT_EQ(got, c.problems);
  }
}

struct SetCase {
  const char* name;
  std::string before;
  WebKey key;
  std::string value;
  std::string after;
};

// Text after a value, such as "; trailing", belongs to the value and goes with it, while the
// spacing before the "=" stays. A new key lands before the blank lines that close the first [web]
// section. A last line without an end gets one first, or the new text would run on from it; a
// final CR becomes CRLF the same way.
TEST(WebIniSetTest, ChangesOnlyTheLinesOfTheKey) {
  const std::vector<SetCase> cases = {
      {"no file", "", WebKey::kHtml, "/srv/www", "[web]\nhtml = /srv/www\n"},
      {"no [web] section, last line without its end", "; mine\n[other]\nx = 1", WebKey::kJson, "/j",
       "; mine\n[other]\nx = 1\n\n[web]\njson = /j\n"},
      {"a key line keeps its form and comments stay",
       "; top\n[web]\n  html=/old ; trailing\n; below\nbright = blink\n", WebKey::kHtml, " /new ",
       "; top\n[web]\n  html=/new\n; below\nbright = blink\n"},
      {"new key at the end of the first [web], CRLF kept",
       "[web]\r\nhtml = /h\r\n\r\n[other]\r\nk = v\r\n[web]\r\n", WebKey::kBright, "ice",
       "[web]\r\nhtml = /h\r\nbright = ice\r\n\r\n[other]\r\nk = v\r\n[web]\r\n"},
      {"every line of the key, damaged ones left", "[web]\nfont = /a\nfont\x01 = x\n[web]\nFONT =\n",
       WebKey::kFont, "http://f", "[web]\nfont = http://f\nfont\x01 = x\n[web]\nFONT = http://f\n"},
      {"a file that ends in a CR", "x\n[web]\r", WebKey::kJson, "/j", "x\n[web]\r\njson = /j\n"},
      {"emptied", "[web]\nhtml = /h\n", WebKey::kHtml, "", "[web]\nhtml =\n"},
      {"the same key in another section is not ours", "[ftp]\nhtml = /x\n", WebKey::kHtml, "/h",
       "[ftp]\nhtml = /x\n\n[web]\nhtml = /h\n"},
  };
  for (const SetCase& c : cases) {
    SCOPED_TRACE(c.name);
    WebIni ini = SplitWebIni(c.before);
    SetWebIniValue(ini, c.key, c.value);
    EXPECT_EQ(SerialiseWebIni(ini), c.after);
  }
}

// The file's html differs from the loaded one, but `mine` does not, so /theirs stays. The
// unreadable bright stays for the same reason: the comparison is between loaded and mine, not with
// the file.
TEST(WebIniSetTest, OnlyTheChangedSettingsAreWritten) {
  WebIni ini = SplitWebIni("[web]\nhtml = /theirs\nbright = nonsense\n");
  WebSettings loaded = Settings("/loaded", "", "");
  WebSettings mine = loaded;
  mine.jsonDirectory = "/mine";
  PutChangedWebSettings(ini, loaded, mine);
  EXPECT_EQ(SerialiseWebIni(ini), "[web]\nhtml = /theirs\nbright = nonsense\njson = /mine\n");
}

}  // namespace
