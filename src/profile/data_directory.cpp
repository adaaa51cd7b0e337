// Chooses the data directory once: a binary inside its build tree reads the
// source tree's data folder, any other binary the installed one.  The build
// tree is told by a marker file that the build writes beside its binaries
// (kivo-source-data, naming the source tree's data folder), so that no build
// path is compiled into the program a packager installs.  The one beside the
// program is found from where it runs.
#include "profile/data_directory.h"

#include <filesystem>
#include <system_error>

#include "dos/dos.h"

namespace kivo {

namespace {

constexpr const char* BUILD_TREE_MARKER = "kivo-source-data";

std::string running_program() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

// The marker's first line, when the file is one its reader may trust: a
// marker another user could have written would choose the files (the
// profile's start-up command among them) that this program reads.
std::string trusted_marker_line(const std::string& path) {
  uint16_t handle = 0;
  if (dos_open_host_read(path.c_str(), &handle) != DOS_OK) return "";
  std::string text;
  if (dos_file_is_trusted(handle)) {
    char buffer[512];
    uint16_t done = 0;
    if (dos_read(handle, buffer, sizeof buffer, &done) == DOS_OK) text.assign(buffer, done);
  }
  dos_close(handle);
  return text.substr(0, text.find('\n'));
}

std::string override_dir;
bool in_build_tree = false;

const std::string& chosen_data_directory() {
  static const std::string chosen = [] {
    std::string source = build_tree_data_directory(running_program());
    in_build_tree = !source.empty();
    return in_build_tree ? source : std::string(KIVO_INSTALLED_DATA_DIR);
  }();
  return chosen;
}

}  // namespace

std::string build_tree_data_directory(const std::string& executable) {
  std::filesystem::path exe(executable);
  if (!exe.is_absolute() || !exe.has_parent_path()) return "";
  std::string dir = trusted_marker_line((exe.parent_path() / BUILD_TREE_MARKER).string());
  if (dir.empty() || dir.front() != '/') return "";
  std::error_code error;
  if (!std::filesystem::is_directory(dir, error)) return "";
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  return dir;
}

void set_data_directory(const std::string& dir) { override_dir = dir; }

std::string data_directory_beside(const std::string& executable) {
  std::filesystem::path exe(executable);
  if (!exe.is_absolute() || !exe.has_parent_path()) return "";
  std::filesystem::path beside = (exe.parent_path() / ".." / "share" / "kivo").lexically_normal();
  std::string text = beside.string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

const std::string& data_directory_beside_program() {
  static const std::string beside = [] {
    std::string configured = chosen_data_directory();
    // A program in its build tree reads the source tree's data alone.
    if (in_build_tree) return std::string();
    std::string dir = data_directory_beside(running_program());
    while (configured.size() > 1 && configured.back() == '/') configured.pop_back();
    return dir == configured ? std::string() : dir;
  }();
  return beside;
}

const std::string& data_directory() { return override_dir.empty() ? chosen_data_directory() : override_dir; }

}  // namespace kivo
