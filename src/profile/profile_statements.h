// The statements of the profile language, applied one line at a time.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "core/state.h"

namespace kivo {

// "Profile Not Found" and "Error(s) In Profile".
constexpr int16_t PROFILE_NOT_FOUND = -1;
constexpr int16_t PROFILE_ERROR = -3;

// Applies one line (without its line feed) to the tables: 0, or
// PROFILE_ERROR when its statement is faulty (what the statement stored
// before the fault stays).  Empty lines and comments ("*") are 0.
int16_t apply_profile_line(std::string_view line, Profile& tables);

// The language's words, in table order, for whatever lists or documents it:
// the statement keywords, and the option words in their "on" form.
std::vector<std::string_view> profile_statement_keywords();
std::vector<std::string_view> profile_option_words();

}  // namespace kivo
