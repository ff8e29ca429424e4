// Files that callers or other nodes read while they are being made (display
// files, the usage graph): written whole beside the target and then put in
// its place in one step. A reader opens the former file or the new one, never
// an empty or half one, and a failed write leaves the former file.
#pragma once

#include <string>
#include <string_view>

#include "core/file_access.h"

struct ReplacementFile {
  DosFile file;               // the new content; write it with WriteBytes and the like
  std::string target;         // cut to 79 characters
  std::string temporaryPath;  // empty while there is no temporary file
};

// Makes the temporary file beside `target`. True when it FAILED, after the
// report on the target's name that OpenFileChecked would give. Until the
// commit, the exit handler removes the temporary file.
bool OpenReplacement(ReplacementFile& replacement, std::string_view target);
// Flushes the new file to disk and puts it in the target's place. True when
// the target could not be replaced: reported, the temporary file removed and
// the former target kept. A failing flush or close ends the run (101).
bool CommitReplacement(ReplacementFile& replacement);
