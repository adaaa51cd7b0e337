// Steps of the key order that the field editors share: the leading keys
// (Tab, Shift-Tab, Enter, Esc), then the macro and common keys.
// Each returns true when it took the key, and then sets the key to 0 when
// the key was consumed.
#pragma once

#include <cstdint>

#include "core/edit_state.h"
#include "core/records.h"

namespace kivo {

// The field's (a FIELD_* number) leading keys of the key table: Tab,
// Shift-Tab, Enter and Esc.  Also takes every key when there is no cursor
// entry to edit.
bool field_leading_keys(uint16_t& key, int field);
// Alt-key macros, then the common keys of the line editor.
bool passed_on_keys(uint16_t& key);

// The key changed the cursor entry's field: mark the edit and its line.
void field_changed();
// The key was consumed without changing the field.
void consume(uint16_t& key);
// A refused key: the tone, and no repaint owed.
void refuse(uint16_t& key);

// The character the key before this one typed into the cursor's field
// (place -1 when that key typed none, or was for another line or field);
// each text field's editor takes it at its start, so that it lasts one key.
TypedCharacter take_last_typed();
// The key typed a character whose cluster starts at place, or had one
// refused; the cursor's offset is already the one after it.
void note_typed(int place, bool refused);

FileEntry& cursor_file_entry();
bool ctrl_held();
// Names beginning with a full stop are the entries "." and "..".
bool is_dot_entry(const FileEntry& e);

}  // namespace kivo
