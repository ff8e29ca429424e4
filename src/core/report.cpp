#include "core/report.h"

#include "core/cp437.h"
#include "platform/os.h"
#include "ui/screen.h"

namespace {

// Without a terminal the report is plain UTF-8 text: no window, no colours.
bool OnTerminal() { return os::Current().OutputIsTerminal(); }

}  // namespace

void WriteText(std::string_view text) {
  if (OnTerminal())
    ConsoleWrite(text);
  else
    os::Current().WritePlain(cp437::ToUtf8(text));
}

void WriteLine(std::string_view text) {
  std::string line(text);
  line += '\n';
  WriteText(line);
}

void WriteHeading(std::string_view text) {
  std::string line = "■ "_cp.str();
  line += text;
  WriteLine(line);
}

std::string FormatReportLabel(std::string_view label) {
  std::string out = "  ∙ "_cp.str();
  std::string padded(label.substr(0, 26));
  padded.resize(26, '.');
  out += padded;
  out += ": ";
  return out;
}

void WriteLabelLine(std::string_view label, std::string_view value) {
  std::string line = FormatReportLabel(label);
  line += value;
  WriteLine(line);
}

void SetTextColour(int attribute) {
  if (OnTerminal()) ConsoleSetAttribute(static_cast<uint8_t>(attribute));
}
