// The built-in table.  The rows d, e, n, o and p carry the letters of the
// substitution codes: "/n.bak" or "/o dir" is a command for the shell whose
// codes the command processor expands, so those rows hand the whole text on.
#include "commands/builtin_table.h"

#include <cstring>

#include "commands/editor_command.h"
#include "commands/find_command.h"
#include "commands/level_commands.h"
#include "commands/list_commands.h"
#include "commands/sort_command.h"
#include "edit/top_bottom.h"
#include "commands/undo_command.h"
#include "commands/view_commands.h"
#include "edit/apply_changes.h"
#include "exec/run_command.h"
#include "help/help_viewer.h"

namespace kivo {

const BuiltinCommand builtin_command_table[BUILTIN_COUNT] = {
    {"a", 1, add_command},
    {"b", 1, bottom_command},
    {"c", 1, end_program_command},
    {"d", 1, run_dos_command},
    {"e", 1, run_dos_command},
    {"f", 1, find_command},
    {"h", 1, show_help},
    {"l", 1, level_command},
    {"n", 1, run_dos_command},
    {"o", 1, run_dos_command},
    {"p", 1, run_dos_command},
    {"q", 1, quit_level_command},
    {"r", 1, read_command},
    {"sd", 2, sort_command},
    {"se", 2, sort_command},
    {"sg", 2, sort_command},
    {"sn", 2, sort_command},
    {"ss", 2, sort_command},
    {"t", 1, top_command},
    {"x", 1, apply_changes},
    {"sx", 2, sort_command},
    {"sa", 2, sort_command},
    {"w", 1, switch_description_command},
    {"=", 1, repeat_on_next_command},
    {"u", 1, undo_command},
    {"v", 1, level_editor_command},
};

const BuiltinCommand* find_builtin(const char* word, size_t length) {
  for (const BuiltinCommand& row : builtin_command_table) {
    size_t need = static_cast<size_t>(row.match_length);
    if (length >= need && std::memcmp(word, row.name, need) == 0) return &row;
  }
  return nullptr;
}

}  // namespace kivo
