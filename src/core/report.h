// The batch report: headings, labelled steps, progress marks. On a terminal it
// goes into the report window; otherwise it is plain UTF-8 lines on stdout.
//
// A step is a label written without a line end, its progress marks and its
// " OK!". A report line ("  ! ", "! ", or a label line "  ∙ ") that comes
// while a step's line is open starts on a line of its own, and the step's
// line is drawn again below the report lines (label and marks so far) when
// the step goes on; a heading ends the step's line for good.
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
// A task whose own heading comes only once its files are open: should a
// report line come first, this heading goes before it. A heading, or an
// empty text at the task's end, takes it back.
void SetPendingHeading(std::string_view cp437);
// True the first time `what` is asked for since the last heading: a task
// that meets the same failure again reports it only once.
bool FirstUnderHeading(std::string_view what);
// No step open, colour 15: the report of a fresh process (tests).
void ResetReportState();
