// For the display tests: a page whose row k is drawn from layout row k (up to
// 12 rows), over the fake operating system, encoded by any of the formats.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "display/display_files.h"
#include "support/fake_os.h"

using Bytes = std::vector<uint8_t>;
using Encoder = void (*)(const DisplayDocument&, const LayoutConfig&, DisplaySink&);

struct Page {
  ScopedFakeOs fake;
  LayoutConfig layout{};
  std::vector<uint8_t> memory = std::vector<uint8_t>(kLastCallersDocumentRows * kDocumentRowSize);
  DisplayDocument document = DocumentAt(memory.data(), kLastCallersDocumentRows);
  int rows = 0;

  Page() { ClearDocument(document); }
  void Row(const std::string& text, const Bytes& colours) {
    layout.Rows[rows].text = text;
    layout.Rows[rows].colours = std::string(colours.begin(), colours.end());
    PlaceTemplateRow(document, rows, layout, rows);
    ++rows;
  }
  void Row(const std::string& text, uint8_t colour) { Row(text, Bytes(text.size(), colour)); }
  std::string Encode(Encoder encode) const {
    DisplaySink sink;
    encode(document, layout, sink);
    return sink.pending;
  }
};
