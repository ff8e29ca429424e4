// Where RemoteAccess keeps its files, and the few of its settings we use.
#include <cstring>

#include "core/file_access.h"
#include "core/helpers.h"
#include "core/program.h"
#include "core/ra_config.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "platform/os.h"

namespace {

constexpr size_t kPathCapacity = 79;

std::string WorkingDir(std::string_view configured) {
  std::string dir(configured);
  AppendBackslash(dir);
  return dir;
}

// Every "*N" (capital N only) becomes the line number.
std::string WithLineNumber(std::string name) {
  const std::string line = WordToStr(LineNumber);
  for (size_t at = name.find("*N"); at != std::string::npos; at = name.find("*N")) {
    name.replace(at, 2, line);
    if (name.size() > kPathCapacity) name.resize(kPathCapacity);
  }
  return name;
}

// sysinfo.bbs holds the total number of calls; missing, it counts as 0.
int32_t ReadTotalCalls() {
  DosFile file;
  if (!OpenFileOrReport(file, SystemDir + "sysinfo.bbs", 4, os::kModeDenyNone, kOpenExisting)) return 0;
  uint8_t bytes[4];
  ReadRecord(file, bytes);
  CloseFile(file);
  return static_cast<int32_t>(static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                              static_cast<uint32_t>(bytes[2]) << 16 |
                              static_cast<uint32_t>(bytes[3]) << 24);
}

// The directory of a program path, without its trailing "\"; a separator in
// the last position is not looked at.
std::string ProgramDirectory(std::string_view path) {
  path = path.substr(0, 66);
  if (path.size() < 2) return {};
  size_t at = path.find_last_of("\\/", path.size() - 2);
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at));
}

}  // namespace

bool ReadRaConfig(std::string_view directory, RaConfig& config) {
  DosFile file;
  std::string name(directory);
  name += "config.ra";
  if (!OpenFileOrReport(file, name, kRaConfigSize, os::kModeDenyNone, kOpenExisting)) return false;
  ReadRecord(file, &config);
  CloseFile(file);
  return true;
}

namespace {

// False when config.ra cannot be read (already reported).
bool LoadRemoteAccessSystem() {
  SystemDir = WorkingDir(Config.SystemPaths[0]);
  AnsiDir = WorkingDir(Config.SystemPaths[1]);
  AvatarDir = WorkingDir(Config.SystemPaths[2]);
  RipDir = WorkingDir(Config.SystemPaths[3]);
  MessageTextDir = WorkingDir(Config.SystemPaths[5]);
  std::string ra = os::CurrentProcess().GetEnv("RA");
  if (!ra.empty()) SystemDir = WorkingDir(ra.substr(0, kPathCapacity));

  RaConfig config;
  if (!ReadRaConfig(SystemDir, config)) return false;

  LogFileName = WithLineNumber(config.logFileName.str());
  MessageBaseDir = WorkingDir(config.msgBasePath);
  FileBaseDir = WorkingDir(config.fileBasePath);
  AttachDir = WorkingDir(config.attachPath);
  SysopName = config.sysopName.str();
  BbsName = config.bbsName.str();
  std::memcpy(NetAddresses, config.netAddresses, sizeof NetAddresses);

  TotalCalls = ReadTotalCalls();
  return true;
}

}  // namespace

void ReadRemoteAccessSystem() {
  if (!LoadRemoteAccessSystem()) Halt(30);
}

// In the setup a mistyped directory must not end the program and take the
// unsaved settings with it: the report box said it, the sysop corrects it.
bool RereadRemoteAccessSystem() { return LoadRemoteAccessSystem(); }

void ImportRemoteAccessPaths() {
  std::string ra = os::CurrentProcess().GetEnv("RA");
  if (ra.empty()) return;
  RaConfig config;
  if (ReadRaConfig(WorkingDir(ra.substr(0, kPathCapacity)), config)) {
    Config.SystemPaths[0] = config.systemPath.view();
    for (int i = 1; i <= 3; ++i) Config.SystemPaths[i] = config.textPath.view();
    Config.SystemPaths[4] = "";
  }
  Config.SystemPaths[5] = ProgramDirectory(os::CurrentProcess().ProgramPath());
  RereadRemoteAccessSystem();
}
