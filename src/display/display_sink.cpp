// What the formats write into: a file in pieces, or kept whole. A file of
// its own, as the formats and the web page's parts both write into it.
#include "core/file_access.h"
#include "display/display_files.h"

void DisplaySink::Put(std::string_view bytes) {
  pending.append(bytes);
  if (file != nullptr && pending.size() > flushAbove) Flush();
}

void DisplaySink::Put(char c) { Put(std::string_view(&c, 1)); }

void DisplaySink::Flush() {
  if (file == nullptr || pending.empty()) return;
  WriteBytes(*file, pending.data(), pending.size());
  pending.clear();
}
