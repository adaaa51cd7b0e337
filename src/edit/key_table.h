// What a key does, in one table: for each key, what it does on the list
// screen (at which step of a key's way, in which fields, and what of a
// directory still being read must be read first) and in the two help
// screens.  The main loop, the field editors, the background read's test
// of what to read before a key, the help menu and the topic view all look
// keys up here.  A key in no row is a field's own editing key (Left, Del,
// a character: the field's editor), a function key or an Alt macro (the
// profile's definitions, edit/line_editor.cpp), or nothing.  Changing what
// a key does touches its row and its action, nothing else.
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

// Where on its way through the list screen a key meets its row.  The main
// loop sees a key first; then the field the cursor is in takes its leading
// keys, then its own editing keys, and passes on the rest.
enum class ListStep : uint8_t {
  NOT_ON_LIST,    // no action on the list screen
  BEFORE_FIELDS,  // in the main loop, whatever field the cursor is in
  LEADING,        // a field's first keys, before its own (the row names the fields)
  PASSED_ON,      // what every field passes on
};

// What a key does in the help menu (the grid of topic names) and in the
// topic view (a topic's text and its related names); each screen acts on
// the ones it has.
enum class HelpAction : uint8_t {
  NONE,
  NEXT,         // the next name (of the grid; of the related row)
  PREVIOUS,     // the name before
  FIRST,        // the first name
  DOWN,         // the grid's row below; the text a line on
  UP,           // the grid's row above; the text a line back
  SCREEN_ON,    // the text a screenful on, stopping with its last line at the top
  SCREEN_BACK,  // the text a screenful back
  CHOOSE,       // show the chosen topic
  LEAVE,        // the topic view: back to the menu; the menu: out of help
};

// The fields of a row, one bit per FIELD_* number (core/edit_state.h).
constexpr uint8_t field_bit(int field) { return static_cast<uint8_t>(1u << field); }

struct KeyRow {
  uint16_t key;
  // Matched on the whole key code; otherwise on its scan code alone, as a
  // move key arrives with or without a character (the keypad's and the
  // cursor block's alike).  Ctrl-Enter shares Enter's scan code, so both
  // are matched whole.
  bool whole_key;
  // The list screen.
  ListStep step;
  uint8_t fields;  // the fields it applies in (field_bit)
  // True when the key was used up; false when it was taken but refused
  // (an Esc with nothing to undo), which owes no repaint.
  bool (*action)();
  ReadBefore read;
  // The help screens.
  HelpAction menu;
  HelpAction topic;
};

extern const KeyRow KEY_TABLE[];
extern const size_t KEY_TABLE_SIZE;

// The first row that gives the key an action on the list screen at this
// step, in this field (a FIELD_* number), or nullptr.
const KeyRow* find_list_key(uint16_t key, ListStep step, int field);
// What must be read before the key is handed on.  Only the exact key code
// counts here: a key that reaches a field as a character reads around the
// window.
ReadBefore read_before_key(uint16_t key);
// What the key does in the help menu and in the topic view.
HelpAction help_menu_action(uint16_t key);
HelpAction help_topic_action(uint16_t key);

}  // namespace kivo
