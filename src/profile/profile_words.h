// Reading a profile line word by word, and the abbreviation rule by which a
// word names a keyword.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kivo {

// Words of a profile line are separated by spaces and tabs.
inline bool is_profile_blank(char c) { return c == ' ' || c == '\t'; }

class ProfileWords {
 public:
  explicit ProfileWords(std::string_view text) : rest_(text) {}
  // The next word, or "" at the end of the line.
  std::string_view next();
  // The rest of the line with its leading blanks skipped.
  std::string_view rest();

 private:
  std::string_view rest_;
};

// The word with its letters A-Z in lower case.
std::string lower_word(std::string_view word);

// Whether word names keyword: it equals the keyword's first characters, as
// many as the word has.  An empty word names nothing, nor does a word longer
// than the keyword.
bool abbreviates(std::string_view word, std::string_view keyword);

// The index of the first keyword of which word is a prefix (as many
// characters as the word has), or -1.
int match_keyword(std::string_view word, const std::string_view* keywords, size_t count);

template <size_t N>
int match_keyword(std::string_view word, const std::string_view (&keywords)[N]) {
  return match_keyword(word, keywords, N);
}

}  // namespace kivo
