// The sample BBS generator: each part of the installation is written by a
// generator of its own, registered here and run in order.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core/setup_config.h"

struct SampleOptions {
  std::string root;        // host directory that becomes drive C:
  int users = 300;
  int fileAreas = 40;
  int filesPerArea = 25;
  int calls = 400;         // calls in the log
  int days = 5;            // days the log covers
  int lines = 2;           // BBS lines (nodes)
  uint64_t seed = 1;
  // The sample is made as of this time of day (seconds), not the clock's, so
  // that its bytes depend only on the seed and the date.
  int timeOfDay = 18 * 3600;
  bool quiet = false;
  // The RemoteAccess version whose file forms the sample has (250 for 2.50):
  // from 2.60 on timelog.bbs holds a four-digit year and users.bbs the
  // century of each date.
  int raVersion = 250;
};

struct SampleBbs {
  SampleOptions options;
  std::mt19937_64 rng;
  // Host directories of the tree (all below options.root).
  std::string raDir;       // C:\RA       RemoteAccess system directory
  std::string msgBaseDir;  // C:\RA\MSGBASE
  std::string fileBaseDir; // C:\RA\FILEBASE
  std::string attachDir;   // C:\RA\ATTACH
  std::string textDir;     // C:\RA\TXT   RemoteAccess display files
  std::string tavikDir;    // C:\TAVIK    this system, with its program link
  std::string displayDir;  // C:\TAVIK\DISPLAY  the lists written for callers
  std::string msgTextDir;  // C:\TAVIK\MSGTXT   message templates

  // The configuration record (tavik!ra.cf1) and RemoteAccess's config.ra:
  // generators fill in their fields; both files are written last.
  SetupConfig config{};
  std::vector<uint8_t> configRa = std::vector<uint8_t>(6331, 0);
  // The day the generator runs (four-digit year), so that birthdays and first
  // calls can be placed relative to it.
  int todayYear = 0, todayMonth = 0, todayDay = 0;
  // The latest caller's name and handle (code page 437), for sysinfo.bbs.
  std::string lastCaller, lastHandle;

  // Random helpers; every byte the generator writes comes from rng.
  int Uniform(int low, int high);  // inclusive
  bool Chance(double p);
  template <class T>
  const T& Pick(const std::vector<T>& v) {
    return v[static_cast<size_t>(Uniform(0, static_cast<int>(v.size()) - 1))];
  }
};

// DOS forms of the directories above, as stored in the configuration files.
inline constexpr const char* kDosRaDir = "C:\\RA";
inline constexpr const char* kDosMsgBaseDir = "C:\\RA\\MSGBASE";
inline constexpr const char* kDosFileBaseDir = "C:\\RA\\FILEBASE";
inline constexpr const char* kDosAttachDir = "C:\\RA\\ATTACH";
inline constexpr const char* kDosTextDir = "C:\\RA\\TXT";
inline constexpr const char* kDosTavikDir = "C:\\TAVIK";
inline constexpr const char* kDosDisplayDir = "C:\\TAVIK\\DISPLAY";
inline constexpr const char* kDosMsgTextDir = "C:\\TAVIK\\MSGTXT";

// The sysop (user 0) and the board, as config.ra names them.
inline constexpr const char* kSampleSysopName = "Michael Brandt";
inline constexpr const char* kSampleBbsName = "Nordlicht BBS";

// Puts a length-prefixed string into config.ra at the offset; UTF-8 in, code page 437 stored.
void SetConfigRaString(SampleBbs& bbs, size_t offset, std::string_view utf8, size_t capacity);

using Generator = std::function<void(SampleBbs&)>;

// Generators run by rising order: the system files first (order 0), then
// users (10), file areas (20), messaging (30), levels (40), callers (50),
// layouts (60); tavik!ra.cf1 and config.ra are written at order 1000.
struct RegisterGenerator {
  RegisterGenerator(int order, std::string name, Generator generator);
};

// Writes a whole file (host path); ends the generator with a message on failure.
void WriteHostFile(const std::string& path, const void* data, size_t size);
void WriteHostFile(const std::string& path, std::string_view bytes);

// Shared pools of realistic data.
const std::vector<std::string>& FirstNames();
const std::vector<std::string>& FemaleFirstNames();  // the female part of FirstNames
const std::vector<std::string>& LastNames();
const std::vector<std::string>& Cities();
