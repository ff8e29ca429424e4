// Where core's reports are shown. core says what is to be shown; ui shows
// it: on the terminal's screen (the report window, a box that waits for a
// key) or as plain text (a batch file, a pipe). The program installs ui's at
// its start; core never draws, waits for a key or beeps itself.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/setup_config.h"

// What plain text cannot show does nothing unless an output overrides it.
class ReportOutput {
 public:
  virtual ~ReportOutput() = default;
  // The report goes to a terminal the program draws on.
  virtual bool OnTerminal() { return false; }
  // Report text (code page 437; "\n" starts a line) and its colour.
  virtual void Write(std::string_view cp437) = 0;
  virtual void SetColour(uint8_t) {}
  // A failure in a box of `style` (boxes only on a terminal outside a batch
  // run), shown until the sysop presses a key; CloseFailureBoxOnKey waits
  // for it and takes the box away.
  virtual void ShowFailureBox(std::string_view, const BoxStyle&) {}
  virtual void CloseFailureBoxOnKey() {}
  virtual void Beep() {}
  // Before the program waits (a pause, a lock): the terminal gets the screen.
  virtual void BeforeWait() {}
  // The end of a run: the setup's full screen is left, and the cursor and
  // whatever is left of the screen are shown as the run leaves them.
  virtual void LeaveFullScreen() {}
  virtual void ShowLastScreen() {}
};

// The installed output; until one is installed, reports go nowhere.
ReportOutput& CurrentReportOutput();
void UseReportOutput(ReportOutput* output);  // nullptr: none
