// The clock concern of the seam.
#pragma once

#include <cstdint>

namespace os {

struct ClockReading {
  int year = 0;      // four digits
  int month = 0;     // 1..12
  int day = 0;       // 1..31
  int dayOfWeek = 0; // 0 = Sunday
  int hour = 0, minute = 0, second = 0, hundredths = 0;
  int64_t unixSeconds = 0; // seconds since 1970 of the same moment
};

class Clock {
 public:
  virtual ~Clock() = default;
  virtual ClockReading Now() = 0;
  virtual void SleepMilliseconds(int ms) = 0;
};

}  // namespace os
