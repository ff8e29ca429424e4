// Process-wide state of TAVIK!RA.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

inline constexpr size_t kWorkBufferSize = 65536;

extern uint8_t* WorkBuffer;
extern std::string ProgramBasePath;  // program path without extension, ends in "."
extern uint8_t LineNumber;
extern bool TallScreen;
extern bool BatchMode;
extern bool ConfigValid;
extern bool AreaIndexAvailable;
extern const std::string TitleText;

// RemoteAccess's places and values, set by ReadRemoteAccessSystem.
extern std::string SystemDir, AnsiDir, AvatarDir, RipDir, MessageTextDir, MessageBaseDir,
    FileBaseDir, AttachDir, LogFileName, SysopName, BbsName;
extern uint8_t NetAddresses[80];
extern int32_t TotalCalls;

void ReadRemoteAccessSystem();  // ends the program with 30 without config.ra
bool RereadRemoteAccessSystem();  // the same, but reports and returns false
void ImportRemoteAccessPaths();

// Back to the state of a fresh process (tests).
void ResetProcessState();
