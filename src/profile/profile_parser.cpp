// Cuts the profile into lines: carriage returns are dropped wherever they
// stand, a line feed ends a line, a line keeps its first 139 characters.
// Bytes after the last line feed make a line too; many editors leave that
// line feed off, and dropping the user's last statement unseen would be
// wrong.
#include "profile/profile_parser.h"

#include "profile/profile_statements.h"

namespace kivo {

void ProfileParser::feed(const char* bytes, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    char c = bytes[i];
    if (c == '\r') continue;
    if (c == '\n') {
      end_line();
    } else if (length_ < PROFILE_LINE_LENGTH) {
      line_[length_++] = c;
    }
  }
}

void ProfileParser::finish() {
  if (length_ > 0) end_line();
}

void ProfileParser::end_line() {
  int16_t code = apply_profile_line(std::string_view(line_, length_), tables_);
  if (code != 0) error_ = code;
  length_ = 0;
}

int16_t parse_profile(std::string_view bytes, Profile& tables) {
  ProfileParser parser(tables);
  parser.feed(bytes.data(), bytes.size());
  parser.finish();
  return parser.error();
}

}  // namespace kivo
