// The layouts of the published lists (TAVIK!RA.CF2), the page they are drawn
// into, the placeholder sets of each kind of list and the rendering of a
// ranked list into that page.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "core/file_access.h"
#include "core/fixed_string.h"
#include "core/setup_config.h"
#include "display/display_page.h"
#include "display/list_json.h"

struct UserRecord;

// ---------------------------------------------------------------------------
// Placeholder sets. Column arrays follow the order of the set; 0 = absent.

enum ListKind : int { kUserList, kFileList, kAreaList, kLastCallerList };

struct Placeholder {
  char code[3];         // two characters
  uint8_t width;        // FormatNumber width; 0 for texts and dates
  const char* jsonKey;  // the value's name in the list's JSON file
};

enum UserCode : int {
  kUserRank, kUserName, kUserHandle, kUserLocation, kUserSecurity, kUserCalls, kUserUploads,
  kUserUploadsK, kUserDownloads, kUserDownloadsK, kUserMessages, kUserCredit, kUserAge,
  kUserBirthDate, kUserDaysMember, kUserMonthsMember, kUserFirstDate, kUserLastDate,
  // added by the statistics
  kUserRecentCalls, kUserRecentMessages, kUserRecentUploads, kUserRecentUploadsK,
  kUserRecentDownloads, kUserRecentDownloadsK, kUserActiveDays,
  kUserCodeCount
};
enum FileCode : int {
  kFileRank, kFileName, kFileUploader, kFileHandle, kFileLocation, kFileDownloads, kFileSizeK,
  kFileDate, kFileArea, kFileCodeCount
};
enum AreaCode : int {
  kAreaRank, kAreaName, kAreaFiles, kAreaSizeK, kAreaDownloads, kAreaDownloadsK, kAreaCodeCount
};
enum CallerCode : int {
  kCallerNumber, kCallerName, kCallerHandle, kCallerCity, kCallerLogin, kCallerLogoff,
  kCallerRate, kCallerCalls, kCallerFlags, kCallerLine, kCallerCodeCount
};

inline constexpr int kUserLineCodes = 18;  // "%P" .. "%L"
inline constexpr int kMaxPlaceholders = kUserCodeCount;
using PlaceholderColumns = std::array<uint8_t, kMaxPlaceholders>;
using UserLinePositions = std::array<uint8_t, kUserLineCodes>;

std::span<const Placeholder> PlaceholderSet(ListKind kind);
// The kind of list a layout record draws (records 26, 27 and 31 are unused).
ListKind LayoutKind(uint32_t record);
// First occurrence of the two-character code in the first 80 characters; 0 if none.
int FindPlaceholder(std::string_view templateText, std::string_view code);
PlaceholderColumns FindPlaceholders(std::string_view templateText, ListKind kind);
bool HasAnyPlaceholder(const PlaceholderColumns& columns, ListKind kind);
// Whether a template row holds the list's entry code ("%N"/"%H", "%F", "%A").
bool HasEntryCode(std::string_view templateText, ListKind kind);

// The user-line set ("%P" .. "%L", in that order).
UserLinePositions FindUserPlaceholders(std::string_view templateText);
UserLinePositions UserLinePart(const PlaceholderColumns& columns);
// What "%H" shows of a user without a handle: the published lists show the
// name, the user editor's list the field as it is.
enum class EmptyHandle : uint8_t { kShowsName, kStaysEmpty };
// Values of user into row of a buffer of 80-byte rows (a page or a screen
// line). "%P" is number in FormatNumber code numberCode.
void FillUserLine(uint8_t* rows, int row, const UserLinePositions& positions,
                  const UserRecord& user, int32_t number, int numberCode, EmptyHandle emptyHandle);

// The JSON row of one entry as a template row shows it: each value goes in
// under its placeholder's key when the row has that placeholder.
struct JsonEntry {
  JsonRow& row;
  const PlaceholderColumns& columns;
  ListKind kind;
  void Number(int code, int64_t value) const;
  void Text(int code, std::string_view cp437) const;
  void Date(int code, std::string_view dateText) const;  // "MM-DD-YY"
};
// The list's JSON file, without rows yet.
ListJson StartListJson(ListKind kind);
// The drawn page in every display format, and its rows as the JSON file,
// both titled by the page.
void WriteListFiles(const DisplayDocument& document, const LayoutConfig& layout, ListJson& json);
// Values of user into the JSON row as FillUserLine shows them.
void PutUserLineJson(const JsonEntry& entry, const UserRecord& user, int32_t rank);

// ---------------------------------------------------------------------------
// Rendering a statistics list (user, file and area lists).

// Writes the values of the entry of the given rank (from 1) into a document
// row that already holds its template row; columns are that row's placeholders.
using RowFiller = std::function<void(DisplayDocument& document, int row,
                                     const PlaceholderColumns& columns, int rank)>;

// The entry row: the last template row with the entry code; -1 when none.
int FindEntryRow(const LayoutConfig& layout, ListKind kind);

// Clears the page and draws header rows (filled with entry 1; a header row
// without any placeholder of the set is left as drawn), up to the layout's
// list length of entry rows, then the trailing rows. With no entries at all,
// placeholders show blanks; an empty list with a winner row puts its trailing
// rows right after the header rows. Rows beyond the page's capacity are
// dropped. False (and an empty page) when there is no entry row or the list
// length is 0.
bool RenderStatisticsList(DisplayDocument& document, const LayoutConfig& layout, ListKind kind,
                          int entryCount, const RowFiller& fill);

// ---------------------------------------------------------------------------
// The layout file: ProgramBasePath + "cf2".

std::string LayoutFileName();
// True when open; a failure has been reported.
bool OpenLayoutFile(DosFile& file);
// False when the record lies beyond the end of the file (a missing layout).
bool ReadLayoutRecord(DosFile& file, uint32_t record, LayoutConfig& layout);
// Opens, reads one record, closes.
bool ReadLayout(uint32_t record, LayoutConfig& layout);
