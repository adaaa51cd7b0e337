// Chooses the data directory once: a binary inside the build tree reads the
// source tree's data folder, any other binary the installed one.  The three
// directories come from the build (KIVO_INSTALLED_DATA_DIR and the like).
// The one beside the program is found from where it runs.
#include "profile/data_directory.h"

#include <filesystem>
#include <system_error>

namespace kivo {

std::string choose_data_directory(const std::string& executable, const std::string& build_dir,
                                  const std::string& source_dir, const std::string& installed_dir) {
  std::string build = build_dir;
  while (build.size() > 1 && build.back() == '/') build.pop_back();
  // "/src/build" holds "/src/build/kivo" but not "/src/build-asan/kivo".
  bool inside = !build.empty() && executable.size() > build.size() &&
                executable.compare(0, build.size(), build) == 0 &&
                (build == "/" || executable[build.size()] == '/');
  return inside ? source_dir : installed_dir;
}

namespace {

std::string running_program() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).string();
}

std::string override_dir;

const std::string& chosen_data_directory() {
  static const std::string chosen = [] {
    std::error_code error;
    std::filesystem::path exe = running_program();
    std::filesystem::path build = std::filesystem::weakly_canonical(KIVO_BUILD_DIR, error);
    if (error) build = KIVO_BUILD_DIR;
    return choose_data_directory(exe.string(), build.string(), KIVO_SOURCE_DATA_DIR, KIVO_INSTALLED_DATA_DIR);
  }();
  return chosen;
}

}  // namespace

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
    // A program in its build tree reads the source tree's data alone.
    if (chosen_data_directory() == KIVO_SOURCE_DATA_DIR) return std::string();
    std::string dir = data_directory_beside(running_program());
    std::string configured = chosen_data_directory();
    while (configured.size() > 1 && configured.back() == '/') configured.pop_back();
    return dir == configured ? std::string() : dir;
  }();
  return beside;
}

const std::string& data_directory() { return override_dir.empty() ? chosen_data_directory() : override_dir; }

}  // namespace kivo
