// The lists' JSON files as a sysop's script reads them: the sample board's
// batch run with a json directory in tavik!ra.ini, every file validated by an
// independent JSON Schema validator (tests/jsonschema) and its values compared
// with the rows of the same list's ASCII display file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/cp437.h"
#include "core/dates.h"
#include "core/helpers.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "display/display_page.h"
#include "e2e_support.h"

namespace {

namespace fs = std::filesystem;

// What a placeholder's field holds in the JSON file.
enum class Shown { kNumber, kText, kDate, kFile, kRate };
// Ties a two-character layout placeholder to the JSON key that carries the same value, and says
// how Expected turns that value back into page text. The width matters for kNumber alone; kRate
// formats with a fixed 5, and the other kinds carry 0.
struct Code {
  const char* code;
  const char* key;
  Shown shown;
  int width;  // of a number
};

// Case and the leading sign both count: "%u" is uploads, "%U" uploadsKb and "&u" recentUploads.
// FieldsOf steps over exactly two characters, so a longer placeholder would upset its field
// widths.
const std::vector<Code> kUserCodes = {
    {"%P", "rank", Shown::kNumber, 2},          {"%N", "name", Shown::kText, 0},
    {"%H", "handle", Shown::kText, 0},          {"%G", "location", Shown::kText, 0},
    {"%l", "security", Shown::kNumber, 5},      {"%C", "calls", Shown::kNumber, 5},
    {"%u", "uploads", Shown::kNumber, 5},       {"%U", "uploadsKb", Shown::kNumber, 8},
    {"%d", "downloads", Shown::kNumber, 5},     {"%D", "downloadsKb", Shown::kNumber, 8},
    {"%M", "messages", Shown::kNumber, 5},      {"%c", "credit", Shown::kNumber, 5},
    {"%A", "age", Shown::kNumber, 2},           {"%B", "birthDate", Shown::kDate, 0},
    {"%T", "daysMember", Shown::kNumber, 3},    {"%m", "monthsMember", Shown::kNumber, 3},
    {"%F", "firstCallDate", Shown::kDate, 0},   {"%L", "lastCallDate", Shown::kDate, 0},
    {"&C", "recentCalls", Shown::kNumber, 5},   {"&M", "recentMessages", Shown::kNumber, 5},
    {"&u", "recentUploads", Shown::kNumber, 5}, {"&U", "recentUploadsKb", Shown::kNumber, 8},
    {"&d", "recentDownloads", Shown::kNumber, 5}, {"&D", "recentDownloadsKb", Shown::kNumber, 8},
    {"%t", "recentDays", Shown::kNumber, 2}};
// IsEntryRow recognises this table and kAreaCodes by address, so they must be passed on by
// reference or pointer; a copy would be taken for a user or caller table.
const std::vector<Code> kFileCodes = {
    {"%P", "rank", Shown::kNumber, 2},      {"%F", "file", Shown::kFile, 0},
    {"%N", "uploader", Shown::kText, 0},    {"%H", "handle", Shown::kText, 0},
    {"%G", "location", Shown::kText, 0},    {"%d", "downloads", Shown::kNumber, 4},
    {"%K", "sizeKb", Shown::kNumber, 8},    {"%U", "date", Shown::kDate, 0},
    {"%A", "area", Shown::kText, 0}};
const std::vector<Code> kAreaCodes = {
    {"%P", "rank", Shown::kNumber, 2},     {"%A", "area", Shown::kText, 0},
    {"%F", "files", Shown::kNumber, 5},    {"%K", "sizeKb", Shown::kNumber, 8},
    {"%d", "downloads", Shown::kNumber, 5}, {"%D", "downloadsKb", Shown::kNumber, 8}};
// "%P" maps to "number" here and not to "rank" as in the other tables; Expected looks for that key
// to leave the digits uncut by the width.
const std::vector<Code> kCallerCodes = {
    {"%P", "number", Shown::kNumber, 2}, {"%N", "name", Shown::kText, 0},
    {"%H", "handle", Shown::kText, 0},   {"%G", "location", Shown::kText, 0},
    {"%I", "login", Shown::kText, 0},    {"%O", "logoff", Shown::kText, 0},
    {"%B", "rate", Shown::kRate, 5},     {"%C", "calls", Shown::kNumber, 4},
    {"%F", "flags", Shown::kText, 0},    {"%L", "line", Shown::kNumber, 2}};

struct Value {
  // The type is compared with "null" alone, to skip a value; the text is held after Unescape.
  std::string type, text;  // text: UTF-8
};
using Row = std::map<std::string, Value>;
// Details are the values reported with a negative row number; rows are indexed from 0, so the
// entry of rank 1 is rows[0].
struct JsonList {
  Row details;
  std::vector<Row> rows;
};

// Undoes the escapes that keep tabs and line ends out of the tab-separated lines. A backslash
// before n or t gives the control character, before another character that character itself, so
// two backslashes give one. A single backslash at the very end stays.
std::string Unescape(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      char next = text[++i];
      out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The "value" lines of check-json.mjs, by file name.
std::map<std::string, JsonList> ReadValues(const std::string& output) {
  std::map<std::string, JsonList> lists;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f;
    // Splits at tabs and keeps empty fields, so an empty text at the end of a line still counts as
    // the sixth field. Even an empty line yields one field, which makes f[0] valid below.
    for (size_t from = 0;;) {
      size_t tab = line.find('\t', from);
      f.push_back(line.substr(from, tab == std::string::npos ? std::string::npos : tab - from));
      if (tab == std::string::npos) break;
      from = tab + 1;
    }
    // Expected fields are the word value, path, row, key, type and text. Other output, such as
    // messages in between, is passed over.
    if (f[0] != "value" || f.size() != 6) continue;
    // Creates the list at its first value line, so a list with details but no entries is still
    // present, with empty rows.
    JsonList& list = lists[fs::path(f[1]).filename().string()];
    int row = std::stoi(f[2]);
    if (row < 0) {
      list.details[f[3]] = Value{f[4], Unescape(f[5])};
      continue;
    }
    // Rows may come in any order. A row number that is skipped leaves an empty Row, which
    // CompareRow then reports as missing keys.
    if (static_cast<size_t>(row) >= list.rows.size()) list.rows.resize(row + 1);
    list.rows[row][f[3]] = Value{f[4], Unescape(f[5])};
  }
  return lists;
}

// The lines stay in the page's own bytes, so a column of the template is an index into the line.
// Text is turned into UTF-8 only for messages.
std::vector<std::string> AsciiLines(const std::string& path) { return e2e::CrLfLines(e2e::ReadFile(path)); }

std::string TrimRight(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

std::string Trim(std::string text) {
  text = TrimRight(text);
  // For a text of blanks find_first_not_of returns npos, and substr would throw on it; the minimum
  // turns it into the text's length and so an empty result.
  return text.substr(std::min(text.size(), text.find_first_not_of(' ')));
}

// A value fills its field from the placeholder up to the template's next text.
struct Field {
  // Points into one of the code tables, which must outlive the field.
  const Code* code;
  size_t from, room;
};

// Finds where each placeholder's value stands on the page. In "%P %N    |" the code %P starts at 0
// with room 3, and %N at 3 with room 6, up to the bar. The fields come in the table's order, not
// by column, and a code that occurs twice counts at its first place.
std::vector<Field> FieldsOf(const std::string& templateText, const std::vector<Code>& codes) {
  std::string text = templateText;
  // Padding lets the last field reach the right edge of the page; a longer template is cut there.
  text.resize(kDocumentColumns, ' ');
  std::vector<Field> fields;
  for (const Code& c : codes) {
    size_t at = text.find(c.code);
    if (at == std::string::npos) continue;
    size_t next = at + 2;
    while (next < text.size() && text[next] == ' ') ++next;
    fields.push_back(Field{&c, at, next - at});
  }
  return fields;
}

// Takes year-month-day with a four-digit year and gives month-day-year with two: "1994-03-27"
// becomes "03-27-94". A shorter text than that makes substr throw or return too little.
std::string IsoToDateText(const std::string& iso) {
  return iso.substr(5, 2) + "-" + iso.substr(8, 2) + "-" + iso.substr(2, 2);
}

// Lays a file name out in 12 columns, 8 for the base, a blank and 3 for the extension: "AB.ZIP"
// becomes "AB", seven blanks and "ZIP". A longer base is kept whole at first, and the final resize
// cuts the end.
std::string ExtensionRight(const std::string& name) {
  size_t dot = name.find('.');
  // Without the test for npos, dot + 1 would wrap to 0 and a name without a dot would be its own
  // extension.
  std::string base = name.substr(0, dot), extension = dot == std::string::npos ? "" : name.substr(dot + 1);
  base.resize(std::max<size_t>(base.size(), 8), ' ');
  std::string aligned = base + " " + extension;
  aligned.resize(12, ' ');
  return aligned;
}

// What the ASCII file shows for a JSON value, cut to the field.
std::string Expected(const Field& field, const Value& value) {
  std::string shown;
  switch (field.code->shown) {
    case Shown::kNumber: shown = FormatNumber(std::stoi(value.text), field.code->width); break;
    // A rate of "0" shows the configured text for a local connection, so Config must be loaded
    // before this runs.
    case Shown::kRate:
      shown = value.text == "0" ? Config.LocalConnectText.str() : FormatNumber(std::stoi(value.text), 5);
      break;
    case Shown::kText: shown = cp437::FromUtf8(value.text); break;
    case Shown::kDate: shown = DisplayDate(IsoToDateText(value.text)); break;
    case Shown::kFile:
      shown = Option(kOptExtensionRight) ? ExtensionRight(value.text) : value.text;
      break;
  }
  // A busy day's call number keeps all its digits.
  if (field.code->shown == Shown::kNumber && std::string(field.code->key) == "number") shown = value.text;
  // Cutting comes before trimming, so leading blanks count towards the room. CompareRow trims the
  // page's side as well, which makes left or right alignment irrelevant.
  return Trim(shown.substr(0, field.room));
}

// Each placeholder of the template row against the value of its key in the
// JSON row: absent exactly when the row has no such placeholder.
void CompareRow(const std::string& list, const std::string& line, const std::string& templateText,
                const std::vector<Code>& codes, const Row& row, std::set<std::string>& keysSeen) {
  // Fields start below kDocumentColumns, so the padding keeps substr in range on short lines, and
  // the part they lack reads as blanks.
  std::string padded = line;
  padded.resize(kDocumentColumns + 1, ' ');
  for (const Field& field : FieldsOf(templateText, codes)) {
    auto value = row.find(field.code->key);
    // Recorded even if the value is missing, because the set tells which keys the templates show;
    // CompareStatisticsList uses it for the reverse check.
    keysSeen.insert(field.code->key);
    if (value == row.end()) {
      ADD_FAILURE() << list << ": no " << field.code->key << " for the row \"" << line << "\"";
      continue;
    }
    if (value->second.type == "null") continue;  // no date: the page shows the record's text
    EXPECT_EQ(Trim(padded.substr(field.from, field.room)), Expected(field, value->second))
        << list << ": " << field.code->key << " in \"" << cp437::ToUtf8(line) << "\"";
  }
}

// Whether the line shows the template's text outside the placeholders' fields.
bool KeepsFixedText(const std::string& line, const std::string& templateText, const std::vector<Code>& codes) {
  std::string padded = line, text = templateText;
  padded.resize(kDocumentColumns, ' ');
  text.resize(kDocumentColumns, ' ');
  // Marks the columns a value may fill. Blanks directly after a placeholder belong to its field,
  // while the remaining blanks of the template must be blank in the line too.
  std::vector<bool> inField(kDocumentColumns, false);
  for (const Field& field : FieldsOf(templateText, codes))
    for (size_t c = field.from; c < field.from + field.room; ++c) inField[c] = true;
  for (size_t c = 0; c < text.size(); ++c)
    if (!inField[c] && padded[c] != text[c]) return false;
  return true;
}

bool HasAnyCode(const std::string& text, const std::vector<Code>& codes) {
  for (const Code& c : codes)
    if (text.find(c.code) != std::string::npos) return true;
  return false;
}

bool IsEntryRow(const std::string& text, const std::vector<Code>& codes) {
  // The same code means different things by table: "%F" is the file name in the file list but the
  // first call's date in the user list. User and caller lists fall through to name or handle.
  const char* entry = &codes == &kFileCodes ? "%F" : &codes == &kAreaCodes ? "%A" : nullptr;
  if (entry) return text.find(entry) != std::string::npos;
  return text.find("%N") != std::string::npos || text.find("%H") != std::string::npos;
}

// A statistics list: header rows show entry 1, the entry row (the last row
// with the entry code) the others; a second row with the entry code above
// it makes a winner row, and the entry rows start at 2.
void CompareStatisticsList(const std::string& list, const LayoutConfig& layout, const std::vector<Code>& codes,
                           const JsonList& json, const std::vector<std::string>& lines) {
  int entryRow = -1, entryRows = 0;
  for (int r = 0; r < kLayoutRows; ++r)
    if (IsEntryRow(layout.Rows[r].text.str(), codes)) entryRow = r, ++entryRows;
  // Still -1 when no template row has an entry code; the indexing below relies on this check.
  ASSERT_GE(entryRow, 0) << list;
  int firstRank = entryRows >= 2 ? 2 : 1;
  int count = static_cast<int>(json.rows.size());
  ASSERT_LE(count, layout.ListLength) << list;
  ASSERT_GE(lines.size(), static_cast<size_t>(entryRow + std::max(0, count - firstRank + 1))) << list;
  std::set<std::string> keysSeen;
  std::vector<Row> drawn(count);  // the keys each entry's rows show
  // The winner row lies above the entry row and is compared here with rows[0]. An empty list has
  // no such entry, hence the test of count.
  for (int r = 0; r < entryRow && count > 0; ++r) {
    std::string text = layout.Rows[r].text.str();
    if (HasAnyCode(text, codes)) CompareRow(list, lines[r], text, codes, json.rows[0], keysSeen);
  }
  for (int rank = firstRank; rank <= count; ++rank)
    CompareRow(list, lines[entryRow + rank - firstRank], layout.Rows[entryRow].text.str(), codes,
               json.rows[rank - 1], keysSeen);
  // No value in the file that no row of the list shows.
  for (const Row& row : json.rows)
    for (const auto& [key, value] : row) EXPECT_TRUE(keysSeen.count(key)) << list << ": " << key << " is not shown";
  // The list has no entry row more than the file: the row after the last is the template's next.
  size_t after = static_cast<size_t>(entryRow + std::max(0, count - firstRank + 1));
  // The next template row can be compared as plain text only if it has no placeholder.
  if (entryRow + 1 < kLayoutRows && after < lines.size() && !HasAnyCode(layout.Rows[entryRow + 1].text.str(), codes))
    EXPECT_EQ(TrimRight(lines[after]), TrimRight(layout.Rows[entryRow + 1].text.str())) << list;
}

// The last callers: each shown call in its group's row, one line each, after
// the rows above the first group row.
void CompareCallerList(const std::string& list, const LayoutConfig& layout, const JsonList& json,
                       const std::vector<std::string>& lines) {
  std::vector<int> groupRows;
  for (int r = 0; r < kLayoutRows; ++r)
    if (IsEntryRow(layout.Rows[r].text.str(), kCallerCodes)) groupRows.push_back(r);
  ASSERT_FALSE(groupRows.empty());
  ASSERT_GE(lines.size(), groupRows[0] + json.rows.size()) << list;
  std::set<std::string> keysSeen;
  for (size_t i = 0; i < json.rows.size(); ++i) {
    const std::string& line = lines[groupRows[0] + i];
    // The group row whose fixed text the line keeps.
    int group = -1;
    for (int g : groupRows)
      if (group < 0 && KeepsFixedText(line, layout.Rows[g].text.str(), kCallerCodes)) group = g;
    // Stops before Rows[-1] is read. If several group rows fit, the topmost one is used.
    ASSERT_GE(group, 0) << list << ": no group row fits \"" << cp437::ToUtf8(line) << "\"";
    CompareRow(list, line, layout.Rows[group].text.str(), kCallerCodes, json.rows[i], keysSeen);
    // Calls are numbered from 1 without a gap, in the order of the lines.
    EXPECT_EQ(json.rows[i].at("number").text, std::to_string(i + 1)) << list;
  }
}

// The graph: each hour's curve crosses its column at its height with "─".
void CompareGraph(const JsonList& json, const std::vector<std::string>& lines) {
  ASSERT_EQ(lines.size(), 23u);
  ASSERT_EQ(json.rows.size(), 24u);
  int scale = std::stoi(lines[1].substr(0, 3)) / 20;
  EXPECT_EQ(json.details.at("percentPerRow").text, std::to_string(scale));
  EXPECT_NE(lines[0].find(DisplayDate(IsoToDateText(json.details.at("since").text))), std::string::npos);
  for (int p = 0; p <= 20; ++p)
    if (lines[21 - p].find("\xc5 \xed") != std::string::npos)
      EXPECT_EQ(json.details.at("averagePercent").text, std::to_string(p * scale));
  for (int h = 0; h < 24; ++h) {
    // Hour h has its column at 5 + 3 * h, from 5 for hour 0 to 74 for hour 23. Without a curve in
    // the column the height stays -1 and the percentage comes out negative.
    int height = -1;
    for (int p = 0; p <= 20; ++p)
      if (static_cast<uint8_t>(lines[21 - p][5 + 3 * h]) == 0xC4) height = p;
    EXPECT_EQ(json.rows[h].at("hour").text, std::to_string(h));
    EXPECT_EQ(json.rows[h].at("percent").text, std::to_string(height * scale)) << "hour " << h;
  }
}

// Reads the file as an array of raw LayoutConfig records, keyed by output name with the record's
// index beside it. If two records share a name, the later one wins.
std::map<std::string, std::pair<uint32_t, LayoutConfig>> LayoutsByName(const std::string& cf2) {
  std::string bytes = e2e::ReadFile(cf2);
  std::map<std::string, std::pair<uint32_t, LayoutConfig>> byName;
  // Takes whole records only; a partial one at the end is left out.
  for (uint32_t r = 0; (r + 1) * sizeof(LayoutConfig) <= bytes.size(); ++r) {
    LayoutConfig layout;
    std::memcpy(&layout, bytes.data() + r * sizeof layout, sizeof layout);
    std::string name = layout.OutputName.str();
    // Record 42 is entered under the first seven characters of its name and a "0", so "ABCDEFGH"
    // becomes "ABCDEFG0", and it counts even with a ListLength of 0.
    if (r == 42) name = name.substr(0, 7) + "0";
    if (layout.ListLength > 0 || r == 42) byName[name] = {r, layout};
  }
  return byName;
}

TEST(JsonLists, EveryListOfTheSampleBoardValidatesAndShowsTheRowsOfItsAsciiFile) {
  E2E_NEED_TOOL(e2e::OnPath("node") && e2e::OnPath("npm"), "node and npm");
  const fs::path checker = e2e::SourceDir() / "tests" / "jsonschema";
  ASSERT_EQ(e2e::RunCommand(checker.string(), "sh ensure-deps").exitCode, 0) << "npm ci in " << checker;
  e2e::SampleBbs bbs;
  ASSERT_TRUE(bbs.generated) << bbs.generatorOutput;
  const std::string jsonDir = bbs.Path("www/lists");
  fs::create_directories(jsonDir);
  // Must be written before the batch run, which takes the json directory from it.
  e2e::WriteFile(bbs.Path("TAVIK/tavik!ra.ini"), "; the board's web site\n[web]\njson = " + jsonDir + "\n");
  e2e::RunResult run = bbs.Run("-S -L -G");
  ASSERT_EQ(run.exitCode, 0) << run.output;

  // One JSON file beside each display file, named as it is.
  std::set<std::string> asc, json;
  for (const auto& e : fs::directory_iterator(bbs.Path("TAVIK/DISPLAY")))
    if (e.path().extension() == ".asc") asc.insert(e.path().stem().string());
  for (const auto& e : fs::directory_iterator(jsonDir)) {
    EXPECT_EQ(e.path().extension(), ".json") << e.path();
    json.insert(e.path().stem().string());
  }
  // Two empty sets would be equal, so the comparison below needs a lower bound to mean something.
  ASSERT_GE(asc.size(), 40u);
  EXPECT_EQ(json, asc);

  std::string command = "node check-json.mjs " + e2e::Quote((e2e::SourceDir() / "docs").string());
  for (const std::string& name : json) command += " " + e2e::Quote(jsonDir + "/" + name + ".json");
  e2e::RunResult checked = e2e::RunCommand(checker.string(), command);
  EXPECT_EQ(checked.exitCode, 0) << checked.output;
  std::map<std::string, JsonList> values = ReadValues(checked.output);
  // A file for which the checker printed no value line would otherwise drop out of the loop
  // unnoticed.
  ASSERT_EQ(values.size(), json.size()) << checked.output;

  // Config is global and read by Expected, so the board's own setup has to be in place before the
  // first comparison.
  Config = e2e::ConfigOf(e2e::ReadFile(e2e::ConfigPath(bbs)));
  auto layouts = LayoutsByName(bbs.Path("TAVIK/tavik!ra.cf2"));
  const std::map<std::string, const std::vector<Code>*> codesOfKind = {
      {"userList", &kUserCodes}, {"fileList", &kFileCodes}, {"areaList", &kAreaCodes}};
  for (const auto& [file, list] : values) {
    std::string name = fs::path(file).stem().string();
    std::vector<std::string> lines = AsciiLines(bbs.Path("TAVIK/DISPLAY/" + name + ".asc"));
    const std::string& kind = list.details.at("kind").text;
    EXPECT_EQ(list.details.at("schemaVersion").text, "1");
    if (kind == "usageGraph") {
      CompareGraph(list, lines);
    } else {
      // Needed before the subscript, which would quietly create an empty layout for an unknown
      // name. A failure here ends the test, whereas one inside a Compare function returns from
      // that function and the loop goes on.
      ASSERT_TRUE(layouts.count(name)) << name;
      const LayoutConfig& layout = layouts[name].second;
      // The title is words of the page's heading, its blanks one each.
      auto singleBlanks = [](const std::string& text) {
        // Runs of blanks shrink to one, so a heading "TOP   USERS" matches the title "TOP USERS".
        std::string out;
        for (char c : text)
          if (c != ' ' || out.empty() || out.back() != ' ') out += c;
        return out;
      };
      bool titled = false;
      for (const std::string& line : lines)
        titled |= singleBlanks(line).find(cp437::FromUtf8(list.details.at("title").text)) != std::string::npos;
      EXPECT_TRUE(titled) << name << ": " << list.details.at("title").text;
      if (kind == "lastCallers")
        CompareCallerList(name, layout, list, lines);
      else
        CompareStatisticsList(name, layout, *codesOfKind.at(kind), list, lines);
    }
  }
}

}  // namespace
