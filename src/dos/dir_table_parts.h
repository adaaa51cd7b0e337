// What the files of the directory tables share (dir_table.cpp: the table's
// names and index; dir_table_read.cpp: reading a directory into one;
// dir_table_sort.cpp: sorting its names; dir_table_cache.cpp: the cache of
// tables).  Internal to dos/.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "dos/dos_internal.h"

namespace kivo::dos::table_parts {

// The names as read, before the sort: a zero byte, the name's length, its
// bytes.
constexpr size_t READ_HEADER = 2;

inline bool is_dot_entry(std::string_view name) { return name == "." || name == ".."; }

inline void dot_fcb(std::string_view name, FcbName out) {
  std::memset(out, ' ', 11);
  std::memcpy(out, name.data(), name.size());
}

void make_names_unique(DirTable& t, const std::vector<uint32_t>& starts, char* dos_names,
                       const uint8_t* from_store);
void sort_records(DirTable& t, std::vector<uint8_t>& unsorted, std::vector<uint32_t>& starts, size_t first);
int64_t now_ns();
void remember(const TablePtr& table);

}  // namespace kivo::dos::table_parts
