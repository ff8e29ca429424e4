// The setup program's menus under random keys, on a random configuration
// record and a random layout file: no key sequence and no record may make it
// write outside the screen, a field or its stack.
#include <cstring>

#include "core/setup_config.h"
#include "core/state.h"
#include "fuzz_os.h"
#include "setup/menu_engine.h"
#include "ui/screen.h"

namespace {

// The keys that do something in a menu or a field, by number; any other byte
// is typed as that character.
const os::KeyPress kKeys[] = {
    {13, 0x1C}, {27, 1},   {' ', 0x39}, {0, 0x48}, {0, 0x50}, {0, 0x4B}, {0, 0x4D}, {0, 0x49},
    {0, 0x51},  {0, 0x52}, {0, 0x53},   {0, 0x92}, {0, 0x2D}, {0, 0x47}, {0, 0x4F}, {8, 0x0E},
    {10, 0x1C}, {0, 0x3B}, {0, 0x85},   {'5', 0x4C}, {'+', 0x4E}, {0xE0, 0x48},
    // The coloured-line editor's: Alt+A, F, B, U, Alt+F1, F5, Alt+1, 7, 8, Ctrl+arrows.
    {0, 0x1E},  {0, 0x21}, {0, 0x30},   {0, 0x16},   {0, 0x68},   {0, 0x6C},   {0, 0x78}, {0, 0x7E},
    {0, 0x7F},  {0, 0x8D}, {0, 0x91},   {0, 0x73},   {0, 0x74},
};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];
// Keys an input types at most. Some twenty reach any screen and field; longer
// inputs only wander, each key costing a repaint, and in one minute the short
// ones reach more of the code (32 keys: 5,200 inputs a second; 64: 3,000, and
// less of it covered).
constexpr size_t kMaxKeys = 32;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  EndInputWhenKeysRunOut();
  StartFuzzInput();
  auto parts = SplitFuzzInput(data, size, 4);
  ScreenLayoutDefaults();
  if (parts[0]) std::memcpy(&Config, parts[0]->data(), std::min(parts[0]->size(), sizeof Config));
  TallScreen = FuzzByte(parts[2]) & 1;
  const int mode = FuzzByte(parts[2]) & 2 ? kStartInUserEditor : 0;
  ProgramBasePath = "C:\\TAVIK\\TAVIK!RA.";
  ClearFuzzFiles();
  PutFuzzFile("TAVIK/TAVIK!RA.cf1", std::string(sizeof Config, '\0'));
  PutFuzzPart("TAVIK/TAVIK!RA.cf2", parts[3]);
  FakeOs& fake = FuzzOs();
  fake.keys.clear();
  if (parts[1])
    for (uint8_t b : parts[1]->substr(0, kMaxKeys)) fake.keys.push_back(b < kKeyCount ? kKeys[b] : os::KeyPress{b, 1});
  RunUntilExit([&] {
    StartMenuEngine(mode);
    for (int turn = 0; turn < 20000; ++turn) {
      if (!RunMenuTurn()) break;
      FuzzCheck(Engine.depth >= 1 && Engine.depth < 64, "menu stack within bounds");
      FuzzCheck(Engine.current >= 0 && Engine.current <= static_cast<int>(MenuTable().size()) + 255, "current item near the table");
    }
  });
  fake.keys.clear();
  return 0;
}
