// Fuzz target for the reading of a rewrite's temporary file name, which
// comes from any directory: any bytes must be read without a fault, and a
// name read as one gives back, written out again, a name read the same.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "dos/dos_internal.h"

using namespace kivo::dos;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  ReplacementMaker maker{};
  if (!parse_replacement_name(name, &maker)) return 0;
  if (maker.pid <= 0) std::abort();
  char fields[64];
  std::snprintf(fields, sizeof fields, "%s%08x-%08x-%ld-", REPLACEMENT_PREFIX, maker.machine, maker.boot,
                maker.pid);
  const std::string again = std::string(fields) + std::string(name.substr(name.size() - 6));
  ReplacementMaker back{};
  if (!parse_replacement_name(again, &back) || back.machine != maker.machine || back.boot != maker.boot ||
      back.pid != maker.pid)
    std::abort();
  return 0;
}
