// doorstat.ctl, the control file of the online door "Tavik! Doors": a main
// statistics menu and four sub-menus listing the switched-on statistics.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "core/fixed_string.h"

namespace doormenu {

inline constexpr size_t kMaxEntries = 20;

struct MenuEntry {
  String<25> text;
  String<8> fileName;
};

struct EntryList {
  std::array<MenuEntry, kMaxEntries> entries{};
  size_t count = 0;
};

// The two directories taken from tavik!ra.cf1, each ending in "\" unless empty.
struct DoorPaths {
  std::string systemDir;
  std::string ansiDir;
};

// " 1 RND " + n + " 1"; n from the first parameter, 100 without one, and no
// suffix at all for 0 (or a parameter that is not a number).
std::string EnterSuffix(const std::vector<std::string>& arguments);

void AddEntry(EntryList& list, std::string_view text, std::string_view fileName);

// One section of doorstat.ctl, CR LF lines, ended by "[END]" and an empty line.
void AppendSectionHead(std::string& out, const DoorPaths& paths, std::string_view section,
                       int row, size_t entries);
void AppendEntryLines(std::string& out, const DoorPaths& paths, const EntryList& list,
                      std::string_view suffix);
void AppendSectionEnd(std::string& out, std::string_view escape);

// The whole program. Files are looked for in `directory` (a DOS path ending in
// "\", or empty for the working directory). Returns the exit code.
int RunDoorMenu(std::string_view directory, const std::vector<std::string>& arguments);

}  // namespace doormenu
