// The 8.3 view of host names: which host names are DOS names already, the
// name a dot file shows, the hash alias every other name gets, and the
// directory-entry form (8 + 3, blank-padded) that searches compare.
// Uniqueness within a directory is settled by dir_table.cpp.
#include <cstring>

#include "core/char_class.h"
#include "dos/dos_internal.h"

namespace kivo::dos {
namespace {

// Maps host names to the eleven-byte, blank-padded, upper-case form and back. base_dos_name gives
// the first choice: the name itself, the name without its leading dots, or the alias of attempt 0.
// alias_dos_name depends only on the name and the attempt number, so a caller that meets a clash
// can ask again with a higher number. Typed names and wildcard patterns are brought to the same
// form, which lets fcb_matches compare byte by byte.
constexpr char ALIAS_DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// Attempts per hash width before the alias takes one more hash character.
constexpr uint32_t ATTEMPTS_PER_WIDTH = 6;

bool valid_part(std::string_view part, size_t limit) {
  // An empty part fails, so "readme." and ".txt" are not DOS names.
  if (part.empty() || part.size() > limit) return false;
  for (char c : part)
    if (!is_dos_name_char(static_cast<uint8_t>(c))) return false;
  return true;
}

// FNV-1a over the whole host name; the attempt number is mixed in so that a
// rehash gives an unrelated value.
uint64_t name_hash(std::string_view host, uint32_t attempt) {
  uint64_t h = 1469598103934665603ull;
  for (char c : host) {
    // The cast keeps bytes from 0x80 up from being sign-extended, so the hash is the same whether
    // char is signed or not.
    h ^= static_cast<uint8_t>(c);
    h *= 1099511628211ull;
  }
  h ^= static_cast<uint64_t>(attempt) * 0x9E3779B97F4A7C15ull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return h;
}

// Alias characters of a part: valid characters upper-cased, bytes that are
// not printable ASCII as '_', other printable characters left out.
size_t alias_chars(std::string_view part, char* out, size_t limit) {
  size_t n = 0;
  for (char ch : part) {
    if (n == limit) break;
    uint8_t c = static_cast<uint8_t>(ch);
    // Works on bytes, not characters: a two-byte UTF-8 letter becomes "__". A space is printable
    // but not valid, so "my file" gives "MYFILE".
    if (c < 0x20 || c >= 0x7F) {
      out[n++] = '_';
    } else if (is_dos_name_char(c)) {
      out[n++] = ascii_upper(ch);
    }
  }
  return n;
}

void fill_fcb(std::string_view stem, std::string_view ext, FcbName out) {
  std::memset(out, ' ', 11);
  for (size_t i = 0; i < stem.size() && i < 8; ++i) out[i] = ascii_upper(stem[i]);
  for (size_t i = 0; i < ext.size() && i < 3; ++i) out[8 + i] = ascii_upper(ext[i]);
}

}  // namespace

bool is_dos_name_char(uint8_t c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the string's terminator, so zero has to be ruled out separately.
  return std::strchr("!#$%&'()-@^_{}~", c) != nullptr && c != 0;
}

bool is_dos_name(std::string_view name) {
  size_t dot = name.find('.');
  if (dot == std::string_view::npos) return valid_part(name, 8);
  // Splitting at the first dot leaves any second one in the extension, where it is not a valid
  // character: "a.b.c" fails.
  return valid_part(name.substr(0, dot), 8) && valid_part(name.substr(dot + 1), 3);
}

bool base_dos_name(std::string_view host, FcbName out) {
  if (is_dos_name(host)) {
    size_t dot = host.find('.');
    fill_fcb(host.substr(0, dot), dot == std::string_view::npos ? std::string_view() : host.substr(dot + 1), out);
    return false;
  }
  size_t lead = host.find_first_not_of('.');
  // True for leading dots with something after them; a name of dots alone is not counted.
  bool dotted = lead != 0 && lead != std::string_view::npos;
  if (dotted && is_dos_name(host.substr(lead))) {
    // The recursion ends in the first branch, as the stripped name was just found valid. The comma
    // drops its false: ".bashrc" gives BASHRC and true.
    return base_dos_name(host.substr(lead), out), true;
  }
  alias_dos_name(host, 0, out);
  return dotted;
}

void alias_dos_name(std::string_view host, uint32_t attempt, FcbName out) {
  size_t lead = host.find_first_not_of('.');
  std::string_view body = lead == std::string_view::npos ? std::string_view() : host.substr(lead);
  // The last dot counts here, unlike in is_dos_name: "archive.tar.gz" has the extension "gz" and
  // becomes ARCHI~ and two hash digits, then GZ.
  size_t dot = body.rfind('.');
  std::string_view stem = dot == std::string_view::npos ? body : body.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : body.substr(dot + 1);

  // Attempts 0 to 5 use two digits, 6 to 11 three, and from 30 on the width stays at seven, which
  // with the '~' fills all eight places.
  size_t width = 2 + attempt / ATTEMPTS_PER_WIDTH;
  if (width > 7) width = 7;
  std::memset(out, ' ', 11);
  size_t n = alias_chars(stem, out, 7 - width > 5 ? 5 : 7 - width);
  out[n++] = '~';
  // The hash takes the whole name, leading dots included, so names whose visible letters agree
  // still tend to differ.
  uint64_t h = name_hash(host, attempt);
  for (size_t i = 0; i < width; ++i) {
    // Least significant digit first: a hash of 100 at width two gives 'S' (28), then '2'.
    out[n++] = ALIAS_DIGITS[h % 36];
    h /= 36;
  }
  alias_chars(ext, out + 8, 3);
}

// out needs room for 13 bytes: eight, a dot, three and the NUL.
void fcb_to_text(const FcbName fcb, char* out) {
  size_t n = 0;
  for (int i = 0; i < 8 && fcb[i] != ' '; ++i) out[n++] = fcb[i];
  if (fcb[8] != ' ') {
    out[n++] = '.';
    for (int i = 8; i < 11 && fcb[i] != ' '; ++i) out[n++] = fcb[i];
  }
  out[n] = '\0';
}

bool text_to_fcb(std::string_view text, FcbName out) {
  // The two directory entries fail is_dos_name, so their dots are stored as they are in the stem.
  if (text == "." || text == "..") {
    std::memset(out, ' ', 11);
    std::memcpy(out, text.data(), text.size());
    return true;
  }
  if (!is_dos_name(text)) return false;
  size_t dot = text.find('.');
  fill_fcb(text.substr(0, dot), dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1), out);
  return true;
}

bool pattern_to_fcb(std::string_view text, FcbName out) {
  if (text == "." || text == "..") return text_to_fcb(text, out);
  size_t dot = text.find('.');
  std::string_view stem = text.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
  // Without a dot the extension stays blank, so "*" matches only names without one, while "*.*"
  // matches all.
  if (ext.find('.') != std::string_view::npos) return false;
  auto part = [](std::string_view src, char* dst, size_t limit) {
    size_t n = 0;
    for (char c : src) {
      if (c == '*') {
        while (n < limit) dst[n++] = '?';
        // What follows a '*' in its part is neither used nor checked: "A*B" acts as "A*".
        return true;
      }
      if (n == limit) return false;
      if (c != '?' && !is_dos_name_char(static_cast<uint8_t>(c))) return false;
      dst[n++] = ascii_upper(c);
    }
    return true;
  };
  std::memset(out, ' ', 11);
  // out is already overwritten when this fails, so it is of use only after true.
  if (stem.empty() || !part(stem, out, 8)) return false;
  return part(ext, out + 8, 3);
}

bool fcb_matches(const FcbName pattern, const FcbName name) {
  for (int i = 0; i < 11; ++i)
    if (pattern[i] != '?' && pattern[i] != name[i]) return false;
  return true;
}

std::string host_name_for(const FcbName fcb) {
  char text[13];
  fcb_to_text(fcb, text);
  std::string name(text);
  for (char& c : name) c = ascii_lower(c);
  return name;
}

}  // namespace kivo::dos
