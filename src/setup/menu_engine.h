// The interpreter of the setup program's menu table: it draws the items,
// runs the selection step of a menu's header, edits the bound fields and
// asks before changes are lost.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "setup/colour_line_editor.h"
#include "setup/layout_lines.h"
#include "setup/menu_items.h"
#include "setup/menu_screen.h"
#include "setup/user_editor_state.h"
#include "ui/screen.h"

// Actions a selected item is executed with.
enum MenuAction : uint8_t { kActionEnter = 0, kActionSpace = 1, kActionLineOperation = 2, kActionCopy = 3 };

struct MenuEngine {
  std::span<const MenuItem> items;  // the table, as the builder made it
  std::vector<uint8_t> selection;   // per header: its remembered entry, counted from the header
  int current = 1;              // next item to look at
  int header = 0;               // active header, 0 = drawing phase
  MenuItem buffer{};            // the step about to run
  int stack[64] = {};           // anchors of the open menus, from index 1
  int depth = 0;
  int redrawBase = 1;
  uint8_t action = kActionEnter;
  uint8_t lineOperation = 0;    // scan code of Del, Ins or Ctrl+Ins
  // The step direction is MenuStepDirection (ui/screen.h), which the field
  // editor sets too.
  // The step direction came from Up or Down in a field: only fields are
  // entered without a key (a screen or question waits for one).
  bool walkingFields = false;
  bool quit = false;
  uint32_t configCrc = 0;
  uint32_t layoutCrc = 0;
  int layoutSlot = 0;
  // The screens' own values, handed to them by the engine.
  UserEditorState user;
  LineClipboard clipboard;
  DrawingState drawing;
  // A line for the help row that the next selection step shows instead of
  // the item's help (cleared once shown).
  std::string notice;
};

extern MenuEngine Engine;

// Start mode 0: the main menu; 14: straight into the user editor.
inline constexpr int kStartInUserEditor = 14;
void RunSetup(int startMode);

// The pieces of RunSetup, for the tests: the engine set up as at the start,
// and one turn of its loop (false once it asked to end).
void StartMenuEngine(int startMode);
bool RunMenuTurn();
// The next turn starts by waiting for a key (the fuzz target and the tests
// feed keys by it).
bool MenuEngineWaitsForKey();

int AnchorOf(int menu);       // 0 when no item starts that menu
void OpenMenu(int menu, bool asRedrawBase);
void GotoMenu(int menu);
void ShowNotice(std::string_view cp437Text);
// What Alt+X runs in place of the selected entry: the exit dialog, or first
// the save question of a user changed on the edit screen.
MenuItem ExitDialogStep();
// Esc of a menu: its header with the header's escape kind.
MenuItem EscapeStepOf(int header);
