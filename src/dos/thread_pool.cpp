// A small pool of worker threads for reading the metadata of large
// directories: each statx or getxattr costs 15 us or more here, so a
// directory of 100,000 files is read by several threads at once.  The pool
// is created on first use and reused; callers above src/dos never see it.
// The system may refuse threads (a process limit): the pool then has fewer
// or none, the caller does the rest, and each later job tries again.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "core/threads.h"
#include "dos/dos_internal.h"

namespace kivo::dos {
namespace {

struct Job {
  void (*body)(void*, size_t, size_t) = nullptr;
  void* context = nullptr;
  size_t count = 0;
  size_t chunk = 1;
  std::atomic<size_t> next{0};
  std::atomic<size_t> done{0};
};

class Pool {
 public:
  Pool() {
    unsigned hw = std::thread::hardware_concurrency();
    // The caller works as well, so one thread fewer.
    wanted_ = std::min(8u, hw == 0 ? 1u : hw) - 1;
  }
  // Never destroyed: the workers end with the process, and a forked child
  // that exits without exec must not wait for threads it does not have.
  ~Pool() = delete;

  void run(Job& job) {
    start_workers();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      job_ = &job;
      ++generation_;
    }
    wake_.notify_all();
    drain(job);
    std::unique_lock<std::mutex> lock(mutex_);
    finished_.wait(lock, [&] { return job.done.load() == job.count && active_ == 0; });
    job_ = nullptr;
  }

 private:
  static void drain(Job& job) {
    for (;;) {
      size_t begin = job.next.fetch_add(job.chunk);
      if (begin >= job.count) return;
      size_t end = std::min(job.count, begin + job.chunk);
      job.body(job.context, begin, end);
      job.done.fetch_add(end - begin);
    }
  }

  // Up to the number wanted, until the first refusal.
  void start_workers() {
    while (workers_ < wanted_) {
      std::thread worker;
      if (!try_start_thread(worker, [this] { work(); })) return;
      worker.detach();
      ++workers_;
    }
  }

  void work() {
    uint64_t seen = 0;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return job_ != nullptr && generation_ != seen; });
      seen = generation_;
      Job* job = job_;
      ++active_;
      lock.unlock();
      drain(*job);
      lock.lock();
      --active_;
      finished_.notify_all();
    }
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable finished_;
  Job* job_ = nullptr;
  uint64_t generation_ = 0;
  unsigned active_ = 0;
  unsigned wanted_ = 0;
  unsigned workers_ = 0;  // the caller's thread only
};

}  // namespace

void parallel_for(size_t count, size_t chunk, void (*body)(void*, size_t, size_t), void* context) {
  if (count == 0) return;
  if (chunk == 0) chunk = 1;
  if (count <= chunk) {
    body(context, 0, count);
    return;
  }
  static Pool* pool = new Pool;
  Job job;
  job.body = body;
  job.context = context;
  job.count = count;
  job.chunk = chunk;
  pool->run(job);
}

}  // namespace kivo::dos
