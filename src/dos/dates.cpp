// FAT date and time words from the host's modification times (local time)
// and back.  FAT dates cover 1980-2107, so host times outside that range are
// clamped to its first and last representable minute.
//
// localtime_r takes a lock inside the C library on every call, and a large
// directory's metadata is read by several threads at once: local time is
// taken from localtime_r once per day of host time instead (a camera's
// photos spread over years, so an hour would be asked for nearly every
// file), with the day's offset from UTC, and the rest computed from that
// offset.  A day whose two ends have different offsets holds a time-zone
// transition; its times go to localtime_r one by one.  Each thread keeps its
// own cache, dropped when TZ changes, so no lock is shared.  A cache comes
// zeroed from calloc (an empty slot is all zeros), so only the pages of the
// days a directory's times fall on are ever touched: start-up on a small
// directory faults in a page or two instead of the whole table.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string>

#include "dos/dos_internal.h"

namespace kivo::dos {
namespace {

constexpr int64_t HOUR = 3600;
constexpr int64_t DAY = 86400;
constexpr size_t CACHED_DAYS = 8192;  // a power of two: 22 years

int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// Year, month and day of a day count from 1970-01-01 (proleptic Gregorian).
void civil_from_days(int64_t days, int64_t* year, int* month, int* day) {
  days += 719468;
  const int64_t era = floor_div(days, 146097);
  const int64_t of_era = days - era * 146097;
  const int64_t year_of_era = (of_era - of_era / 1460 + of_era / 36524 - of_era / 146096) / 365;
  const int64_t day_of_year = of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const int64_t mp = (5 * day_of_year + 2) / 153;
  *day = static_cast<int>(day_of_year - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = year_of_era + era * 400 + (*month <= 2 ? 1 : 0);
}

bool library_local_time(int64_t seconds, LocalTime* out) {
  const time_t t = static_cast<time_t>(seconds);
  if (static_cast<int64_t>(t) != seconds) return false;
  tm local{};
  if (localtime_r(&t, &local) == nullptr) return false;
  out->year = static_cast<int64_t>(local.tm_year) + 1900;
  out->month = local.tm_mon + 1;
  out->day = local.tm_mday;
  out->hour = local.tm_hour;
  out->minute = local.tm_min;
  out->second = local.tm_sec;
  return true;
}

// The UTC offset that holds through the whole day starting at start; false
// when the day holds a transition or the library cannot say.
bool offset_of_day(int64_t start, long* offset) {
  const time_t first = static_cast<time_t>(start);
  const time_t last = static_cast<time_t>(start + DAY - 1);
  if (static_cast<int64_t>(first) != start || static_cast<int64_t>(last) != start + DAY - 1) return false;
  tm a{};
  tm b{};
  if (localtime_r(&first, &a) == nullptr || localtime_r(&last, &b) == nullptr) return false;
  if (a.tm_gmtoff != b.tm_gmtoff || a.tm_isdst != b.tm_isdst) return false;
  // Seconds past the day's start must stay seconds past the local minute
  // as the offset says (a leap-second zone counts them otherwise).
  const int64_t local_first = start + a.tm_gmtoff;
  if (a.tm_sec != static_cast<int>(local_first - floor_div(local_first, 60) * 60)) return false;
  const int64_t local_last = start + DAY - 1 + b.tm_gmtoff;
  if (b.tm_sec != static_cast<int>(local_last - floor_div(local_last, 60) * 60)) return false;
  *offset = a.tm_gmtoff;
  return true;
}

// All zeros is an empty slot.
struct DaySlot {
  int64_t day;  // the day's number since the epoch, when filled
  int32_t offset;
  bool filled;
  bool steady;  // false: a transition inside, ask the library
};
static_assert(sizeof(DaySlot) == 16);

struct FreeSlots {
  void operator()(DaySlot* slots) const { std::free(slots); }
};

struct DayCache {
  std::string tz;  // TZ as it was when the cache was filled
  bool tz_set = false;
  std::unique_ptr<DaySlot[], FreeSlots> slots;
};

// The cache of this thread, emptied when TZ is no longer what it was.
DaySlot* day_cache() {
  thread_local DayCache cache;
  const char* tz = std::getenv("TZ");
  const bool set = tz != nullptr;
  if (!cache.slots || set != cache.tz_set || (set && cache.tz != tz)) {
    cache.tz_set = set;
    cache.tz = set ? tz : "";
    cache.slots.reset(static_cast<DaySlot*>(std::calloc(CACHED_DAYS, sizeof(DaySlot))));
  }
  return cache.slots.get();  // nullptr when memory ran out: the library then answers
}

}  // namespace

bool local_time(int64_t seconds, LocalTime* out) {
  const int64_t day = floor_div(seconds, DAY);
  DaySlot* const slots = day_cache();
  if (slots == nullptr) return library_local_time(seconds, out);
  DaySlot& slot = slots[static_cast<uint64_t>(day) & (CACHED_DAYS - 1)];
  if (!slot.filled || slot.day != day) {
    if (day > INT64_MAX / DAY - 1 || day < INT64_MIN / DAY + 1) return library_local_time(seconds, out);
    long offset = 0;
    slot.day = day;
    slot.filled = true;
    slot.steady = offset_of_day(day * DAY, &offset) && offset >= INT32_MIN && offset <= INT32_MAX;
    slot.offset = static_cast<int32_t>(slot.steady ? offset : 0);
  }
  if (!slot.steady) return library_local_time(seconds, out);
  const int64_t local = seconds + slot.offset;
  const int64_t days = floor_div(local, DAY);
  const int64_t in_day = local - days * DAY;
  civil_from_days(days, &out->year, &out->month, &out->day);
  out->hour = static_cast<int>(in_day / HOUR);
  out->minute = static_cast<int>(in_day % HOUR / 60);
  out->second = static_cast<int>(in_day % 60);
  return true;
}

void fat_date_time(int64_t seconds, uint16_t* date, uint16_t* time) {
  LocalTime local{};
  if (!local_time(seconds, &local) || local.year < 1980) {
    *date = static_cast<uint16_t>((1 << 5) | 1);
    *time = 0;
    return;
  }
  if (local.year > 2107) {
    *date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    *time = static_cast<uint16_t>((23 << 11) | (58 << 5));
    return;
  }
  *date = static_cast<uint16_t>(((local.year - 1980) << 9) | (local.month << 5) | local.day);
  *time = static_cast<uint16_t>((local.hour << 11) | (local.minute << 5) | (local.second / 2));
}
bool fat_date_exists(uint16_t date, uint16_t time) {
  const int year = 1980 + (date >> 9);
  const int month = (date >> 5) & 0x0F;
  const int day = date & 0x1F;
  static constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  const int last = DAYS[month - 1] + (month == 2 && leap ? 1 : 0);
  return day <= last && (time >> 11) <= 23 && ((time >> 5) & 0x3F) <= 59;
}

int64_t host_time_from_fat(uint16_t date, uint16_t time) {
  tm local{};
  local.tm_year = 80 + (date >> 9);
  local.tm_mon = ((date >> 5) & 0x0F) - 1;
  local.tm_mday = date & 0x1F;
  local.tm_hour = time >> 11;
  local.tm_min = (time >> 5) & 0x3F;
  local.tm_sec = 0;
  local.tm_isdst = -1;
  return static_cast<int64_t>(mktime(&local));
}

}  // namespace kivo::dos
