// The two character-class tables and scan_while.  The blank set is NUL, TAB,
// LF, CR and space; blank_table is FFh for those, non_blank_table the reverse.
#pragma once

#include <cstdint>

#include "core/arena.h"

namespace kivo {

extern uint8_t blank_table[256];
extern uint8_t non_blank_table[256];

void build_char_class_tables();

inline bool is_blank(uint8_t c) { return blank_table[c] != 0; }

// Steps over at most n characters (backwards when backwards is nonzero) while
// table[character] is 0 and returns how many of the n are left: 0 when all
// were passed over.  Going forwards the stop is at text + (n - result); going
// backwards the stop is at text - (n - result).
int scan_while(const char* text, const uint8_t* table, int n, int backwards);
int scan_while_far(Handle h, uint32_t offset, const uint8_t* table, int n, int backwards);

// True when the n characters at text are all in the blank set.
bool all_blank(const char* text, int n);

}  // namespace kivo
