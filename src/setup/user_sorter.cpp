#include "setup/user_sorter.h"

#include <string>

#include "core/cp437.h"
#include "core/report.h"
#include "core/setup_config.h"
#include "core/tasks.h"
#include "ui/screen.h"

namespace {

// The window for the pack's report: the frame and the text inside it, the
// cells under it saved.
constexpr int kWindowColumn = 2, kWindowRow = 1, kWindowWidth = 74, kWindowHeight = 19;

void OpenPackWindow() {
  SaveArea(kWindowColumn - 1, kWindowRow - 1, kWindowWidth, kWindowHeight);
  DrawBoxText(BoxStyleOf(Config), std::string(1, '\x1c'), kWindowColumn, kWindowRow, kWindowWidth,
              kWindowHeight);
  SetOutputWindow(3, 2, 74, 17);
  SetTextColour(15);
  ConsoleClear();
}

void ClosePackWindowOnKey() {
  WriteLine("■ Taste drücken"_cp);
  ReadKeyEvent();
  SetOutputWindow(1, 1, kScreenColumns, ScreenRows());
  RestoreArea();
}

}  // namespace

void SortUsersFromSetup() {
  OpenPackWindow();
  SortAndPackUserBase();
  // Also after a pack that stopped early: its report lines are in the window.
  ClosePackWindowOnKey();
}
