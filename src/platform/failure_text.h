// The causes of a failed file call in the sysop's words, as every program
// of the system names them (code page 437): the German report family and
// the English one.
#pragma once

#include <string_view>

#include "platform/os.h"

namespace os {

inline std::string_view FailureCauseText(int cause, bool english) {
  switch (cause) {
    case kCauseDiskFull: return english ? "DISK FULL" : "Datentr\x84ger voll";
    case kCauseQuota: return english ? "DISK QUOTA EXCEEDED" : "Kontingent ersch\x94pft";
    case kCauseFileTooLarge: return english ? "FILE TOO LARGE" : "Datei zu gro\xE1";
    case kCauseReadOnlyFileSystem: return english ? "READ-ONLY FILE SYSTEM" : "Dateisystem schreibgesch\x81tzt";
    case kCauseAccessDenied: return english ? "ACCESS DENIED" : "Zugriff verweigert";
    case kCauseShortFile: return english ? "FILE ENDS TOO EARLY" : "Datei endet zu fr\x81h";
    default: return english ? "INPUT/OUTPUT ERROR" : "Ein-/Ausgabefehler";
  }
}

}  // namespace os
