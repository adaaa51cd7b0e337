// What a key does on the list screen, in one table: the key, its action,
// and what of a directory still being read must be read before the key is
// handed on.  A field editor first takes the keys it edits with; what it
// passes on is looked up here (through handle_common_key), and the main
// loop asks the same row what the key will bring on screen.  Every row
// applies in all seven fields of the list screen; the help screens, which
// edit nothing, keep their own move tables.  Changing what a key does
// touches its row and its action, nothing else.
#pragma once

#include <cstddef>
#include <cstdint>

namespace kivo {

// The entries a key can bring on screen or edit: read at once, ahead of
// the background read, so that the key never shows an unread line.
enum class ReadBefore : uint8_t {
  AROUND_WINDOW,  // the lines shown and one either side (edits, single steps)
  PAGE_BACK,      // the window and the screenful before it
  PAGE_ON,        // the window and the screenful after it
  FIRST_PAGE,     // the list's first screenful
  LAST_PAGE,      // the list's last screenful
};

struct ListKey {
  uint16_t key;
  // Matched on the whole key code; otherwise on its scan code alone, as a
  // move key arrives with or without a character.  Ctrl-Enter shares
  // Enter's scan code, so it is matched whole.
  bool whole_key;
  void (*action)();
  ReadBefore read;
};

extern const ListKey LIST_KEYS[];
extern const size_t LIST_KEY_COUNT;

// The row whose action the key runs, or nullptr.
const ListKey* find_list_key(uint16_t key);
// What must be read before the key is handed on.  Only the exact key code
// counts here: a key that reaches a field as a character reads around the
// window.
ReadBefore read_before_key(uint16_t key);

}  // namespace kivo
