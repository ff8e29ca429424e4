#include "setup/user_list.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "core/cp437.h"
#include "core/dates.h"
#include "core/helpers.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "core/program.h"
#include "setup/notice_box.h"
#include "setup/user_list_index.h"
#include "setup/user_save.h"
#include "setup/user_store.h"
#include "statistics/layout.h"
#include "ui/screen.h"
#include "userbase/user_merge.h"
#include "userbase/user_record.h"

namespace {

constexpr uint8_t kEnter = 13, kEsc = 27, kBackspace = 8, kBlank = ' ';
constexpr uint8_t kScanHome = 0x47, kScanUp = 0x48, kScanPgUp = 0x49, kScanLeft = 0x4B, kScanRight = 0x4D,
                  kScanEnd = 0x4F, kScanDown = 0x50, kScanPgDn = 0x51, kScanIns = 0x52, kScanDel = 0x53,
                  kScanAltX = 0x2D;
constexpr size_t kMaxSearchText = 20;
constexpr int kLineWidth = 80;
constexpr int kMaxRows = 48;

const auto kTooManyUsersText = "Mehr als 65536 User: diese Userbase kann der User Editor nicht zeigen";
const auto kUserBaseFullText = "Die Userbase hat 65536 User, mehr nimmt sie nicht auf: kein neuer User"_cp;


using ListPlace = UserListPlace;

struct ListView {
  UserEditorState* editor = nullptr;
  ListPlace* place = nullptr;  // the editor's
  DosFile* users = nullptr;
  int count = 0;  // users listed
  int rows = 0;   // rows shown
  std::string search;
  bool redraw = true;  // rows to be rendered anew whatever the place
  UserLinePositions positions{};
  int deletedMark = 0;
  uint8_t cells[kMaxRows * kLineWidth] = {};
  // The users as the rows show them: Enter and Del act on these users,
  // wherever the base has moved them since.
  UserRecord shown[kMaxRows] = {};
  uint32_t shownRecord[kMaxRows] = {};
};

// The two title lines take screen rows 0 and 1, so 23 or 48 list rows end at screen row 24 or 49.
int ScreenListRows() { return TallScreen ? kMaxRows : 23; }

uint8_t BarAttribute(int element) { return UserListBar(element); }

// Record n, or a blank one when the file no longer reaches it (a reading
// past the end would end the program).
bool ReadListedUser(DosFile& users, uint32_t n, UserRecord& user) {
  if (n >= FileSizeRecords(users)) {
    std::memset(&user, 0, sizeof user);
    return false;
  }
  ReadUser(users, n, user);
  return true;
}

const ListColumn& CurrentColumn(const ListPlace& place) { return IndexColumn(place.column); }

uint32_t HighlightedRecord(const ListPlace& place) {
  return RecordAtPosition(place.column, static_cast<uint32_t>(place.top + place.row - 1));
}

void Put(uint8_t* cells, int row, int column, std::string_view text) {
  if (column != 0) PlaceText(cells, kLineWidth, row, column, text);
}

// The row holds the template; its placeholders get the user's values and the
// record number, a missing handle stays empty.
void FillRow(ListView& view, int row, uint32_t record, const UserRecord& user) {
  static_assert(kLineWidth == kDocumentRowSize);
  FillUserLine(view.cells, row, view.positions, user, static_cast<int32_t>(record), 4, EmptyHandle::kStaysEmpty);
  Put(view.cells, row, view.deletedMark, IsDeletedUser(user) ? "\xFE " : "  ");
}

bool Rebuild(ListView& view);

// Row i's user as the index places it; false when that record is no longer
// the user the index put there.
bool ReadRowUser(ListView& view, int i) {
  ListPlace& Place = *view.place;
  uint32_t record = RecordAtPosition(Place.column, static_cast<uint32_t>(Place.top + i));
  view.shownRecord[i] = record;
  return ReadListedUser(*view.users, record, view.shown[i]) && IndexedAsUser(record, view.shown[i]);
}

// The rows from the users as they lie now. A record that is no longer the
// user the index put there (another process packed the base) rebuilds the
// index first: the list shows the base as it is.
bool RenderRows(ListView& view) {
  std::string_view templateText = UserListLine(2).text.view();
  bool rebuilt = false;
  for (int i = 0; i < view.rows; ++i) {
    uint8_t* line = view.cells + i * kLineWidth;
    std::memset(line, kBlank, kLineWidth);
    std::memcpy(line, templateText.data(), std::min<size_t>(templateText.size(), kLineWidth));
    if (!ReadRowUser(view, i) && !rebuilt) {
      if (!Rebuild(view)) return false;
      rebuilt = true;
      i = -1;  // again from the first row, on the new index
      continue;
    }
    FillRow(view, i, view.shownRecord[i], view.shown[i]);
  }
  for (int i = 0; i < view.rows; ++i)
    WriteChars(std::string_view(reinterpret_cast<const char*>(view.cells + i * kLineWidth), kLineWidth), 0,
               i + 2);
  return true;
}

void PaintRowColours(int screenRow) {
  WriteColoursPadded(UserListLine(2).colours.view(), 0, screenRow, kLineWidth);
}

void WriteTitle(const ColouredLine<80>& line, int screenRow) {
  WriteChars(line.text.view(), 0, screenRow);
  WriteColoursPadded(line.colours.view(), 0, screenRow, kLineWidth);
}

void DrawScreen(ListView& view) {
  ClearScreen(0);
  for (int r = 2; r <= view.rows + 1; ++r) PaintRowColours(r);
  WriteTitle(UserListLine(0), 0);
  WriteTitle(UserListLine(1), 1);
}

// Keeps the view inside the list.
void ClampPlace(const ListView& view) {
  ListPlace& Place = *view.place;
  if (view.rows <= 0) {
    Place.top = 0;
    Place.row = 1;
    return;
  }
  Place.top = std::clamp(Place.top, 0, view.count - view.rows);
  Place.row = std::clamp(Place.row, 1, view.rows);
}

void MoveRows(const ListView& view, int delta) {
  ListPlace& Place = *view.place;
  Place.row += delta;
  if (Place.row < 1) {
    Place.top += Place.row - 1;
    Place.row = 1;
  } else if (Place.row > view.rows) {
    Place.top += Place.row - view.rows;
    Place.row = view.rows;
  }
  ClampPlace(view);
}

// Shows position p, on the highlighted screen row where the list allows.
void ShowPosition(const ListView& view, uint32_t position) {
  ListPlace& Place = *view.place;
  int p = static_cast<int>(position);
  if (p >= Place.row - 1) {
    Place.top = p - Place.row + 1;
    if (Place.top + view.rows > view.count) {
      Place.top = view.count - view.rows;
      Place.row = p - Place.top + 1;
    }
  } else {
    Place.top = 0;
    Place.row = p + 1;
  }
  ClampPlace(view);
}

void ChangeColumn(const ListView& view, int step) {
  ListPlace& Place = *view.place;
  uint32_t record = HighlightedRecord(Place);
  int columns = IndexColumnCount();
  Place.column = (Place.column + columns + step) % columns;
  ShowPosition(view, PositionOfRecord(Place.column, record));
}

// Up and Down typed ahead count at once; any other key typed ahead is dropped.
int TypedAheadRows(int delta) {
  while (os::CurrentConsole().KeyWaiting()) {
    KeyEvent next = ReadKeyEvent();
    if (next.character != 0) continue;
    if (next.scan == kScanUp) --delta;
    if (next.scan == kScanDown) ++delta;
  }
  return delta;
}

// The user the edit screen opens with, as it was read.
void BeginEdit(UserEditorState& editor, int32_t record) {
  editor.record = record;
  editor.loaded = CurrentUser;
  editor.entryCrc = Crc32Block(&CurrentUser, sizeof CurrentUser);
}

void NewUser(UserEditorState& editor) {
  PrepareNewUser();
  BeginEdit(editor, -1);
}

// A box; `-U`, whose list it was, ends: leaving the list would end it as
// if all were well.
void TellTooManyUsers(const UserEditorState& editor) {
  ShowNoticeBox(kTooManyUsersText);
  if (editor.editorOnly) Halt(kExitUserBaseTooLarge);
}

// The index anew from the open file (the base changed under the list).
bool Rebuild(ListView& view) {
  ListPlace& Place = *view.place;
  view.editor->indexValid = false;
  IndexBuild built = BuildUserListIndexFrom(*view.users);
  if (built == IndexBuild::kTooManyUsers) TellTooManyUsers(*view.editor);
  if (built != IndexBuild::kBuilt) return false;
  view.editor->indexValid = true;
  view.count = static_cast<int>(IndexedUsers());
  view.rows = std::min(ScreenListRows(), view.count);
  view.redraw = true;
  if (Place.column >= IndexColumnCount()) Place.column = 0;
  ClampPlace(view);
  return true;
}

enum class Outcome { kGoOn, kOpened, kLeave, kNewUser, kExitDialog };

const UserRecord& HighlightedUser(const ListView& view) { return view.shown[view.place->row - 1]; }
uint32_t HighlightedUserRecord(const ListView& view) { return view.shownRecord[view.place->row - 1]; }

// The highlighted user as the row shows it, read where it lies now.
Outcome OpenHighlighted(ListView& view) {
  const UserRecord& listed = HighlightedUser(view);
  int64_t found = FindUserRecord(*view.users, listed, HighlightedUserRecord(view));
  if (found < 0) {
    ShowUserNotFound(found, "");
    if (!Rebuild(view)) return Outcome::kLeave;
    return view.count == 0 ? Outcome::kNewUser : Outcome::kGoOn;
  }
  ReadUser(*view.users, static_cast<uint32_t>(found), CurrentUser);
  // Moved since the rows were drawn: the list is stale for the way back.
  if (static_cast<uint32_t>(found) != HighlightedUserRecord(view)) view.editor->indexValid = false;
  BeginEdit(*view.editor, static_cast<int32_t>(found));
  return Outcome::kOpened;
}

// The mark of the user as listed flips, on that user wherever it lies now.
Outcome ToggleDeleted(ListView& view) {
  const UserRecord listed = HighlightedUser(view);
  UserRecord changed = listed;
  changed.attribute ^= kUserDeleted;
  UserRecord written;
  uint32_t at = 0;
  UserSaveEnd end = SaveUserAsked(*view.editor, HighlightedUserRecord(view), listed, changed, written, at);
  view.redraw = true;  // the mark follows at once
  if (end == UserSaveEnd::kKeepEditing) return Outcome::kGoOn;
  // Written elsewhere than listed, or not at all: the list as the base is now.
  if (end == UserSaveEnd::kNotWritten || at != HighlightedUserRecord(view)) {
    if (!Rebuild(view)) return Outcome::kLeave;
    if (view.count == 0) return Outcome::kNewUser;
  }
  return Outcome::kGoOn;
}

void Search(const ListView& view) { ShowPosition(view, SearchPosition(view.place->column, view.search)); }

Outcome HandleKey(ListView& view, const KeyEvent& key) {
  ListPlace& Place = *view.place;
  if (key.character == kEnter) return OpenHighlighted(view);
  if (key.character == kEsc) return Outcome::kLeave;
  if (key.character == kBackspace) {
    if (!view.search.empty()) {
      view.search.pop_back();
      if (!view.search.empty()) Search(view);
    }
    return Outcome::kGoOn;
  }
  if (key.character > kBlank) {
    if (view.search.size() < kMaxSearchText) view.search += static_cast<char>(key.character);
    Search(view);
    return Outcome::kGoOn;
  }
  if (key.character != 0) return Outcome::kGoOn;
  view.search.clear();
  switch (key.scan) {
    case kScanHome:
      Place.top = 0;
      Place.row = 1;
      break;
    case kScanEnd:
      Place.top = view.count - view.rows;
      Place.row = view.rows;
      break;
    case kScanUp:
      MoveRows(view, TypedAheadRows(-1));
      break;
    case kScanDown:
      MoveRows(view, TypedAheadRows(1));
      break;
    case kScanPgUp:
      if (Place.row > 1)
        Place.row = 1;
      else
        Place.top -= view.rows;
      break;
    case kScanPgDn:
      if (Place.row < view.rows)
        Place.row = view.rows;
      else
        Place.top += view.rows;
      break;
    case kScanLeft:
      ChangeColumn(view, -1);
      break;
    case kScanRight:
      ChangeColumn(view, 1);
      break;
    case kScanIns:
      if (FileSizeRecords(*view.users) < kMaxSortableUsers) return Outcome::kNewUser;
      ShowNoticeBox(kUserBaseFullText);
      break;
    case kScanDel:
      return ToggleDeleted(view);
    case kScanAltX:
      return Outcome::kExitDialog;
    default:
      break;
  }
  ClampPlace(view);
  return Outcome::kGoOn;
}

Outcome KeyLoop(ListView& view) {
  ListPlace& Place = *view.place;
  DrawScreen(view);
  ListPlace shown;
  view.redraw = true;
  for (;;) {
    if (view.redraw || shown.top != Place.top || shown.column != Place.column) {
      int rowsBefore = view.rows;
      if (!RenderRows(view)) return Outcome::kLeave;
      if (view.count == 0) return Outcome::kNewUser;
      if (view.rows != rowsBefore) {
        DrawScreen(view);
        continue;  // view.redraw still set: the rows again on the new screen
      }
      shown = Place;
      view.redraw = false;
    }
    const ListColumn& column = CurrentColumn(Place);
    int barRow = Place.row + 1;
    PaintBar(0, barRow, kLineWidth, BarAttribute(0));
    int from = column.position - 1;
    PaintBar(from, barRow, std::min(column.width, kLineWidth - from), BarAttribute(1));
    KeyEvent key = ReadKeyEvent();
    PaintRowColours(barRow);
    int rowsBefore = view.rows;
    Outcome outcome = HandleKey(view, key);
    if (outcome != Outcome::kGoOn) return outcome;
    if (view.rows != rowsBefore) {
      DrawScreen(view);
      view.redraw = true;
    }
  }
}

}  // namespace

UserIndexStep BuildUserIndexStep(UserEditorState& editor) {
  if (editor.indexValid) return UserIndexStep::kReady;
  editor.indexFailed = false;
  switch (BuildUserListIndex()) {
    case IndexBuild::kBuilt:
      editor.indexValid = true;
      break;
    case IndexBuild::kNoPlaceholders:
      return UserIndexStep::kNoList;
    case IndexBuild::kTooManyUsers:
      TellTooManyUsers(editor);
      editor.indexFailed = true;
      break;
    case IndexBuild::kNoFile:
      editor.indexFailed = true;
      break;
  }
  return UserIndexStep::kReady;
}

UserListEnd RunUserList(UserEditorState& editor) {
  const int direction = MenuStepDirection;
  MenuStepDirection = 0;
  if (editor.indexFailed && !editor.indexValid) return UserListEnd::kLeave;
  DosFile users;
  if (!OpenUserBaseFileOrReport(users, kUsersFile, kUserRecordSize, os::kModeDenyNone, kOpenOrCreate))
    return UserListEnd::kLeave;
  static ListView view;
  view = ListView{};
  view.editor = &editor;
  view.place = &editor.listPlace;
  ListPlace& Place = editor.listPlace;
  view.users = &users;
  view.count = static_cast<int>(IndexedUsers());
  view.rows = std::min(ScreenListRows(), view.count);
  // Users added by the nodes since the index was built are listed too, and a
  // template changed meanwhile gives its own columns.
  bool current = editor.indexValid && FileSizeRecords(users) == IndexedUsers() &&
                 IndexBuiltFrom(UserListLine(2).text.view());
  Outcome outcome = Outcome::kGoOn;
  if (!current && !Rebuild(view)) outcome = Outcome::kLeave;
  if (outcome == Outcome::kGoOn && view.count == 0) outcome = Outcome::kNewUser;
  if (outcome == Outcome::kGoOn) {
    if (Place.column >= IndexColumnCount()) Place.column = 0;
    ClampPlace(view);
    const std::string_view templateText = UserListLine(2).text.view();
    view.positions = FindUserPlaceholders(templateText);
    view.deletedMark = FindPlaceholder(templateText, "%E");
    if (direction != 0) {
      // Back from the edit screen with PgUp or PgDn: the neighbour opens at once.
      MoveRows(view, direction > 0 ? 1 : -1);
      if (!ReadRowUser(view, Place.row - 1)) {
        if (!Rebuild(view))
          outcome = Outcome::kLeave;
        else if (view.count == 0)
          outcome = Outcome::kNewUser;
        else
          ReadRowUser(view, Place.row - 1);
      }
      if (outcome == Outcome::kGoOn) outcome = OpenHighlighted(view);
    }
    while (outcome == Outcome::kGoOn) outcome = KeyLoop(view);
  }
  CloseFile(users);
  switch (outcome) {
    case Outcome::kNewUser:
      NewUser(editor);
      return UserListEnd::kEdit;
    case Outcome::kOpened: return UserListEnd::kEdit;
    case Outcome::kExitDialog: return UserListEnd::kExitDialog;
    default: return UserListEnd::kLeave;
  }
}

void ForgetUserListPlace(UserEditorState& editor) {
  editor.listPlace = UserListPlace{};
  editor.indexFailed = false;
}
