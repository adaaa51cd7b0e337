// What the help menu and the topic view share: the frame of both screens
// (title bar, rules, key labels) and the way a key is read there.
#pragma once

#include <cstdint>

namespace kivo {

// Clears the screen in colour 9 and draws the title bar (title_length bytes
// of title at column 0), the rules on rows 1 and R - 2, and the key labels
// on the last row: Esc to quit, Enter for the word given.
void draw_help_frame(const char* title, int title_length, const char* enter_word);
// Waits for a key, takes it and discards every key typed ahead of it.  A
// change of the display's size comes as KEY_RESIZED, after the new size
// is taken: the screen is then drawn again.
uint16_t read_help_key();
// The tone of a refused Enter, when the sound option is on.
void help_refusal_tone();

}  // namespace kivo
