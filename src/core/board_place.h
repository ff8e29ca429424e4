// Where the board's files are: beside the path the program was started by,
// under their own names whatever the command is called.
#pragma once

#include <string>
#include <string_view>

// "tavik!ra." in the directory of `path`: the board's files keep their names
// whatever the command that started the program is called.
std::string BasePathInDirectoryOf(std::string_view path);
struct BoardPlace {
  std::string basePath;     // ends in "tavik!ra."
  bool isBoardDirectory;    // false: started from PATH, and no tavik!ra.cf1 here or there
};
// Beside the path the program was started by; started by a bare name from PATH,
// beside the program only when a tavik!ra.cf1 is there, else the working directory.
BoardPlace FindBoardBasePath();
