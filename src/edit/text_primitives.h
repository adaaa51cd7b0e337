// The text-editing primitives of the text fields (command line, name,
// extension, description): cursor moves, deletion, blanking and typing on a
// fixed-length, blank-padded field.  They work on plain text and a cursor
// offset and know nothing of entries; the field editors flag the repaint and
// the pending edit.
#pragma once

#include <cstdint>

namespace kivo {

// The editing keys a text field may take.
enum TextKey {
  TEXT_NONE,
  TEXT_LEFT,
  TEXT_RIGHT,
  TEXT_END,
  TEXT_WORD_LEFT,
  TEXT_WORD_RIGHT,
  TEXT_DELETE,
  TEXT_BACKSPACE,
  TEXT_BLANK_TO_END,
};

// Which editing key a key code is.  The cursor-block keys match by scan code
// when their character code is 0 or E0h, so the grey keys of an enhanced
// keyboard act like their numeric-pad twins while a digit typed on the pad
// does not; Backspace is the whole code 0E08h.
TextKey text_key_of(uint16_t key);

// For a field of length L with cursor p (0 <= p <= L - 1):
int text_left(int p);
int text_right(int p, int length);
// After the last non-blank character, L - 1 when that is the field's last
// place, 0 for a blank field.
int text_end(const char* text, int length);
// Start of the next word; p stays when there is none.
int text_word_right(const char* text, int length, int p);
// Start of the previous word; p stays when the field start is met first.
int text_word_left(const char* text, int length, int p);
// Closes the gap at p; the field's last place becomes a blank.
void text_delete(char* text, int length, int p);
// One place left (not below 0), then delete there; returns the new p.
int text_backspace(char* text, int length, int p);
void text_blank_to_end(char* text, int length, int p);
// Puts c at p (inserting drops the field's last character), then moves
// right; returns the new p.
int text_type(char* text, int length, int p, char c, bool insert);

// A text field as its editor sees it: length places, over all of which a
// deletion closes the gap, and the first reach of them where the cursor may
// go and a character may be typed (the command line's cursor stops at the
// screen's edge; every other field reaches its whole length).
struct TextField {
  char* text;
  int length;
  int reach;
};

// Whether typing a character with the cursor at offset keeps every character
// already in the field's reach: false when inserting would push one out of
// its last place, or when the cursor stands on that last place (it cannot
// move on from there) and a character is already in it.
bool text_type_fits(const TextField& field, int offset, bool insert);

// Whether k changes the text (the others only move the cursor).  TEXT_NONE,
// typing a character, does.
bool text_key_changes(TextKey k);

// The text keys of every text field in one place: applies k (TEXT_NONE types
// c, inserting or overwriting) with the cursor at offset, taken as
// reach - 1 when it lies beyond.  Returns the cursor's new offset; a deletion
// or blanking leaves the offset as it was.
int apply_text_key(const TextField& field, TextKey k, int offset, char c, bool insert);

}  // namespace kivo
