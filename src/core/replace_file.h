// Files that callers or other nodes read while they are being made (display
// files, the usage graph, the pack's backups): written whole beside the
// target and then put in its place in one step. A reader opens the former
// file or the new one, never an empty or half one, and a failed write leaves
// the former file.
//
// Several files are replaced together: all written first, then each flushed
// (its data, before the rename that publishes it), then each renamed, then
// each directory renamed into flushed once. A failure or a stop before the
// renames leaves every former file and no temporary file.
#pragma once

#include <string>
#include <string_view>

#include "core/file_access.h"

struct ReplacementFile {
  DosFile file;               // the new content; write it with WriteBytes and the like
  std::string target;         // a DOS-era name cut to 79 characters, or a host path whole
  std::string temporaryPath;  // empty while there is no temporary file
};

// Makes the temporary file beside `target` (beside a link's target, for a
// symbolic link). True when it is open; false after the report on the target's
// name that OpenFileOrReport would give. Until the commit, the exit handler
// removes the temporary file.
bool OpenReplacementOrReport(ReplacementFile& replacement, std::string_view target);
// The same for a path of the host (the web pages' directories), which keeps
// its whole length.
bool OpenHostReplacementOrReport(ReplacementFile& replacement, std::string_view hostPath);
// Flushes the new file to disk and puts it in the target's place, its name
// flushed too. True when it is in place; false when the target could not be
// replaced: reported, the temporary file removed and the former target kept. A failing flush or
// close ends the run (101), naming the target.
bool CommitReplacementOrReport(ReplacementFile& replacement);
// The same for `count` files at once, as above. True when all are in place;
// false when any target could not be replaced (each such one reported; the
// others are replaced).
bool CommitReplacementsOrReport(ReplacementFile* const* replacements, size_t count);
// Removes the temporary file unused; the target stays as it was.
void DropReplacement(ReplacementFile& replacement);
// Writes `bytes` into the new file without ending the run on a failure, for
// files whose failure must cost only themselves (the web outputs beside a
// task's display files). False after one report line naming the target; the
// temporary file is then removed and the former target kept.
bool WriteReplacementOrReport(ReplacementFile& replacement, std::string_view bytes);

// A task that replaces many files (the lists' display files) opens a batch;
// FinishReplacement then hands each file to it, and the batch's end commits
// them together. Outside a batch FinishReplacement commits at once.
void BeginReplacementBatch();
void EndReplacementBatch();
void FinishReplacement(ReplacementFile& replacement);
