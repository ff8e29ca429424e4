#include "core/program.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "core/cp437.h"
#include "core/dates.h"
#include "core/file_access.h"
#include "core/helpers.h"
#include "core/report.h"
#include "core/report_output.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"
#include "platform/os.h"

namespace {

bool exiting = false;
std::string closingReport;
int closingReportColour = 15;

struct ExitUndo {
  void (*undo)(void*);
  void* context;
};
// One writer exists at a time; the room is for nesting, not for growth.
ExitUndo undos[8];
int undoCount = 0;

}  // namespace

void ResetExitHandler() {
  exiting = false;
  undoCount = 0;
  closingReport.clear();
}

void SetClosingReport(std::string_view line, int colour) {
  // The first cause stands; what an undo meets afterwards follows from it.
  if (!closingReport.empty()) return;
  closingReport = line;
  closingReportColour = colour;
}

void AddExitUndo(void (*undo)(void*), void* context) {
  if (undoCount < static_cast<int>(std::size(undos))) undos[undoCount++] = {undo, context};
}

void RemoveExitUndo(void (*undo)(void*), void* context) {
  for (int i = undoCount - 1; i >= 0; --i) {
    if (undos[i].undo != undo || undos[i].context != context) continue;
    for (int j = i; j + 1 < undoCount; ++j) undos[j] = undos[j + 1];
    --undoCount;
    return;
  }
}

int LineNumberFromPath(std::string_view programPath) {
  size_t last = programPath.find_last_of("\\/");
  std::string_view dir = last == std::string_view::npos ? std::string_view() : programPath.substr(0, last + 1);
  if (dir.size() >= 2) {
    size_t before = dir.substr(0, dir.size() - 1).find_last_of("\\/");
    if (before != std::string_view::npos) dir = dir.substr(before + 1);
  }
  std::string digits;
  for (char c : dir.substr(0, 12))
    if (c >= '0' && c <= '9' && digits.size() < 2) digits += c;
  int n = digits.empty() ? 0 : std::stoi(digits);
  return n == 0 ? 1 : n;
}

namespace {

// One parameter against one switch; a numeric match gives its number.
bool MatchesSwitch(std::string_view parameter, std::string_view letters, bool numeric, long long& number) {
  letters = letters.substr(0, 8);
  std::string p(parameter.substr(0, 8));
  if (!IsSwitchForm(p)) return false;
  p.erase(0, 1);
  for (char& c : p)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  if (!numeric) return p == letters;
  if (p.compare(0, letters.size(), letters) != 0) return false;
  std::string rest = p.substr(letters.size());
  size_t i = (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) ? 1 : 0;
  bool valid = i < rest.size();
  long long value = 0;
  for (; i < rest.size() && valid; ++i) {
    valid = rest[i] >= '0' && rest[i] <= '9' && value < 100000000000LL;
    value = value * 10 + (rest[i] - '0');
  }
  // A number that does not fit 32 bits does not convert.
  if (!valid || value > 2147483647LL) return false;
  number = rest[0] == '-' ? -value : value;
  return true;
}

}  // namespace

namespace {

// The first parameter that is the switch, and its number.
bool FindSwitch(std::string_view letters, bool numeric, long long& number) {
  for (const std::string& a : os::CurrentProcess().Arguments())
    if (MatchesSwitch(a, letters, numeric, number)) return true;
  return false;
}

}  // namespace

bool HasSwitch(std::string_view letters, bool numeric) {
  long long number = 0;
  if (!FindSwitch(letters, numeric, number)) return false;
  if (numeric) LineNumber = static_cast<uint8_t>(number & 0xFF);
  return true;
}

bool LineSwitchNumber(long long& number) { return FindSwitch("N", true, number); }

bool IsSwitchForm(std::string_view parameter) {
  return !parameter.empty() && (parameter[0] == '-' || parameter[0] == '/');
}

bool IsKnownSwitch(std::string_view parameter) {
  long long number = 0;
  for (std::string_view letter : {"L", "S", "G", "E", "D", "U"})
    if (MatchesSwitch(parameter, letter, false, number)) return true;
  return MatchesSwitch(parameter, "N", true, number);
}

void HaltIfStopped() {
  if (exiting) return;
  if (int signal = os::CurrentProcess().PendingStop()) Halt(StopExitCode(signal));
}

namespace {

void WriteClosingReport() {
  if (closingReport.empty()) return;
  SetTextColour(closingReportColour);
  WriteLine(closingReport);
  SetTextColour(15);
  closingReport.clear();
}

}  // namespace

void Halt(int exitCode) {
  ReportOutput& output = CurrentReportOutput();
  // The setup's full screen is left before the closing lines; any other report
  // gets the cause before what the undos report.
  const bool leavesFullScreen = !BatchMode && output.OnTerminal();
  // An undo that fails ends the run at once; the cause is on the report first.
  if (exiting) {
    if (!leavesFullScreen) WriteClosingReport();
    os::CurrentProcess().Exit(exitCode);
  }
  exiting = true;
  if (!leavesFullScreen) WriteClosingReport();
  // Each is taken off before it runs; one that fails ends the program above.
  while (undoCount > 0) {
    ExitUndo pending = undos[--undoCount];
    pending.undo(pending.context);
  }
  if (WorkBuffer) {
    os::CurrentMemory().FreeBlock(WorkBuffer);
    WorkBuffer = nullptr;
  }
  if (leavesFullScreen) {
    // The closing line goes below what the terminal showed before the setup,
    // and stays there.
    output.LeaveFullScreen();
    // Whatever line was open went with the screen.
    ResetReportState();
  }
  WriteClosingReport();
  if (exitCode == 0)
    WriteHeading("TAVIK!RA beendet"_cp);
  else
    WriteHeading("Tavik!Ra mit Errorlevel "_cp.str() + LongToStr(exitCode) + " abgebrochen");
  output.ShowLastScreen();
  os::CurrentProcess().Exit(exitCode);
  std::abort();  // Exit does not come back; the compiler cannot see that through the seam
}

