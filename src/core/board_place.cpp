#include "core/board_place.h"

#include "core/file_access.h"
#include "platform/os.h"

std::string BasePathInDirectoryOf(std::string_view path) { return DirectoryPart(path) + "tavik!ra."; }

BoardPlace FindBoardBasePath() {
  os::Process& process = os::CurrentProcess();
  std::string beside = BasePathInDirectoryOf(process.ProgramPath());
  // Started by a path, its directory is the board's, as it always was.
  if (!process.StartedFromSearchPath()) return {beside, true};
  if (FileExists(CutPath(beside + "cf1"))) return {beside, true};
  // An installed program: the board is where the sysop stands.
  std::string here = BasePathInDirectoryOf(process.WorkingDirectory() + "/");
  return {here, FileExists(CutPath(here + "cf1"))};
}
