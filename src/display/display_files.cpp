#include "display/display_files.h"

#include "core/replace_file.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "display/web_page.h"

namespace {

using Encoder = void (*)(const DisplayDocument&, const LayoutConfig&, DisplaySink&);

// A whole page fits: each file is written in one piece; the content does not
// depend on the piece size.
constexpr size_t kPieceBytes = 64 * 1024;

void WriteFormat(const DisplayDocument& document, const LayoutConfig& layout,
                 std::string_view extension, size_t flushAbove, Encoder encode) {
  if (IsEndOfDocument(document, 0)) return;
  std::string path = AnsiDir + layout.OutputName.str() + std::string(extension);
  // Callers may be shown the file at any moment: it is replaced whole.
  ReplacementFile replacement;
  if (!OpenReplacementOrReport(replacement, path)) return;
  DisplaySink sink;
  sink.file = &replacement.file;
  sink.flushAbove = flushAbove;
  encode(document, layout, sink);
  sink.Flush();
  // A task's many display files are replaced together at its end.
  FinishReplacement(replacement);
}

}  // namespace

void WriteAsciiFile(const DisplayDocument& document, const LayoutConfig& layout) {
  WriteFormat(document, layout, ".asc", kPieceBytes, EncodeAscii);
}

void WriteAnsiFile(const DisplayDocument& document, const LayoutConfig& layout) {
  WriteFormat(document, layout, ".ans", kPieceBytes, EncodeAnsi);
}

void WriteAvatarFile(const DisplayDocument& document, const LayoutConfig& layout) {
  WriteFormat(document, layout, ".avt", kPieceBytes, EncodeAvatar);
}

void WriteRipFile(const DisplayDocument& document, const LayoutConfig& layout) {
  WriteFormat(document, layout, ".rip", kPieceBytes, EncodeRip);
}

void WriteHtmlFile(const DisplayDocument& document, const LayoutConfig& layout) {
  if (IsEndOfDocument(document, 0)) return;
  ReplacementFile page;
  DisplaySink sink;
  if (!OpenWebPage(page, sink, HtmlFileName(layout.OutputName.view()))) return;
  EncodeHtml(document, layout, sink);
  FinishWebPage(page, sink);
}

void WriteDisplayFiles(const DisplayDocument& document, const LayoutConfig& layout) {
  if (IsEndOfDocument(document, 0)) return;
  if (Option(kOptAscii)) WriteAsciiFile(document, layout);
  if (Option(kOptAnsi)) WriteAnsiFile(document, layout);
  if (Option(kOptAvatar)) WriteAvatarFile(document, layout);
  if (Option(kOptRip)) WriteRipFile(document, layout);
  WriteHtmlFile(document, layout);
}
