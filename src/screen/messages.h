// The program's message table: the notices, shown by number, then one text
// per error code (core/message_codes.h has the names and the index rule).
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/message_codes.h"

namespace kivo {

const char* message_text(int number);
inline const char* error_text(int code) { return message_text(message_index(code)); }
// The code's text with each # replaced by the next number.
std::string message_with_numbers(int code, std::initializer_list<uint64_t> numbers);

}  // namespace kivo
