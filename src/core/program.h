// Start-up, the batch run and the exit handler.
#pragma once

#include <string>
#include <string_view>

// The whole program; never returns.
[[noreturn]] void RunProgram();
// Ends the program through the exit handler.
[[noreturn]] void Halt(int exitCode);
// Work that must not be left half done: while set, the exit handler calls it
// first (an input/output error in the middle of it ends the program at once).
// nullptr when the work is complete.
void SetExitUndo(void (*undo)());
// The same for work several parts may hold at once (each message base a
// writer has locked): run newest first, each once, before SetExitUndo's.
void AddExitUndo(void (*undo)(void*), void* context);
void RemoveExitUndo(void (*undo)(void*), void* context);
bool HasSwitch(std::string_view letters, bool numeric);
// The default line number from the program's path.
int LineNumberFromPath(std::string_view programPath);
std::string BasePathFromProgramPath(std::string_view programPath);
