/*
 * Turns screen rows of code page 437 characters and colour attributes into a web page. A page runs
 * through OpenWebPage, PutHtmlHead, one PutHtmlRow per row, PutHtmlEnd and FinishWebPage; up to
 * the last step its text gathers in the sink. One HtmlRows goes with one page, as it counts the
 * rows written and the blank ones still owed. Two values outlive the page: the directory that
 * failed, which stops further tries there, and the flag that tells UpdateWebIndex there is
 * something to list.
 */
#include "display/web_page.h"

#include <cstdio>

#include "core/file_access.h"
#include "display/list_json.h"
#include "platform/cp437.h"
#include "platform/os.h"
#include "platform/path_names.h"

namespace {

// Pages go on after a failure only into another directory: one report a run.
std::string failedDirectory;
bool pagesWritten = false;

void AppendEscaped(std::string& out, char32_t cp) {
  switch (cp) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '"': out += "&quot;"; break;
    default: cp437::EncodeUtf8(out, cp); break;
  }
}

// Attribute 0x9E has foreground 14 and a high half of 9: in ice mode that is f14 b9, otherwise the
// top bit means blinking and it becomes f14 b1 blink. The names must match StyleSheet's.
std::string SpanClass(uint8_t attribute, BrightMode bright) {
  int foreground = attribute & 0x0F;
  if (bright == BrightMode::kIce) return "f" + std::to_string(foreground) + " b" + std::to_string(attribute >> 4);
  std::string name = "f" + std::to_string(foreground) + " b" + std::to_string((attribute >> 4) & 7);
  if (attribute & 0x80) name += " blink";
  return name;
}

bool IsControlCode(uint8_t c) { return c < 0x20; }

}  // namespace

std::string HtmlText(std::string_view cp437Text) {
  std::string out;
  out.reserve(cp437Text.size());
  for (char c : cp437Text) AppendEscaped(out, cp437::kToUnicode[static_cast<uint8_t>(c)]);
  return out;
}

std::string HtmlEscapeUtf8(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  // Byte by byte is enough: the bytes of a longer UTF-8 character are all 0x80 or above and cannot
  // equal one of the four.
  for (char c : utf8) {
    if (c == '&' || c == '<' || c == '>' || c == '"')
      AppendEscaped(out, static_cast<char32_t>(c));
    else
      out += c;
  }
  return out;
}

std::string CssUrlString(std::string_view url) {
  std::string out = "\"";
  for (char c : url) {
    uint8_t b = static_cast<uint8_t>(c);
    bool plain = (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                 std::string_view(":/.-_~?#=&%+,;@!$*[]").find(c) != std::string_view::npos ||
                 b >= 0x80;  // UTF-8 as typed: it cannot end anything
    if (plain) {
      out += c;
      continue;
    }
    // A hex escape and the blank that ends it.
    char escape[8];
    // A quote followed by the letter a gives \22, a blank, then a; without the blank the a would
    // count as a third hex digit. Less-than signs are escaped here too, so the address cannot end
    // the style element around it.
    std::snprintf(escape, sizeof escape, "\\%x ", b);
    out += escape;
  }
  return out + "\"";
}

std::string FontFaceStyle() {
  const std::string& font = ActiveWebSettings().fontUrl;
  if (font.empty()) return "";
  return "<style>@font-face{font-family:\"TAVIKRA PC\";src:url(" + CssUrlString(font) + ")}</style>";
}

std::string IsoTimeNow() { return IsoTimeWithOffset(os::CurrentClock().Now()); }

void PutHtmlHead(DisplaySink& out, std::string_view titleCp437, std::string_view generated) {
  out.Put("<!DOCTYPE html><html lang=\"de\"><head><meta charset=\"utf-8\">"
          "<meta name=\"viewport\" content=\"width=device-width\">"
          "<meta name=\"generator\" content=\"TAVIK!RA\">");
  out.Put("<meta name=\"generated\" content=\"" + HtmlEscapeUtf8(generated) + "\">");
  out.Put("<title>" + HtmlText(titleCp437) + "</title><link rel=\"stylesheet\" href=\"tavikra.css\">");
  out.Put(FontFaceStyle());
  // The parser drops one line end right after <pre>: the rows start after it.
  out.Put("</head><body><pre class=\"screen\">\n");
}

void PutHtmlRow(DisplaySink& out, HtmlRows& rows, const uint8_t* chars, const uint8_t* attributes,
                int length) {
  if (length <= 0) {
    ++rows.pendingBlank;
    return;
  }
  // Line ends are written ahead of a row, not after it: a row, two blank ones and another row give
  // three before the last. Blank rows at the end of a page therefore leave nothing behind.
  std::string line(static_cast<size_t>(rows.pendingBlank + (rows.written > 0 ? 1 : 0)), '\n');
  rows.pendingBlank = 0;
  ++rows.written;
  const BrightMode bright = ActiveWebSettings().bright;
  std::string open;  // the class of the span being written
  for (int i = 0; i < length; ++i) {
    // Skipped before the class is looked at, so a control code opens no span.
    if (IsControlCode(chars[i])) continue;
    std::string wanted = SpanClass(attributes[i], bright);
    if (wanted != open) {
      if (!open.empty()) line += "</span>";
      line += "<span class=\"" + wanted + "\">";
      open = wanted;
    }
    AppendEscaped(line, cp437::kToUnicode[chars[i]]);
  }
  if (!open.empty()) line += "</span>";
  out.Put(line);
}

void PutHtmlEnd(DisplaySink& out) { out.Put("</pre></body></html>\n"); }

std::string HtmlFileName(std::string_view outputName) {
  std::string name(outputName);
  if (os::paths::EqualIgnoringAsciiCase(name, "index")) name += "_";
  return name + ".html";
}

bool OpenWebPage(ReplacementFile& page, DisplaySink& sink, std::string_view fileName) {
  const std::string& directory = ActiveWebSettings().htmlDirectory;
  if (directory.empty() || directory == failedDirectory) return false;
  if (!OpenHostReplacementOrReport(page, os::paths::Join(directory, fileName))) {
    failedDirectory = directory;
    return false;
  }
  // Kept whole until FinishWebPage writes it.
  sink = DisplaySink{};
  return true;
}

void FinishWebPage(ReplacementFile& page, DisplaySink& sink) {
  // Not through WriteBytes, which ends the run: a full disk under the web
  // directory must not cost the display files of the same task.
  bool written = WriteReplacementOrReport(page, sink.pending);
  sink.pending.clear();
  if (!written) {
    failedDirectory = ActiveWebSettings().htmlDirectory;
    return;
  }
  FinishReplacement(page);
  // Reached only after a full write; a failed one leaves the index alone unless another page of
  // the run succeeded.
  pagesWritten = true;
}

bool WebPagesWritten() { return pagesWritten; }
