// The user-line placeholders, shared by the user statistics and the user
// editor's list.
#include <string>

#include "core/dates.h"
#include "core/helpers.h"
#include "statistics/layout.h"
#include "userbase/user_record.h"

namespace {

// Column 0 means that the template lacks the code, so callers can offer all values and only those
// asked for are drawn.
void PutText(uint8_t* rows, int row, int column, std::string_view text) {
  if (column != 0) PlaceText(rows, kDocumentRowSize, row, column, text);
}

// The column is tested before the call as well, so a number the template does not show is not
// formatted either.
void PutNumber(uint8_t* rows, int row, int column, int32_t value, int width) {
  if (column != 0) PutText(rows, row, column, FormatNumber(value, width));
}

void PutDate(uint8_t* rows, int row, int column, std::string_view dateText) {
  if (column != 0) PutText(rows, row, column, DisplayDate(dateText));
}

// The result is a view into the user record and holds only as long as that record lives unchanged.
std::string_view ShownHandle(const UserRecord& user, EmptyHandle emptyHandle) {
  return user.handle.empty() && emptyHandle == EmptyHandle::kShowsName ? user.name.view() : user.handle.view();
}

// Each value of the user line by its placeholder code, in one place for the
// page and the JSON file: put.Number(code, value, width), put.Text(code,
// text), put.Date(code, "MM-DD-YY").
template <class Put>
void PutUserLineValues(const Put& put, const UserRecord& user, int32_t number, int numberCode,
                       EmptyHandle emptyHandle) {
  // Worked out once because two codes need it, the days and the months.
  uint16_t daysMember = DaysSinceText(user.firstDate.view());
  put.Number(kUserRank, number, numberCode);
  put.Text(kUserName, user.name.view());
  put.Text(kUserHandle, ShownHandle(user, emptyHandle));
  put.Text(kUserLocation, user.location.view());
  put.Number(kUserSecurity, user.security, 5);
  put.Number(kUserCalls, user.noCalls, 5);
  put.Number(kUserUploads, user.uploads, 5);
  put.Number(kUserUploadsK, user.uploadsK, 8);
  put.Number(kUserDownloads, user.downloads, 5);
  put.Number(kUserDownloadsK, user.downloadsK, 8);
  put.Number(kUserMessages, user.msgsPosted, 5);
  put.Number(kUserCredit, user.credit, 5);
  put.Number(kUserAge, AgeOfDateText(user.birthDate.view()), 2);
  put.Date(kUserBirthDate, user.birthDate.view());
  put.Number(kUserDaysMember, daysMember, 3);
  // Months are blocks of 30 days in whole numbers, not calendar months: 799 days give 26, and 29
  // days give 0.
  put.Number(kUserMonthsMember, daysMember / 30, 3);
  put.Date(kUserFirstDate, user.firstDate.view());
  put.Date(kUserLastDate, user.lastDate.view());
}

// Target for a page row: turns each code into its column and draws there. It keeps a reference to
// the positions, so they must outlive it.
struct PageLine {
  uint8_t* rows;
  int row;
  const UserLinePositions& positions;
  void Number(int code, int32_t value, int width) const { PutNumber(rows, row, positions[code], value, width); }
  void Text(int code, std::string_view text) const { PutText(rows, row, positions[code], text); }
  void Date(int code, std::string_view dateText) const { PutDate(rows, row, positions[code], dateText); }
};

// Target for the JSON file: takes the same calls as PageLine but drops the width, since padding
// matters only on the page.
struct JsonLine {
  const JsonEntry& entry;
  void Number(int code, int32_t value, int) const { entry.Number(code, value); }
  void Text(int code, std::string_view text) const { entry.Text(code, text); }
  void Date(int code, std::string_view dateText) const { entry.Date(code, dateText); }
};

}  // namespace

void PutUserLineJson(const JsonEntry& entry, const UserRecord& user, int32_t rank) {
  // The 0 is a mere filler for the rank's width, which JsonLine ignores. An empty handle is
  // replaced by the name, as on the statistics page.
  PutUserLineValues(JsonLine{entry}, user, rank, 0, EmptyHandle::kShowsName);
}

// Expects the template text already in the row and positions found in that same template. The
// pointer is the start of the page, not of the row; the row number selects the line.
void FillUserLine(uint8_t* rows, int row, const UserLinePositions& positions,
                  const UserRecord& user, int32_t number, int numberCode, EmptyHandle emptyHandle) {
  PutUserLineValues(PageLine{rows, row, positions}, user, number, numberCode, emptyHandle);
}
