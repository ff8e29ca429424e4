// Runs the daily event's sort and pack and the 30-day update on the user base
// of a sample installation (drive C: = TAVIKRA_DRIVE_C) and prints the time.
#include <chrono>
#include <cstdio>

#include "core/setup_config.h"
#include "core/state.h"
#include "core/tasks.h"

int main() {
  BatchMode = true;
  MessageBaseDir = "C:\\RA\\MSGBASE\\";
  SysopName = "Michael Brandt";
  Config.SortOrder = 1;
  Config.SecondarySortOrder = 2;
  Config.ActivityDays = 30;
  auto start = std::chrono::steady_clock::now();
  SortAndPackUserBase();
  UpdateActivityFile();
  std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  std::fprintf(stderr, "%.3f\n", took.count());
  return 0;
}
