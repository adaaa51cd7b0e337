// The host side of DOS names for the parts that talk to the host itself:
// the host path of a DOS path, and a command-line host path (or pattern in
// an existing directory) in its DOS form under the drive whose root holds it.
#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "core/char_class.h"
#include "dos/dos.h"
#include "dos/dos_internal.h"

namespace kivo {

using namespace dos;

std::string dos_host_path(const char* dos_path) {
  if (dos_path == nullptr) return "";
  size_t length = std::strlen(dos_path);
  bool names_directory = length > 0 && (dos_path[length - 1] == '\\' || dos_path[length - 1] == '/' ||
                                        (length == 2 && dos_path[1] == ':'));
  if (names_directory) {
    int drive = 0;
    std::string host;
    std::string dos_form;
    if (resolve_directory(dos_path, &drive, &host, &dos_form) != DOS_OK) return "";
    return host.back() == '/' ? host : host + "/";
  }
  Resolved r;
  if (resolve_path(dos_path, true, &r) != DOS_OK || !r.found) return "";
  return r.host_path;
}

bool dos_same_directory(const char* dos_directory, const char* other) {
  const std::string a = dos_host_path(dos_directory);
  const std::string b = dos_host_path(other);
  struct stat sa {};
  struct stat sb {};
  if (a.empty() || b.empty() || stat(a.c_str(), &sa) != 0 || stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

std::string dos_path_from_host(const char* argument) {
  if (argument == nullptr || std::strchr(argument, '/') == nullptr) return "";
  std::string arg(argument);
  char resolved[PATH_MAX];
  std::string pattern;
  struct stat st {};
  std::string canonical;
  if (stat(arg.c_str(), &st) == 0) {
    if (realpath(arg.c_str(), resolved) == nullptr) return "";
    canonical = resolved;
  } else {
    // A pattern in an existing directory.
    size_t slash = arg.rfind('/');
    pattern = arg.substr(slash + 1);
    if (pattern.empty() || pattern.find_first_of("*?") == std::string::npos) return "";
    std::string dir = slash == 0 ? "/" : arg.substr(0, slash);
    if (stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || realpath(dir.c_str(), resolved) == nullptr)
      return "";
    canonical = resolved;
  }
  int drive = 0;
  std::vector<std::string> parts;
  if (!dos_form_of_host(canonical, &drive, &parts)) return "";
  std::string dos(1, static_cast<char>('A' + drive));
  dos += ":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) dos += '\\';
    dos += parts[i];
  }
  if (!pattern.empty()) {
    if (!parts.empty()) dos += '\\';
    for (char c : pattern) dos += ascii_upper(c);
  }
  return dos;
}

}  // namespace kivo

namespace kivo::dos {

std::string parent_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace kivo::dos
