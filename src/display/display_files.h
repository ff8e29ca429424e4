// Display files for callers: a page written as ASCII (.asc), ANSI (.ans),
// Avatar (.avt) and RIPscrip (.rip) into AnsiDir, named by the layout; and
// as a web page (.html) into the html directory of the web settings.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/file_access.h"
#include "display/display_page.h"

// Each format whose OptionBits flag (8..11) is set, in the order ASCII, ANSI,
// Avatar, RIP, then the web page when an html directory is set. An empty
// page writes nothing.
void WriteDisplayFiles(const DisplayDocument& document, const LayoutConfig& layout);

// AnsiDir + OutputName + extension, replaced whole (core/replace_file.h); a
// file that cannot be replaced is reported and skipped, the former one stays.
void WriteAsciiFile(const DisplayDocument& document, const LayoutConfig& layout);
void WriteAnsiFile(const DisplayDocument& document, const LayoutConfig& layout);
void WriteAvatarFile(const DisplayDocument& document, const LayoutConfig& layout);
void WriteRipFile(const DisplayDocument& document, const LayoutConfig& layout);
// The html directory + OutputName + ".html" (web_page.h's HtmlFileName); a
// directory that cannot be written costs only the pages.
void WriteHtmlFile(const DisplayDocument& document, const LayoutConfig& layout);

// Two base-36 digits, high first; value 0..1295.
std::string MegaNum2(int value);

// Where encoded output goes: into a file in pieces once more than flushAbove
// bytes are pending, or (file == nullptr) kept whole in pending.
struct DisplaySink {
  DosFile* file = nullptr;
  size_t flushAbove = 0;
  std::string pending;
  void Put(std::string_view bytes);
  void Put(char c);
  void Flush();  // writes whatever is pending (files only)
};

// The formats themselves, without files; they read Config (prompt, video
// preparation) as the writers do.
void EncodeAscii(const DisplayDocument& document, const LayoutConfig& layout, DisplaySink& out);
void EncodeAnsi(const DisplayDocument& document, const LayoutConfig& layout, DisplaySink& out);
void EncodeAvatar(const DisplayDocument& document, const LayoutConfig& layout, DisplaySink& out);
void EncodeRip(const DisplayDocument& document, const LayoutConfig& layout, DisplaySink& out);
// UTF-8 HTML with the web settings' font and bright mode, the list's title
// and the run's time; no Enter prompt, no control codes.
void EncodeHtml(const DisplayDocument& document, const LayoutConfig& layout, DisplaySink& out);
