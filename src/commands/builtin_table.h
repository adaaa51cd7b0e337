// The table of the 26 built-in commands: name, match length and handler,
// scanned in order.  A row matches a command word whose first characters, as
// many as the match length, equal its name, so "/add" is a and "/sdx" is sd.
#pragma once

#include <cstddef>

#include "core/arena.h"

namespace kivo {

// Every handler takes the command text (from the command character on, the
// command word in lower case) and the executing entry; 0 is success.
using BuiltinHandler = int (*)(const char* text, Handle entry);

struct BuiltinCommand {
  const char* name;
  int match_length;
  BuiltinHandler handler;
};

constexpr int BUILTIN_COUNT = 26;
extern const BuiltinCommand builtin_command_table[BUILTIN_COUNT];

// The first row matching the command word of length characters, or nullptr.
const BuiltinCommand* find_builtin(const char* word, size_t length);

}  // namespace kivo
