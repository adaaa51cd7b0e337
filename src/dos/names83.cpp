// The 8.3 view of host names: which host names are DOS names already, the
// name a dot file shows, the alias every other name gets (the one a file
// server gives it, so that what a client over a share wrote names the file
// kivo shows), the earlier alias form that old description files still
// name, and the directory-entry form (8 + 3, blank-padded) that searches
// compare.
// Uniqueness within a directory is settled by dir_table.cpp.
#include <locale.h>
#include <wctype.h>

#include <cstring>

#include "core/char_class.h"
#include "dos/dos_internal.h"

namespace kivo::dos {
namespace {

constexpr char ALIAS_DIGITS[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// The earlier alias form: attempts per hash width before it took one more
// hash character.
constexpr uint32_t EARLIER_ATTEMPTS_PER_WIDTH = 6;

bool valid_part(std::string_view part, size_t limit) {
  // An empty part fails, so "readme." and ".txt" are not DOS names.
  if (part.empty() || part.size() > limit) return false;
  for (char c : part)
    if (!is_dos_name_char(static_cast<uint8_t>(c))) return false;
  return true;
}

// ---- the alias a file server gives --------------------------------------
// A Samba server with its default mangling names a file that needs a short
// name as one leading character of the name, five base-36 digits of a 31-bit
// FNV-1 hash of the upper-cased name up to its extension, '~', one more
// digit, and an extension of up to three characters when the last dot is
// followed by one to three plain ones.  The server's own notions (which
// characters are plain, which names need no alias) are kept apart from
// kivo's DOS names, whose rules decide which names get an alias at all.

constexpr uint32_t SERVER_HASH_START = 0xA6B93095u;
constexpr uint32_t SERVER_HASH_PRIME = 0x01000193u;
// The longest name part the server hashes.
constexpr size_t SERVER_HASH_LIMIT = 255;

// Letters, digits and "_-$~": what the server copies into an alias.
bool server_plain(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '$' || c == '~';
}

// The upper case of a character of the Basic Multilingual Plane, as the
// server folds names before hashing them (its table agrees with Unicode's
// simple mappings for the scripts names are written in).
uint32_t server_upper(uint32_t c) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? c - 32 : c;
  if (c > 0xFFFF || (c >= 0xD800 && c <= 0xDFFF) || utf8 == static_cast<locale_t>(nullptr)) return c;
  auto u = static_cast<uint32_t>(towupper_l(static_cast<wint_t>(c), utf8));
  return u > 0xFFFF ? c : u;
}

// One UTF-8 sequence at p (n bytes left): its code point and length, or 0
// for bytes that are not well-formed UTF-8.
size_t decode_utf8(const uint8_t* p, size_t n, uint32_t* out) {
  uint8_t b = p[0];
  size_t length = b < 0xC2 ? 0 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF5 ? 4 : 0;
  if (length == 0 || length > n) return 0;
  uint32_t c = b & (0xFF >> (length + 1));
  for (size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    c = c << 6 | (p[i] & 0x3F);
  }
  if ((length == 3 && (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF))) ||
      (length == 4 && (c < 0x10000 || c > 0x10FFFF)))
    return 0;
  *out = c;
  return length;
}

size_t encode_utf8(uint32_t c, uint8_t* out) {
  if (c < 0x80) {
    out[0] = static_cast<uint8_t>(c);
    return 1;
  }
  if (c < 0x800) {
    out[0] = static_cast<uint8_t>(0xC0 | c >> 6);
    out[1] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 2;
  }
  if (c < 0x10000) {
    out[0] = static_cast<uint8_t>(0xE0 | c >> 12);
    out[1] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
    out[2] = static_cast<uint8_t>(0x80 | (c & 0x3F));
    return 3;
  }
  out[0] = static_cast<uint8_t>(0xF0 | c >> 18);
  out[1] = static_cast<uint8_t>(0x80 | ((c >> 12) & 0x3F));
  out[2] = static_cast<uint8_t>(0x80 | ((c >> 6) & 0x3F));
  out[3] = static_cast<uint8_t>(0x80 | (c & 0x3F));
  return 4;
}

uint32_t server_hash_step(uint32_t h, uint8_t byte) {
  // The server hashes its name as chars, which are signed where it runs
  // (x86): a byte from 80h up enters sign-extended.
  return (h * SERVER_HASH_PRIME) ^ static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(byte)));
}

// The hash of a name part, folded to upper case first.  ASCII folds alone
// (the common case, and the fast one); anything after the first byte from
// 80h up folds as UTF-8 characters, each only into the same room, and is
// left as it is when it is not well-formed UTF-8.
uint32_t server_hash(std::string_view part) {
  if (part.size() > SERVER_HASH_LIMIT) part = part.substr(0, SERVER_HASH_LIMIT);
  const auto* p = reinterpret_cast<const uint8_t*>(part.data());
  const size_t n = part.size();
  uint32_t h = SERVER_HASH_START;
  size_t i = 0;
  for (; i < n && p[i] < 0x80; ++i)
    h = server_hash_step(h, static_cast<uint8_t>(ascii_upper(static_cast<char>(p[i]))));
  if (i == n) return h & 0x7FFFFFFFu;
  uint8_t folded[SERVER_HASH_LIMIT * 3];
  size_t m = 0;
  bool well_formed = true;
  for (size_t j = i; j < n && well_formed;) {
    uint32_t c = p[j];
    size_t length = 1;
    if (c >= 0x80) {
      length = decode_utf8(p + j, n - j, &c);
      well_formed = length != 0;
      if (!well_formed) break;
    }
    uint8_t bytes[4];
    size_t written = encode_utf8(server_upper(c), bytes);
    // A character whose upper case is longer or shorter in UTF-8 (dotless
    // i, long s) the server leaves as it is.
    if (written != length) written = encode_utf8(c, bytes);
    for (size_t k = 0; k < written; ++k) folded[m++] = bytes[k];
    j += length;
  }
  if (!well_formed) {
    m = n - i;
    std::memcpy(folded, p + i, m);
  }
  for (size_t k = 0; k < m; ++k) h = server_hash_step(h, folded[k]);
  return h & 0x7FFFFFFFu;
}

// A later attempt's hash: unrelated to the first, still 31 bits, depending
// on the name alone.
uint32_t rehash(uint32_t h, uint32_t attempt) {
  uint64_t x = (static_cast<uint64_t>(h) << 32 | attempt) * 0x9E3779B97F4A7C15ull;
  x ^= x >> 29;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 32;
  return static_cast<uint32_t>(x) & 0x7FFFFFFFu;
}

// ---- the earlier alias form -----------------------------------------------

// FNV-1a over the whole host name; the attempt number is mixed in so that a
// rehash gives an unrelated value.
uint64_t earlier_hash(std::string_view host, uint32_t attempt) {
  uint64_t h = 1469598103934665603ull;
  for (char c : host) {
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
  // The server's extension: after the last dot, one to three plain
  // characters; anything else belongs to the hashed part.
  size_t dot = host.rfind('.');
  if (dot != std::string_view::npos) {
    size_t length = host.size() - dot - 1;
    bool plain = length >= 1 && length <= 3;
    for (size_t i = dot + 1; plain && i < host.size(); ++i) plain = server_plain(static_cast<uint8_t>(host[i]));
    if (!plain) dot = std::string_view::npos;
  }
  std::string_view hashed = dot == std::string_view::npos ? host : host.substr(0, dot);
  uint32_t v = server_hash(hashed);
  if (attempt != 0) v = rehash(v, attempt);
  std::memset(out, ' ', 11);
  uint8_t lead = host.empty() ? '_' : static_cast<uint8_t>(host[0]);
  out[0] = server_plain(lead) ? ascii_upper(static_cast<char>(lead)) : '_';
  out[7] = ALIAS_DIGITS[v % 36];
  out[6] = '~';
  for (int i = 5; i >= 1; --i) {
    v /= 36;
    out[i] = ALIAS_DIGITS[v % 36];
  }
  if (dot != std::string_view::npos)
    for (size_t i = 0; i < host.size() - dot - 1; ++i) out[8 + i] = ascii_upper(host[dot + 1 + i]);
}

bool server_gives_alias(std::string_view host) {
  static constexpr const char* DEVICES[] = {"AUX",  "CON",  "COM1", "COM2", "COM3", "COM4",
                                            "LPT1", "LPT2", "LPT3", "NUL",  "PRN"};
  for (const char* device : DEVICES) {
    size_t n = std::strlen(device);
    if (host.size() < n || (host.size() > n && host[n] != '.')) continue;
    bool same = true;
    for (size_t i = 0; i < n && same; ++i) same = ascii_upper(host[i]) == device[i];
    if (same) return true;
  }
  // A legal long name: no control byte or one of *\/?<>|": outside a
  // multi-byte character, not ending in a blank, nor in a dot unless it is
  // all one or two dots.
  const auto* p = reinterpret_cast<const uint8_t*>(host.data());
  const size_t n = host.size();
  if (n == 0) return true;
  for (size_t i = 0; i < n; ++i) {
    uint32_t c = 0;
    if (p[i] >= 0x80) {
      size_t length = decode_utf8(p + i, n - i, &c);
      if (length > 1) {
        i += length - 1;
        continue;
      }
    }
    if (p[i] < 0x20 || std::strchr("*\\/?<>|\":", p[i]) != nullptr) return true;
  }
  if (host.back() == ' ') return true;
  if (host.back() == '.' && host != "." && host != "..") return true;
  // An 8.3 name as the server reads one: at most 12 bytes, a stem of at most
  // 8 before the first dot, and 1 to 3 after it with no second dot; nothing
  // past 7Eh, no wildcard, none of " +,[];=".
  if (n > 12) return true;
  size_t dot = host.find('.');
  if (dot == std::string_view::npos) {
    if (n > 8) return true;
  } else if (dot > 8 || n - dot - 1 > 3 || n - dot - 1 == 0 || host.find('.', dot + 1) != std::string_view::npos) {
    return true;
  }
  for (size_t i = 0; i < n; ++i)
    if (p[i] > 0x7E || std::strchr(" +,[];=", p[i]) != nullptr) return true;
  return false;
}

void earlier_alias_dos_name(std::string_view host, uint32_t attempt, FcbName out) {
  size_t lead = host.find_first_not_of('.');
  std::string_view body = lead == std::string_view::npos ? std::string_view() : host.substr(lead);
  size_t dot = body.rfind('.');
  std::string_view stem = dot == std::string_view::npos ? body : body.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : body.substr(dot + 1);

  size_t width = 2 + attempt / EARLIER_ATTEMPTS_PER_WIDTH;
  if (width > 7) width = 7;
  std::memset(out, ' ', 11);
  size_t n = alias_chars(stem, out, 7 - width > 5 ? 5 : 7 - width);
  out[n++] = '~';
  uint64_t h = earlier_hash(host, attempt);
  for (size_t i = 0; i < width; ++i) {
    out[n++] = ALIAS_DIGITS[h % 36];
    h /= 36;
  }
  alias_chars(ext, out + 8, 3);
}

bool earlier_base_dos_name(std::string_view host, FcbName out) {
  size_t lead = host.find_first_not_of('.');
  bool dotted = lead != 0 && lead != std::string_view::npos;
  if (is_dos_name(host) || (dotted && is_dos_name(host.substr(lead)))) return base_dos_name(host, out);
  earlier_alias_dos_name(host, 0, out);
  return dotted;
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
