// The lists as web pages: the cells of a page row as text in spans of one
// colour, the page around them, and the files they go into in the html
// directory of the web settings.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/replace_file.h"
#include "core/web_settings.h"
#include "display/display_files.h"

// Code page 437 bytes as UTF-8, with & < > " as entities: safe as element
// text and as an attribute value in double quotes.
std::string HtmlText(std::string_view cp437);
// The same for text that already is UTF-8 (file names, times).
std::string HtmlEscapeUtf8(std::string_view utf8);
// A URL as a CSS string in double quotes: nothing in it can end the string,
// the rule or the style element.
std::string CssUrlString(std::string_view url);

// The style element that names the web settings' font for the pages'
// "TAVIKRA PC"; empty without a font URL.
std::string FontFaceStyle();

// The run's clock as ISO 8601 with the zone offset: "2027-01-05T22:50:54+01:00".
std::string IsoTimeNow();

// Rows of the pre: blank rows wait for a row with text and are dropped at
// the end, as the ANSI file's line ends are.
struct HtmlRows {
  int written = 0;
  int pendingBlank = 0;
};

// The head up to and including the opening of the pre; the font, the bright
// mode and nothing else come from the web settings.
void PutHtmlHead(DisplaySink& out, std::string_view titleCp437, std::string_view generated);
// Cells 1..length of one row: runs of one attribute in one span, control
// codes (below 20h) left out. Attribute bits as on the PC; in iCE mode bit 7
// is the bright background.
void PutHtmlRow(DisplaySink& out, HtmlRows& rows, const uint8_t* chars, const uint8_t* attributes,
                int length);
void PutHtmlEnd(DisplaySink& out);

// The page's file name for a display name: the same name, ".html"; the name
// INDEX (any case) becomes "INDEX_.html", as index.html is the index page.
std::string HtmlFileName(std::string_view outputName);

// Opens the page `fileName` for replacement in the html directory, `sink`
// writing into it. False when pages are off or the directory cannot be written: the
// first failure of a run is reported, later pages into the same directory
// are skipped without another line.
bool OpenWebPage(ReplacementFile& page, DisplaySink& sink, std::string_view fileName);
// Hands the written page to the batch (or commits it at once) and notes that
// the index is due.
void FinishWebPage(ReplacementFile& page, DisplaySink& sink);
// True once this run has handed over a page.
bool WebPagesWritten();
