#include "setup/menu_engine.h"

#include <cstring>
#include <optional>

#include "core/cp437.h"
#include "core/program.h"
#include "core/report.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "setup/colour_line_editor.h"
#include "setup/field_bindings.h"
#include "setup/field_kinds.h"
#include "setup/global_change.h"
#include "setup/layout_lines.h"
#include "setup/layout_store.h"
#include "setup/level_list.h"
#include "setup/save_questions.h"
#include "setup/user_list.h"
#include "setup/user_sorter.h"
#include "setup/user_save.h"
#include "setup/web_settings_edit.h"
#include "userbase/user_record.h"

MenuEngine Engine;

namespace {

constexpr uint8_t kEnter = 13, kCtrlEnter = 10, kEsc = 27, kSpace = 32;
constexpr uint8_t kScanUp = 0x48, kScanDown = 0x50, kScanLeft = 0x4B, kScanRight = 0x4D, kScanPgUp = 0x49,
                  kScanPgDn = 0x51, kScanIns = 0x52, kScanDel = 0x53, kScanCtrlIns = 0x92, kScanAltX = 0x2D;
constexpr int kStackSize = sizeof Engine.stack / sizeof Engine.stack[0];
constexpr int kRows = 50;  // rows the bar's row search counts through

int ItemCount() { return static_cast<int>(Engine.items.size()) - 1; }

const MenuItem& Item(int n) {
  static const MenuItem none{kNoStep, 0, 0, 0, 0, 0, 0, 0};
  if (n < 1 || n > ItemCount()) return none;
  return Engine.items[static_cast<size_t>(n)];
}

// The menu a landmark of the table starts.
int MenuOf(Landmark landmark) { return Item(LandmarkItem(landmark)).param; }

// The lists run their own keys and leave the next step in the buffer.
bool RunsItsOwnKeys(int kind) { return kind == kUserList || kind == kLevelList; }

int Tall() { return TallScreen ? 1 : 0; }

// The settings the exit dialog offers to save: the configuration and the Web screen's.
uint32_t ConfigChecksum() { return Crc32Block(&Config, sizeof Config) ^ ~Crc32Block(&WebEdit, sizeof WebEdit); }
uint32_t UserChecksum() { return Crc32Block(&CurrentUser, sizeof CurrentUser); }
uint32_t LayoutChecksum() { return Crc32Block(LayoutBuffer, sizeof LayoutBuffer); }


void Back(int levels) {
  Engine.depth -= levels;
  if (Engine.depth < 1) Engine.depth = 1;
  Engine.current = Engine.stack[Engine.depth];
  Engine.header = 0;
}

// A menu that turned out to have nothing to show, left while it was drawn:
// the menus under it are drawn anew from the bottom of the stack.
void LeaveMenuDrawnAnew() {
  if (Engine.depth > 1) --Engine.depth;
  Engine.current = Engine.stack[1];
  Engine.header = 0;
}

void IfChanged(const MenuItem& item) {
  switch (item.arg) {
    case kConfigRecord:
      if (ConfigChecksum() != Engine.configCrc) GotoMenu(item.param);
      break;
    case kUserRecord:
      if (UserChecksum() != Engine.user.entryCrc) GotoMenu(item.param);
      break;
    case kLayoutRecord:
      if (LayoutChecksum() != Engine.layoutCrc) OpenMenu(item.param, true);
      break;
    default: break;
  }
}

}  // namespace

MenuItem EscapeStepOf(int header) {
  MenuItem step = Item(header);
  step.kind = static_cast<uint8_t>(step.text);
  return step;
}

namespace {

// A layout entry: its slot into the layout buffer (or, to copy, the buffer
// as it is into its slot), then its editor on the screen the entry clears.
void OpenLayoutEditor(const MenuItem& item, bool copy) {
  if (copy ? !LayoutFileIsWritable() || !NoteStoredLayout(item.arg) : !LoadLayoutSlot(item.arg)) return;
  Engine.layoutSlot = item.arg;
  // A copy counts as changed, so that leaving its editor offers to store it.
  Engine.layoutCrc = copy ? ~LayoutChecksum() : LayoutChecksum();
  if (item.clearTo) ClearScreen(static_cast<uint8_t>(item.clearTo & 0x7F));
  OpenMenu(item.param, false);
}

void Perform(const MenuItem& item);
void AfterBack(const MenuItem& step);

// Esc of the question on the screen: what its header's Esc would do.
void EscapeFromQuestion() {
  MenuItem step = EscapeStepOf(Engine.header);
  Engine.current = Engine.header;
  Perform(step);
  if (step.kind == kBack) AfterBack(step);
}

// YES on leaving a layout; true when stored. After a conflict the editor is
// back, with the stored layout when the sysop took theirs.
bool StoreLayoutFromQuestion() {
  switch (StoreLayoutAsked(Engine.layoutSlot)) {
    case LayoutSaveEnd::kStored: return true;
    case LayoutSaveEnd::kNotStored: return false;
    case LayoutSaveEnd::kTookTheirs: Engine.layoutCrc = LayoutChecksum(); break;
    case LayoutSaveEnd::kBack: break;
  }
  EscapeFromQuestion();
  return false;
}

// The step of an item with action Enter.
void Perform(const MenuItem& item) {
  switch (item.kind) {
    case kBox:
      DrawBox(BoxStyleOf(Config), item.text, item.x, item.y + item.tallShift * Tall(), item.width, item.arg);
      break;
    case kPicture: DrawPicture(item.text, item.x, item.y + item.tallShift * Tall()); break;
    case kOpenMenu: OpenMenu(item.param, item.arg == 1); break;
    case kBack: Back(item.param); break;
    case kGotoMenu: GotoMenu(item.param); break;
    case kSkip:
      Engine.current = item.jump;
      Engine.header = 0;
      break;
    case kIfChanged: IfChanged(item); break;
    case kSortUsers:
      SortUsersFromSetup();
      Engine.user.indexValid = false;
      break;
    case kGlobalChange:
      if (std::optional<GlobalChangeCount> count = RunGlobalChange(Engine.user)) ShowNotice(GlobalChangeNotice(*count));
      break;
    case kBuildUserIndex:
      if (BuildUserIndexStep(Engine.user) == UserIndexStep::kNoList) LeaveMenuDrawnAnew();
      break;
    case kEditLayout: OpenLayoutEditor(item, false); break;
    case kLoadBin: LoadBin(item); break;
    case kReadSystem: RereadRemoteAccessSystem(); break;
    case kAutoConfig:
      Engine.user.indexValid = false;
      ImportRemoteAccessPaths();
      break;
    case kDefaultStyle: ScreenLayoutDefaults(); break;
    case kDropUserIndex: Engine.user.indexValid = false; break;
    case kQuit: Engine.quit = true; break;
    case kSaveAndQuit:
      // Not saved: back in the menu with the changes, so that nothing is lost.
      if (SaveSettingsAsked() == SettingsSaveEnd::kSaved) Engine.quit = true;
      else EscapeFromQuestion();
      break;
    case kStoreUser:
      if (!StoreEditedUser(Engine.user)) {
        // The edit stays: back on the edit screen (the question is on it),
        // drawn anew, without a pending step.
        MenuStepDirection = 0;
        Engine.current = Engine.stack[Engine.depth];
        Engine.header = 0;
        break;
      }
      Engine.current = item.jump;
      Engine.header = 0;
      Engine.user.indexValid = false;
      break;
    case kStoreLayout:
      // A layout that could not be written keeps its question on the screen;
      // after a conflict the editor is back.
      if (!StoreLayoutFromQuestion()) break;
      Engine.current = item.jump;
      Engine.header = 0;
      break;
    case kQuitIfUserMode:
      if (Engine.user.editorOnly) Engine.quit = true;
      break;
    default: EnterField(item, Engine.header, Engine.drawing, EditColourLine); break;
  }
}

void Execute(const MenuItem& item, uint8_t action) {
  // A layout entry clears the screen itself, once its layout is loaded.
  if (action == kActionEnter && item.clearTo && item.kind != kEditLayout)
    ClearScreen(static_cast<uint8_t>(item.clearTo & 0x7F));
  switch (action) {
    case kActionEnter: Perform(item); break;
    case kActionSpace:
      if (IsToggleKind(item.kind)) ToggleField(item, Engine.header);
      break;
    case kActionLineOperation:
      if (item.kind == kColourLineField) RunLineOperation(item, Engine.lineOperation, Engine.clipboard);
      break;
    case kActionCopy:
      if (item.kind == kEditLayout) OpenLayoutEditor(item, true);
      break;
    default: break;
  }
}

void DrawHelp(int item) {
  int row = HelpRow();
  for (int c = 0; c < kScreenColumns; ++c) Screen[row * kScreenColumns + c] = os::Cell{0, 0};
  if (!Engine.notice.empty()) {
    std::string picture = "\x0e" + Engine.notice.substr(0, kScreenColumns) + "\x1c";
    DrawPictureText(picture, 0, row);
    Engine.notice.clear();
    return;
  }
  DrawPicture(Item(item).help, 0, row);
}

// The next item on the same row going forward (or backward); past the end
// the search goes on from the other end one row further down (up).
int NextInRow(int header, int from, int step) {
  int first = header + 1, last = header + Item(header).size;
  int row = Item(from).y;
  int n = from;
  for (int guard = 0; guard < (last - first + 1) * (kRows + 1); ++guard) {
    n += step;
    if (n > last) {
      n = first;
      row = (row + 1) % kRows;
    } else if (n < first) {
      n = last;
      row = (row + kRows - 1) % kRows;
    }
    if (Item(n).y == row) return n;
  }
  return from;
}

// Items that PgUp and PgDn select at once: they open a screen or a field;
// Up and Down out of a field go on only into fields (walking a form must not
// pop up its password question or BIN dialog). A check box or an action
// (reading the RemoteAccess configuration, leaving) only gets the bar:
// passing over it must not change a setting.
bool OpensWithoutAKey(int kind) {
  if (Engine.walkingFields) return IsFieldKind(kind);
  return kind == kOpenMenu || kind == kGotoMenu || kind == kEditLayout || IsFieldKind(kind);
}

// The entry a header's selection step starts on: the remembered one, moved
// by the step direction unless the menu is a question, round the ends.
int EntryToSelect(int header) {
  const MenuItem& head = Item(header);
  int n = header + Engine.selection[static_cast<size_t>(header)];
  if (head.width == 0) n += MenuStepDirection;
  if (n <= header) return header + head.size;
  if (n > header + head.size) return header + 1;
  return n;
}

// The list screens (user list, level list): their end turned into the step
// the engine runs next. Their entry names the menu they edit in (`param`;
// `arg` 1: as redraw base).
void RunListScreen(int header, const MenuItem& entry) {
  const MenuItem edit = menu::OpenMenuStep(entry.param, entry.arg == 1);
  Engine.buffer = EscapeStepOf(header);
  switch (entry.kind) {
    case kUserList:
      switch (RunUserList(Engine.user)) {
        case UserListEnd::kEdit: Engine.buffer = edit; return;
        // Over the list, which its Esc comes back to.
        case UserListEnd::kExitDialog: Engine.buffer = ExitDialogStep(); return;
        case UserListEnd::kLeave: break;
      }
      break;
    case kLevelList:
      if (RunLevelList() == LevelListEnd::kEdit) {
        Engine.buffer = edit;
        return;
      }
      break;
    default: MenuStepDirection = 0; break;
  }
  Engine.current = header;
}

enum class StepEnd { kNone, kEnter, kSpace, kCtrlEnter, kEsc, kAltX };

// Handles one key of the selection step; says how the step ends, if it does.
StepEnd HandleSelectionKey(const KeyEvent& key, int header) {
  int first = header + 1, last = header + Item(header).size;
  if (key.character == kEnter) return StepEnd::kEnter;
  if (key.character == kCtrlEnter) return StepEnd::kCtrlEnter;
  if (key.character == kSpace) return StepEnd::kSpace;
  if (key.character == kEsc) return StepEnd::kEsc;
  if (key.character != 0) return StepEnd::kNone;
  switch (key.scan) {
    case kScanUp:
      if (--Engine.current < first) Engine.current = last;
      break;
    case kScanDown:
      if (++Engine.current > last) Engine.current = first;
      break;
    case kScanRight: Engine.current = NextInRow(header, Engine.current, 1); break;
    case kScanLeft: Engine.current = NextInRow(header, Engine.current, -1); break;
    case kScanPgDn:
      MenuStepDirection = 1;
      return StepEnd::kEsc;
    case kScanPgUp:
      MenuStepDirection = -1;
      return StepEnd::kEsc;
    case kScanIns: case kScanDel: case kScanCtrlIns:
      Engine.lineOperation = key.scan;
      Engine.action = kActionLineOperation;
      return StepEnd::kEnter;
    case kScanAltX: return StepEnd::kAltX;
    default: break;
  }
  return StepEnd::kNone;
}

void SelectionStep() {
  Engine.lineOperation = 0;
  Engine.action = kActionEnter;
  if (Engine.header == 0) {
    Engine.buffer = Item(Engine.current);
    if (Engine.buffer.kind != kHeader) {
      ++Engine.current;
      return;
    }
    Engine.header = Engine.current;
    ShowMenuValues(Engine.header);
  }
  const int h = Engine.header;
  const MenuItem& head = Item(h);
  if (head.size == 0) {
    // A header without entries: nothing to select, only its escape.
    Engine.buffer = EscapeStepOf(h);
    Engine.current = h;
    return;
  }
  Engine.current = EntryToSelect(h);

  if (RunsItsOwnKeys(Item(Engine.current).kind)) {
    // The lists run their own keys and say what comes next.
    RunListScreen(h, Item(Engine.current));
    return;
  }

  const int shift = Tall() * head.tallShift;
  StepEnd end = StepEnd::kNone;
  do {
    Engine.buffer = Item(Engine.current);
    Engine.buffer.y = static_cast<uint8_t>(Engine.buffer.y + shift);
    DrawHelp(Engine.current);
    KeyEvent key;
    bool stepped = MenuStepDirection != 0 && head.width != 1;
    if (stepped) MenuStepDirection = 0;
    bool opens = stepped && OpensWithoutAKey(Engine.buffer.kind);
    Engine.walkingFields = false;
    if (opens) {
      key = KeyEvent{kEnter, 1, 0};
    } else {
      int row = Engine.buffer.y < kScreenMaxRows ? Engine.buffer.y : kScreenMaxRows - 1;
      SetCursorShape(0);
      key = ReadKeyUnderBar(Engine.buffer.x, row, Engine.buffer.width,
                            static_cast<uint8_t>(Config.BarColours[2].chars[0]));
    }
    end = HandleSelectionKey(key, h);
  } while (end == StepEnd::kNone);

  Engine.selection[static_cast<size_t>(h)] = static_cast<uint8_t>(Engine.current - h);
  switch (end) {
    case StepEnd::kSpace: Engine.action = kActionSpace; break;
    case StepEnd::kCtrlEnter: Engine.action = kActionCopy; break;
    case StepEnd::kEsc:
      if (head.width == 1) MenuStepDirection = 0;
      Engine.current = h;
      Engine.buffer = EscapeStepOf(h);
      break;
    case StepEnd::kAltX:
      // Enter on a step in the item's place: the exit dialog, from any menu.
      Engine.buffer = ExitDialogStep();
      break;
    default: break;
  }
}

// Repaints the screens under the menu a back step returned to.
void RedrawStack() {
  for (int i = Engine.redrawBase; i < Engine.depth; ++i) Execute(Item(Engine.stack[i]), kActionEnter);
}

void AfterBack(const MenuItem& step) {
  if (step.arg == 1 && step.param > 1) Engine.redrawBase = 1;
  RedrawStack();
  // A redraw base that was left (Esc out of a question) counts no more:
  // the next step back repaints from the bottom.
  if (step.arg == 1 || Engine.redrawBase > Engine.depth) Engine.redrawBase = 1;
}

}  // namespace

int AnchorOf(int menu) {
  for (int n = 1; n <= ItemCount(); ++n) {
    const MenuItem& item = Engine.items[static_cast<size_t>(n)];
    if ((item.kind == kBox || item.kind == kPicture) && item.param == menu) return n;
  }
  return 0;
}

void OpenMenu(int menu, bool asRedrawBase) {
  int anchor = AnchorOf(menu);
  if (anchor == 0 || Engine.depth + 1 >= kStackSize) return;
  Engine.stack[++Engine.depth] = anchor;
  Engine.current = anchor;
  Engine.header = 0;
  if (asRedrawBase) Engine.redrawBase = Engine.depth;
}

void GotoMenu(int menu) {
  int anchor = AnchorOf(menu);
  if (anchor == 0) return;
  Engine.current = anchor;
  Engine.header = 0;
}

bool MenuEngineWaitsForKey() {
  int h = Engine.header;
  if (h == 0 && Item(Engine.current).kind == kHeader) h = Engine.current;
  if (h == 0) return false;
  const MenuItem& head = Item(h);
  if (head.size == 0) return false;
  int n = EntryToSelect(h);
  if (RunsItsOwnKeys(Item(n).kind)) return false;
  bool stepped = MenuStepDirection != 0 && head.width != 1;
  return !(stepped && OpensWithoutAKey(Item(n).kind));
}

void ShowNotice(std::string_view cp437Text) { Engine.notice = std::string(cp437Text); }

MenuItem ExitDialogStep() {
  bool onEditScreen = Engine.depth >= 1 && Engine.stack[Engine.depth] == LandmarkItem(Landmark::kUserEditScreen);
  if (onEditScreen && UserChecksum() != Engine.user.entryCrc) {
    Engine.user.exitAfterQuestion = true;
    return menu::GotoMenuStep(MenuOf(Landmark::kUserSaveQuestion));
  }
  return menu::OpenMenuStep(MenuOf(Landmark::kExitDialog));
}

void StartMenuEngine(int startMode) {
  Engine.items = MenuTable();
  // Every menu's bar starts on its first entry.
  Engine.selection.assign(Engine.items.size(), 1);
  std::memset(LayoutBuffer, 0, sizeof LayoutBuffer);
  // The screens' values as a fresh process has them (the fuzz target and the
  // tests start many runs in one process).
  Engine.user = UserEditorState{};
  Engine.user.editorOnly = startMode == kStartInUserEditor;
  Engine.clipboard = LineClipboard{};
  Engine.drawing = DrawingState{};
  ForgetLevelRules();
  std::memset(Engine.stack, 0, sizeof Engine.stack);
  Engine.depth = 0;
  for (int item : StartItems()) Engine.stack[++Engine.depth] = item;
  Engine.redrawBase = 1;
  Engine.current = StartItems().front();
  Engine.header = 0;
  MenuStepDirection = 0;
  if (Engine.user.editorOnly) {
    // The bar one before the user editor's entry, and a step onto it: the
    // entry opens without a key, as PgDn would open it.
    int entry = LandmarkItem(Landmark::kUserEditorEntry);
    int header = entry;
    while (header > 1 && Item(header).kind != kHeader) --header;
    Engine.selection[static_cast<size_t>(header)] = static_cast<uint8_t>(entry - header - 1);
    MenuStepDirection = 1;
  }
  Engine.quit = false;
  Engine.walkingFields = false;
  Engine.notice.clear();
  Engine.layoutSlot = 0;
  LoadWebSettingsEdit();
  Engine.configCrc = ConfigChecksum();
  Engine.user.entryCrc = UserChecksum();
  Engine.layoutCrc = LayoutChecksum();
}

bool RunMenuTurn() {
  SelectionStep();
  MenuItem step = Engine.buffer;
  Execute(step, Engine.action);
  // Also on the way through the sub-menus with PgUp and PgDn: the next box
  // must not open over what is left of the last one.
  if (step.kind == kBack) AfterBack(step);
  if (Engine.user.exitAfterQuestion) {
    // YES and NO of the user's question both end in a step back to the
    // list; its Esc, back to the edit screen, is the sysop staying there.
    if (step.kind == kBack) Execute(ExitDialogStep(), kActionEnter);
    if (step.kind == kBack || (step.kind == kGotoMenu && step.param == MenuOf(Landmark::kUserEditScreen)))
      Engine.user.exitAfterQuestion = false;
  }
  Engine.walkingFields = IsFieldKind(step.kind) && MenuStepDirection != 0;
  if (IsFieldKind(step.kind) || step.kind == kDefaultStyle || step.kind == kLoadBin) {
    if (Engine.header != 0) {
      Execute(Item(Engine.stack[Engine.depth]), kActionEnter);
      ShowMenuValues(Engine.header);
    }
    SetCursorShape(0);
  }
  return !Engine.quit;
}

void RunSetup(int startMode) {
  StartMenuEngine(startMode);
  while (RunMenuTurn()) {
  }
  ClearScreen(0x07);
}
