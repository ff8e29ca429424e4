// The layout editors' readers of outside bytes: a layout record as the
// layout file holds it (any length bytes), a BIN screen file of any size,
// and the coloured-line editor under random keys on what they loaded. No
// input may make them read or write past a line, the buffer or the screen.
#include <cstring>

#include "core/setup_config.h"
#include "core/state.h"
#include "fuzz_os.h"
#include "setup/colour_line_editor.h"
#include "setup/field_bindings.h"
#include "setup/layout_lines.h"
#include "setup/layout_store.h"
#include "setup/menu_engine.h"
#include "ui/screen.h"

namespace {

// The editor's keys by number; any other byte is typed as that character.
const os::KeyPress kKeys[] = {
    {13, 0x1C}, {27, 1},     {0, 0x48},   {0, 0x50},   {0, 0x4B},   {0, 0x4D},  {0, 0x47},  {0, 0x4F},
    {0, 0x52},  {0, 0x53},   {8, 0x0E},   {0, 0x3B},   {0, 0x44},   {0, 0x85},  {'7', 0x47}, {'5', 0x4C},
    {'+', 0x4E}, {0, 0x1E},  {0, 0x21},   {0, 0x30},   {0, 0x16},   {0, 0x68},  {0, 0x6C},  {0, 0x78},
    {0, 0x7E},  {0, 0x7F},   {0, 0x8D},   {0, 0x91},   {0, 0x73},   {0, 0x74},  {0, 0x92},
};
constexpr size_t kKeyCount = sizeof kKeys / sizeof kKeys[0];

void FeedKeys(FakeOs& fake, const std::optional<std::string_view>& part) {
  fake.keys.clear();
  if (!part) return;
  for (uint8_t b : *part) fake.keys.push_back(b < kKeyCount ? kKeys[b] : os::KeyPress{b, 1});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzInput();
  // The layout file, the BIN file, the keys, the parameters.
  auto parts = SplitFuzzInput(data, size, 4);
  ScreenLayoutDefaults();
  ProgramBasePath = "C:\\TAVIK\\TAVIK!RA.";
  ClearFuzzFiles();
  PutFuzzPart("TAVIK/TAVIK!RA.cf2", parts[0]);
  PutFuzzPart("TAVIK/LAYOUT.BIN", parts[1]);
  FakeOs& fake = FuzzOs();
  const uint8_t slot = FuzzByte(parts[3]) & 0x3F;
  const uint8_t what = FuzzByte(parts[3], 1);
  RunUntilExit([&] {
    StartMenuEngine(0);
    LoadLayoutSlot(slot);
    if (what & 1) {
      fake.keys.clear();
      for (char c : std::string_view("C:\\TAVIK\\LAYOUT.BIN")) fake.keys.push_back({static_cast<uint8_t>(c), 1});
      fake.keys.push_back({13, 0x1C});
      fake.keys.push_back({13, 0x1C});  // a report window's key
      for (const MenuItem& item : MenuTable())
        if (item.kind == kLoadBin) LoadBin(item);
    }
    // What lies behind the lines is no line's to change.
    uint8_t behind[kLayoutBufferSize - 1920];
    std::memcpy(behind, LayoutBuffer + 1920, sizeof behind);
    FeedKeys(fake, parts[2]);
    // Lines one after the other, as Up and Down walk them; a line operation
    // now and then, as the menu's Ins and Del give them.
    for (int turn = 0; turn < 64 && !fake.keys.empty(); ++turn) {
      int line = ((what >> 1 & 7) + turn) % 12;
      MenuItem item{kColourLineField, kBindLayoutLines, 0, 1, static_cast<uint8_t>(line), 79,
                    static_cast<uint8_t>(2 * line), 0x4F, 79};
      if (what & 0x10 && turn % 3 == 2) RunLineOperation(item, turn % 2 ? 0x52 : 0x53, Engine.clipboard);
      EditColourLine(item, Engine.drawing);
      const DrawingState& d = Engine.drawing;
      FuzzCheck(d.cursor >= 1 && d.cursor <= 80, "cursor within a line");
      FuzzCheck(d.foreground >= -1 && d.foreground <= 15 && d.background >= -1 && d.background <= 7,
                "current colours in their cycles");
      FuzzCheck(d.characterSet >= 0 && d.characterSet <= 4, "one of the five character sets");
    }
    MenuItem colours{kColourField, kBindLayoutLines, 0, 1, 5, 79, static_cast<uint8_t>(2 * (what % 12) + 1),
                     0x4F, 79};
    if (!fake.keys.empty()) EditColourLine(colours, Engine.drawing);
    FuzzCheck(std::memcmp(behind, LayoutBuffer + 1920, sizeof behind) == 0, "nothing written behind the lines");
  });
  fake.keys.clear();
  return 0;
}
