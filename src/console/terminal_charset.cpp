// The locale's codeset and the terminfo entry, read once at start-up.  The
// curses and terminfo headers define macros under common words (columns,
// lines, OK): they come last and nothing else is declared after them.
#include "console/terminal_charset.h"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <string>

#include <curses.h>
#include <term.h>

namespace kivo {

bool locale_is_utf8() {
  const char* current = setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  bool utf8 = false;
  if (setlocale(LC_CTYPE, "") != nullptr) {
    const char* codeset = nl_langinfo(CODESET);
    utf8 = codeset != nullptr && (strcasecmp(codeset, "UTF-8") == 0 || strcasecmp(codeset, "UTF8") == 0);
  }
  // Back to what it was (the C locale): under a Latin-1 locale the C
  // library's character classes would otherwise change how bytes of names
  // and descriptions are treated.
  setlocale(LC_CTYPE, previous.c_str());
  return utf8;
}

namespace {

// A capability's string, or nullptr when the entry lacks it (tigetstr gives
// (char*)-1 for a name that is not a string capability).
const char* capability(const char* name) {
  char* s = tigetstr(const_cast<char*>(name));
  if (s == nullptr || s == reinterpret_cast<char*>(-1)) return nullptr;  // NOLINT(performance-no-int-to-ptr)
  return s;
}

}  // namespace

GlyphEncoder seven_bit_encoder_for(const char* term) {
  if (term == nullptr || term[0] == '\0') return GlyphEncoder::seven_bit(nullptr, nullptr, nullptr, nullptr);
  int error = 0;
  // The terminal's descriptor is not needed to read its entry; -1 keeps
  // the library from touching the terminal's modes.
  if (setupterm(const_cast<char*>(term), -1, &error) != OK)
    return GlyphEncoder::seven_bit(nullptr, nullptr, nullptr, nullptr);
  GlyphEncoder encoder =
      GlyphEncoder::seven_bit(capability("acsc"), capability("smacs"), capability("rmacs"), capability("enacs"));
  del_curterm(cur_term);
  return encoder;
}

}  // namespace kivo
