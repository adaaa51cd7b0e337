// The floor under a directory listing: what reading a directory costs with
// nothing else done.  "getdents" calls getdents64 over the directory with a
// 1 MiB buffer and only counts the entries; "sort" also copies every name
// into one block and sorts them in byte order (std::sort of views), the
// least any list in name order has to do.
//
// --stat THREADS is the floor of a list in date order: after the read and
// the copy, THREADS threads (the caller among them) statx every name from a
// shared index, with the flag and mask kivo's metadata readers use, and the
// names are then sorted by modification time (name order within a second's
// ties, as a stable list would show them).  --xattr adds, per name, the read
// of the stored DOS attributes that kivo's readers make beside the statx
// (getxattrat by the directory, else getxattr by the whole path), so that
// the work kivo does per entry can be told from the work a date needs.
//
// Prints the entry count, so that the work cannot be left out; the timing
// is left to whoever runs it.
//
// usage: readdir_floor [--stat THREADS [--xattr]] getdents|sort DIRECTORY
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

constexpr size_t BUFFER = 1 << 20;
// Names a thread takes from the shared index at once: kivo's readers take
// runs of 128 too.
constexpr size_t CHUNK = 128;

struct LinuxDirent64 {
  unsigned long long d_ino;
  long long d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[];
};

#if defined(__NR_getxattrat)
constexpr long GETXATTRAT = __NR_getxattrat;
#elif defined(__x86_64__) || defined(__aarch64__) || defined(__riscv)
constexpr long GETXATTRAT = 464;
#else
constexpr long GETXATTRAT = -1;
#endif
struct XattrArgs {
  uint64_t value;
  uint32_t size;
  uint32_t flags;
};

struct Dated {
  long long seconds;
  unsigned nanoseconds;
  uint32_t index;
};

struct StatJob {
  int dirfd;
  const char* directory;
  bool xattr;
  const std::vector<char>* names;
  const std::vector<std::pair<size_t, size_t>>* at;
  std::vector<Dated>* dated;
  std::atomic<size_t> next{0};
  std::atomic<size_t> failed{0};
  std::atomic<bool> xattrat_missing{GETXATTRAT < 0};
};

void read_xattr(StatJob& job, const char* name) {
  char value[512];
  if (!job.xattrat_missing.load(std::memory_order_relaxed)) {
    XattrArgs args{reinterpret_cast<uintptr_t>(value), sizeof value, 0};
    long n = syscall(GETXATTRAT, job.dirfd, name, 0, "user.DOSATTRIB", &args, sizeof args);
    if (n >= 0 || (errno != ENOSYS && errno != EINVAL && errno != EPERM)) return;
    job.xattrat_missing.store(true, std::memory_order_relaxed);
  }
  std::string path = std::string(job.directory) + "/" + name;
  getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
}

void stat_names(StatJob& job) {
  const size_t count = job.at->size();
  const unsigned mask = STATX_TYPE | STATX_MODE | STATX_MTIME | STATX_SIZE;
  for (;;) {
    size_t begin = job.next.fetch_add(CHUNK, std::memory_order_relaxed);
    if (begin >= count) return;
    size_t end = std::min(count, begin + CHUNK);
    for (size_t i = begin; i < end; ++i) {
      const char* name = job.names->data() + (*job.at)[i].first;
      struct statx sx {};
      if (statx(job.dirfd, name, AT_STATX_DONT_SYNC, mask, &sx) != 0) {
        job.failed.fetch_add(1, std::memory_order_relaxed);
        continue;
      }
      if (job.xattr) read_xattr(job, name);
      (*job.dated)[i] = {sx.stx_mtime.tv_sec, sx.stx_mtime.tv_nsec, static_cast<uint32_t>(i)};
    }
  }
}

int usage() {
  std::fprintf(stderr, "usage: readdir_floor [--stat THREADS [--xattr]] getdents|sort DIRECTORY\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  unsigned threads = 0;  // no statx
  bool xattr = false;
  int arg = 1;
  for (; arg < argc && std::strncmp(argv[arg], "--", 2) == 0; ++arg) {
    if (std::strcmp(argv[arg], "--stat") == 0 && arg + 1 < argc) {
      char* end = nullptr;
      unsigned long n = std::strtoul(argv[++arg], &end, 10);
      if (*end != '\0' || n == 0 || n > 256) return usage();
      threads = static_cast<unsigned>(n);
    } else if (std::strcmp(argv[arg], "--xattr") == 0) {
      xattr = true;
    } else {
      return usage();
    }
  }
  if (argc - arg != 2 || (std::strcmp(argv[arg], "getdents") != 0 && std::strcmp(argv[arg], "sort") != 0) ||
      (xattr && threads == 0))
    return usage();
  const char* directory = argv[arg + 1];
  const bool keep = threads > 0 || std::strcmp(argv[arg], "sort") == 0;
  int fd = open(directory, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    std::perror(directory);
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
      // statx wants each name ended.
      names.insert(names.end(), d->d_name, d->d_name + length + (threads > 0 ? 1 : 0));
    }
  }
  if (threads > 0) {
    std::vector<Dated> dated(at.size());
    StatJob job;
    job.dirfd = fd;
    job.directory = directory;
    job.xattr = xattr;
    job.names = &names;
    job.at = &at;
    job.dated = &dated;
    std::vector<std::thread> helpers;
    for (unsigned t = 1; t < threads; ++t) helpers.emplace_back([&job] { stat_names(job); });
    stat_names(job);
    for (auto& helper : helpers) helper.join();
    close(fd);
    auto name_of = [&](uint32_t i) { return std::string_view(names.data() + at[i].first, at[i].second); };
    std::sort(dated.begin(), dated.end(), [&](const Dated& a, const Dated& b) {
      if (a.seconds != b.seconds) return a.seconds < b.seconds;
      return name_of(a.index) < name_of(b.index);
    });
    std::string_view first = dated.empty() ? std::string_view() : name_of(dated[0].index);
    std::printf("%zu entries, %zu not read, oldest %.*s\n", count, job.failed.load(),
                static_cast<int>(first.size()), first.data());
    return 0;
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
