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

std::string_view ShownHandle(const UserRecord& user, EmptyHandle emptyHandle) {
  return user.handle.empty() && emptyHandle == EmptyHandle::kShowsName ? user.name.view() : user.handle.view();
}

}  // namespace

void PutUserLineJson(const JsonEntry& entry, const UserRecord& user, int32_t rank) {
  std::string_view handle = ShownHandle(user, EmptyHandle::kShowsName);
  uint16_t daysMember = DaysSinceText(user.firstDate.view());
  entry.Number(kUserRank, rank);
  entry.Text(kUserName, user.name.view());
  entry.Text(kUserHandle, handle);
  entry.Text(kUserLocation, user.location.view());
  entry.Number(kUserSecurity, user.security);
  entry.Number(kUserCalls, user.noCalls);
  entry.Number(kUserUploads, user.uploads);
  entry.Number(kUserUploadsK, user.uploadsK);
  entry.Number(kUserDownloads, user.downloads);
  entry.Number(kUserDownloadsK, user.downloadsK);
  entry.Number(kUserMessages, user.msgsPosted);
  entry.Number(kUserCredit, user.credit);
  entry.Number(kUserAge, AgeOfDateText(user.birthDate.view()));
  entry.Date(kUserBirthDate, user.birthDate.view());
  entry.Number(kUserDaysMember, daysMember);
  entry.Number(kUserMonthsMember, daysMember / 30);
  entry.Date(kUserFirstDate, user.firstDate.view());
  entry.Date(kUserLastDate, user.lastDate.view());
}

void FillUserLine(uint8_t* rows, int row, const UserLinePositions& positions,
                  const UserRecord& user, int32_t number, int numberCode, EmptyHandle emptyHandle) {
  std::string_view handle = ShownHandle(user, emptyHandle);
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
