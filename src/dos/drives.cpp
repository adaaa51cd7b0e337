// Drives: letters mapped to host directories (KIVO_DRIVES, "D=/mnt/usb;E=/srv"
// with C: the host root unless mapped), the current drive, each drive's
// current directory in DOS form, and the host working directory, which always
// follows the current drive's current directory so that children start there.
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/char_class.h"
#include "dos/dos.h"
#include "dos/dos_internal.h"

namespace kivo::dos {
namespace {

std::string roots[DRIVE_COUNT];
std::string directories[DRIVE_COUNT];
int current = 2;

// A root as a canonical absolute path without a trailing slash.
std::string canonical_root(const std::string& path) {
  char resolved[PATH_MAX];
  if (realpath(path.c_str(), resolved) != nullptr) return resolved;
  if (path.empty() || path[0] != '/') return "";
  std::string s = path;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

void read_drive_map() {
  for (auto& r : roots) r.clear();
  for (auto& d : directories) d.clear();
  roots[2].assign(1, '/');
  const char* map = std::getenv("KIVO_DRIVES");
  if (map == nullptr) return;
  std::string text(map);
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(';', start);
    if (end == std::string::npos) end = text.size();
    std::string item = text.substr(start, end - start);
    start = end + 1;
    if (item.size() < 3 || item[1] != '=') continue;
    char letter = item[0];
    letter = ascii_upper(letter);
    if (letter < 'A' || letter > 'Z') continue;
    std::string root = canonical_root(item.substr(2));
    if (!root.empty()) roots[letter - 'A'] = root;
  }
}

// The host working directory follows the current drive's directory.
void follow_working_directory() {
  std::string host;
  if (host_of_dos_directory(current, directories[current], &host) != DOS_OK) return;
  if (chdir(host.c_str()) != 0) return;
}

void take_working_directory() {
  current = 2;
  char cwd[PATH_MAX];
  if (getcwd(cwd, sizeof cwd) == nullptr) return;
  int drive = 0;
  std::vector<std::string> parts;
  if (!dos_form_of_host(cwd, &drive, &parts)) {
    // Not under any root, or a name on the way cannot be read: the current
    // drive is still the one whose root holds it, at its root.
    std::string path(cwd);
    size_t best = 0;
    for (int d = 0; d < DRIVE_COUNT; ++d) {
      const std::string& r = roots[d];
      if (r.empty()) continue;
      bool holds = r == "/" || path == r || path.compare(0, r.size() + 1, r + "/") == 0;
      if (holds && r.size() >= best) {
        best = r.size();
        current = d;
      }
    }
    // Children must start where the list says they are.
    follow_working_directory();
    return;
  }
  current = drive;
  std::string dos;
  for (const auto& p : parts) {
    if (!dos.empty()) dos += '\\';
    dos += p;
  }
  if (dos.size() <= DOS_DIRECTORY_LIMIT) {
    directories[drive] = dos;
  } else {
    follow_working_directory();  // deeper than DOS can name: the drive's root
  }
}

}  // namespace

const std::string& drive_root(int drive) {
  static const std::string none;
  return (drive >= 0 && drive < DRIVE_COUNT) ? roots[drive] : none;
}

int current_drive() { return current; }

const std::string& drive_directory(int drive) {
  static const std::string none;
  return (drive >= 0 && drive < DRIVE_COUNT) ? directories[drive] : none;
}

void set_drive_directory(int drive, const std::string& dos_dir) {
  if (drive >= 0 && drive < DRIVE_COUNT) directories[drive] = dos_dir;
}

void reset_file_handles();
void reset_find_state();

}  // namespace kivo::dos

namespace kivo {

using namespace dos;

void dos_init() {
  clear_directory_cache();
  reset_replacements();
  reset_file_handles();
  reset_find_state();
  read_drive_map();
  take_working_directory();
  ok();
}

uint8_t dos_get_current_drive() {
  ok();
  return static_cast<uint8_t>(current);
}

uint8_t dos_select_disk(uint8_t drive) {
  if (drive < DRIVE_COUNT && !roots[drive].empty()) {
    current = drive;
    follow_working_directory();
    ok();
  } else {
    fail(DOS_INVALID_DRIVE);
  }
  return DRIVE_COUNT;
}

uint16_t dos_get_current_directory(uint8_t drive, char* buffer) {
  int d = drive == 0 ? current : drive - 1;
  if (d < 0 || d >= DRIVE_COUNT || roots[d].empty()) return fail(DOS_INVALID_DRIVE);
  std::memcpy(buffer, directories[d].c_str(), directories[d].size() + 1);
  return ok();
}

uint16_t dos_change_directory(const char* path) {
  if (path == nullptr || path[0] == '\0') return fail(DOS_PATH_NOT_FOUND);
  int drive = 0;
  std::string host;
  std::string dos_form;
  uint16_t e = resolve_directory(path, &drive, &host, &dos_form);
  if (e != DOS_OK) return fail(e);
  if (dos_form.size() > DOS_DIRECTORY_LIMIT) return fail(DOS_PATH_NOT_FOUND);
  if (drive == current && chdir(host.c_str()) != 0) return fail(error_from_errno(errno, DOS_PATH_NOT_FOUND));
  directories[drive] = dos_form;
  return ok();
}

std::string dos_drive_root(char letter) {
  letter = ascii_upper(letter);
  if (letter < 'A' || letter > 'Z') return "";
  return roots[letter - 'A'];
}

}  // namespace kivo
