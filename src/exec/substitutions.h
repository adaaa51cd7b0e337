// Substitution codes and synonyms of command texts.
#pragma once

#include <string>

#include "core/arena.h"

namespace kivo {

// Who reads the expanded text: the host shell gets host names, each piece
// quoted where it needs it; the program's own a, r and l get DOS names.
enum SubstitutionTarget { SUBSTITUTE_FOR_SHELL, SUBSTITUTE_FOR_PROGRAM };

// The host shell's command room, in characters: a shell command is expanded
// into a buffer of HOST_COMMAND_ROOM + 1.
constexpr int HOST_COMMAND_ROOM = 4096;

// Expands text for entry into out (at most size - 1 characters and a NUL).
// mode 0 appends a blank and the whole name unless the text used a code; 1
// never appends; -1 is 0 and expands an empty text too.  Returns the length,
// 0 when there is nothing to run (an overflow has put
// ERR_SUBSTITUTION_TOO_LONG on view.cursor_entry).
int expand_substitutions(Handle entry, const char* text, char* out, int size, int mode, SubstitutionTarget target);
// Replaces the first word of command in place when a synonym matches; returns
// the verb (the lower-cased word or its replacement).  When the replacement
// would not fit size, the command becomes empty (nothing to run), the verb is
// "" and ERR_SUBSTITUTION_TOO_LONG is on view.cursor_entry.
const char* apply_synonym(char* command, int size);

// The piece as the shell must see it: as it is when every character is safe,
// else inside single quotes (a quote in it closes, escapes and reopens).
std::string shell_quoted(const std::string& piece);

}  // namespace kivo
