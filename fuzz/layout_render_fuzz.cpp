// A layout record as the layout file holds it, rendered with values of every
// length and written in all four formats: nothing may reach past the page,
// its rows or the record's strings, whatever the length bytes say.
#include <cstring>
#include <string>

#include "core/setup_config.h"
#include "core/state.h"
#include "display/display_files.h"
#include "fuzz_os.h"
#include "statistics/layout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  StartFuzzInput();
  LayoutConfig layout;
  std::memset(&layout, 0, sizeof layout);
  size_t got = size < sizeof layout ? size : sizeof layout;
  std::memcpy(&layout, data, got);
  std::string_view rest(reinterpret_cast<const char*>(data) + got, size - got);
  // After the record: the entry count, the prompt, the video preparation.
  int entries = rest.empty() ? 30 : static_cast<uint8_t>(rest[0]);
  size_t promptBytes = rest.size() > 1 ? rest.size() - 1 : 0;
  if (promptBytes > sizeof Config.EnterPrompt) promptBytes = sizeof Config.EnterPrompt;
  if (promptBytes > 0) std::memcpy(&Config.EnterPrompt, rest.data() + 1, promptBytes);
  Config.VideoPreparation = static_cast<uint8_t>(entries % 3);

  std::string memory(kLastCallersDocumentRows * kDocumentRowSize, '\0');
  DisplayDocument document =
      DocumentAt(reinterpret_cast<uint8_t*>(memory.data()), entries % 2 ? kStatisticsDocumentRows
                                                                          : kLastCallersDocumentRows);
  ListKind kind = static_cast<ListKind>(entries % 4);
  auto fill = [&](DisplayDocument& page, int row, const PlaceholderColumns& columns, int rank) {
    for (uint8_t column : columns) PlaceValue(page, row, column, std::string(static_cast<size_t>(rank) * 3, '#'));
  };
  RenderStatisticsList(document, layout, kind, entries, fill);
  for (auto encode : {EncodeAscii, EncodeAnsi, EncodeAvatar, EncodeRip}) {
    DisplaySink sink;
    encode(document, layout, sink);
  }
  return 0;
}
