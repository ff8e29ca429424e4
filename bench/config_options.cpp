// config_options FILE [+BIT|-BIT]...: sets (+) or clears (-) option bits of a
// tavik!ra.cf1 in place and stamps its checksum again, so that the bench can
// run one step of the daily event at a time.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "core/helpers.h"
#include "core/setup_config.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: config_options FILE [+BIT|-BIT]...\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  SetupConfig config{};
  if (bytes.size() != sizeof config) {
    std::fprintf(stderr, "config_options: %s is not a configuration record\n", argv[1]);
    return 1;
  }
  std::memcpy(&config, bytes.data(), sizeof config);
  for (int i = 2; i < argc; ++i) {
    SetBit(config.OptionBits, std::atoi(argv[i] + 1), argv[i][0] == '+');
  }
  config.Crc = SetupConfigPlaceholder;
  config.Crc = Crc32Block(&config, sizeof config);
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(&config), sizeof config);
  return out ? 0 : 1;
}
