// A time as the servers' replies show it ("created_at"), made here from the seconds plainly so
// that the benchmarks hold the servers' own formatting to it: "Tue Nov 14 22:13:20 +0800 2023",
// the time in Beijing, English day and month names whatever the locale.  Any thread.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>

namespace zeptbench {

inline std::string platformTime(int64_t seconds) {
  static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  const time_t local = time_t(seconds + 8 * 3600);
  tm t{};
  gmtime_r(&local, &t);
  char text[40];
  std::snprintf(text, sizeof text, "%s %s %02d %02d:%02d:%02d +0800 %04d", kDays[t.tm_wday],
                kMonths[t.tm_mon], t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec, t.tm_year + 1900);
  return text;
}

}  // namespace zeptbench
