/*
 * Checks the JSON text built for a list and the files it ends up in. The first tests compare
 * strings: code page 437 bytes, dates, times and whole documents go in, and the exact JSON has to
 * come out. The fixture's tests then write files over a fake operating system and look at the disk
 * and at the reported lines. The web settings there are global: a test names its directory with
 * UseDirectory before writing, and TearDown puts the defaults back.
 */
#include "display/list_json.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "core/replace_file.h"
#include "core/state.h"
#include "core/web_settings.h"
#include "support/fake_os.h"

namespace {

TEST(ListJson, EscapesEveryByteACallerCanType) {
  struct Case {
    const char* what;
    // Raw bytes, with an explicit length of 10 for the control-byte row. In the umlaut row the
    // literal is split after \xe1, because a hex escape takes in each hex digit that follows and
    // would swallow the e.
    std::string cp437;
    std::string json;
  } cases[] = {
      {"markup stays text", "<img src=x onerror=alert(1)>", R"("<img src=x onerror=alert(1)>")"},
      {"quotes and backslash", "Der \"Boss\" C:\\DOS", R"("Der \"Boss\" C:\\DOS")"},
      {"control bytes as escapes, not as their glyphs", std::string("a\x01\x1b[5m\x07\x1f\tb", 10),
       R"("a\u0001\u001b[5m\u0007\u001f\u0009b")"},
      {"umlauts and sharp s", "J\x81rgen M\x94ller, Stra\xe1" "e, \x8e\x99\x9a", "\"Jürgen Möller, Straße, ÄÖÜ\""},
      {"box drawing and DEL's house", "\xc9\xcd\xbb\x7f", "\"╔═╗⌂\""},
      {"empty", "", R"("")"},
  };
  for (const Case& c : cases) EXPECT_EQ(Cp437JsonString(c.cp437), c.json) << c.what;
}

TEST(ListJson, DatesAndTimesInIsoForm) {
  ScopedFakeOs fake;
  fake->SetClock(2026, 3, 10);
  EXPECT_EQ(JsonDate("03-10-26"), R"("2026-03-10")");
  // Two-digit years count back from today, as the lists count ages.
  EXPECT_EQ(JsonDate("12-24-64"), R"("1964-12-24")");
  // One day after the fake today, so 2026 would lie in the future and the year falls back a
  // century to 1926.
  EXPECT_EQ(JsonDate("03-11-26"), R"("1926-03-11")");
  // No such day, no such month, no digits or nothing at all: the result is the bare word null,
  // without quotes.
  for (const char* broken : {"", "02-30-25", "13-01-20", "xx-yy-zz", "00-00-00"})
    EXPECT_EQ(JsonDate(broken), "null") << broken;

  struct Case {
    int hour, minute;
    int64_t offsetSeconds;  // local time ahead of UTC
    const char* expected;
  } times[] = {
      {13, 7, 2 * 3600, "2026-03-10T13:07:09+02:00"},
      {0, 30, 0, "2026-03-10T00:30:09+00:00"},
      {8, 0, -(5 * 3600 + 30 * 60), "2026-03-10T08:00:09-05:30"},
  };
  for (const Case& t : times) {
    os::ClockReading reading;
    reading.year = 2026;
    reading.month = 3;
    reading.day = 10;
    reading.hour = t.hour;
    reading.minute = t.minute;
    reading.second = 9;
    // Local time turned back into UTC seconds; the base is midnight UTC of 10 March 2026. For
    // 13:07:09 at two hours ahead that is 47229 - 7200 = 40029 seconds after it, or 11:07:09 UTC.
    // No offset is stored in the reading here, so the expected +02:00 has to come from the gap
    // between these seconds and the local fields.
    reading.unixSeconds = 1773100800 + t.hour * 3600 + t.minute * 60 + 9 - t.offsetSeconds;
    EXPECT_EQ(IsoTimeWithOffset(reading), t.expected);
  }
}

TEST(ListJson, FileTextHasFixedKeysAndOnlyTheShownValues) {
  ListJson list;
  list.kind = "userList";
  list.title = "Die gr\x94\xe1ten \"Sauger\"";
  JsonRow& first = EntryRow(list, 1);
  PutJsonNumber(first, 1, "rank", 1);
  PutJsonText(first, 4, "name", "Anna");
  // With 0 as the second argument the pair must not reach the text: the expected rows have no
  // location.
  PutJsonText(first, 0, "location", "not shown");
  PutJsonNumber(EntryRow(list, 2), 1, "rank", 2);
  // A header row and the entry row both show entry 1: its first value stays.
  PutJsonText(EntryRow(list, 1), 9, "name", "Anna again");
  PutJsonNumber(EntryRow(list, 1), 20, "downloadsKb", -5);
  EXPECT_EQ(ListJsonText(list, "2026-03-10T12:00:00+01:00"),
            "{\n"
            "  \"schemaVersion\": 1,\n"
            "  \"kind\": \"userList\",\n"
            "  \"title\": \"Die größten \\\"Sauger\\\"\",\n"
            "  \"writtenAt\": \"2026-03-10T12:00:00+01:00\",\n"
            "  \"rows\": [\n"
            "    {\"rank\": 1, \"name\": \"Anna\", \"downloadsKb\": -5},\n"
            "    {\"rank\": 2}\n"
            "  ]\n"
            "}\n");
  ListJson empty;
  empty.kind = "usageGraph";
  // JsonDate gives finished JSON, so the field takes it as it stands: null, not a quoted string.
  // Details come between writtenAt and rows.
  PutJsonField(empty.details, "since", JsonDate("bad"));
  EXPECT_EQ(ListJsonText(empty, "T"),
            "{\n  \"schemaVersion\": 1,\n  \"kind\": \"usageGraph\",\n  \"title\": \"\",\n"
            "  \"writtenAt\": \"T\",\n  \"since\": null,\n  \"rows\": []\n}\n");
}

class ListJsonFile : public ::testing::Test {
 protected:
  ScopedFakeOs fake;
  ListJson list;
  void SetUp() override {
    BatchMode = true;
    list.kind = "areaList";
    list.title = "Areas";
    PutJsonNumber(EntryRow(list, 1), 1, "rank", 1);
    fake->SetClock(2026, 3, 10, 14, 5, 6);
  }
  void TearDown() override { SetActiveWebSettings(WebSettings{}); }
  void UseDirectory(const std::string& directory) {
    WebSettings settings;
    settings.jsonDirectory = directory;
    SetActiveWebSettings(settings);
  }
};

TEST_F(ListJsonFile, WrittenIntoTheDirectoryWithTheTasksOtherFiles) {
  std::string directory = fake->Host("web/json");
  std::filesystem::create_directories(directory);
  UseDirectory(directory);
  EXPECT_TRUE(WantsListJson());
  BeginReplacementBatch();
  WriteListJson(list, "TOPAREA");
  // Until the task's end the former file stays, as the display files do.
  EXPECT_FALSE(HostFileExists(directory + "/TOPAREA.json"));
  EndReplacementBatch();
  EXPECT_EQ(ReadHostBytes(directory + "/TOPAREA.json"), ListJsonText(list, "2026-03-10T14:05:06+00:00"));
  // A directory typed with its closing slash names the same file.
  UseDirectory(directory + "/");
  // A new title tells this write from the first one. No batch is open now, so the file has to be
  // in place as soon as the call returns.
  list.title = "Again";
  WriteListJson(list, "TOPAREA");
  EXPECT_NE(ReadHostBytes(directory + "/TOPAREA.json").find("\"Again\""), std::string::npos);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory), {}), 1) << "a temporary file was left";
  EXPECT_EQ(fake->output, "");
}

TEST_F(ListJsonFile, OffWithoutADirectoryAndOneReportForAMissingOne) {
  UseDirectory("");
  EXPECT_FALSE(WantsListJson());
  WriteListJson(list, "TOPAREA");
  EXPECT_EQ(fake->output, "");

  std::string missing = fake->Host("no/such/dir");
  UseDirectory(missing);
  for (const char* name : {"ONE", "TWO", "THREE"}) WriteListJson(list, name);
  // The line names the directory; the other lists are not tried.
  EXPECT_NE(fake->output.find(missing), std::string::npos) << fake->output;
  EXPECT_EQ(std::count(fake->output.begin(), fake->output.end(), '\n'), 1) << fake->output;
  // A missing directory is reported, not created, not even its first part.
  EXPECT_FALSE(std::filesystem::exists(fake->Host("no")));
}

// A full disk under the json directory costs the JSON files, not the run:
// one report line, no temporary file, the other lists not tried.
TEST_F(ListJsonFile, AFullDiskCostsOnlyTheJsonFiles) {
  std::string directory = fake->Host("web/json");
  std::filesystem::create_directories(directory);
  UseDirectory(directory);
  BeginReplacementBatch();
  // Set only once the directory exists and the batch is open, so that the write of ONE is the
  // first to meet the failure.
  fake->FailWriteAfter(1);
  WriteListJson(list, "ONE");
  WriteListJson(list, "TWO");
  EndReplacementBatch();
  EXPECT_NE(fake->output.find("Schreibfehler in " + directory + "/ONE.json"), std::string::npos) << fake->output;
  EXPECT_EQ(std::count(fake->output.begin(), fake->output.end(), '\n'), 1) << fake->output;
  EXPECT_TRUE(std::filesystem::is_empty(directory));
}

}  // namespace
