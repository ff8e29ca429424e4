// samplebbs DIR [options]: writes a complete sample installation into DIR.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>

#include "core/version.h"
#include "samplebbs/samplebbs.h"
#include "ui/console_report.h"

namespace {

// Turns the command line into options, creates the directory tree and runs the registered
// generators by rising order to fill it. Generators enter the registry through static
// RegisterGenerator objects, such as the one for messaging, before main sorts the list. One
// SampleBbs passes through them all, carrying options, paths, date and configuration records, so a
// later generator sees what an earlier one left there. Bad arguments end the run with status 2, a
// failed file write with status 1.
struct Entry {
  int order;
  std::string name;
  Generator generator;
};

// A local static is built on first use, so registering works whichever source file's static
// objects are constructed first.
std::vector<Entry>& Registry() {
  static std::vector<Entry> entries;
  return entries;
}

void PrintUsage(std::FILE* to) {
  std::fprintf(to,
               "usage: samplebbs DIR [--users N] [--areas N] [--files N] [--calls N] [--days N]\n"
               "                     [--lines N] [--seed N] [--time HH:MM] [--ra 2.50|2.62] [--quiet]\n");
  std::fprintf(to, "       samplebbs --help | --version\n");
}

[[noreturn]] void Usage() {
  PrintUsage(stderr);
  std::exit(2);
}

}  // namespace

RegisterGenerator::RegisterGenerator(int order, std::string name, Generator generator) {
  Registry().push_back({order, std::move(name), std::move(generator)});
}

// Uniform(1, 6) adds a remainder of 0 to 5 to 1. An empty or single-value range returns low
// without drawing, so the stream does not advance.
int SampleBbs::Uniform(int low, int high) {
  if (high <= low) return low;
  return low + static_cast<int>(rng() % static_cast<uint64_t>(high - low + 1));
}

// Takes one draw whatever p is: 0 never succeeds, 1 always does, and 0.25 accepts the remainders 0
// to 249999.
bool SampleBbs::Chance(double p) { return static_cast<double>(rng() % 1000000) < p * 1000000.0; }

void WriteHostFile(const std::string& path, const void* data, size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  // A failed open leaves the stream in a failed state and the write does nothing, so this check
  // catches that too.
  if (!out) {
    std::fprintf(stderr, "samplebbs: cannot write %s\n", path.c_str());
    std::exit(1);
  }
}

void WriteHostFile(const std::string& path, std::string_view bytes) {
  WriteHostFile(path, bytes.data(), bytes.size());
}

int main(int argc, char** argv) {
  // What the tasks it runs report is shown as the program's would be.
  UseConsoleReport();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      PrintUsage(stdout);
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs(VersionLine("samplebbs").c_str(), stdout);
      return 0;
    }
  }
  // A directory named like an option is a typing error, not a place for a sample.
  if (argc < 2 || argv[1][0] == '-') Usage();
  SampleBbs bbs;
  bbs.options.root = std::filesystem::absolute(argv[1]).lexically_normal().string();
  // Normalizing keeps a trailing slash; it goes because the paths below add their own. A root of
  // "/" becomes empty and still yields "/RA".
  if (!bbs.options.root.empty() && bbs.options.root.back() == '/') bbs.options.root.pop_back();
  for (int i = 2; i < argc; ++i) {
    std::string a = argv[i];
    // Holds i by reference, so taking the value also moves the loop past it. Text that is no
    // number counts as 0.
    auto value = [&]() -> long long {
      if (i + 1 >= argc) Usage();
      return std::atoll(argv[++i]);
    };
    if (a == "--users") bbs.options.users = static_cast<int>(value());
    else if (a == "--areas") bbs.options.fileAreas = static_cast<int>(value());
    else if (a == "--files") bbs.options.filesPerArea = static_cast<int>(value());
    else if (a == "--calls") bbs.options.calls = static_cast<int>(value());
    else if (a == "--days") bbs.options.days = static_cast<int>(value());
    else if (a == "--lines") bbs.options.lines = static_cast<int>(value());
    else if (a == "--seed") bbs.options.seed = static_cast<uint64_t>(value());
    else if (a == "--time") {
      if (i + 1 >= argc) Usage();
      int hour = 0, minute = 0;
      if (std::sscanf(argv[++i], "%d:%d", &hour, &minute) != 2 || hour < 0 || hour > 23 || minute < 0 ||
          minute > 59)
        Usage();
      // "18:30" gives 64800 + 1800 = 66600 seconds.
      bbs.options.timeOfDay = hour * 3600 + minute * 60;
    }
    else if (a == "--ra") {
      // "2.50" to "2.62"
      int major = 0, minor = 0;
      if (i + 1 >= argc || std::sscanf(argv[++i], "%d.%d", &major, &minor) != 2) Usage();
      // "2.62" gives 262. The minor part needs both digits: "2.5" gives 205 and is refused.
      bbs.options.raVersion = major * 100 + minor;
      if (bbs.options.raVersion < 250 || bbs.options.raVersion > 262) Usage();
    }
    else if (a == "--quiet") bbs.options.quiet = true;
    else Usage();
  }
  bbs.options.users = std::clamp(bbs.options.users, 1, 200000);
  bbs.options.lines = std::clamp(bbs.options.lines, 1, 9);
  bbs.rng.seed(bbs.options.seed);
  // Only the date comes from the clock; the time of day stays in options.timeOfDay.
  std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  bbs.todayYear = local.tm_year + 1900;
  bbs.todayMonth = local.tm_mon + 1;
  bbs.todayDay = local.tm_mday;

  const std::string& r = bbs.options.root;
  bbs.raDir = r + "/RA";
  bbs.msgBaseDir = r + "/RA/MSGBASE";
  bbs.fileBaseDir = r + "/RA/FILEBASE";
  bbs.attachDir = r + "/RA/ATTACH";
  bbs.textDir = r + "/RA/TXT";
  bbs.tavikDir = r + "/TAVIK";
  bbs.displayDir = r + "/TAVIK/DISPLAY";
  bbs.msgTextDir = r + "/TAVIK/MSGTXT";
  // The directories must exist before the generators run, as opening a file for writing does not
  // create them.
  for (const std::string* d : {&bbs.raDir, &bbs.msgBaseDir, &bbs.fileBaseDir, &bbs.attachDir,
                               &bbs.textDir, &bbs.tavikDir, &bbs.displayDir, &bbs.msgTextDir})
    std::filesystem::create_directories(*d);

  auto& entries = Registry();
  // Stable, so generators of equal order stay in the order they registered.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const Entry& a, const Entry& b) { return a.order < b.order; });
  for (auto& e : entries) {
    // Each generator draws from its own stream, so adding one leaves the others' bytes alone.
    uint64_t h = 1469598103934665603ull;
    // The name selects the stream: renaming a generator changes its draws, moving it to another
    // order does not.
    for (unsigned char c : e.name) h = (h ^ c) * 1099511628211ull;
    bbs.rng.seed(bbs.options.seed * 1000003u + h);
    e.generator(bbs);
    if (!bbs.options.quiet) std::printf("samplebbs: %s\n", e.name.c_str());
  }
  if (!bbs.options.quiet)
    std::printf("samplebbs: sample BBS in %s (drive C:)\n", bbs.options.root.c_str());
  return 0;
}
