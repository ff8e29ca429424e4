/*
 * Carries a save from the user editor to its end: the store functions do the writing, and the code
 * here turns their outcome into a box or a question and tells the caller whether the editor may be
 * left. StoreEditedUser parts new users from existing ones; an existing one goes through
 * SaveUserAsked, which calls the store again only after the sysop has settled a conflict. The edit
 * lies in the global CurrentUser, and the UserEditorState is brought in line with what was written
 * where.
 */
#include "setup/user_save.h"

#include <string>

#include "core/cp437.h"
#include "core/state.h"
#include "setup/menu_screen.h"
#include "setup/notice_box.h"
#include "ui/screen.h"
#include "userbase/user_merge.h"

namespace {

const auto kUserBaseFullText =
    "Die Userbase hat inzwischen 65536 User, mehr nimmt sie nicht auf: der neue User wurde nicht "
    "gespeichert"_cp;
const auto kUserGoneText = "Diesen User gibt es in der Userbase nicht mehr"_cp;
const auto kUserTwiceText = "Diesen User gibt es jetzt mehrmals in der Userbase"_cp;
const auto kRecordBusyText =
    "Der User ist von einem anderen Programm gesperrt: nichts geschrieben, die Änderung bleibt erhalten"_cp;
const auto kRecordWaitText = "Der User wird gerade von einem anderen Programm geschrieben - warte ..."_cp;
const auto kBaseBusyText = "Userbase gesperrt: nichts geschrieben, die Änderung bleibt erhalten"_cp;
const auto kConflictText = ": diese Felder hat ein anderes Programm inzwischen auch geändert"_cp;

// The wait for a record a node is writing, said in the help row.
void ShowRecordWait(bool waiting) {
  // Called in pairs: true saves the help row before writing on it, false puts it back. A true
  // without its false would leave an area saved.
  if (!waiting) {
    RestoreArea();
    return;
  }
  SaveArea(0, HelpRow(), kScreenColumns, 1);
  WriteField(kRecordWaitText, 0, HelpRow(), kScreenColumns);
  // Shown before the wait, which reads no key that would present it.
  PresentScreen();
}

}  // namespace

void ShowUserNotFound(int64_t found, std::string_view what) {
  std::string text(found == kUserAmbiguous ? std::string_view(kUserTwiceText) : std::string_view(kUserGoneText));
  ShowNoticeBox(text + std::string(what));
}

UserSaveEnd SaveUserAsked(UserEditorState& editor, uint32_t hint, const UserRecord& loaded,
                          const UserRecord& edited, UserRecord& written, uint32_t& at) {
  UserSaveRequest request{hint, loaded, edited};
  request.waiting = ShowRecordWait;
  // Only an answered conflict comes round again. The record is then read anew, so a field another
  // program changed while the box was open leads to a new question.
  for (;;) {
    UserSaveResult result = SaveUserAsLoaded(request);
    switch (result.outcome) {
      case UserSave::kMoved:
        // Stored elsewhere than listed: a pack has moved the users.
        editor.indexValid = false;
        [[fallthrough]];
      case UserSave::kStored:
      case UserSave::kMerged:
        written = result.written;
        at = result.at;
        return UserSaveEnd::kWritten;
      case UserSave::kGone:
      case UserSave::kTwice:
        editor.indexValid = false;
        ShowUserNotFound(result.outcome == UserSave::kGone ? kUserNotFound : kUserAmbiguous,
                         ": nichts geschrieben"_cp);
        return UserSaveEnd::kNotWritten;
      case UserSave::kRecordBusy: ShowNoticeBox(kRecordBusyText); return UserSaveEnd::kKeepEditing;
      case UserSave::kBaseBusy: ShowNoticeBox(kBaseBusyText); return UserSaveEnd::kKeepEditing;
      case UserSave::kNotOpened: return UserSaveEnd::kKeepEditing;
      case UserSave::kConflict: {
        ConflictAnswer answer = AskConflict(loaded.name.str() + std::string(std::string_view(kConflictText)),
                                            FieldNames(result.conflicts));
        if (answer == ConflictAnswer::kBack) return UserSaveEnd::kKeepEditing;
        // One answer holds for the whole list and replaces an earlier one.
        request.answered = result.conflicts;
        request.editedWins = answer == ConflictAnswer::kMine;
        break;
      }
    }
  }
}

bool StoreEditedUser(UserEditorState& editor) {
  if (editor.record < 0) {
    int32_t n = AppendNewUser(CurrentUser);
    if (n == kUserBaseFull) ShowNoticeBox(kUserBaseFullText);
    // With a negative number the record stays -1, so the edit still counts as a new user.
    if (n < 0) return true;
    editor.record = n;
    editor.loaded = CurrentUser;
    return true;
  }
  // Has to run before the save: the merge compares with `loaded`, so a century changed here counts
  // as the sysop's change.
  UpdateEditedCenturies(CurrentUser, editor.loaded);
  UserRecord written;
  uint32_t at = 0;
  switch (SaveUserAsked(editor, static_cast<uint32_t>(editor.record), editor.loaded, CurrentUser, written, at)) {
    case UserSaveEnd::kKeepEditing: return false;
    case UserSaveEnd::kNotWritten: return true;
    case UserSaveEnd::kWritten: break;
  }
  // What is on disk now is what the editor has loaded.
  CurrentUser = written;
  // The next save measures the sysop's changes against this copy.
  editor.loaded = written;
  editor.record = static_cast<int32_t>(at);
  return true;
}
