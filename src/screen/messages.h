// The program's message table: 43 texts, 0-5 used by number, 6-42 selected
// by an error code c (-1 ... -37) as message 5 - c.
#pragma once

namespace kivo {

constexpr int MESSAGE_COUNT = 43;

const char* message_text(int number);
inline const char* error_text(int code) { return message_text(5 - code); }

}  // namespace kivo
