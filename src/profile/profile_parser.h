// The profile as bytes: cut into lines and applied statement by statement.
// A pure function of its input, so that tests and the fuzz target need
// neither disk nor screen.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "core/message_codes.h"
#include "core/state.h"

namespace kivo {

// The longest line kept; the rest of a longer one is dropped.
constexpr size_t PROFILE_LINE_LENGTH = 139;

// Takes the file in blocks of any size.
class ProfileParser {
 public:
  explicit ProfileParser(Profile& tables) : tables_(tables) {}
  void feed(const char* bytes, size_t count);
  // Ends the input: a last line without its line feed counts like any other.
  void finish();
  // 0, or ERR_PROFILE_ERRORS when any statement was faulty.
  int16_t error() const { return error_; }

 private:
  void end_line();

  Profile& tables_;
  char line_[PROFILE_LINE_LENGTH];
  size_t length_ = 0;
  int16_t error_ = 0;
};

// The whole profile at once: 0 or ERR_PROFILE_ERRORS.
int16_t parse_profile(std::string_view bytes, Profile& tables);

}  // namespace kivo
