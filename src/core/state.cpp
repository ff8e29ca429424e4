/*
 * Holds the variables the whole process shares and sets them back to their starting values in
 * ResetProcessState. The reset covers state owned elsewhere too: both configuration records, the
 * report and the web settings. A variable added here needs its line there, or its value leaks from
 * one test into the next.
 */
#include "core/state.h"

#include <cstring>

#include "core/report.h"
#include "core/setup_config.h"
#include "core/version.h"
#include "core/web_settings.h"

uint8_t* WorkBuffer = nullptr;
std::string ProgramBasePath;
uint8_t LineNumber = 1;
bool TallScreen = false;
bool BatchMode = false;
bool ConfigValid = false;
bool AreaIndexAvailable = false;
const std::string TitleText = "TAVIK!RA " + std::string(kVersion) + " - Statistik, Userbase und Setup";

std::string SystemDir, AnsiDir, AvatarDir, RipDir, MessageTextDir, MessageBaseDir, FileBaseDir,
    AttachDir, LogFileName, SysopName, BbsName;
uint8_t NetAddresses[80];
int32_t TotalCalls = 0;

void ResetProcessState() {
  // Both records become zero bytes and so equal, which MergeChangedSettings takes as nothing
  // changed.
  std::memset(&Config, 0, sizeof Config);
  std::memset(&LoadedConfig, 0, sizeof LoadedConfig);
  DayFlagsDay = 0;
  ProgramBasePath.clear();
  LineNumber = 1;
  TallScreen = false;
  BatchMode = false;
  ConfigValid = false;
  AreaIndexAvailable = false;
  ResetReportState();
  for (std::string* s : {&SystemDir, &AnsiDir, &AvatarDir, &RipDir, &MessageTextDir,
                         &MessageBaseDir, &FileBaseDir, &AttachDir, &LogFileName, &SysopName,
                         &BbsName})
    s->clear();
  std::memset(NetAddresses, 0, sizeof NetAddresses);
  TotalCalls = 0;
  SetActiveWebSettings({});
  LoadedWebSettings = {};
}
