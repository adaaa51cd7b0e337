// Handing a text to the user's editor: the level editor (v) writes its
// lines to a private temporary file, the editor runs on the terminal as a
// command does, and what it left in the file comes back.
#pragma once

#include <string>

namespace kivo {

// The editor's command: $VISUAL, else $EDITOR, else "vi".  It is shell text
// ("code -w", "emacs -nw"), as other programs take these variables.
std::string editor_command();

// Writes text to a new file of mode 600 in $TMPDIR (else /tmp), runs the
// editor on it through /bin/sh (the file's path shell-quoted), reads the
// file back into edited and removes it.  Returns the editor's exit status
// (0-255, 128 + n for a signal), or a negative message code: the file could
// not be made, written or read back (ERR_DISK_IO), or the shell could not be
// started.  The list's screen is left as a command leaves it, and no key is
// waited for afterwards.
int edit_in_editor(const std::string& text, std::string* edited);

}  // namespace kivo
