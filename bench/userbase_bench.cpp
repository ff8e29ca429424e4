// Runs the daily event's sort and pack and/or the 30-day update on the user
// base of a sample installation (drive C: = TAVIKRA_DRIVE_C) and prints the
// time. The first argument picks the task: pack, update, or (without one)
// both; a second one the pack's primary key kind (default 1, name).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"

int main(int argc, char** argv) {
  const char* task = argc > 1 ? argv[1] : "both";
  BatchMode = true;
  MessageBaseDir = "C:\\RA\\MSGBASE\\";
  SysopName = "Michael Brandt";
  Config.SortOrder = static_cast<uint8_t>(argc > 2 ? std::atoi(argv[2]) : 1);
  Config.SecondarySortOrder = 2;
  Config.ActivityDays = 30;
  auto start = std::chrono::steady_clock::now();
  if (std::strcmp(task, "update") != 0) SortAndPackUserBase();
  if (std::strcmp(task, "pack") != 0) UpdateActivityFile();
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::fprintf(stderr, "%.3f\n", took.count());
  return 0;
}
