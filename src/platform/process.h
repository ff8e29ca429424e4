// The process concern of the seam: environment, command line, the end of the
// process and the stop signals.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace os {

class Process {
 public:
  virtual ~Process() = default;
  virtual std::string GetEnv(std::string_view name) = 0;
  virtual std::string ProgramPath() = 0; // absolute, links not resolved
  // Started by a bare name (no "/"), found on PATH.
  virtual bool StartedFromSearchPath() = 0;
  virtual std::string WorkingDirectory() = 0;  // absolute
  virtual const std::vector<std::string>& Arguments() = 0;
  [[noreturn]] virtual void Exit(int code) = 0;
  // The stop signal (SIGTERM, SIGINT, SIGHUP) that has arrived since
  // CatchStopSignals, or 0. The program ends itself at its next safe point.
  virtual int PendingStop() = 0;
};

// Set once from main before anything else. Also makes a closed pipe and the
// file-size limit fail the write instead of killing the process.
void SetCommandLine(int argc, char** argv);
// From now on a stop signal is noted for PendingStop instead of ending the
// process at once.
void CatchStopSignals();

}  // namespace os
