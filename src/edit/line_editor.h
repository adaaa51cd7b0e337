// What the seven field editors share: the Tab cycle, the commit of a pending
// edit under the field's permission mode (with the "Keep ?" prompt and the
// beep), undo, the keys every field passes on (cursor-line moves, function
// keys, Home, Ins) and the Alt-key macros.
#pragma once

#include <cstdint>

namespace kivo {

// Tab moves to the next field present in column_table, any other key to the
// previous one; both wrap.
void switch_field(uint16_t key);
// Ends the edit of the current field.  Returns 0, or the key with which the
// user refused the change at the prompt.
uint16_t commit_field();
// Restores the current field: from disk for name, extension, attributes,
// date and time, from the undo copy for the description.
void undo_field();
// The wait of prompt mode: keys other than y, Y, n and N are swallowed until
// one of them is pressed, which is returned (n once the program is to end).
uint16_t wait_yes_no();
bool is_yes(uint16_t key);
// 1 when the key was one of the common keys (and has been acted on).
int handle_common_key(uint16_t key);
// 1 when the key was an Alt-key macro (and its command has been run).
int handle_macro_key(uint16_t key);

// After the layout changed under the cursor (a narrower window hides the
// description, say): when the current field is gone, its pending edit is
// kept as a change and the cursor goes to the command field, which is
// always there.  Nothing is asked: there is no field left to ask about.
void leave_vanished_field();

// The refusal tone, when the sound option is on.
void beep();
// A key no field takes: no repaint is owed for it, unless the cursor line
// is already flagged (its message was just cleared).
void ignore_key();

}  // namespace kivo
