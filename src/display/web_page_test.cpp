#include "display/web_page.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/helpers.h"
#include "core/replace_file.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "core/web_settings.h"
#include "display/display_files.h"
#include "display/page_fixture.h"
#include "support/fake_os.h"
#include "support/page_cells.h"

namespace {

// The web settings of one test, put back to "all off" at its end; the
// run's clock at a fixed moment for the pages' time.
struct Web {
  explicit Web(WebSettings settings) { SetActiveWebSettings(settings); }
  ~Web() { SetActiveWebSettings(WebSettings{}); }
};

struct WebPage : Page {
  WebPage() { fake->SetClock(2027, 3, 14, 9, 26, 53); }
  std::string Html() const { return Encode(EncodeHtml); }
};

// The pre's content, between its opening line end and its end.
std::string PreOf(const std::string& html) {
  const std::string open = "<pre class=\"screen\">\n";
  size_t start = html.find(open) + open.size();
  return html.substr(start, html.find("</pre>") - start);
}

TEST(HtmlPage, WhatCallersTypedIsShownAsText) {
  WebPage page;
  Web web({"x", "", "", BrightMode::kBlink});
  page.Row("Die <b>besten</b> & \"Uploader\" des Jahres", 0x0F);
  const std::string hostile = "<img src=x onerror=alert(1)> M"_cp.str() + "\x81"  + "ller";  // ü
  page.Row(hostile, 0x0E);
  std::string html = page.Html();
  EXPECT_NE(html.find("<title>Die &lt;b&gt;besten&lt;/b&gt; &amp; &quot;Uploader&quot; des Jahres</title>"),
            std::string::npos);
  EXPECT_NE(html.find("&lt;img src=x onerror=alert(1)&gt; Müller"), std::string::npos);
  EXPECT_EQ(html.find("<img"), std::string::npos);
  EXPECT_EQ(html.find("<b>"), std::string::npos);
  EXPECT_EQ(html.find("<script"), std::string::npos);
  EXPECT_EQ(html.substr(0, 15), "<!DOCTYPE html>");
  EXPECT_NE(html.find("<meta name=\"generated\" content=\"2027-03-14T09:26:53+00:00\">"), std::string::npos);
  EXPECT_EQ(html.substr(html.size() - 21), "</pre></body></html>\n");
}

TEST(HtmlPage, FontUrlCannotLeaveItsString) {
  WebPage page;
  page.Row("x", 0x07);
  struct Case {
    const char* url;
    const char* css;
  } cases[] = {
      {"https://bbs.example/fonts/unifont.woff2", "url(\"https://bbs.example/fonts/unifont.woff2\")"},
      {"a\")}</style><script>alert(1)</script>", "url(\"a\\22 \\29 \\7d \\3c /style\\3e \\3c script\\3e alert\\28 1\\29 \\3c /script\\3e \")"},
      {"f\\o'n\nt", "url(\"f\\5c o\\27 n\\a t\")"},
  };
  for (const Case& c : cases) {
    Web web({"x", "", c.url, BrightMode::kBlink});
    std::string html = page.Html();
    EXPECT_NE(html.find("<style>@font-face{font-family:\"TAVIKRA PC\";src:" + std::string(c.css) + "}</style>"),
              std::string::npos)
        << c.url << "\n" << html;
    EXPECT_EQ(html.find("<script"), std::string::npos) << c.url;
    EXPECT_EQ(html.find("</style>"), html.rfind("</style>")) << c.url;
  }
  Web none({"x", "", "", BrightMode::kBlink});
  EXPECT_EQ(page.Html().find("<style>"), std::string::npos);
}

TEST(HtmlPage, RunsOfOneAttributeInOneSpanBlinkOrIce) {
  struct Case {
    BrightMode bright;
    Bytes colours;
    std::string pre;
  } cases[] = {
      {BrightMode::kBlink, {0x1F, 0x1F, 0x07, 0x9E},
       "<span class=\"f15 b1\">AB</span><span class=\"f7 b0\">C</span><span class=\"f14 b1 blink\">D</span>"},
      {BrightMode::kIce, {0x1F, 0x1F, 0x07, 0x9E},
       "<span class=\"f15 b1\">AB</span><span class=\"f7 b0\">C</span><span class=\"f14 b9\">D</span>"},
      // A blank takes its left neighbour's colour, keeps its own background.
      {BrightMode::kBlink, {0x0E, 0x07, 0x0E, 0x0E},
       "<span class=\"f14 b0\">A BC</span>"},
      {BrightMode::kBlink, {0x0E, 0x47, 0x0E, 0x0E},
       "<span class=\"f14 b0\">A</span><span class=\"f14 b4\"> </span><span class=\"f14 b0\">BC</span>"},
  };
  const std::string texts[] = {"ABCD", "ABCD", "A BC", "A BC"};
  for (size_t n = 0; n < std::size(cases); ++n) {
    const Case& c = cases[n];
    WebPage page;  // its fake system starts with the web output off
    Web web({"x", "", "", c.bright});
    page.Row(texts[n], c.colours);
    std::string pre = PreOf(page.Html());
    EXPECT_EQ(pre.substr(0, c.pre.size()), c.pre) << n << ": " << pre;
  }
}

// Blanks with the blink bit as the ANSI file leaves them on an iCE screen: a
// blank in column 1 takes the blink of the attribute before it, and a run the
// file skips with a cursor forward is never painted.
TEST(HtmlPage, IceBackgroundsOfBlanksAsTheAnsiFileShowsThem) {
  WebPage page;
  Web web({"x", "", "", BrightMode::kIce});
  page.Row("AB", 0x07);
  page.Row("  X", 0x87);
  page.Row("X      Y", 0x87);
  page.Row("X  Y", 0x87);
  EXPECT_EQ(PreOf(page.Html()),
            "<span class=\"f7 b0\">AB</span>\n"
            "<span class=\"f7 b0\">  </span><span class=\"f7 b8\">X</span>\n"
            "<span class=\"f7 b8\">X</span><span class=\"f7 b0\">      </span><span class=\"f7 b8\">Y</span>\n"
            "<span class=\"f7 b8\">X  Y</span>");
}

TEST(HtmlPage, BlankRowsControlCodesAndNoPrompt) {
  WebPage page;
  Web web({"x", "", "", BrightMode::kBlink});
  page.Row("", 0x07);  // a blank first row stays a line of the pre
  page.Row("Hi", 0x07);
  page.Row("   ", 0x07);
  page.Row("a\x01" "b\x0b" "c", 0x07);
  page.Row("", 0x07);  // dropped at the end
  Config.EnterPrompt.text = "Weiter";
  Config.EnterPrompt.colours = std::string(6, '\x0E');
  std::string html = page.Html();
  EXPECT_EQ(PreOf(html), "\n<span class=\"f7 b0\">Hi</span>\n\n<span class=\"f7 b0\">abc</span>");
  EXPECT_EQ(html.find("Weiter"), std::string::npos);
}

TEST(HtmlPage, CellForCellAsTheAnsiFile) {
  WebPage page;
  // Every attribute once, blanks among the letters, a frame of code page 437.
  for (int r = 0; r < 12; ++r) {
    Bytes colours;
    std::string text;
    for (int i = 0; i < 79; ++i) {
      colours.push_back(static_cast<uint8_t>((r * 79 + i * 7) & 0xFF));
      text += i % 5 == 2 ? ' ' : i % 11 == 0 ? '\xc4' : static_cast<char>('a' + (r + i) % 26);
    }
    if (r == 3) text = "      ";  // blanks on colours only
    if (r == 5) text = "x          y";
    page.Row(text, colours);
  }
  for (BrightMode bright : {BrightMode::kBlink, BrightMode::kIce}) {
    Web web({"x", "", "", bright});
    pagecells::ExpectSameScreen(page.Encode(EncodeAnsi), page.Html(), bright == BrightMode::kIce);
  }
}

TEST(WriteHtmlFile, BesideTheDisplayFilesWhateverTheFormats) {
  WebPage page;
  BatchMode = true;
  std::filesystem::create_directories(page.fake->Host("DISPLAY"));
  AnsiDir = "C:\\DISPLAY\\";
  // Longer than any DOS path, and its name kept as typed.
  std::string web = page.fake->Host("Web/" + std::string(120, 'w') + "/Seiten");
  std::filesystem::create_directories(web);
  Web settings({web, "", "", BrightMode::kBlink});
  page.Row("Anna Berg", 0x0E);
  for (int bit : {kOptAscii, kOptAnsi, kOptAvatar, kOptRip}) SetBit(Config.OptionBits, bit, 0);
  for (const char* name : {"Beste", "index"}) {
    page.layout.OutputName = name;
    WriteDisplayFiles(page.document, page.layout);
  }
  EXPECT_EQ(ReadHostBytes(web + "/Beste.html"), page.Html());
  EXPECT_TRUE(HostFileExists(web + "/index_.html"));
  EXPECT_FALSE(HostFileExists(web + "/index.html"));
  EXPECT_FALSE(HostFileExists(page.fake->Host("DISPLAY/Beste.ans")));
  EXPECT_EQ(page.fake->output, "");
  EXPECT_TRUE(WebPagesWritten());
}

TEST(WriteHtmlFile, AnUnwritableDirectoryCostsOnlyThePages) {
  WebPage page;
  BatchMode = true;
  std::filesystem::create_directories(page.fake->Host("DISPLAY"));
  AnsiDir = "C:\\DISPLAY\\";
  std::string web = page.fake->Host("gibtsnicht/seiten");
  Web settings({web, "", "", BrightMode::kBlink});
  page.Row("Anna Berg", 0x0E);
  SetBit(Config.OptionBits, kOptAnsi, 1);
  BeginReplacementBatch();
  for (const char* name : {"EINS", "ZWEI"}) {
    page.layout.OutputName = name;
    WriteDisplayFiles(page.document, page.layout);
  }
  EndReplacementBatch();
  EXPECT_TRUE(HostFileExists(page.fake->Host("DISPLAY/EINS.ans")));
  EXPECT_TRUE(HostFileExists(page.fake->Host("DISPLAY/ZWEI.ans")));
  // One line, naming the directory, for all the lists.
  EXPECT_NE(page.fake->output.find("gibtsnicht/seiten/ nicht vorhanden"), std::string::npos) << page.fake->output;
  size_t lines = 0;
  for (char c : page.fake->output) lines += c == '\n';
  EXPECT_EQ(lines, 1u) << page.fake->output;
}

TEST(WriteHtmlFile, AFullDiskUnderThePagesCostsOnlyThePages) {
  WebPage page;
  BatchMode = true;
  std::filesystem::create_directories(page.fake->Host("DISPLAY"));
  std::filesystem::create_directories(page.fake->Host("www"));
  AnsiDir = "C:\\DISPLAY\\";
  Web settings({page.fake->Host("www"), "", "", BrightMode::kBlink});
  page.Row("Anna Berg", 0x0E);
  page.layout.OutputName = "EINS";
  SetBit(Config.OptionBits, kOptAnsi, 1);
  BeginReplacementBatch();
  page.fake->FailWriteAfter(2);  // the ANSI file's one write goes through, the page's fails
  WriteDisplayFiles(page.document, page.layout);
  page.layout.OutputName = "ZWEI";
  WriteDisplayFiles(page.document, page.layout);
  EndReplacementBatch();
  EXPECT_TRUE(HostFileExists(page.fake->Host("DISPLAY/EINS.ans")));
  EXPECT_TRUE(HostFileExists(page.fake->Host("DISPLAY/ZWEI.ans")));
  EXPECT_NE(page.fake->output.find("Schreibfehler in " + page.fake->Host("www/EINS.html")), std::string::npos)
      << page.fake->output;
  // No page, no temporary file left behind, no second report for ZWEI.
  EXPECT_TRUE(std::filesystem::is_empty(page.fake->Host("www")));
  EXPECT_EQ(page.fake->output.find("ZWEI"), std::string::npos) << page.fake->output;
}

}  // namespace
