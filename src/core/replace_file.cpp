#include "core/replace_file.h"

#include "core/program.h"
#include "core/state.h"
#include "ui/screen.h"

namespace {

void RemoveTemporary(void* context) {
  auto& replacement = *static_cast<ReplacementFile*>(context);
  os::Os& sys = os::Current();
  if (replacement.file.isOpen()) sys.Close(replacement.file.handle);
  replacement.file.handle = 0;
  if (!replacement.temporaryPath.empty()) sys.Delete(replacement.temporaryPath);
  replacement.temporaryPath.clear();
}

// As OpenFileChecked reports: a box on the screen waits for its key, a plain
// line waits for nothing.
bool ReportFailure(const std::string& name, int code) {
  ReportFileError(name, code);
  os::Os& sys = os::Current();
  if (!BatchMode && sys.OutputIsTerminal()) {
    while (sys.InputIsTerminal() && !PollKey()) sys.SleepMilliseconds(20);
    RestoreArea();
    PresentScreen();
  }
  return true;
}

}  // namespace

bool OpenReplacement(ReplacementFile& replacement, std::string_view target) {
  HaltIfStopped();
  replacement.target = CutPath(target);
  replacement.temporaryPath.clear();
  int handle = 0;
  if (int code = os::Current().CreateTemporary(replacement.target, &handle, &replacement.temporaryPath))
    return ReportFailure(replacement.target, code);
  replacement.file.handle = handle;
  replacement.file.recordSize = 1;
  replacement.file.name = replacement.target;
  AddExitUndo(RemoveTemporary, &replacement);
  return false;
}

bool CommitReplacement(ReplacementFile& replacement) {
  // On disk before the name points at it: after a crash the name holds the
  // former file or the whole new one.
  FlushFile(replacement.file);
  CloseFile(replacement.file);
  os::Os& sys = os::Current();
  int code = sys.Replace(replacement.temporaryPath, replacement.target);
  if (code != 0) sys.Delete(replacement.temporaryPath);
  replacement.temporaryPath.clear();
  RemoveExitUndo(RemoveTemporary, &replacement);
  // The new name is not flushed: after a crash the former file is just as whole.
  if (code != 0) return ReportFailure(replacement.target, code);
  return false;
}
