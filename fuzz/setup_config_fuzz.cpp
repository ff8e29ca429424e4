// The configuration record as start-up loads and checks it.
#include <cstring>

#include "core/setup_config.h"
#include "core/state.h"
#include "fuzz_os.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzInput();
  size_t got = size < sizeof(SetupConfig) ? size : sizeof(SetupConfig);
  std::memcpy(&Config, data, got);
  CheckSetupConfig(Config.Version == 2 ? kSetupConfigVersion2Size : got);
  return 0;
}
