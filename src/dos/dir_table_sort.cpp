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

// Eight bytes of a name from offset on as a number that orders as the bytes
// do (a shorter name is padded with zeros, which no name holds).
uint64_t name_bytes(const uint8_t* record, size_t offset) {
  const size_t length = record[1];
  uint64_t key = 0;
  for (size_t i = offset; i < offset + 8; ++i) key = key << 8 | (i < length ? record[RECORD_HEADER + i] : 0);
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
    int c = std::memcmp(data + a.start + RECORD_HEADER + KEY_BYTES, data + b.start + RECORD_HEADER + KEY_BYTES,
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
// into a block of their exact size; starts follows them.  The sort compares
// the keys' first bytes, and the rest of the names only when those tie, so
// that it seldom leaves the key array.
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
  t.records.resize(unsorted.size());
  uint32_t at = 0;
  // The records are taken in sorted order, that is from all over the block:
  // asking for each a few ahead hides the wait for memory.
  constexpr size_t AHEAD = 16;
  for (size_t i = 0; i < starts.size(); ++i) {
    if (i + AHEAD < starts.size()) __builtin_prefetch(data + starts[i + AHEAD]);
    uint32_t& start = starts[i];
    size_t size = RECORD_HEADER + data[start + 1];
    std::memcpy(t.records.data() + at, data + start, size);
    start = at;
    at += static_cast<uint32_t>(size);
  }
  std::vector<uint8_t>().swap(unsorted);
}

}  // namespace table_parts

}  // namespace kivo::dos
