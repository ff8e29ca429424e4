#include "core/program.h"

#include <cctype>
#include <cstring>

#include "core/board_place.h"
#include "core/cp437.h"
#include "core/dates.h"
#include "core/file_access.h"
#include "core/helpers.h"
#include "core/replace_file.h"
#include "core/report.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"
#include "core/version.h"
#include "core/web_ini_file.h"
#include "display/web_index.h"
#include "platform/os.h"
#include "ui/console_report.h"
#include "ui/screen.h"
#include "userbase/userbase_lock.h"

namespace {

bool HasTerminal() {
  return os::CurrentConsole().OutputIsTerminal() && os::CurrentConsole().InputIsTerminal();
}

// `reason`: the report line of what led into the setup, when it was not asked for.
[[noreturn]] void NeedTerminal(std::string_view reason = {}) {
  WriteLine("■ Das Setup braucht ein Terminal; ohne Terminal laufen nur die Tasks -L -S -G -E"_cp);
  if (!reason.empty()) WriteLine(reason);
  Halt(1);
}

std::string NoConfiguration(std::string_view name, std::string_view why) {
  return "  ! Keine Konfiguration: " + cp437::FromUtf8(name) + " " + std::string(why);
}

[[noreturn]] void StartSetup(int startMode, std::string_view reason = {}) {
  if (!HasTerminal()) NeedTerminal(reason);
  // A shutdown or a closed terminal ends the setup through the exit handler,
  // which gives the terminal back before its closing line.
  os::CatchStopSignals();
  // The Web screen shows what counts; a damaged line is the batch report's.
  LoadWebSettings(false);
  EnterFullScreen();
  SetCursorShape(0);
  WriteHeading(TitleText);
  RunSetup(startMode);
  Halt(0);
}

void WriteHelp() {
  std::string config = cp437::FromUtf8(FindBoardBasePath().basePath);
  std::string text =
      "Aufruf: tavik!ra [-L] [-S] [-G] [-E] [-N<Zahl>]  die Tasks, auch ohne Terminal\n"
      "        tavik!ra [-D | -U]                       das Setup, auf einem Terminal\n"
      "  -L         Lastcaller-Listen\n"
      "  -S         User- und File-Statistiken\n"
      "  -G         Auslastungsgrafik\n"
      "  -E         Tagesevent: Userbase sortieren, Levelupdate, Grüße, Statistiken\n"
      "  -N<Zahl>   Nummer der Line (sonst aus dem Namen des Verzeichnisses)\n"
      "  -D         Setup mit Standardfarben und -rahmen\n"
      "  -U         Setup, gleich im Usereditor\n"
      "  --help     diese Hilfe\n"
      "  --version  die Version\n"
      "Schalter beginnen mit \"-\" oder \"/\", groß oder klein geschrieben; die Tasks\n"
      "laufen immer in der Reihenfolge L, S, G, E.\n"
      "Konfiguration: "_cp.str() +
      config + "cf1\nLayouts:       " + config + "cf2\n" +
      "Laufwerke: TAVIKRA_DRIVE_C=/srv/bbs/c bildet C:\\ ab; RA nennt das\n"
      "Systemverzeichnis von RemoteAccess.\n"
      "Exit-Codes: 0 fertig, 1 Setup ohne Terminal, 10 zu wenig Speicher,\n"
      "30 config.ra fehlt, 40 Konfiguration kaputt oder Lastcaller-Tagesdatei nicht\n"
      "anlegbar, 50 -U: mehr als 65536 User, ab 100 Ein-/Ausgabefehler,\n"
      "128 + Signal: gestoppt.\n"_cp.str();
  os::CurrentConsole().WritePlain(cp437::ToUtf8(text));
}

// Answered before anything else: no screen, no file, no closing line.
void AnswerInformationRequest() {
  switch (FindInformationRequest(os::CurrentProcess().Arguments())) {
    case InformationRequest::kNone: return;
    case InformationRequest::kHelp: WriteHelp(); break;
    case InformationRequest::kVersion: os::CurrentConsole().WritePlain(VersionLine("tavik!ra")); break;
  }
  os::CurrentProcess().Exit(0);
}

// LastRunDate as the record keeps it (year with four digits).
bool LastRunIsAnotherDay() {
  DateRec last{static_cast<int16_t>(Config.LastRunDate.year),
               static_cast<int16_t>(Config.LastRunDate.month),
               static_cast<int16_t>(Config.LastRunDate.day), -1};
  if (Config.LastRunDate.year > 0x7FFF || !IsValidDate(last)) return false;
  DateRec today = Today();
  return last.year != today.year || last.month != today.month || last.day != today.day;
}

void LoadSetupConfig() {
  std::string name = ProgramBasePath + "cf1";
  // Without a terminal a missing configuration would only lead into the setup
  // program, which cannot run; do not leave an empty file behind.
  if (!HasTerminal() && !FileExists(CutPath(name)))
    NeedTerminal(NoConfiguration(CutPath(name), "nicht gefunden"));
  DosFile file;
  if (!OpenFileOrReport(file, name, 1, os::kModeDenyNone, kOpenOrCreate)) Halt(0);
  if (FileSizeBytes(file) == 0) {
    CloseFile(file);
    StartSetup(0, NoConfiguration(CutPath(name), "ist leer"));
  }
  size_t got = ReadBytes(file, &Config, sizeof Config);
  CheckSetupConfig(Config.Version == 2 ? kSetupConfigVersion2Size : got);
  CloseFile(file);
  // What the setup changes from here on is what its save puts onto the file.
  LoadedConfig = Config;
}

void WriteReportHeader() {
  WriteHeading(TitleText);
  std::string params;
  for (const std::string& a : os::CurrentProcess().Arguments()) params += cp437::FromUtf8(a) + " ";
  WriteLabelLine("Parameter", params);
  // A typing error in a crontab must not look like a run that did its work.
  for (const std::string& a : os::CurrentProcess().Arguments())
    if (IsSwitchForm(a) && !IsKnownSwitch(a))
      WriteLine("  ! Parameter " + cp437::FromUtf8(a) + " unbekannt - wird ignoriert");
  if (!HasSwitch("L", false) && !HasSwitch("S", false) && !HasSwitch("G", false) && !HasSwitch("E", false))
    WriteLine("  ! Kein Task angegeben (-L, -S, -G oder -E) - nichts zu tun");
  // The run keeps the number's low byte, as it always did, but not unsaid:
  // its log file and graph are another line's.
  long long asked = 0;
  if (LineSwitchNumber(asked) && (asked < 0 || asked > 255))
    WriteLine("  ! Line " + std::to_string(asked) + " gibt es nicht (0 bis 255) - läuft als Line "_cp.str() +
              WordToStr(LineNumber));
  WriteLabelLine("Line", WordToStr(LineNumber));
  WriteHeading("Pfade");
  WriteLabelLine("System", SystemDir);
  if (Option(kOptAscii) || Option(kOptAnsi)) WriteLabelLine("Ansi/Ascii", AnsiDir);
  if (Option(kOptAvatar)) WriteLabelLine("Avatar", AvatarDir);
  if (Option(kOptRip)) WriteLabelLine("Rip", RipDir);
}

// The lists' display files are replaced together once both are made.
void BuildStatistics() {
  BeginReplacementBatch();
  BuildUserStatistics();
  BuildFileStatistics();
  EndReplacementBatch();
}

void RunDailyEvent() {
  // One node's event at a time; what the other one did meanwhile is done.
  DosFile eventLock;
  SetPendingHeading("Tagesevent");
  bool locked = LockDailyEvent(eventLock);
  SetPendingHeading("");
  if (!locked) return;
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
  if (Option(kOptEventStatistics)) BuildStatistics();
  if (Option(kOptEventGraph)) DrawUsageGraph();
  ReleaseLock(eventLock);
}

[[noreturn]] void RunBatch() {
  BatchMode = true;
  // A shutdown or a timer's timeout ends the run through the exit handler.
  os::CatchStopSignals();
  if (os::CurrentConsole().OutputIsTerminal()) {
    ClearScreen(0x07);
    SetOutputWindow(2, 12, 79, ScreenRows() - 1);
    DrawPicture(1, 5, 1);
    SetTextColour(15);
    PresentScreen();
  }
  WriteReportHeader();
  LoadWebSettings(true);
  if (HasSwitch("L", false)) {
    BeginReplacementBatch();
    BuildLastCallers();
    EndReplacementBatch();
    Config.DayFlags |= kDayLastCallers;
  }
  if (HasSwitch("S", false)) BuildStatistics();
  if (HasSwitch("G", false)) DrawUsageGraph();
  if (HasSwitch("E", false)) RunDailyEvent();
  // Once the run's pages are in place, the index lists them with the others.
  UpdateWebIndex();
  SaveSetupConfig();
  Halt(0);
}

}  // namespace

void RunProgram() {
  AnswerInformationRequest();
  WorkBuffer = static_cast<uint8_t*>(os::CurrentMemory().AllocateBlock(kWorkBufferSize));
  if (!WorkBuffer) {
    WriteHeading("Zu wenig Speicher"_cp);
    Halt(10);
  }
  std::memset(WorkBuffer, 0, kWorkBufferSize);
  SetTextColour(15);
  TallScreen = os::CurrentConsole().OutputIsTerminal() && os::CurrentConsole().TerminalRows() >= 50;
  const bool wantsSetup =
      os::CurrentProcess().Arguments().empty() || HasSwitch("D", false) || HasSwitch("U", false);
  // The setup draws on its own screen; the terminal's own stays as it was.
  if (!wantsSetup) SetCursorShape(0);

  BoardPlace board = FindBoardBasePath();
  LineNumber = static_cast<uint8_t>(LineNumberFromPath(board.basePath));
  HasSwitch("N", true);
  ProgramBasePath = board.basePath;
  ScreenLayoutDefaults();

  // An installed program's directory is no board's: never a configuration there.
  if (!board.isBoardDirectory) {
    WriteLine("■ Kein Board-Verzeichnis: "_cp.str() + cp437::FromUtf8(CutPath(board.basePath + "cf1")) +
              " nicht gefunden");
    Halt(1);
  }
  if (wantsSetup && !HasTerminal()) NeedTerminal();
  LoadSetupConfig();

  if (LastRunIsAnotherDay()) Config.DayFlags = 0;
  BeginDayFlags();
  ReadRemoteAccessSystem();
  if (!ConfigValid) {
    BatchMode = true;
    Halt(40);
  }
  AreaIndexAvailable = FileExists(SystemDir + "messages.rdx");
  BatchMode = false;

  if (os::CurrentProcess().Arguments().empty()) StartSetup(0);
  if (HasSwitch("D", false)) {
    ScreenLayoutDefaults();
    StartSetup(0);
  }
  if (HasSwitch("U", false)) StartSetup(14);
  RunBatch();
}

int main(int argc, char** argv) {
  os::SetCommandLine(argc, argv);
  // core reports through ui, and ui's key reads end the run on a stop signal.
  UseConsoleReport();
  SetStopCheck(HaltIfStopped);
  RunProgram();
}
