#include "core/replace_file.h"

#include <memory>
#include <utility>
#include <vector>

#include "core/cp437.h"
#include "core/program.h"
#include "core/report.h"
#include "core/state.h"
#include "platform/failure_text.h"

namespace {

void RemoveTemporary(ReplacementFile& replacement) {
  os::Files& sys = os::CurrentFiles();
  if (replacement.file.isOpen()) sys.Close(replacement.file.handle);
  replacement.file.handle = 0;
  if (!replacement.temporaryPath.empty()) sys.Delete(replacement.temporaryPath);
  replacement.temporaryPath.clear();
}

void RemoveTemporaryUndo(void* context) { RemoveTemporary(*static_cast<ReplacementFile*>(context)); }

// The batch's files, waiting for its end; one undo stands for all of them.
std::vector<std::unique_ptr<ReplacementFile>> pending;
bool batchOpen = false;
// Each waiting file keeps its handle open for its flush; well below the
// handles a process may hold, whatever a task makes.
constexpr size_t kMaxPending = 256;

void RemovePendingUndo(void*) {
  for (auto& replacement : pending) RemoveTemporary(*replacement);
  pending.clear();
}

// As OpenFileOrReport reports: a box on the screen waits for its key, a plain
// line waits for nothing.
void ReportFailure(const std::string& name, int code) {
  ReportOpenFailure(name, code);
}

void CommitPending() {
  std::vector<ReplacementFile*> list;
  for (auto& replacement : pending) list.push_back(replacement.get());
  CommitReplacementsOrReport(list.data(), list.size());
  RemoveExitUndo(RemovePendingUndo, nullptr);
  pending.clear();
}

}  // namespace

namespace {

bool OpenReplacementForOrReport(ReplacementFile& replacement, std::string target) {
  HaltIfStopped();
  replacement.target = std::move(target);
  replacement.temporaryPath.clear();
  int handle = 0;
  if (int code = os::CurrentFiles().CreateTemporary(replacement.target, &handle, &replacement.temporaryPath)) {
    ReportFailure(replacement.target, code);
    return false;
  }
  replacement.file.handle = handle;
  replacement.file.recordSize = 1;
  replacement.file.name = replacement.target;
  replacement.file.english = false;
  AddExitUndo(RemoveTemporaryUndo, &replacement);
  return true;
}

}  // namespace

bool OpenReplacementOrReport(ReplacementFile& replacement, std::string_view target) {
  return OpenReplacementForOrReport(replacement, CutPath(target));
}

bool OpenHostReplacementOrReport(ReplacementFile& replacement, std::string_view hostPath) {
  return OpenReplacementForOrReport(replacement, std::string(hostPath));
}

bool CommitReplacementsOrReport(ReplacementFile* const* replacements, size_t count) {
  os::Files& sys = os::CurrentFiles();
  // Every file's bytes on disk before any name points at it: after a crash
  // each name holds the former file or the whole new one. One data flush a
  // file, all after the writes, lets the file system commit them together.
  for (size_t n = 0; n < count; ++n) {
    ReplacementFile& r = *replacements[n];
    HaltIfStopped();
    if (sys.SyncData(r.file.handle) != 0) HaltOnFileError(r.file, os::kWriteError);
  }
  for (size_t n = 0; n < count; ++n) CloseFile(replacements[n]->file);
  bool allReplaced = true;
  std::vector<std::string> replaced;
  for (size_t n = 0; n < count; ++n) {
    ReplacementFile& r = *replacements[n];
    HaltIfStopped();
    int code = sys.Replace(r.temporaryPath, r.target);
    if (code != 0) sys.Delete(r.temporaryPath);
    r.temporaryPath.clear();
    RemoveExitUndo(RemoveTemporaryUndo, &r);
    if (code != 0) {
      ReportFailure(r.target, code);
      allReplaced = false;
    } else {
      replaced.push_back(r.target);
    }
  }
  // The new names on disk, each directory once.
  if (!replaced.empty() && sys.SyncDirectoriesOf(replaced) != 0)
    HaltOnFileError(DirectoryPart(replaced.front()), false, os::kWriteError);
  return allReplaced;
}

void DropReplacement(ReplacementFile& replacement) {
  RemoveExitUndo(RemoveTemporaryUndo, &replacement);
  RemoveTemporary(replacement);
}

bool WriteReplacementOrReport(ReplacementFile& replacement, std::string_view bytes) {
  os::Files& files = os::CurrentFiles();
  if (files.Write(replacement.file.handle, bytes.data(), bytes.size()) == 0) return true;
  std::string_view cause = os::FailureCauseText(files.LastFailureCause(), false);
  WriteLine("  ! Schreibfehler in " + cp437::FromUtf8(replacement.target) + ": " + std::string(cause));
  DropReplacement(replacement);
  return false;
}

bool CommitReplacementOrReport(ReplacementFile& replacement) {
  ReplacementFile* one = &replacement;
  return CommitReplacementsOrReport(&one, 1);
}

void BeginReplacementBatch() {
  if (batchOpen) return;
  batchOpen = true;
  AddExitUndo(RemovePendingUndo, nullptr);
}

void EndReplacementBatch() {
  if (!batchOpen) return;
  CommitPending();
  batchOpen = false;
}

void FinishReplacement(ReplacementFile& replacement) {
  if (!batchOpen) {
    CommitReplacementOrReport(replacement);
    return;
  }
  // The batch's undo takes over from the file's own.
  RemoveExitUndo(RemoveTemporaryUndo, &replacement);
  pending.push_back(std::make_unique<ReplacementFile>(std::move(replacement)));
  replacement = ReplacementFile{};
  if (pending.size() >= kMaxPending) {
    CommitPending();
    AddExitUndo(RemovePendingUndo, nullptr);
  }
}
