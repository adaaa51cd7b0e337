// Code page 437: the PC's character set.  Every byte of the cell grid is
// shown as its glyph, so that no byte of a file name or description can act
// on the terminal as a control character; typed characters outside ASCII are
// turned back into their byte.
#pragma once

#include <cstdint>

namespace kivo {

// The Unicode code point shown for a byte.  0x00 and 0xFF (the PC's blanks)
// give a space; 0x01-0x1F and 0x7F give their pictures.
char32_t cp437_code_point(uint8_t byte);
// The same glyph in UTF-8 (one to three bytes, NUL-terminated).
const char* cp437_glyph(uint8_t byte);
// The byte of a typed code point: printable ASCII as itself, others by their
// glyph from 80h up; -1 when code page 437 lacks it.  Control code points and
// the pictures of the control bytes are never typed characters and give -1.
int cp437_from_code_point(char32_t code_point);
// The byte whose glyph is exactly this code point (the pictures of the
// control bytes included, a space 20h); -1 when no byte shows it.  Unlike
// cp437_from_code_point no alias counts: turning the byte back gives the
// same code point.
int cp437_byte_showing(char32_t code_point);

}  // namespace kivo
