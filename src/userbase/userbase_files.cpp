// Where the user base's files are and how they are opened: below everything
// that reads, writes, locks or indexes them.
#include "core/state.h"
#include "userbase/user_record.h"

std::string UserBasePath(std::string_view fileName) {
  std::string path = MessageBaseDir;
  path += fileName;
  return path;
}

bool OpenUserBaseFileOrReport(DosFile& file, std::string_view fileName, uint32_t recordSize,
                              uint8_t openMode, int kind) {
  return OpenFileOrReport(file, UserBasePath(fileName), recordSize, openMode, kind);
}
