// What the terminal can show, as the host says: the locale's codeset tells
// whether the terminal takes UTF-8, and terminfo (for TERM) how a terminal
// that does not draws lines.
#pragma once

#include "console/terminal_output.h"

namespace kivo {

// Whether the user's locale (LC_ALL, LC_CTYPE, LANG, as setlocale reads
// them) has the UTF-8 codeset.  The program's own character handling stays
// in the C locale: the locale is only asked, never kept.
bool locale_is_utf8();

// The 7-bit encoder for the terminal that term names, from its terminfo
// entry (acsc, smacs, rmacs, enacs); plain ASCII when there is no entry or
// it has no line-drawing set.
GlyphEncoder seven_bit_encoder_for(const char* term);

}  // namespace kivo
