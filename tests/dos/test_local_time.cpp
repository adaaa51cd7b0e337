// Local time without the C library's lock must give exactly what
// localtime_r gives: every second around each time-zone transition from
// 1970 to 2110, and a spread of other times, in zones with whole-hour,
// half-hour and 45-minute offsets, a half-hour daylight shift, no daylight
// time at all, and a zone given as a POSIX rule rather than a file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "dos/dos_internal.h"

namespace kivo::dos {
namespace {

struct Zone {
  const char* tz;
  const char* file;  // under /usr/share/zoneinfo; null for a POSIX rule
};

constexpr Zone ZONES[] = {
    {"UTC", nullptr},
    {"Europe/Berlin", "Europe/Berlin"},
    {"America/New_York", "America/New_York"},
    {"Australia/Lord_Howe", "Australia/Lord_Howe"},
    {"Asia/Kathmandu", "Asia/Kathmandu"},
    {"CET-1CEST,M3.5.0,M10.5.0/3", nullptr},
    {"<+1030>-10:30<+11>-11,M10.1.0,M4.1.0", nullptr},
};

class TimeZone {
 public:
  explicit TimeZone(const char* tz) {
    const char* old = std::getenv("TZ");
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv("TZ", tz, 1);
    tzset();
  }
  ~TimeZone() {
    if (had_) {
      setenv("TZ", old_.c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  bool had_ = false;
  std::string old_;
};

long library_offset(int64_t t) {
  time_t tt = static_cast<time_t>(t);
  tm local{};
  localtime_r(&tt, &local);
  return local.tm_gmtoff;
}

// An empty string when both agree, else what differs.
std::string compare_at(int64_t t) {
  time_t tt = static_cast<time_t>(t);
  tm expected{};
  LocalTime got{};
  const bool library = localtime_r(&tt, &expected) != nullptr;
  const bool ours = local_time(t, &got);
  if (library != ours) return "t=" + std::to_string(t) + ": one of them failed";
  if (!library) return "";
  if (got.year != expected.tm_year + 1900 || got.month != expected.tm_mon + 1 || got.day != expected.tm_mday ||
      got.hour != expected.tm_hour || got.minute != expected.tm_min || got.second != expected.tm_sec) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "t=%lld: %lld-%02d-%02d %02d:%02d:%02d, localtime_r %d-%02d-%02d %02d:%02d:%02d",
                  static_cast<long long>(t), static_cast<long long>(got.year), got.month, got.day, got.hour,
                  got.minute, got.second, expected.tm_year + 1900, expected.tm_mon + 1, expected.tm_mday,
                  expected.tm_hour, expected.tm_min, expected.tm_sec);
    return text;
  }
  return "";
}

// Every instant the offset changes between start and end, to the second.
std::vector<int64_t> transitions(int64_t start, int64_t end) {
  std::vector<int64_t> found;
  constexpr int64_t STEP = 6 * 3600;
  long before = library_offset(start);
  for (int64_t t = start + STEP; t <= end; t += STEP) {
    long now = library_offset(t);
    if (now == before) continue;
    int64_t low = t - STEP;  // offset is before at low, now at high
    int64_t high = t;
    while (high - low > 1) {
      int64_t mid = low + (high - low) / 2;
      (library_offset(mid) == before ? low : high) = mid;
    }
    found.push_back(high);
    before = now;
  }
  return found;
}

constexpr int64_t FROM = -86400LL * 365 * 5;  // 1965
constexpr int64_t TO = 86400LL * 365 * 141;   // 2110

TEST(LocalTimeTest, AgreesWithLocaltimeAroundEveryTransition) {
  size_t zones = 0;
  for (const Zone& zone : ZONES) {
    if (zone.file != nullptr && access((std::string("/usr/share/zoneinfo/") + zone.file).c_str(), R_OK) != 0)
      continue;
    ++zones;
    TimeZone tz(zone.tz);
    std::vector<int64_t> changes = transitions(FROM, TO);
    if (std::string(zone.tz) != "UTC" && std::string(zone.tz) != "Asia/Kathmandu") {
      EXPECT_GT(changes.size(), 100u) << zone.tz << ": a zone with daylight time has transitions every year";
    }
    int failures = 0;
    for (int64_t change : changes) {
      // The seconds on either side, and the edges of the hours around it.
      for (int64_t t = change - 3; t <= change + 3 && failures < 5; ++t) {
        std::string error = compare_at(t);
        if (!error.empty()) ++failures;
        EXPECT_EQ(error, "") << zone.tz;
      }
      for (int64_t hour = change / 3600 * 3600 - 7200; hour <= change + 7200 && failures < 5; hour += 3600) {
        for (int64_t t : {hour - 1, hour, hour + 1, hour + 1799, hour + 1800}) {
          std::string error = compare_at(t);
          if (!error.empty()) ++failures;
          EXPECT_EQ(error, "") << zone.tz;
        }
      }
    }
    std::mt19937_64 random(20261225);
    std::uniform_int_distribution<int64_t> any(FROM, TO);
    for (int i = 0; i < 20000 && failures < 5; ++i) {
      std::string error = compare_at(any(random));
      if (!error.empty()) ++failures;
      EXPECT_EQ(error, "") << zone.tz;
    }
  }
  EXPECT_GE(zones, 3u);
}

// The same hours asked for in one zone and then in another: what was
// learnt of the first zone is not used for the second.
TEST(LocalTimeTest, FollowsAChangeOfZone) {
  const int64_t summer = 1719835200;  // 2024-07-01 12:00:00 UTC
  LocalTime berlin{};
  LocalTime new_york{};
  {
    TimeZone tz("CET-1CEST,M3.5.0,M10.5.0/3");
    ASSERT_TRUE(local_time(summer, &berlin));
    EXPECT_EQ(compare_at(summer), "");
  }
  {
    TimeZone tz("EST5EDT,M3.2.0,M11.1.0");
    ASSERT_TRUE(local_time(summer, &new_york));
    EXPECT_EQ(compare_at(summer), "");
  }
  EXPECT_EQ(berlin.hour, 14);
  EXPECT_EQ(new_york.hour, 8);
}

// Threads reading at once each get the library's answer.
TEST(LocalTimeTest, ThreadsAgreeWithLocaltime) {
  TimeZone tz("<+1030>-10:30<+11>-11,M10.1.0,M4.1.0");
  std::vector<int64_t> changes = transitions(0, 86400LL * 365 * 60);
  ASSERT_FALSE(changes.empty());
  std::vector<std::thread> threads;
  std::vector<int> failures(6, 0);
  for (size_t n = 0; n < failures.size(); ++n) {
    threads.emplace_back([&, n] {
      for (size_t i = n; i < changes.size(); i += 2)
        for (int64_t t = changes[i] - 1800; t <= changes[i] + 1800; t += 7)
          if (!compare_at(t).empty()) ++failures[n];
    });
  }
  for (std::thread& t : threads) t.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

}  // namespace
}  // namespace kivo::dos
