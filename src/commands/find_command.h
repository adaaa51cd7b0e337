// The f built-in: finds the next entry whose name matches a pattern of the
// DOS kind ("REPORT", "*.BAK", "A*.B*"), or, with "=", the last pattern
// again from the entry after the executing one.
#pragma once

#include <cstddef>

#include "core/arena.h"

namespace kivo {

int find_command(const char* text, Handle entry);

// The pattern of an upper-cased word into out (at least 13 bytes): "?" for
// each position a "*" leaves open, "." between name and extension.  Returns
// false for a malformed word (a name of more than 8 characters, characters
// between "*" and ".", or after the extension).
bool build_find_pattern(const char* word, size_t length, char* out);
// Whether a pattern matches a name (up to 8) and extension (up to 3).
bool find_pattern_matches(const char* pattern, const char* name, const char* ext);

}  // namespace kivo
