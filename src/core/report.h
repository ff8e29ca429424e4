// The batch report: headings, labelled steps, progress marks. On a terminal it
// goes into the report window; otherwise it is plain UTF-8 lines on stdout.
#pragma once

#include <string>
#include <string_view>

void WriteText(std::string_view cp437);  // no line end
void WriteLine(std::string_view cp437);
void WriteHeading(std::string_view cp437);  // "■ " + text
std::string FormatReportLabel(std::string_view label);
// FormatReportLabel(label) + value, as one line.
void WriteLabelLine(std::string_view label, std::string_view value);
void SetTextColour(int attribute);
