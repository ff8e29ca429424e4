// The display-file writers on an arbitrary page and layout record: each file
// written in pieces holds exactly what its format encodes as a whole, and
// the output name, whatever its length byte says, stays within its record.
#include <cstring>
#include <string>

#include "core/helpers.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "display/display_files.h"
#include "fuzz_os.h"
#include "statistics/layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::string memory(kLastCallersDocumentRows * kDocumentRowSize, '\0');
  StartFuzzInput();
  ClearFuzzFiles();
  auto parts = SplitFuzzInput(data, size, 4);
  LayoutConfig layout;
  std::memset(&layout, 0, sizeof layout);
  if (parts[1]) std::memcpy(&layout, parts[1]->data(), std::min(parts[1]->size(), sizeof layout));
  std::memset(memory.data(), 0, memory.size());
  if (parts[2]) std::memcpy(memory.data(), parts[2]->data(), std::min(parts[2]->size(), memory.size()));
  if (parts[3]) std::memcpy(&Config.EnterPrompt, parts[3]->data(), std::min(parts[3]->size(), sizeof Config.EnterPrompt));
  const uint8_t flags = FuzzByte(parts[0], 0);
  Config.VideoPreparation = flags % 3;
  for (int bit : {kOptAscii, kOptAnsi, kOptAvatar, kOptRip}) SetBit(Config.OptionBits, bit, 1);
  DisplayDocument document = DocumentAt(reinterpret_cast<uint8_t*>(memory.data()),
                                        flags & 4 ? kLastCallersDocumentRows : kStatisticsDocumentRows);
  MakeFuzzDirectory("OUT");
  BatchMode = true;
  AnsiDir = "C:\\OUT\\";

  int code = RunUntilExit([&] { WriteDisplayFiles(document, layout); });
  FuzzOs().CloseAllFiles();
  FuzzCheck(code == -1, "the writers end normally");
  if (IsEndOfDocument(document, 0)) return 0;
  // Names the fake drive can hold: plain characters only, and not "." or "..".
  std::string name = layout.OutputName.str();
  for (char c : name)
    if (c == '\0' || c == '/' || c == '\\' || c == ':' || static_cast<uint8_t>(c) < 32) return 0;
  if (name.empty() || name == "." || name == "..") return 0;
  using Encoder = void (*)(const DisplayDocument&, const LayoutConfig&, DisplaySink&);
  const std::pair<const char*, Encoder> formats[] = {
      {".asc", EncodeAscii}, {".ans", EncodeAnsi}, {".avt", EncodeAvatar}, {".rip", EncodeRip}};
  for (auto [extension, encode] : formats) {
    DisplaySink whole;
    encode(document, layout, whole);
    std::string file = "OUT/" + name + extension;
    if (!FuzzFileExists(file)) continue;  // a name the host refuses is reported, not written
    FuzzCheck(GetFuzzFile(file) == whole.pending, "the file is its format's encoding");
  }
  return 0;
}
