// The u built-in: undo the last Enter from its journal (dos/journal.h).
#pragma once

#include "core/arena.h"

namespace kivo {

// Asks on the executing entry's line how many changes it will undo, waits
// for y or n, and on y puts them back in reverse order.  What cannot go back
// (a name taken since, a file replaced) is left, its line says why, and it
// stays in the journal for another u; the journal is consumed when
// everything went back.  The status line says what was done.
int undo_command(const char* text, Handle entry);

}  // namespace kivo
