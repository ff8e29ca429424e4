/*
 * Runs the program from start to exit: it allocates the shared work buffer, works out the line
 * number and base path, loads the configuration into the global Config, and then enters either the
 * interactive setup or the batch tasks. No arguments, D or U lead to the setup, which needs a
 * terminal; other arguments lead to the batch run. Both ways end in Halt, so control never returns
 * to main. BatchMode must be set before Halt, which uses it to decide whether a full screen has to
 * be left.
 */
#include "core/program.h"

#include <cctype>
#include <cstring>

#include "core/cp437.h"
#include "core/dates.h"
#include "core/file_access.h"
#include "core/helpers.h"
#include "core/report.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"
#include "platform/os.h"
#include "ui/screen.h"
#include "userbase/userbase_lock.h"

namespace {

bool HasTerminal() { return os::Current().OutputIsTerminal() && os::Current().InputIsTerminal(); }

[[noreturn]] void NeedTerminal() {
  WriteLine("■ Das Setup braucht ein Terminal; ohne Terminal laufen nur die Tasks -L -S -G -E"_cp);
  Halt(1);
}

[[noreturn]] void StartSetup(int startMode) {
  if (!HasTerminal()) NeedTerminal();
  RunSetup(startMode);
  Halt(0);
}

// LastRunDate as the record keeps it (year with four digits).
bool LastRunIsAnotherDay() {
  DateRec last{static_cast<int16_t>(Config.LastRunDate.year),
               static_cast<int16_t>(Config.LastRunDate.month),
               static_cast<int16_t>(Config.LastRunDate.day), -1};
  // The year is tested before narrowing matters: 40000 would turn negative as int16_t. An invalid
  // stored date counts as the same day, so the day flags are kept.
  if (Config.LastRunDate.year > 0x7FFF || !IsValidDate(last)) return false;
  DateRec today = Today();
  return last.year != today.year || last.month != today.month || last.day != today.day;
}

void LoadSetupConfig() {
  std::string name = ProgramBasePath + "cf1";
  // Without a terminal a missing configuration would only lead into the setup
  // program, which cannot run; do not leave an empty file behind.
  if (!HasTerminal() && !FileExists(CutPath(name))) NeedTerminal();
  DosFile file;
  if (OpenFileChecked(file, name, 1, os::kModeDenyNone, kOpenOrCreate)) Halt(0);
  if (FileSizeBytes(file) == 0) {
    // StartSetup does not return, so the file has to be closed first.
    CloseFile(file);
    StartSetup(0);
  }
  size_t got = ReadBytes(file, &Config, sizeof Config);
  // A version 2 record is checked against its own fixed size, whatever number of bytes was read.
  CheckSetupConfig(Config.Version == 2 ? kSetupConfigVersion2Size : got);
  CloseFile(file);
}

void WriteReportHeader() {
  WriteHeading(TitleText);
  std::string params;
  for (const std::string& a : os::Current().Arguments()) params += cp437::FromUtf8(a) + " ";
  WriteLabelLine("Parameter", params);
  WriteLabelLine("Line", WordToStr(LineNumber));
  WriteHeading("Pfade");
  WriteLabelLine("System", SystemDir);
  if (Option(kOptAscii) || Option(kOptAnsi)) WriteLabelLine("Ansi/Ascii", AnsiDir);
  if (Option(kOptAvatar)) WriteLabelLine("Avatar", AvatarDir);
  if (Option(kOptRip)) WriteLabelLine("Rip", RipDir);
}

void RunDailyEvent() {
  // One node's event at a time; what the other one did meanwhile is done.
  DosFile eventLock;
  if (!LockDailyEvent(eventLock)) return;
  // Refreshed only once the lock is held, so that the flag test below sees what another node has
  // finished.
  RefreshDayFlags();
  if (Option(kOptEventSort)) {
    SortAndPackUserBase();
    if (!(Config.DayFlags & kDayActivity)) {
      UpdateActivityFile();
      MarkDayDone(kDayActivity);
    }
  }
  if (Option(kOptEventLevelUpdate)) RunLevelUpdate();
  SendBirthdayGreetings();
  SendNewUserGreetings();
  if (Option(kOptEventStatistics)) {
    BuildUserStatistics();
    BuildFileStatistics();
  }
  if (Option(kOptEventGraph)) DrawUsageGraph();
  ReleaseLock(eventLock);
}

[[noreturn]] void RunBatch() {
  BatchMode = true;
  // A shutdown or a timer's timeout ends the run through the exit handler.
  os::CatchStopSignals();
  if (os::Current().OutputIsTerminal()) {
    ClearScreen(0x07);
    SetOutputWindow(2, 12, 79, ScreenRows() - 1);
    DrawPicture(1, 5, 1);
    ConsoleSetAttribute(15);
    PresentScreen();
  }
  WriteReportHeader();
  // The tasks run in this fixed order, whatever the order of the parameters.
  if (HasSwitch("L", false)) {
    BuildLastCallers();
    Config.DayFlags |= kDayLastCallers;
  }
  if (HasSwitch("S", false)) {
    BuildUserStatistics();
    BuildFileStatistics();
  }
  if (HasSwitch("G", false)) DrawUsageGraph();
  if (HasSwitch("E", false)) RunDailyEvent();
  // Halt does not save Config, so flags set above, such as kDayLastCallers, must be written here.
  SaveSetupConfig();
  Halt(0);
}

}  // namespace

void RunProgram() {
  os::Os& sys = os::Current();
  WorkBuffer = static_cast<uint8_t*>(sys.AllocateBlock(kWorkBufferSize));
  if (!WorkBuffer) {
    WriteHeading("Zu wenig Speicher"_cp);
    Halt(10);
  }
  std::memset(WorkBuffer, 0, kWorkBufferSize);
  SetTextColour(15);
  TallScreen = sys.OutputIsTerminal() && sys.TerminalRows() >= 50;
  SetCursorShape(0);

  std::string programPath = sys.ProgramPath();
  LineNumber = static_cast<uint8_t>(LineNumberFromPath(programPath));
  // Must follow the path's number, because a numeric N switch overrides it: NODE12 gives 12, but
  // -N3 makes it 3. Only the low byte is kept, so -N300 gives 44.
  HasSwitch("N", true);
  ProgramBasePath = BasePathFromProgramPath(programPath);
  ScreenLayoutDefaults();

  const bool wantsSetup = sys.Arguments().empty() || HasSwitch("D", false) || HasSwitch("U", false);
  if (wantsSetup && !HasTerminal()) NeedTerminal();
  LoadSetupConfig();

  if (LastRunIsAnotherDay()) Config.DayFlags = 0;
  BeginDayFlags();
  ReadRemoteAccessSystem();
  if (!ConfigValid) {
    // Keeps Halt from leaving a full screen that was never entered.
    BatchMode = true;
    Halt(40);
  }
  AreaIndexAvailable = FileExists(SystemDir + "messages.rdx");
  BatchMode = false;

  if (sys.Arguments().empty()) {
    WriteHeading(TitleText);
    StartSetup(0);
  }
  // D and U win over batch switches given with them, since StartSetup ends the run.
  if (HasSwitch("D", false)) {
    WriteHeading(TitleText);
    ScreenLayoutDefaults();
    StartSetup(0);
  }
  if (HasSwitch("U", false)) {
    WriteHeading(TitleText);
    StartSetup(14);
  }
  RunBatch();
}

int main(int argc, char** argv) {
  os::SetCommandLine(argc, argv);
  RunProgram();
}
