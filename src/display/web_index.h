// The html directory's index page and stylesheet.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What a page of ours says of itself: its file name, its title (UTF-8) and
// when it was written (ISO 8601).
struct WebIndexEntry {
  std::string fileName;
  std::string title;
  std::string generated;
};

// The title and time from the start of a page this system wrote; false for
// any other file (a sysop's own page, a damaged one).
bool ReadPageHead(std::string_view head, WebIndexEntry& entry);
// index.html for the entries, in the order given.
std::string IndexPage(const std::vector<WebIndexEntry>& entries);
// The stylesheet the pages link to.
std::string StyleSheet();

// After a run's pages are in place: under the directory's lock, tavikra.css
// when it is missing, and index.html rebuilt from the pages found there, so
// a run that wrote only some lists keeps the others' entries. Nothing when
// the run wrote no page.
void UpdateWebIndex();
