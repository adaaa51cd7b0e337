// The runner behind run_dos_command, with the expansion of each sub-command
// handed in, so that the sequence can be driven with a known expansion.
#pragma once

#include "core/arena.h"

namespace kivo {

// Expands one sub-command for entry into out (at most size - 1 characters);
// returns the length, 0 when there is nothing to run.
using SubCommandExpander = int (*)(Handle entry, const char* sub_command, char* out, int size);

int run_dos_command_with(const char* text, Handle entry, SubCommandExpander expand);

// The command processor: COMSPEC, else SHELL, else /bin/sh.
const char* command_processor_path();

}  // namespace kivo
