// The user and file statistics run for real (-S and -E) on a sample BBS.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/setup_config.h"
#include "e2e_support.h"
#include "statistics/file_records.h"
#include "statistics/layout.h"
#include "userbase/user_record.h"

namespace {

using e2e::Contains;

// The record count is rounded down, so trailing bytes that don't fill a whole T are dropped: 25
// bytes read as 10-byte records give 2. The bytes are copied straight over the elements, which
// works only for types whose memory layout is the layout on disk.
template <class T>
std::vector<T> ReadRecordFile(const std::string& path) {
  std::string bytes = e2e::ReadFile(path);
  std::vector<T> records(bytes.size() / sizeof(T));
  std::memcpy(static_cast<void*>(records.data()), bytes.data(), records.size() * sizeof(T));
  return records;
}

template <class T>
void WriteRecordFile(const std::string& path, const std::vector<T>& records) {
  e2e::WriteFile(path, std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(T)));
}

// The memset clears the unused rows and the padding too, so the record can be written to disk as
// raw bytes. The colours string must be as long as the row, one attribute byte per character.
LayoutConfig OneRowLayout(const std::string& row, const std::string& name) {
  LayoutConfig layout;
  std::memset(&layout, 0, sizeof layout);
  layout.Rows[0].text = row;
  layout.Rows[0].colours = std::string(row.size(), '\x0E');
  layout.ListLength = 3;
  layout.OutputName = name;
  return layout;
}

// The sample BBS with a caller ahead of everyone and a file he uploaded that
// was downloaded more often than any other, and layouts of our own for
// "Beste Anrufer" and "Meistgesaugte Files".
struct RankedSample {
  e2e::SampleBbs bbs;

  // Must finish before the program runs, because the program reads what is written here. A sample
  // that was not generated is left alone without an error; the tests assert bbs.generated right
  // after construction.
  RankedSample() {
    if (!bbs.generated) return;
    SetupConfig config = ReadRecordFile<SetupConfig>(bbs.Path("TAVIK/tavik!ra.cf1")).at(0);
    std::vector<UserRecord> users = ReadRecordFile<UserRecord>(bbs.Path("RA/MSGBASE/users.bbs"));
    // Starts from a copy of an existing user, so the fields not set below keep plausible values.
    // The original stays in the list behind the new one.
    UserRecord top = users.at(1);
    top.name = "Zacharias Zeller";
    top.handle = "ZZ Top";
    top.location = "Flensburg";
    top.noCalls = 999999;
    top.attribute = 0;
    top.attribute2 = 0;
    // The required flags come from the configuration itself, so he meets the must-be-set part of
    // the statistics filter whatever the sample BBS has set there.
    std::memcpy(top.flags, config.StatsFlagFilter.mustBeSet, sizeof top.flags);
    // Near the front, so that the pack of the event moves him.
    users.insert(users.begin() + 1, top);
    WriteRecordFile(bbs.Path("RA/MSGBASE/users.bbs"), users);

    std::vector<FileHeaderRecord> files = ReadRecordFile<FileHeaderRecord>(bbs.Path("RA/FILEBASE/HDR/FDB1.HDR"));
    files.at(3).name = "ZZTOP.ZIP";
    // Lower case on purpose: the user record says "Zacharias Zeller", yet kTopFile expects his
    // handle and location, so the lookup has to ignore case.
    files.at(3).uploader = "zacharias zeller";
    files.at(3).timesDownloaded = 65535;
    files.at(3).attribute = 0;
    WriteRecordFile(bbs.Path("RA/FILEBASE/HDR/FDB1.HDR"), files);

    // Replaces the whole layout file. Index 0 is the caller list and kFileLayoutFirst the file
    // list; the entries between them stay zeroed, with neither rows nor an output name.
    std::vector<LayoutConfig> layouts(kFileLayoutFirst + 1);
    std::memset(static_cast<void*>(layouts.data()), 0, layouts.size() * sizeof(LayoutConfig));
    layouts[0] = OneRowLayout("%P %N                %H          %G             %C", "E2EUSER");
    layouts[kFileLayoutFirst] = OneRowLayout("%P %F           %H          %G             %d   %A", "E2EFILE");
    WriteRecordFile(bbs.Path("TAVIK/tavik!ra.cf2"), layouts);
  }

  // Gives the text before the first CR LF, or the whole file if there is none, because substr then
  // gets npos as its length.
  std::string FirstLine(const std::string& name) const {
    std::string text = e2e::ReadFile(bbs.Path("TAVIK/DISPLAY/" + name + ".asc"));
    return text.substr(0, text.find("\r\n"));
  }
};

// Both expected lines show numbers cut to their leading digits: 999999 calls appear as 99999, and
// 65535 downloads as 6553. ZZTOP.ZIP is split, with the name padded to eight columns before the
// extension.
const char* kTopCaller = " 1 Zacharias Zeller  ZZ Top      Flensburg      99999";
const char* kTopFile = " 1 ZZTOP    ZIP ZZ Top      Flensburg      6553 Neueste Uploads";

TEST(StatisticsRun, TheSTaskRanksTheSampleBbs) {
  RankedSample sample;
  ASSERT_TRUE(sample.bbs.generated) << sample.bbs.generatorOutput;
  e2e::RunResult r = sample.bbs.Run("-S");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  // A finished progress bar is 40 characters wide. Heading, bar and the start of the next step are
  // compared as one string, so nothing may be printed between them.
  std::string bar(40, 'o');
  EXPECT_TRUE(Contains(r.output, "■ Erstelle User-Statistiken\n"
                                 "  ∙ Sortiere Daten............: " + bar + " OK!\n"
                                 "  ∙ Erstelle Ausgabedateien...: "))
      << r.output;
  EXPECT_TRUE(Contains(r.output, "■ Erstelle File-Statistiken\n"
                                 "  ∙ Sortiere Daten............: " + bar + " OK!\n"
                                 "  ∙ Erstelle Ausgabedateien...: "))
      << r.output;
  EXPECT_EQ(sample.FirstLine("E2EUSER"), kTopCaller);
  // The uploader's handle and location come from the user base, found by name.
  EXPECT_EQ(sample.FirstLine("E2EFILE"), kTopFile);
  for (const char* extension : {".ans", ".avt", ".rip"})
    EXPECT_TRUE(std::filesystem::exists(sample.bbs.Path(std::string("TAVIK/DISPLAY/E2EFILE") + extension)));
}

TEST(StatisticsRun, TheEventRanksAgainAfterThePack) {
  RankedSample sample;
  ASSERT_TRUE(sample.bbs.generated) << sample.bbs.generatorOutput;
  e2e::RunResult r = sample.bbs.Run("-E");
  ASSERT_EQ(r.exitCode, 0) << r.output;
  ASSERT_TRUE(Contains(r.output, "■ Erstelle File-Statistiken\n")) << r.output;
  std::vector<UserRecord> users = ReadRecordFile<UserRecord>(sample.bbs.Path("RA/MSGBASE/users.bbs"));
  ASSERT_GT(users.size(), 2u);
  // Without this check the test could pass on an event that leaves the order alone. He was
  // inserted at index 1, so another name there proves that records moved, and the lists must still
  // find him by content.
  ASSERT_NE(users[1].name.str(), "Zacharias Zeller") << "the pack did not move him";
  EXPECT_EQ(sample.FirstLine("E2EUSER"), kTopCaller);
  EXPECT_EQ(sample.FirstLine("E2EFILE"), kTopFile);
}

// A missing input is reported but leaves the exit code at 0. In the second case the uploader
// column is 12 wide (%H and ten blanks), so "zacharias zeller" becomes "zacharias ze", followed
// directly by the location.
TEST(StatisticsRun, AMissingFileIsReportedAndTheRestIsWritten) {
  struct Case {
    const char* removed;
    const char* report;
    bool userLists;
    const char* topFile;
  } cases[] = {
      {"RA/FILEBASE/HDR/FDB3.HDR", "  ! Datei C:\\RA\\FILEBASE\\HDR\\fdb3.hdr nicht gefunden\n", true, kTopFile},
      // No name index: the uploader is shown as stored (cut at the next code),
      // his location unknown.
      {"RA/MSGBASE/users.bbs", "  ! Datei C:\\RA\\MSGBASE\\users.bbs nicht gefunden\n", false,
       " 1 ZZTOP    ZIP zacharias ze<?>            6553 Neueste Uploads"},
  };
  for (const Case& c : cases) {
    // A fresh sample for each case, so one removal can't affect the next. The file is removed only
    // afterwards, because the constructor itself needs users.bbs.
    RankedSample sample;
    ASSERT_TRUE(sample.bbs.generated) << sample.bbs.generatorOutput;
    std::filesystem::remove(sample.bbs.Path(c.removed));
    e2e::RunResult r = sample.bbs.Run("-S");
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_TRUE(Contains(r.output, c.report)) << r.output;
    // Compared with the flag rather than just expected, so the user lists must also be absent when
    // users.bbs is gone.
    EXPECT_EQ(Contains(r.output, "■ Erstelle User-Statistiken"), c.userLists) << r.output;
    EXPECT_EQ(std::filesystem::exists(sample.bbs.Path("TAVIK/DISPLAY/E2EUSER.asc")), c.userLists) << c.removed;
    EXPECT_EQ(sample.FirstLine("E2EFILE"), c.topFile) << c.removed;
  }
}

}  // namespace
