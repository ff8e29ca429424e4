/*
 * Answers a request for help or the version and otherwise runs the generator in the working
 * directory, passing its result on as the exit code.
 */
#include "core/cp437.h"
#include "core/version.h"
#include "doormenu/door_files.h"
#include "doormenu/door_menu.h"
#include "platform/os.h"

namespace {

// Before the opening lines: a request for help writes no doorstat.ctl.
bool AnswerInformationRequest(const std::vector<std::string>& arguments) {
  // True means the request has been answered and main ends with 0; kNone lets the generator run.
  switch (FindInformationRequest(arguments)) {
    case InformationRequest::kNone: return false;
    case InformationRequest::kHelp:
      for (std::string_view line :
           {"Aufruf: doormenu [Zahl]"_cp.str(),
            "Schreibt doorstat.ctl für Tavik! Doors aus tavik!ra.cf1 und tavik!ra.cf2"_cp.str(),
            "im aktuellen Verzeichnis."_cp.str(),
            "  Zahl       Enter-Prompts der Tür: ohne Angabe 100, 0 für keine"_cp.str(),
            "  --help     diese Hilfe"_cp.str(), "  --version  die Version"_cp.str(),
            "Exit-Codes: 0 fertig, 1 eine Eingabedatei fehlt oder doorstat.ctl lässt sich"_cp.str(),
            "nicht anlegen, sonst der Fehler (100 Lesefehler, 101 Schreibfehler)."_cp.str()})
        doormenu::WriteScreenLine(line);
      return true;
    case InformationRequest::kVersion: os::CurrentConsole().WritePlain(VersionLine("doormenu")); return true;
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come first, because both the information request and the generator take their arguments
  // from CurrentProcess.
  os::SetCommandLine(argc, argv);
  if (AnswerInformationRequest(os::CurrentProcess().Arguments())) return 0;
  // The empty directory makes the generator look for its files in the working directory.
  return doormenu::RunDoorMenu("", os::CurrentProcess().Arguments());
}
