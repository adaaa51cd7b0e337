// The statements of the profile language, applied one line at a time.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/message_codes.h"
#include "core/state.h"

namespace kivo {

// Applies one line (without its line feed) to the tables: 0, or
// ERR_PROFILE_ERRORS when its statement is faulty (what the statement stored
// before the fault stays).  Empty lines and comments ("*") are 0.
int16_t apply_profile_line(std::string_view line, Profile& tables);

// The language's words, in table order, for whatever lists or documents it:
// the statement keywords, and the option words in their "on" form.
std::vector<std::string_view> profile_statement_keywords();
std::vector<std::string_view> profile_option_words();

}  // namespace kivo
