// A published list as a JSON file for the board's web site and its scripts:
// the rows the list shows, as typed values, beside its display files.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

inline constexpr int kListJsonSchemaVersion = 1;

// One value: its key and its JSON text, ready to be written.
struct JsonField {
  std::string key;
  std::string json;
};

// One entry of the list. A key put twice keeps its first value: an entry drawn
// into a header row and an entry row shows the same values in both.
struct JsonRow {
  int entry = 0;
  std::vector<JsonField> fields;
};

struct ListJson {
  std::string kind;                // "userList", "fileList", "areaList", "lastCallers", "usageGraph"
  std::string title;               // code page 437
  std::vector<JsonField> details;  // the list's own values between title and rows
  std::vector<JsonRow> rows;       // in the order they were first asked for
};

// The row of entry `entry`, made when first asked for.
JsonRow& EntryRow(ListJson& list, int entry);

// Values of a row. With column 0 (the layout does not show the value) nothing
// is put, so a file holds only what its list shows.
void PutJsonNumber(JsonRow& row, int column, std::string_view key, int64_t value);
void PutJsonText(JsonRow& row, int column, std::string_view key, std::string_view cp437);
// A "MM-DD-YY" date as "YYYY-MM-DD" (into the past century, as the lists
// count it); null when the text is no date.
void PutJsonDate(JsonRow& row, int column, std::string_view key, std::string_view dateText);
void PutJsonField(std::vector<JsonField>& fields, std::string_view key, std::string json);

// Code page 437 text as a JSON string in UTF-8: quotes, backslash and control
// bytes escaped, so no byte of a caller's name can end the string or the file.
std::string Cp437JsonString(std::string_view cp437);
// "MM-DD-YY" as the JSON string "YYYY-MM-DD", or null.
std::string JsonDate(std::string_view dateText);
// The moment as ISO 8601 with the local offset: "2024-05-01T13:07:09+02:00".
std::string IsoTimeWithOffset(const os::ClockReading& now);

// The whole file: schemaVersion, kind, title, writtenAt, the details, rows.
std::string ListJsonText(const ListJson& list, std::string_view writtenAt);

// Whether the run publishes JSON files at all (a json directory is set).
bool WantsListJson();
// <jsonDirectory>/<displayName>.json, replaced whole with the task's other
// files. A directory that cannot take it is reported once a run and the
// run goes on without JSON files.
void WriteListJson(const ListJson& list, std::string_view displayName);
