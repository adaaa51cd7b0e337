// The search for the profile and the help file.  First the name itself, then
// the one directory in KIVO, then each directory of PATH (split at ':'),
// each candidate being the directory, a '/' unless it ends with one, and the
// name; a directory text and name of more than 140 characters end that part
// of the search.  After it come the user's configuration directory
// ($XDG_CONFIG_HOME/kivo, or ~/.config/kivo), the data directory, where the
// help file and a sample profile are installed, and last the data directory
// beside the running program, for an install placed elsewhere.
//
// Files are opened for reading only: an installed profile belongs to root,
// and a read-only file is as good a profile as any.  A name may be a host
// path or a DOS one; a DOS name is also looked up through a directory's 8.3
// view when the directory lies on a drive, so that «-pKIVO.PRO» finds
// kivo.pro.
//
// The profile's search passes over a file the user cannot trust (another
// user's, or one others may write): its statements run commands, and a
// kivo.pro left in a shared directory must not run them for whoever starts
// kivo there.
#include "profile/locate_file.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>
#include <vector>

#include "dos/dos.h"
#include "profile/data_directory.h"

namespace kivo {
namespace {

// Directory text and file name together, as a DOS path could hold them.
constexpr size_t CANDIDATE_ROOM = 140;

std::vector<std::string> refused;

// The open file, or -1 (closed again, and its path kept among the refused)
// when it must be trusted and is not.
int accepted(uint16_t handle, bool trusted_only, const std::string& path) {
  if (!trusted_only || dos_file_is_trusted(handle)) return handle;
  dos_close(handle);
  if (std::find(refused.begin(), refused.end(), path) == refused.end()) refused.push_back(path);
  return -1;
}

int open_host_file(const std::string& host_path, bool trusted_only) {
  uint16_t handle = 0;
  if (dos_open_host_read(host_path.c_str(), &handle) != DOS_OK) return -1;
  std::error_code error;
  const std::filesystem::path whole = std::filesystem::absolute(host_path, error).lexically_normal();
  return accepted(handle, trusted_only, error ? host_path : whole.string());
}

int open_dos_file(const std::string& dos_path, bool trusted_only) {
  uint16_t handle = 0;
  if (dos_open(dos_path.c_str(), 0, &handle) != DOS_OK) return -1;
  const std::string host = dos_host_path(dos_path.c_str());
  return accepted(handle, trusted_only, host.empty() ? dos_path : host);
}

bool is_plain_name(const char* name) { return std::strpbrk(name, "/\\:") == nullptr && name[0] != '\0'; }

int open_in_directory(std::string_view dir, const char* name, bool trusted_only) {
  std::string candidate(dir);
  if (candidate.empty() || candidate.back() != '/') candidate += '/';
  candidate += name;
  int handle = open_host_file(candidate, trusted_only);
  if (handle >= 0 || !is_plain_name(name)) return handle;
  std::string dos_dir = dos_path_from_host(dir.empty() ? "/" : std::string(dir).c_str());
  if (dos_dir.empty()) return -1;
  if (dos_dir.back() != '\\') dos_dir += '\\';
  return open_dos_file(dos_dir + name, trusted_only);
}

// The name as given, relative to the working directory unless it names its
// own: as a host path, then as a DOS path.
int open_name_itself(const char* name, bool trusted_only) {
  int handle = open_host_file(name, trusted_only);
  return handle >= 0 ? handle : open_dos_file(name, trusted_only);
}

// KIVO, then PATH.  Returns the handle, or -1 when the search failed.
int search_kivo_and_path(const char* name, bool trusted_only) {
  size_t name_length = std::strlen(name);
  if (const char* kivo = find_environment_variable("KIVO")) {
    if (std::strlen(kivo) + name_length > CANDIDATE_ROOM) return -1;
    int handle = open_in_directory(kivo, name, trusted_only);
    if (handle >= 0) return handle;
  }
  const char* path = find_environment_variable("PATH");
  if (path == nullptr) return -1;
  std::string_view rest(path);
  while (true) {
    size_t colon = rest.find(':');
    std::string_view element = rest.substr(0, colon);
    if (element.size() + name_length > CANDIDATE_ROOM) return -1;
    int handle = open_in_directory(element, name, trusted_only);
    if (handle >= 0) return handle;
    if (colon == std::string_view::npos) return -1;
    rest.remove_prefix(colon + 1);
  }
}

// $XDG_CONFIG_HOME/kivo when that is an absolute path, else ~/.config/kivo;
// "" when neither can be named.
std::string user_config_directory() {
  const char* xdg = find_environment_variable("XDG_CONFIG_HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/kivo";
  const char* home = find_environment_variable("HOME");
  if (home != nullptr && home[0] != '\0') return std::string(home) + "/.config/kivo";
  return "";
}

}  // namespace

int locate_file_with_data_directories(const char* name, const std::string& data_dir, const std::string& beside_dir,
                                      bool trusted_only) {
  if (trusted_only) refused.clear();
  if (name == nullptr) return -1;
  int handle = open_name_itself(name, trusted_only);
  if (handle < 0) handle = search_kivo_and_path(name, trusted_only);
  if (handle >= 0) return handle;
  std::string config = user_config_directory();
  if (!config.empty() && (handle = open_in_directory(config, name, trusted_only)) >= 0) return handle;
  if (!data_dir.empty() && (handle = open_in_directory(data_dir, name, trusted_only)) >= 0) return handle;
  if (!beside_dir.empty() && (handle = open_in_directory(beside_dir, name, trusted_only)) >= 0) return handle;
  return -1;
}

int locate_file_with_data_directory(const char* name, const std::string& data_dir, bool trusted_only) {
  return locate_file_with_data_directories(name, data_dir, "", trusted_only);
}

int locate_file(const char* name) {
  return locate_file_with_data_directories(name, data_directory(), data_directory_beside_program());
}

int locate_trusted_file(const char* name) {
  return locate_file_with_data_directories(name, data_directory(), data_directory_beside_program(), true);
}

const std::vector<std::string>& files_refused_for_trust() { return refused; }

const char* find_environment_variable(const char* name) {
  // getenv compares the whole name, case included, and stops at the first
  // entry: «MYPATH=X» is never PATH, nor is a value holding «PATH=».
  if (name == nullptr || name[0] == '\0' || std::strchr(name, '=') != nullptr) return nullptr;
  return std::getenv(name);
}

}  // namespace kivo
