// The w and = built-ins: switching between the command field and the
// description field, and putting "=" on the next entry's command line.
// Keys with the texts "/w" and "/=" call them directly.
#pragma once

#include "core/arena.h"

namespace kivo {

int switch_description_command(const char* text, Handle entry);
int repeat_on_next_command(const char* text, Handle entry);

}  // namespace kivo
