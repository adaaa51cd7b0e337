// UTF-8 text as the screen and the editors see it: whether a byte string is
// valid UTF-8, its grapheme clusters (what a user calls one character: e and
// a combining accent are one) and their display width in cells.  Width and
// cluster boundaries come from utf8proc; no table of our own.
//
// A name or description may hold bytes that are not text at all.  Those come
// out as stand-ins: an invalid byte is one stand-in byte, and a control or
// format character, or a character that takes no cell of its own (a combining
// mark with nothing to sit on), is a stand-in of all its bytes.  Whoever draws
// a stand-in shows each of its bytes as a visible glyph of one cell, so that
// nothing in a name can act on a terminal or slip between cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kivo {

// True when every byte belongs to a well-formed UTF-8 sequence (no overlong
// forms, surrogates or code points above 10FFFFh).  The empty string is valid.
bool utf8_valid(std::string_view bytes);

// Decodes the code point that starts bytes: its length in bytes (1 to 4), or
// 0 when bytes is empty or does not start with a well-formed sequence.
int utf8_decode(std::string_view bytes, char32_t& code_point);
// Writes the UTF-8 form of a code point to out (1 to 4 bytes) and returns its
// length; 0 for a surrogate or a value above 10FFFFh.
int utf8_encode(char32_t code_point, char out[4]);

struct Grapheme {
  uint32_t length;  // bytes; at least 1 whenever any byte is left
  uint32_t width;   // cells: 0 only at the end of the text
  bool stand_in;    // not text: each of its bytes is shown as a glyph of one cell
};

// The grapheme cluster (or stand-in) that starts bytes; {0, 0, false} when
// bytes is empty.
Grapheme utf8_next_grapheme(std::string_view bytes);

// Byte offsets where the grapheme clusters of text start, then its end: the
// places a cursor may stand in a field of UTF-8 text.
std::vector<size_t> utf8_grapheme_starts(std::string_view text);
// The cluster start at or before byte p (0 when none is).
size_t utf8_grapheme_start_at(const std::vector<size_t>& starts, size_t p);

// The cells that all of bytes takes, cluster by cluster.
uint32_t utf8_display_width(std::string_view bytes);

// The number of grapheme clusters (stand-ins count one per cluster).
uint32_t utf8_grapheme_count(std::string_view bytes);

// The simple lower-case form of a code point, for comparing without case.
char32_t utf8_fold_case(char32_t code_point);

// Compares two byte strings without case: code point by code point, each
// folded, a byte that is not UTF-8 standing for itself below every code
// point; then, where that finds them equal, by their bytes, so that the
// order is total (notes.txt and Notes.TXT keep one order).  < 0, 0, > 0.
int utf8_compare_folded(std::string_view a, std::string_view b);

// A pattern of "*" (any run of characters) and "?" (one character: a
// grapheme cluster, or one byte that is not text) against text, without
// case.
bool utf8_glob_match(std::string_view pattern, std::string_view text);

}  // namespace kivo
