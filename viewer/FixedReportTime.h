// For tests: the moment their reports are made, and the report lines that
// carry it or frame the report.
#ifndef POSBRIDGE_VIEWER_FIXEDREPORTTIME_H_
#define POSBRIDGE_VIEWER_FIXEDREPORTTIME_H_

#include <ctime>

inline constexpr char kFixedBanner[] = "----- Parsing 05-03-2024 09:07:03-----\r\n";
inline constexpr char kDoneLine[] = "---------------------- Done ----------------------";

// 5 March 2024, 09:07:03, local time.
inline std::tm FixedReportTime() {
  std::tm t{};
  t.tm_year = 124;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 9;
  t.tm_min = 7;
  t.tm_sec = 3;
  return t;
}

#endif  // POSBRIDGE_VIEWER_FIXEDREPORTTIME_H_
