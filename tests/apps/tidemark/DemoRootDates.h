#pragma once
// The dates of the demo roots the tests write with the data generator.

#include <string>
#include <vector>

namespace e2e {

// The last trading day of the roots GenerateDataRoot writes (YYYYMMDD),
// fixed so that the tests' figures do not move with the calendar; the
// generator's history ends there unless a test names another --date.
inline constexpr int kDemoTestDate = 20240510;
// The trading day before it (a Thursday).
inline constexpr int kDemoTestDayBefore = 20240509;

// GenerateDataRoot with the generator's own end date, the last trading day
// before today, as scripts/run writes the demo root.
bool GenerateCurrentDataRoot(const std::string& root, int stocks, const std::vector<std::string>& more = {});

}  // namespace e2e
