// The program's message table: the notices, shown by number, then one text
// per error code (core/message_codes.h has the names and the index rule).
#pragma once

#include "core/message_codes.h"

namespace kivo {

const char* message_text(int number);
inline const char* error_text(int code) { return message_text(message_index(code)); }

}  // namespace kivo
