// Sorting a directory's names into host byte order as it is read (see
// dir_table_read.cpp): by keys of their first bytes, in parallel parts for
// a large directory.
#include <algorithm>
#include <cstring>
#include <vector>

#include "dos/dir_table_parts.h"
#include "dos/dos_internal.h"

namespace kivo::dos {
namespace {

using table_parts::READ_HEADER;

// Eight bytes of a name from offset on as a number that orders as the bytes
// do (a shorter name is padded with zeros, which no name holds).
uint64_t name_bytes(const uint8_t* record, size_t offset) {
  const size_t length = record[1];
  uint64_t key = 0;
  for (size_t i = offset; i < offset + 8; ++i) key = key << 8 | (i < length ? record[READ_HEADER + i] : 0);
  return key;
}

// The first sixteen bytes: names that share a long start (a camera's
// IMG_20240101_...) still differ within them.
struct SortKey {
  uint64_t high;
  uint64_t low;
  uint32_t start;
};

constexpr size_t KEY_BYTES = 16;

struct KeyOrder {
  const uint8_t* data;
  bool operator()(const SortKey& a, const SortKey& b) const {
    if (a.high != b.high) return a.high < b.high;
    if (a.low != b.low) return a.low < b.low;
    // Equal keys: both names are longer than the key, or the same name.
    size_t la = data[a.start + 1];
    size_t lb = data[b.start + 1];
    if (la <= KEY_BYTES || lb <= KEY_BYTES) return la < lb;
    int c = std::memcmp(data + a.start + READ_HEADER + KEY_BYTES, data + b.start + READ_HEADER + KEY_BYTES,
                        std::min(la, lb) - KEY_BYTES);
    return c != 0 ? c < 0 : la < lb;
  }
};

// A large directory's keys are sorted in parts by the pool, and the parts
// merged pairwise, a round at a time, each round's merges in parallel too.
constexpr size_t PARALLEL_SORT_FROM = 1 << 15;
constexpr size_t SORT_PARTS = 8;

struct SortJob {
  SortKey* from;
  SortKey* to;
  size_t count;
  size_t width;  // parts per sorted run before this round
  KeyOrder less;
  size_t bound(size_t part) const { return std::min(part, SORT_PARTS) * count / SORT_PARTS; }
};

void sort_parts(void* context, size_t begin, size_t end) {
  auto* job = static_cast<SortJob*>(context);
  for (size_t part = begin; part < end; ++part)
    std::sort(job->from + job->bound(part), job->from + job->bound(part + 1), job->less);
}

void merge_runs(void* context, size_t begin, size_t end) {
  auto* job = static_cast<SortJob*>(context);
  for (size_t run = begin; run < end; ++run) {
    const size_t first = job->bound(run * 2 * job->width);
    const size_t middle = job->bound(run * 2 * job->width + job->width);
    const size_t last = job->bound((run + 1) * 2 * job->width);
    std::merge(job->from + first, job->from + middle, job->from + middle, job->from + last, job->to + first,
               job->less);
  }
}

void sort_keys(std::vector<SortKey>& keys, const uint8_t* data) {
  if (keys.size() < PARALLEL_SORT_FROM) {
    std::sort(keys.begin(), keys.end(), KeyOrder{data});
    return;
  }
  std::vector<SortKey> other(keys.size());
  SortJob job{keys.data(), other.data(), keys.size(), 1, KeyOrder{data}};
  parallel_for(SORT_PARTS, 1, sort_parts, &job);
  for (; job.width < SORT_PARTS; job.width *= 2) {
    parallel_for((SORT_PARTS + 2 * job.width - 1) / (2 * job.width), 1, merge_runs, &job);
    std::swap(job.from, job.to);
  }
  if (job.from != keys.data()) keys.swap(other);
}

}  // namespace

namespace table_parts {

// The records again in host byte order ("." and ".." stay first), packed
// into a block as the table keeps them; starts follows them.  The sort
// compares the keys' first bytes, and the rest of the names only when those
// tie, so that it seldom leaves the key array.
void sort_records(DirTable& t, std::vector<uint8_t>& unsorted, std::vector<uint32_t>& starts, size_t first) {
  const uint8_t* data = unsorted.data();
  {
    std::vector<SortKey> keys(starts.size() - first);
    for (size_t i = first; i < starts.size(); ++i) {
      const uint8_t* record = data + starts[i];
      keys[i - first] = {name_bytes(record, 0), name_bytes(record, 8), starts[i]};
    }
    sort_keys(keys, data);
    for (size_t i = first; i < starts.size(); ++i) starts[i] = keys[i - first].start;
  }
  // Room for every name whole: what shared starts leave unwritten is never
  // touched, and so takes no memory.
  std::vector<uint8_t>& out = t.records;
  out.clear();
  out.reserve(unsorted.size() + starts.size());
  t.restarts.clear();
  t.whole_names = keeping_whole_names();
  t.restarts.reserve(starts.size() / RESTART_EVERY + 1);
  size_t name_bytes = 0;
  const uint8_t* previous = nullptr;  // the name before, and its length
  size_t previous_length = 0;
  // The records are taken in sorted order, that is from all over the block:
  // asking for each a few ahead hides the wait for memory.
  constexpr size_t AHEAD = 16;
  for (size_t i = 0; i < starts.size(); ++i) {
    if (i + AHEAD < starts.size()) __builtin_prefetch(data + starts[i + AHEAD]);
    const uint8_t* read = data + starts[i];
    const uint8_t* name = read + READ_HEADER;
    const size_t length = read[1];
    size_t shared = 0;
    if (i % RESTART_EVERY == 0) {
      t.restarts.push_back(static_cast<uint32_t>(out.size()));
    } else if (!t.whole_names) {
      const size_t most = std::min(length, previous_length);
      while (shared < most && name[shared] == previous[shared]) ++shared;
    }
    starts[i] = static_cast<uint32_t>(out.size());
    out.push_back(read[0]);
    out.push_back(static_cast<uint8_t>(shared));
    out.push_back(static_cast<uint8_t>(length - shared));
    out.insert(out.end(), name + shared, name + length);
    previous = name;
    previous_length = length;
    name_bytes += length;
  }
  t.name_bytes = name_bytes;
  std::vector<uint8_t>().swap(unsorted);
}

}  // namespace table_parts

}  // namespace kivo::dos
