// Chooses the data directory once: a binary inside the build tree reads the
// source tree's data folder, any other binary the installed one.  The three
// directories come from the build (KIVO_INSTALLED_DATA_DIR and the like).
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
std::string override_dir;
}  // namespace

void set_data_directory(const std::string& dir) { override_dir = dir; }

const std::string& data_directory() {
  if (!override_dir.empty()) return override_dir;
  static const std::string chosen = [] {
    std::error_code error;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    std::filesystem::path build = std::filesystem::weakly_canonical(KIVO_BUILD_DIR, error);
    if (error) build = KIVO_BUILD_DIR;
    return choose_data_directory(exe.string(), build.string(), KIVO_SOURCE_DATA_DIR, KIVO_INSTALLED_DATA_DIR);
  }();
  return chosen;
}

}  // namespace kivo
