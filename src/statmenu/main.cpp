/*
 * Command line entry of statmenu: answers a request for help or the version and ends with 0,
 * otherwise builds the menus in the working directory and returns the code of RunStatMenu as the
 * exit code.
 */
#include <cstdio>
#include <string>

#include "core/cp437.h"
#include "core/version.h"
#include "platform/os.h"
#include "statmenu/stat_menu.h"

namespace {

constexpr auto kHelp =
    "Aufruf: statmenu\n"
    "Schreibt die RemoteAccess-Menüs statz.mnu und statz2.mnu und ihre Fragebögen\n"
    "statz.q-a und statz2.q-a aus tavik!ra.cf2 im aktuellen Verzeichnis.\n"
    "  --help     diese Hilfe\n"
    "  --version  die Version\n"
    "Exit-Codes: 0 fertig, 2 tavik!ra.cf2 fehlt, sonst der Fehler (5 Zugriff\n"
    "verweigert, 100 Lesefehler, 101 Schreibfehler).\n"_cp;

// statmenu links no part of TAVIK!RA that converts whole texts.
std::string PlainText(std::string_view text) {
  std::string out;
  // Read as unsigned, since a byte from 80h up in a signed char would be a negative index into the
  // table.
  for (unsigned char c : text) {
    if (c == '\n')
      out += '\n';
    else
      cp437::EncodeUtf8(out, cp437::kToUnicode[c]);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come first: the arguments are read back through os::CurrentProcess.
  os::SetCommandLine(argc, argv);
  switch (FindInformationRequest(os::CurrentProcess().Arguments())) {
    case InformationRequest::kNone: break;
    case InformationRequest::kHelp: os::CurrentConsole().WritePlain(PlainText(kHelp)); return 0;
    case InformationRequest::kVersion: os::CurrentConsole().WritePlain(VersionLine("statmenu")); return 0;
  }
  std::string problem;
  int code = statmenu::RunStatMenu("", &problem);
  // Nothing goes to standard output; a layout file it cannot open is named here.
  if (!problem.empty()) std::fputs(problem.c_str(), stderr);
  return code;
}
