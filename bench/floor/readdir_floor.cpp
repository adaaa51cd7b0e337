// The floor under a directory listing: what reading a directory costs with
// nothing else done.  "getdents" calls getdents64 over the directory with a
// 1 MiB buffer and only counts the entries; "sort" also copies every name
// into one block and sorts them in byte order (std::sort of views), the
// least any list in name order has to do.  Prints the entry count, so that
// the work cannot be left out; the timing is left to whoever runs it.
//
// usage: readdir_floor getdents|sort DIRECTORY
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace {

constexpr size_t BUFFER = 1 << 20;

struct LinuxDirent64 {
  unsigned long long d_ino;
  long long d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || (std::strcmp(argv[1], "getdents") != 0 && std::strcmp(argv[1], "sort") != 0)) {
    std::fprintf(stderr, "usage: readdir_floor getdents|sort DIRECTORY\n");
    return 2;
  }
  const bool keep = std::strcmp(argv[1], "sort") == 0;
  int fd = open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(argv[2]);
    return 1;
  }
  std::unique_ptr<char[]> buffer(new char[BUFFER]);
  std::vector<char> names;
  std::vector<std::pair<size_t, size_t>> at;  // offset and length in names
  size_t count = 0;
  for (;;) {
    long n = syscall(SYS_getdents64, fd, buffer.get(), BUFFER);
    if (n < 0) {
      std::perror("getdents64");
      return 1;
    }
    if (n == 0) break;
    for (long pos = 0; pos < n;) {
      auto* d = reinterpret_cast<LinuxDirent64*>(buffer.get() + pos);
      pos += d->d_reclen;
      ++count;
      if (!keep) continue;
      size_t length = std::strlen(d->d_name);
      at.emplace_back(names.size(), length);
      names.insert(names.end(), d->d_name, d->d_name + length);
    }
  }
  close(fd);
  if (keep) {
    std::vector<std::string_view> views;
    views.reserve(at.size());
    for (auto [offset, length] : at) views.emplace_back(names.data() + offset, length);
    std::sort(views.begin(), views.end());
    std::printf("%zu entries, first %.*s\n", count, views.empty() ? 0 : static_cast<int>(views[0].size()),
                views.empty() ? "" : views[0].data());
  } else {
    std::printf("%zu entries\n", count);
  }
  return 0;
}
