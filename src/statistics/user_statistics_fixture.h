// A small BBS on the fake drive for the statistics tests: the user base in
// C:\MSG, files.ra in C:\RA, header files in C:\RA\FILES\HDR, layouts in
// C:\TAVIK\TAVIK!RA.CF2, display files (ASCII only) in C:\OUT.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/helpers.h"
#include "core/setup_config.h"
#include "core/state.h"
#include "core/web_settings.h"
#include "statistics/layout.h"
#include "statistics/user_statistics.h"
#include "support/fake_os.h"
#include "userbase/test_base.h"
#include "userbase/user_record.h"

namespace stats_test {

// Each character gets colour 0x07, so the colours are as long as the text. Rows beyond kLayoutRows
// are dropped, and listLength must fit in a byte.
inline LayoutConfig Layout(const std::vector<std::string>& rows, int listLength,
                           const std::string& name) {
  LayoutConfig layout;
  std::memset(&layout, 0, sizeof layout);
  for (size_t r = 0; r < rows.size() && r < kLayoutRows; ++r) {
    layout.Rows[r].text = rows[r];
    layout.Rows[r].colours = std::string(rows[r].size(), '\x07');
  }
  layout.ListLength = static_cast<uint8_t>(listLength);
  layout.OutputName = name;
  return layout;
}

template <class T>
std::string Bytes(const std::vector<T>& records) {
  // The records' memory becomes the file content as it is, so T has to be the exact on-disk
  // record.
  return std::string(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(T));
}

class StatisticsTest : public ::testing::Test {
 protected:
  ScopedFakeOs fake;
  // Filled with 0xCC rather than zeros, so reading a table beyond its count does not pass for
  // empty entries.
  std::vector<uint8_t> work = std::vector<uint8_t>(kWorkBufferSize, 0xCC);

  void SetUp() override {
    WorkBuffer = work.data();
    ForgetNameIndex();
    BatchMode = true;
    MessageBaseDir = "C:\\MSG\\";
    SystemDir = "C:\\RA\\";
    FileBaseDir = "C:\\RA\\FILES\\";
    AnsiDir = "C:\\OUT\\";
    ProgramBasePath = "C:\\TAVIK\\TAVIK!RA.";
    for (const char* dir : {"MSG", "RA/FILES/HDR", "OUT", "TAVIK"})
      std::filesystem::create_directories(fake->Host(dir));
    fake->SetClock(2026, 3, 10);
    Config.RecentDays = 7;
    Config.ActivityDays = 30;
    SetBit(Config.OptionBits, kOptAscii, 1);
  }
  void TearDown() override {
    WorkBuffer = nullptr;
    SetActiveWebSettings(WebSettings{});
  }

  void WriteUsers(const std::vector<UserRecord>& users) {
    WriteHostBytes(fake->Host("MSG/users.bbs"), Bytes(users));
  }
  void WriteActivity(const std::vector<ActivityRecord>& records) {
    WriteHostBytes(fake->Host("MSG/30_days.bbs"), Bytes(records));
  }
  // Records 0 up to the highest given; the others are switched off (list length 0).
  void WriteLayouts(const std::map<uint32_t, LayoutConfig>& layouts) {
    uint32_t count = layouts.empty() ? 0 : layouts.rbegin()->first + 1;
    std::vector<LayoutConfig> records(count);
    std::memset(static_cast<void*>(records.data()), 0, count * sizeof(LayoutConfig));
    for (const auto& [number, layout] : layouts) records[number] = layout;
    WriteHostBytes(fake->Host("TAVIK/tavik!ra.cf2"), Bytes(records));
  }
  // JSON files into WEB on the host.
  void PublishJson() {
    std::filesystem::create_directories(fake->Host("WEB"));
    WebSettings settings;
    settings.jsonDirectory = fake->Host("WEB");
    SetActiveWebSettings(settings);
  }
  // A list's JSON file, its time of writing left out; empty when not written.
  std::string JsonFile(const std::string& name) {
    std::string path = fake->Host("WEB/" + name + ".json");
    if (!HostFileExists(path)) return {};
    std::string text = ReadHostBytes(path);
    size_t at = text.find("  \"writtenAt\"");
    if (at != std::string::npos) text.erase(at, text.find('\n', at) + 1 - at);
    return text;
  }
  // The lines of an ASCII display file, or nothing when it was not written.
  std::vector<std::string> AsciiLines(const std::string& name) {
    std::string path = fake->Host("OUT/" + name + ".asc");
    if (!HostFileExists(path)) return {};
    std::string bytes = ReadHostBytes(path);
    std::vector<std::string> lines;
    size_t from = 0;
    for (size_t at; (at = bytes.find("\r\n", from)) != std::string::npos; from = at + 2)
      lines.push_back(bytes.substr(from, at - from));
    if (from < bytes.size()) lines.push_back(bytes.substr(from));
    return lines;
  }
};

inline ActivityRecord Activity() {
  ActivityRecord record;
  std::memset(&record, 0, sizeof record);
  return record;
}

}  // namespace stats_test
