// Placeholder until the host file services land: every call fails cleanly.
#include "dos/dos.h"
#include "startup/state.h"

namespace kivo {
namespace {
FindBuffer default_dta;
FindBuffer* dta = &default_dta;
// Stores the code and hands it back, so the return value and last_dos_error agree; a code of 0
// records success.
uint16_t fail(uint16_t e) { last_dos_error = e; return e; }
}  // namespace
void dos_init() {}
// Drives count from 0 for A:, so 2 is C:.
uint8_t dos_get_current_drive() { last_dos_error = 0; return 2; }
// Returns a drive count, not a status; the argument is ignored, so the current drive stays 2.
uint8_t dos_select_disk(uint8_t) { last_dos_error = 0; return 26; }
// An empty string means the root directory, and fail(0) reports success.
uint16_t dos_get_current_directory(uint8_t, char* b) { b[0] = 0; return fail(0); }
uint16_t dos_change_directory(const char*) { return fail(DOS_PATH_NOT_FOUND); }
uint16_t dos_get_file_attributes(const char*, uint16_t*) { return fail(DOS_FILE_NOT_FOUND); }
uint16_t dos_set_file_attributes(const char*, uint16_t) { return fail(DOS_FILE_NOT_FOUND); }
FindBuffer* dos_get_dta() { return dta; }
// Only the pointer is kept, so the caller's buffer must outlive its use through dos_get_dta.
void dos_set_dta(FindBuffer* d) { dta = d; }
uint16_t dos_find_first(const char*, uint16_t) { return fail(DOS_NO_MORE_FILES); }
uint16_t dos_find_next() { return fail(DOS_NO_MORE_FILES); }
// The handle is not written, so callers must test the result first.
uint16_t dos_open(const char*, uint8_t, uint16_t*) { return fail(DOS_FILE_NOT_FOUND); }
uint16_t dos_create(const char*, uint16_t, uint16_t*) { return fail(DOS_ACCESS_DENIED); }
uint16_t dos_create_unique(char*, uint16_t, uint16_t*) { return fail(DOS_ACCESS_DENIED); }
uint16_t dos_read(uint16_t, void*, uint16_t, uint16_t*) { return fail(DOS_INVALID_HANDLE); }
uint16_t dos_write(uint16_t, const void*, uint16_t, uint16_t*) { return fail(DOS_INVALID_HANDLE); }
uint16_t dos_close(uint16_t) { return fail(DOS_INVALID_HANDLE); }
uint16_t dos_delete(const char*) { return fail(DOS_FILE_NOT_FOUND); }
uint16_t dos_rename(const char*, const char*) { return fail(DOS_FILE_NOT_FOUND); }
uint16_t dos_set_file_date_time(uint16_t, uint16_t, uint16_t) { return fail(DOS_INVALID_HANDLE); }
// An empty string is the only failure signal here; last_dos_error keeps its earlier value.
std::string dos_host_path(const char*) { return ""; }
std::string dos_drive_root(char) { return ""; }
std::string dos_path_from_host(const char*) { return ""; }
}  // namespace kivo
