// RemoteAccess's config.ra and sysinfo.bbs as start-up reads them; the first
// bytes of the input are the configured paths, the rest is config.ra.
#include <cstring>

#include "core/setup_config.h"
#include "core/state.h"
#include "fuzz_os.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzInput();
  size_t paths = size < sizeof Config.SystemPaths ? size : sizeof Config.SystemPaths;
  std::memcpy(Config.SystemPaths, data, paths);
  // Keep the system directory pointing at the fake drive so config.ra is found.
  Config.SystemPaths[0].assign("C:\\RA");
  LineNumber = data[0 % (size ? size : 1)];
  std::string_view rest(reinterpret_cast<const char*>(data) + paths, size - paths);
  PutFuzzFile("RA/CONFIG.RA", rest);
  PutFuzzFile("RA/SYSINFO.BBS", rest.substr(0, rest.size() % 6));
  BatchMode = true;
  RunUntilExit([] { ReadRemoteAccessSystem(); });
  return 0;
}
