#include "core/report.h"

#include <algorithm>
#include <vector>

#include "core/cp437.h"
#include "core/report_output.h"

namespace {

int colour = 15;
// What was written since the last line end, and in which colour it began.
std::string openLine;
int openLineColour = 15;
// Report lines came below the open line; it is drawn again when it goes on.
bool openLineBroken = false;
// What was reported since the last heading.
std::vector<std::string> reportedUnderHeading;
std::string pendingHeading;

void Emit(std::string_view text) { CurrentReportOutput().Write(text); }

void UseColour(int attribute) {
  colour = attribute;
  CurrentReportOutput().SetColour(static_cast<uint8_t>(attribute));
}

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool IsReportLine(std::string_view text) {
  return StartsWith(text, "  ! ") || StartsWith(text, "! ") || StartsWith(text, "  ∙ "_cp);
}

bool IsHeading(std::string_view text) { return StartsWith(text, "■ "_cp); }

void Track(std::string_view text) {
  size_t end = text.rfind('\n');
  std::string_view rest = end == std::string_view::npos ? text : text.substr(end + 1);
  if (end != std::string_view::npos) openLine.clear();
  if (openLine.empty() && !rest.empty()) openLineColour = colour;
  openLine += rest;
}

// Below whatever came in between, the step goes on as it was.
void ResumeOpenLine() {
  if (!openLineBroken) return;
  openLineBroken = false;
  // An English report leaves light red behind; the step keeps its own colour.
  if (colour != openLineColour) UseColour(openLineColour);
  Emit(openLine);
}

void ShowPendingHeading() {
  if (pendingHeading.empty()) return;
  std::string heading;
  heading.swap(pendingHeading);
  WriteHeading(heading);
}

}  // namespace

void ResetReportState() {
  reportedUnderHeading.clear();
  pendingHeading.clear();
  colour = openLineColour = 15;
  openLine.clear();
  openLineBroken = false;
}

void WriteText(std::string_view text) {
  ResumeOpenLine();
  Emit(text);
  Track(text);
}

void WriteLine(std::string_view text) {
  if (IsReportLine(text) && !StartsWith(text, "  ∙ "_cp)) ShowPendingHeading();
  std::string line(text);
  line += '\n';
  if (openLine.empty() || !(IsReportLine(text) || IsHeading(text))) {
    WriteText(line);
    return;
  }
  if (!openLineBroken) Emit("\n");
  openLineBroken = true;
  Emit(line);
  // A heading begins something new: the step is not taken up again.
  if (IsHeading(text)) {
    openLine.clear();
    openLineBroken = false;
  }
}

void WriteHeading(std::string_view text) {
  reportedUnderHeading.clear();
  pendingHeading.clear();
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

void SetTextColour(int attribute) { UseColour(attribute); }

void SetPendingHeading(std::string_view text) { pendingHeading = text; }

bool FirstUnderHeading(std::string_view what) {
  // The report is coming: it counts under the heading it will stand under.
  ShowPendingHeading();
  if (std::find(reportedUnderHeading.begin(), reportedUnderHeading.end(), what) != reportedUnderHeading.end())
    return false;
  reportedUnderHeading.emplace_back(what);
  return true;
}
