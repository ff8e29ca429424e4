#include "display/list_json.h"

#include <algorithm>
#include <cstdio>

#include "core/cp437.h"
#include "core/dates.h"
#include "core/file_access.h"
#include "core/replace_file.h"
#include "core/web_settings.h"
#include "platform/os.h"

namespace {

// The directory that refused a file this run: its other files are not tried,
// so a missing directory costs one report line, not one a list.
std::string refusedDirectory;

bool HasKey(const std::vector<JsonField>& fields, std::string_view key) {
  return std::any_of(fields.begin(), fields.end(), [&](const JsonField& f) { return f.key == key; });
}

std::string Digits(int value, int width) {
  char text[16];
  std::snprintf(text, sizeof text, "%0*d", width, value);
  return text;
}

std::string IsoDate(const DateRec& date) {
  return Digits(date.year, 4) + "-" + Digits(date.month, 2) + "-" + Digits(date.day, 2);
}

void PutFieldsInto(std::string& out, const std::vector<JsonField>& fields, std::string_view indent) {
  for (const JsonField& field : fields)
    out += std::string(indent) + Cp437JsonString(field.key) + ": " + field.json + ",\n";
}

std::string RowText(const JsonRow& row) {
  std::string out = "    {";
  for (size_t i = 0; i < row.fields.size(); ++i) {
    if (i > 0) out += ", ";
    out += Cp437JsonString(row.fields[i].key) + ": " + row.fields[i].json;
  }
  return out + "}";
}

std::string JsonPath(std::string_view directory, std::string_view displayName) {
  std::string path(directory);
  if (!path.empty() && path.back() != '/') path += '/';
  // A host file name: the display name's code page 437 letters in UTF-8.
  return path + cp437::ToUtf8(displayName) + ".json";
}

}  // namespace

JsonRow& EntryRow(ListJson& list, int entry) {
  for (JsonRow& row : list.rows)
    if (row.entry == entry) return row;
  list.rows.push_back(JsonRow{entry, {}});
  return list.rows.back();
}

void PutJsonField(std::vector<JsonField>& fields, std::string_view key, std::string json) {
  if (!HasKey(fields, key)) fields.push_back(JsonField{std::string(key), std::move(json)});
}

void PutJsonNumber(JsonRow& row, int column, std::string_view key, int64_t value) {
  if (column != 0) PutJsonField(row.fields, key, std::to_string(value));
}

void PutJsonText(JsonRow& row, int column, std::string_view key, std::string_view cp437) {
  if (column != 0) PutJsonField(row.fields, key, Cp437JsonString(cp437));
}

void PutJsonDate(JsonRow& row, int column, std::string_view key, std::string_view dateText) {
  if (column != 0) PutJsonField(row.fields, key, JsonDate(dateText));
}

std::string Cp437JsonString(std::string_view cp437) {
  std::string out = "\"";
  for (unsigned char c : cp437) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20) {
      // A control byte is data, not the glyph a PC would draw for it.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      out += escape;
    } else if (c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      cp437::EncodeUtf8(out, cp437::kToUnicode[c]);
    }
  }
  return out + "\"";
}

std::string JsonDate(std::string_view dateText) {
  DateRec date = TextToDate(dateText);
  if (!IsValidDate(date)) return "null";
  PutIntoPastCentury(date, Today());
  return "\"" + IsoDate(date) + "\"";
}

std::string IsoTimeWithOffset(const os::ClockReading& now) {
  DateRec date{static_cast<int16_t>(now.year), static_cast<int16_t>(now.month),
               static_cast<int16_t>(now.day), -1};
  // The local reading counted as if it were UTC, less the real moment.
  int64_t local = static_cast<int64_t>(DayNumber(date) - 2440588) * 86400 + now.hour * 3600 +
                  now.minute * 60 + now.second;
  int64_t offsetMinutes = (local - now.unixSeconds) / 60;
  char sign = offsetMinutes < 0 ? '-' : '+';
  int64_t magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  return IsoDate(date) + "T" + Digits(now.hour, 2) + ":" + Digits(now.minute, 2) + ":" +
         Digits(now.second, 2) + sign + Digits(static_cast<int>(magnitude / 60), 2) + ":" +
         Digits(static_cast<int>(magnitude % 60), 2);
}

std::string ListJsonText(const ListJson& list, std::string_view writtenAt) {
  std::string out = "{\n";
  out += "  \"schemaVersion\": " + std::to_string(kListJsonSchemaVersion) + ",\n";
  out += "  \"kind\": " + Cp437JsonString(list.kind) + ",\n";
  out += "  \"title\": " + Cp437JsonString(list.title) + ",\n";
  out += "  \"writtenAt\": " + Cp437JsonString(writtenAt) + ",\n";
  PutFieldsInto(out, list.details, "  ");
  out += "  \"rows\": [";
  for (size_t i = 0; i < list.rows.size(); ++i) out += (i > 0 ? ",\n" : "\n") + RowText(list.rows[i]);
  out += list.rows.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return out;
}

bool WantsListJson() { return !ActiveWebSettings().jsonDirectory.empty(); }

void WriteListJson(const ListJson& list, std::string_view displayName) {
  const std::string& directory = ActiveWebSettings().jsonDirectory;
  if (directory.empty() || directory == refusedDirectory) return;
  ReplacementFile replacement;
  if (!OpenHostReplacementOrReport(replacement, JsonPath(directory, displayName))) {
    refusedDirectory = directory;
    return;
  }
  std::string text = ListJsonText(list, IsoTimeWithOffset(os::CurrentClock().Now()));
  // A full disk under the json directory costs only the JSON files, not the
  // display files of the same task.
  if (!WriteReplacementOrReport(replacement, text)) {
    refusedDirectory = directory;
    return;
  }
  // With the task's display files, so the JSON never tells of another run than they do.
  FinishReplacement(replacement);
}
