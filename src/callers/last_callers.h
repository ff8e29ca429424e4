// The last-callers lists: today's callers from lastcall.bbs, or from the log
// with the day files ls0 (today), ls1, ls2 and lsb (the busiest day) that all
// lines share. BuildLastCallers, the L task, is declared in core/tasks.h.
#pragma once

#include <cstdint>
#include <string>

#include "callers/call_record.h"
#include "core/file_access.h"

inline constexpr int kCallerGroups = 4;
// Callers are placed while fewer document rows than this are used.
inline constexpr int kCallerRowLimit = 380;

// ProgramBasePath + "ls" + letter ('0', '1', '2' or 'b').
std::string DayFileName(char letter);

// Renders the calls of the opened file (126- or 118-byte records) with layout
// 42 and writes the display files of its output name + dayLetter.
void WriteCallerList(DosFile& calls, char dayLetter);

// The flag column: the letters N U D S R P C G L that are switched on, each
// "-" when the call did not do it.
std::string CallerFlagColumn(uint16_t flags);

// Appends whole records at the end of a day file that other lines append to
// as well: one lock and one write for all of them.
void AppendCallRecords(DosFile& dayFile, const CallRecord* records, size_t count);
