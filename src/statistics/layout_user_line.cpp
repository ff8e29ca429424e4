// The user-line placeholders, shared by the user statistics and the user
// editor's list.
#include <string>

#include "core/dates.h"
#include "core/helpers.h"
#include "statistics/layout.h"
#include "userbase/user_record.h"

namespace {

void PutText(uint8_t* rows, int row, int column, std::string_view text) {
  if (column != 0) PlaceText(rows, kDocumentRowSize, row, column, text);
}

void PutNumber(uint8_t* rows, int row, int column, int32_t value, int width) {
  if (column != 0) PutText(rows, row, column, FormatNumber(value, width));
}

void PutDate(uint8_t* rows, int row, int column, std::string_view dateText) {
  if (column != 0) PutText(rows, row, column, DisplayDate(dateText));
}

}  // namespace

void FillUserLine(uint8_t* rows, int row, const UserLinePositions& positions,
                  const UserRecord& user, int32_t number, int numberCode, EmptyHandle emptyHandle) {
  std::string_view handle =
      user.handle.empty() && emptyHandle == EmptyHandle::kShowsName ? user.name.view() : user.handle.view();
  uint16_t daysMember = DaysSinceText(user.firstDate.view());
  PutNumber(rows, row, positions[kUserRank], number, numberCode);
  PutText(rows, row, positions[kUserName], user.name.view());
  PutText(rows, row, positions[kUserHandle], handle);
  PutText(rows, row, positions[kUserLocation], user.location.view());
  PutNumber(rows, row, positions[kUserSecurity], user.security, 5);
  PutNumber(rows, row, positions[kUserCalls], user.noCalls, 5);
  PutNumber(rows, row, positions[kUserUploads], user.uploads, 5);
  PutNumber(rows, row, positions[kUserUploadsK], user.uploadsK, 8);
  PutNumber(rows, row, positions[kUserDownloads], user.downloads, 5);
  PutNumber(rows, row, positions[kUserDownloadsK], user.downloadsK, 8);
  PutNumber(rows, row, positions[kUserMessages], user.msgsPosted, 5);
  PutNumber(rows, row, positions[kUserCredit], user.credit, 5);
  PutNumber(rows, row, positions[kUserAge], AgeOfDateText(user.birthDate.view()), 2);
  PutDate(rows, row, positions[kUserBirthDate], user.birthDate.view());
  PutNumber(rows, row, positions[kUserDaysMember], daysMember, 3);
  PutNumber(rows, row, positions[kUserMonthsMember], daysMember / 30, 3);
  PutDate(rows, row, positions[kUserFirstDate], user.firstDate.view());
  PutDate(rows, row, positions[kUserLastDate], user.lastDate.view());
}
