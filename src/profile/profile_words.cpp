// Word reading and the keyword abbreviation rule of the profile.
#include "profile/profile_words.h"

#include "core/char_class.h"

namespace kivo {

// The word is a view into the caller's line, so it lasts only as long as that text does. An empty
// word means the line has run out.
std::string_view ProfileWords::next() {
  size_t start = 0;
  while (start < rest_.size() && is_profile_blank(rest_[start])) ++start;
  size_t end = start;
  while (end < rest_.size() && !is_profile_blank(rest_[end])) ++end;
  std::string_view word = rest_.substr(start, end - start);
  rest_.remove_prefix(end);
  return word;
}

// Blanks at the end of the text stay in it.
std::string_view ProfileWords::rest() {
  size_t start = 0;
  while (start < rest_.size() && is_profile_blank(rest_[start])) ++start;
  std::string_view text = rest_.substr(start);
  rest_ = std::string_view();
  return text;
}

std::string lower_word(std::string_view word) {
  std::string lower(word);
  for (char& c : lower) c = ascii_lower(c);
  return lower;
}

// An empty word is refused because it would otherwise begin every keyword.
bool abbreviates(std::string_view word, std::string_view keyword) {
  return !word.empty() && word.size() <= keyword.size() && keyword.substr(0, word.size()) == word;
}

int match_keyword(std::string_view word, const std::string_view* keywords, size_t count) {
  // The first match wins: among the alter fields "d" gives date (3), "de" description (5).
  for (size_t i = 0; i < count; ++i)
    if (abbreviates(word, keywords[i])) return static_cast<int>(i);
  return -1;
}

}  // namespace kivo
