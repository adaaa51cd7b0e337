// The date and time step of applying changes: both are always written,
// whichever was edited, as the file's modification time.  Two-digit years
// read with the pivot 80 (80-99 are 1980-1999, 00-79 are 2000-2079), so a
// file from 2001 can be changed; a day that its month does not have (31
// February) is refused rather than rolled over into the next month.  A
// read-only file cannot be opened for writing, so its date stays.
#include "core/message_codes.h"
#include "dos/dos.h"
#include "edit/apply_changes.h"
#include "edit/entry_names.h"
#include "core/entries.h"

namespace kivo {
namespace {

// A packed BCD byte within [low, high]; -1 when it is not one.
int bcd_value(uint8_t byte, int low, int high) {
  const int tens = byte >> 4;
  const int units = byte & 0x0F;
  if (tens > 9 || units > 9) return -1;
  const int value = tens * 10 + units;
  return value >= low && value <= high ? value : -1;
}

bool leap_year(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int days_in_month(int year, int month) {
  static constexpr int DAYS[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return DAYS[month - 1] + (month == 2 && leap_year(year) ? 1 : 0);
}

// The FAT words of the entry's date and time, or the error its bytes give,
// checked in the order year, month, day, hour, minute.
int fat_words(const FileEntry& entry, uint16_t* date, uint16_t* time) {
  const int two_digits = bcd_value(entry.year, 0, 99);
  const int month = bcd_value(entry.month, 1, 12);
  const int day = bcd_value(entry.day, 1, 31);
  if (two_digits < 0 || month < 0 || day < 0) return ERR_INVALID_DATE_CHANGE;
  const int year = two_digits >= 80 ? 1900 + two_digits : 2000 + two_digits;
  if (day > days_in_month(year, month)) return ERR_INVALID_DATE_CHANGE;
  const int hour = bcd_value(entry.hour, 0, 23);
  const int minute = bcd_value(entry.minute, 0, 59);
  if (hour < 0 || minute < 0) return ERR_INVALID_TIME_CHANGE;
  *date = static_cast<uint16_t>((year - 1980) * 512 + month * 32 + day);
  *time = static_cast<uint16_t>(hour * 2048 + minute * 32);
  return 0;
}

uint8_t bcd(int value) { return static_cast<uint8_t>((value / 10) << 4 | (value % 10)); }

void show_disk_date_time(FileEntry& entry, uint16_t date, uint16_t time) {
  entry.year = entry.disk_date[0] = bcd(((date >> 9) + 80) % 100);
  entry.month = entry.disk_date[1] = bcd((date >> 5) & 0x0F);
  entry.day = entry.disk_date[2] = bcd(date & 0x1F);
  entry.hour = entry.disk_time[0] = bcd(time >> 11);
  entry.minute = entry.disk_time[1] = bcd((time >> 5) & 0x3F);
  entry.date_changed = 0;
  entry.time_changed = 0;
  entry.repaint = 1;
}

int refuse(Handle handle, int code) {
  set_entry_message(handle, code);
  return code;
}

}  // namespace

int apply_date_time(Handle handle) {
  FileEntry& entry = entry_at(handle);
  uint16_t date = 0;
  uint16_t time = 0;
  if (int error = fat_words(entry, &date, &time); error != 0) return refuse(handle, error);
  char full_name[FULL_NAME_ROOM];
  build_disk_name(entry, full_name);
  uint16_t file = 0;
  if (dos_open(full_name, 2, &file) != DOS_OK) return refuse(handle, ERR_CANNOT_ALTER_DATE_TIME);
  const uint16_t set = dos_set_file_date_time(file, date, time);
  // The line shows the date and time on disk, whatever the store made of
  // the change.
  uint16_t disk_date = 0;
  uint16_t disk_time = 0;
  const bool known = dos_get_file_date_time(file, &disk_date, &disk_time) == DOS_OK;
  dos_close(file);
  if (known) show_disk_date_time(entry, disk_date, disk_time);
  if (set != DOS_OK) return refuse(handle, ERR_CANNOT_ALTER_DATE_TIME);
  entry.date_changed = 0;
  entry.time_changed = 0;
  entry.repaint = 1;
  return 0;
}

}  // namespace kivo
