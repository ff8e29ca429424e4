#include "core/report.h"

#include <gtest/gtest.h>

#include <functional>

#include "core/cp437.h"
#include "core/file_access.h"
#include "core/helpers.h"
#include "core/state.h"
#include "support/fake_os.h"
#include "ui/screen.h"

namespace {

// A step of 4 units: its label, then two marks per unit.
struct Step {
  ProgressState bar{4, 0};
  Step() { WriteText(FormatReportLabel("Sortiere Daten")); }
  void Advance(uint32_t done) { ProgressStep(bar, done); }
};

const std::string kLabel = "  ∙ Sortiere Daten............: ";

// Whatever comes while a step's line is open, every report line and every
// heading starts a line of its own; the step goes on below the reports.
TEST(ReportLines, AReportInsideAStepStartsALineOfItsOwn) {
  struct Case {
    const char* what;
    std::function<void()> run;
    std::string output;
  } cases[] = {
      {"no report",
       [] {
         Step step;
         step.Advance(4);
         WriteLine(" OK!");
       },
       kLabel + std::string(40, 'o') + " OK!\n"},
      {"a German report before the first mark",
       [] {
         Step step;
         ReportFileError("C:\\RA\\FILEBASE\\HDR\\fdb1.hdr", 2);
         step.Advance(4);
         WriteLine(" OK!");
       },
       kLabel + "\n  ! Datei C:\\RA\\FILEBASE\\HDR\\fdb1.hdr nicht gefunden\n" + kLabel +
           std::string(40, 'o') + " OK!\n"},
      {"two reports half way: the step is drawn again once, with its marks",
       [] {
         Step step;
         step.Advance(2);
         ReportFileError("C:\\A.HDR", 2);
         WriteLine("  ! Area Sysop: gesperrt");
         step.Advance(4);
         WriteLine(" OK!");
       },
       kLabel + std::string(20, 'o') + "\n  ! Datei C:\\A.HDR nicht gefunden\n  ! Area Sysop: gesperrt\n" +
           kLabel + std::string(40, 'o') + " OK!\n"},
      {"an English report and a label line",
       [] {
         Step step;
         step.Advance(1);
         ReportFileErrorEnglish("c:\\ra\\msghdr.bbs", 5, 0);
         WriteLabelLine("Area", "Sysop");
         WriteLine(" OK!");
       },
       kLabel + std::string(10, 'o') + "\n! ERROR 005 : ACCESS TO C:\\RA\\MSGHDR.BBS DENIED\n" +
           "  ∙ Area......................: Sysop\n" + kLabel + std::string(10, 'o') + " OK!\n"},
      {"a heading ends the step for good",
       [] {
         Step step;
         step.Advance(3);
         WriteHeading("Tavik!Ra mit Errorlevel 100 abgebrochen");
       },
       kLabel + std::string(30, 'o') + "\n■ Tavik!Ra mit Errorlevel 100 abgebrochen\n"},
      {"a report after the step is an ordinary line",
       [] {
         Step step;
         step.Advance(4);
         WriteLine(" OK!");
         ReportFileError("C:\\B.HDR", 2);
         WriteHeading("Auslastung");
       },
       kLabel + std::string(40, 'o') + " OK!\n  ! Datei C:\\B.HDR nicht gefunden\n■ Auslastung\n"},
  };
  for (const Case& c : cases) {
    ScopedFakeOs fake;
    BatchMode = true;
    c.run();
    EXPECT_EQ(fake->output, c.output) << c.what;
  }
}

// The window's part of a screen row, without the blanks at its end.
std::string WindowRow(int row) {
  std::string text;
  for (int c = 1; c < 79; ++c) text += static_cast<char>(Screen[row * kScreenColumns + c].character);
  text.erase(text.find_last_not_of(' ') + 1);
  return cp437::ToUtf8(text);
}

// In the report window the step goes on in its own colour, not in the light
// red that an English report leaves behind.
TEST(ReportLines, OnATerminalTheStepGoesOnBelowTheReportInItsColour) {
  ScopedFakeOs fake;
  fake->outputIsTerminal = true;
  BatchMode = true;
  SetOutputWindow(2, 12, 79, 24);
  SetTextColour(15);
  Step step;
  step.Advance(2);
  ReportFileErrorEnglish("c:\\ra\\msghdr.bbs", 5, 0);
  step.Advance(4);
  WriteLine(" OK!");

  EXPECT_EQ(WindowRow(11), kLabel + std::string(20, 'o'));
  EXPECT_EQ(WindowRow(12), "! ERROR 005 : ACCESS TO C:\\RA\\MSGHDR.BBS DENIED");
  EXPECT_EQ(WindowRow(13), kLabel + std::string(40, 'o') + " OK!");
  EXPECT_EQ(Screen[12 * kScreenColumns + 1].attribute, 12);
  EXPECT_EQ(Screen[13 * kScreenColumns + 1].attribute, 15);
  EXPECT_EQ(Screen[13 * kScreenColumns + 40].attribute, 15);
}

}  // namespace
