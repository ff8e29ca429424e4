// The one seam between the system and the host operating system, one
// interface per concern: files, clock, process and signals, memory, console.
// The host's implementations map them onto Linux; tests and the test builds
// of the programs install others in their place.
#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/memory.h"
#include "platform/process.h"

namespace os {

// What the process uses now for each concern: the host's unless another was
// installed.
Files& CurrentFiles();
Clock& CurrentClock();
Process& CurrentProcess();
Memory& CurrentMemory();
Console& CurrentConsole();

// One implementation for each concern; a null member stands for the host's.
struct Seam {
  Files* files = nullptr;
  Clock* clock = nullptr;
  Process* process = nullptr;
  Memory* memory = nullptr;
  Console* console = nullptr;
};
// The host's own implementations, all members set.
Seam HostSeam();
// What is in use now, all members set (to put it back later).
Seam Installed();
// Puts each member in use: Install({}) gives every concern back to the host.
void Install(const Seam& seam);

}  // namespace os
