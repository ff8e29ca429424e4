#include "ui/console_report.h"

#include "core/cp437.h"
#include "core/report_output.h"
#include "platform/os.h"
#include "ui/screen.h"

namespace {

// Box text 28 is the failure box's frame.
constexpr int kFailureBoxText = 28;
// 400 scan lines of a 31.5 kHz adapter are about 13 ms; a beep's tone and its
// silence are 10 of them each.
constexpr int kBeepMilliseconds = 10 * 13;

// No window, no colours, no boxes, no sound.
class PlainTextReport : public ReportOutput {
 public:
  void Write(std::string_view cp437) override { os::CurrentConsole().WritePlain(cp437::ToUtf8(cp437)); }
};

class TerminalReport : public ReportOutput {
 public:
  explicit TerminalReport(PlainTextReport& plain) : plain_(plain) {}
  bool OnTerminal() override { return true; }
  // Once the setup's screen is left the report is plain text below it.
  void Write(std::string_view cp437) override {
    if (ScreenWasLeft())
      plain_.Write(cp437);
    else
      ConsoleWrite(cp437);
  }
  void SetColour(uint8_t attribute) override {
    if (!ScreenWasLeft()) ConsoleSetAttribute(attribute);
  }
  void ShowFailureBox(std::string_view cp437, const BoxStyle& style) override {
    int length = static_cast<int>(cp437.size());
    SaveArea(38 - length / 2, 6, length + 5, 4);
    DrawBox(style, kFailureBoxText, 39 - length / 2, 7, length + 5, 4);
    WriteChars(cp437, 40 - length / 2, 7);
    PresentScreen();
  }
  void CloseFailureBoxOnKey() override {
    while (os::CurrentConsole().InputIsTerminal() && !PollKey()) os::CurrentClock().SleepMilliseconds(20);
    RestoreArea();
  }
  void Beep() override {
    os::CurrentConsole().Sound(1000, 0);
    Pause();
    os::CurrentConsole().Sound(0, 0);
    Pause();
  }
  void BeforeWait() override { PresentScreen(); }
  void LeaveFullScreen() override { ::LeaveFullScreen(); }
  void ShowLastScreen() override {
    SetCursorShape(2);
    PresentScreen();
  }

 private:
  void Pause() {
    PresentScreen();
    os::CurrentClock().SleepMilliseconds(kBeepMilliseconds);
  }
  PlainTextReport& plain_;
};

// A test's console may become a terminal after the output is installed, so
// the choice is made for every call.
class ConsoleReport : public ReportOutput {
 public:
  bool OnTerminal() override { return Now().OnTerminal(); }
  void Write(std::string_view cp437) override { Now().Write(cp437); }
  void SetColour(uint8_t attribute) override { Now().SetColour(attribute); }
  void ShowFailureBox(std::string_view cp437, const BoxStyle& style) override {
    Now().ShowFailureBox(cp437, style);
  }
  void CloseFailureBoxOnKey() override { Now().CloseFailureBoxOnKey(); }
  void Beep() override { Now().Beep(); }
  void BeforeWait() override { Now().BeforeWait(); }
  void LeaveFullScreen() override { Now().LeaveFullScreen(); }
  void ShowLastScreen() override { Now().ShowLastScreen(); }

 private:
  ReportOutput& Now() {
    if (os::CurrentConsole().OutputIsTerminal()) return terminal_;
    return plain_;
  }
  PlainTextReport plain_;
  TerminalReport terminal_{plain_};
};

ConsoleReport console;

}  // namespace

void UseConsoleReport() { UseReportOutput(&console); }
