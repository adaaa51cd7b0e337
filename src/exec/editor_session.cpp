// The editor session behind the v built-in.  The temporary file is made by
// mkstemps (a new file, mode 600, never one that someone placed there) and
// read back by its name, not its descriptor: editors that save by writing
// a new file and renaming it over the old one leave the name on the new
// file.  The file is removed on every way out.
#include "exec/editor_session.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "console/console.h"
#include "core/message_codes.h"
#include "core/state.h"
#include "core/descriptor_io.h"
#include "exec/shell_spawn.h"
#include "exec/substitutions.h"
#include "profile/locate_file.h"

namespace kivo {
namespace {

constexpr int COLOUR_COMMANDS = 2;

// The edited file, refused when it is not a regular file any more (an
// editor never leaves a device or a link to one) or has grown beyond any
// list's lines.
bool read_back(const std::string& path, std::string* out) {
  constexpr off_t LIMIT = off_t{1} << 30;
  const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > LIMIT) {
    close(fd);
    return false;
  }
  out->clear();
  char buffer[65536];
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      close(fd);
      return false;
    }
    if (n == 0) break;
    out->append(buffer, static_cast<size_t>(n));
    if (static_cast<off_t>(out->size()) > LIMIT) {
      close(fd);
      return false;
    }
  }
  close(fd);
  return true;
}

std::string temporary_directory() {
  const char* dir = find_environment_variable("TMPDIR");
  if (dir != nullptr && dir[0] == '/') return dir;
  return "/tmp";
}

// The terminal's normal screen, cleared, as the first command of a batch
// gets it; the list comes back without a hold afterwards.
void editor_screen_starts() {
  scr_begin_commands();
  console.current_attr = profile.colour_table[COLOUR_COMMANDS];
  scr_goto(0, 0);
  scr_clear();
  scr_place_cursor();
  scr_child_starts();
}

void editor_screen_ends() {
  scr_child_ended();
  // Whatever the editor left is its own screen's: nothing to hold for.
  scr_goto(0, 0);
  scr_clear();
  scr_end_commands();
  ++display.repaint_all;
}

}  // namespace

std::string editor_command() {
  for (const char* name : {"VISUAL", "EDITOR"}) {
    const char* value = find_environment_variable(name);
    if (value == nullptr) continue;
    std::string text(value);
    if (text.find_first_not_of(" \t") != std::string::npos) return text;
  }
  return "vi";
}

int edit_in_editor(const std::string& text, std::string* edited) {
  std::string path = temporary_directory();
  if (path.back() != '/') path += '/';
  path += "kivo-XXXXXX.txt";
  const int fd = mkstemps(path.data(), 4);
  if (fd < 0) return ERR_DISK_IO;
  fchmod(fd, S_IRUSR | S_IWUSR);
  const bool written = write_all(fd, text);
  if (close(fd) != 0 || !written) {
    unlink(path.c_str());
    return ERR_DISK_IO;
  }
  const std::string command = editor_command() + " " + shell_quoted(path);
  editor_screen_starts();
  const int status = run_in_place("/bin/sh", command.c_str());
  editor_screen_ends();
  int result = status;
  if (status == 0 && !read_back(path, edited)) result = ERR_DISK_IO;
  unlink(path.c_str());
  return result;
}

}  // namespace kivo
