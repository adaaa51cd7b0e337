// FAT date and time words from the host's modification times (local time)
// and back.  FAT dates cover 1980-2107, so host times outside that range are
// clamped to its first and last representable minute.
#include <ctime>

#include "dos/dos_internal.h"

namespace kivo::dos {

void fat_date_time(int64_t seconds, uint16_t* date, uint16_t* time) {
  time_t t = static_cast<time_t>(seconds);
  tm local{};
  if (localtime_r(&t, &local) == nullptr || local.tm_year + 1900 < 1980) {
    *date = static_cast<uint16_t>((1 << 5) | 1);
    *time = 0;
    return;
  }
  if (local.tm_year + 1900 > 2107) {
    *date = static_cast<uint16_t>((127 << 9) | (12 << 5) | 31);
    *time = static_cast<uint16_t>((23 << 11) | (58 << 5));
    return;
  }
  *date = static_cast<uint16_t>(((local.tm_year + 1900 - 1980) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  *time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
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
