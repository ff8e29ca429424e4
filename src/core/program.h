// Start-up, the batch run and the exit handler.
#pragma once

#include <string>
#include <string_view>

// The whole program; never returns.
[[noreturn]] void RunProgram();
// Ends the program through the exit handler.
[[noreturn]] void Halt(int exitCode);
// `-U` on a user base of more users than the user editor can list.
inline constexpr int kExitUserBaseTooLarge = 50;
// The line that says why the run ends, written on its own just before the
// closing line of the next Halt (also in the setup, below its screen).
void SetClosingReport(std::string_view line, int colour);
// A stop signal ends the run here, through the exit handler, with 128 plus
// the signal's number: called wherever stopping leaves nothing half done
// that the exit handler cannot undo (every file operation, every wait).
void HaltIfStopped();
// Exit code of a run ended by a stop signal.
inline int StopExitCode(int signal) { return 128 + signal; }
// Work that must not be left half done (each message base a writer has
// locked): while registered, the exit handler undoes it first, newest first,
// each once; an input/output error in an undo ends the program at once.
void AddExitUndo(void (*undo)(void*), void* context);
void RemoveExitUndo(void (*undo)(void*), void* context);
// The exit handler as in a fresh process (the fuzz targets, whose Exit comes back).
void ResetExitHandler();
bool HasSwitch(std::string_view letters, bool numeric);
// The number of the -N switch HasSwitch("N", true) takes, as typed (the line
// is its low byte); false without one.
bool LineSwitchNumber(long long& number);
// A parameter that begins with "-" or "/".
bool IsSwitchForm(std::string_view parameter);
// One of L, S, G, E, D, U, or N with a number, as HasSwitch reads them.
bool IsKnownSwitch(std::string_view parameter);
// The default line number from the program's path.
int LineNumberFromPath(std::string_view programPath);
