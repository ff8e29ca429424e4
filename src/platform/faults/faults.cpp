/*
 * Makes chosen file calls fail, or kills the process, according to a plan read from text. Each
 * intercepted call advances a counter and compares it with the plan; a match returns an injected
 * error, and other calls go on to the inner files. The cause of an injected error is remembered
 * for LastFailureCause until a real write or sync failure replaces it.
 */
#include "platform/faults/faults.h"

#include <signal.h>

#include <cstdlib>

namespace os {

FaultPlan ParseFaultPlan(const std::string& text) {
  FaultPlan plan;
  size_t start = 0;
  while (start <= text.size()) {
    size_t comma = text.find(',', start);
    std::string item = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    size_t eq = item.find('=');
    std::string name = item.substr(0, eq);
    // An item without '=' counts as 0, so a bare "write" never fires, while "alloc" needs no
    // number.
    long n = eq == std::string::npos ? 0 : std::strtol(item.c_str() + eq + 1, nullptr, 10);
    if (name == "read") plan.readAt = n;
    else if (name == "write") plan.writeAt = n;
    else if (name == "sync") plan.syncAt = n;
    else if (name == "stop") plan.stopAt = n;
    else if (name == "full") plan.fullAt = n;
    else if (name == "alloc") plan.refuseAllocation = true;
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return plan;
}

// Must run before the change is passed on. Changes are counted only when a stop is planned,
// because the first test short-circuits.
void FaultyFiles::StopPoint() {
  // SIGKILL, as a power cut or `kill -9` would: nothing of the process runs on.
  if (plan_.stopAt > 0 && ++changes_ == plan_.stopAt) raise(SIGKILL);
}

int FaultyFiles::Injected(int code, int cause) {
  injectedCause_ = cause;
  return code;
}

int FaultyFiles::Passed(int code) {
  // Success leaves an injected cause standing; only a real failure clears it, so that the inner
  // files are asked again.
  if (code != kOk) injectedCause_ = -1;
  return code;
}

int FaultyFiles::Open(std::string_view dosPath, uint8_t openMode, bool create, int* handle) {
  if (create) StopPoint();  // it truncates
  return Inner().Open(dosPath, openMode, create, handle);
}

int FaultyFiles::Read(int handle, void* buffer, size_t length, size_t* got) {
  // Counting starts at 1, so a plan of 0 never matches, and equality makes the fault hit a single
  // call.
  if (++reads_ == plan_.readAt) {
    *got = 0;
    return Injected(kReadError, kCauseIoError);
  }
  return Inner().Read(handle, buffer, length, got);
}

int FaultyFiles::Write(int handle, const void* buffer, size_t length) {
  StopPoint();
  // Injected failures count as writes too: with writeAt 2 and fullAt 3, the second and third calls
  // fail in turn.
  ++writes_;
  if (writes_ == plan_.writeAt) return Injected(kWriteError, kCauseIoError);
  if (writes_ == plan_.fullAt) return Injected(kWriteError, kCauseDiskFull);
  return Passed(Inner().Write(handle, buffer, length));
}

int FaultyFiles::Truncate(int handle, uint64_t size) {
  StopPoint();
  return Inner().Truncate(handle, size);
}

int FaultyFiles::SyncFault() {
  StopPoint();
  return ++syncs_ == plan_.syncAt ? Injected(kWriteError, kCauseIoError) : kOk;
}

int FaultyFiles::Sync(int handle) {
  if (int code = SyncFault()) return code;
  return Passed(Inner().Sync(handle));
}

int FaultyFiles::SyncData(int handle) {
  if (int code = SyncFault()) return code;
  return Passed(Inner().SyncData(handle));
}

int FaultyFiles::LastFailureCause() {
  // The test is >= 0 because kCauseIoError is 0 and a valid injected cause; -1 stands for none.
  return injectedCause_ >= 0 ? injectedCause_ : Inner().LastFailureCause();
}

int FaultyFiles::Delete(std::string_view dosPath) {
  StopPoint();
  return Inner().Delete(dosPath);
}

int FaultyFiles::Rename(std::string_view from, std::string_view to) {
  StopPoint();
  return Inner().Rename(from, to);
}

int FaultyFiles::Replace(std::string_view from, std::string_view to) {
  StopPoint();
  return Inner().Replace(from, to);
}

void InstallFaultsFromEnvironment() {
  std::string text = CurrentProcess().GetEnv("TAVIKRA_FAULTS");
  if (text.empty()) return;
  FaultPlan plan = ParseFaultPlan(text);
  // Works on a copy of the seam, so its other members are installed again unchanged. Each wrapper
  // takes the old object as its inner one before the pointer is overwritten.
  Seam seam = Installed();
  // Never destroyed: the exit handler still writes through them.
  seam.files = new FaultyFiles(*seam.files, plan);
  seam.memory = new FaultyMemory(*seam.memory, plan.refuseAllocation);
  Install(seam);
}

}  // namespace os
