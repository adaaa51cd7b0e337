// The kept UTF-8 descriptions, by entry handle.  A handle is reused when its
// entry is released and another allocated, so allocation forgets the text.
#include "core/description_texts.h"

#include <unordered_map>

namespace kivo {

namespace {

// Built on first use, so a call from another file's static initialiser finds the map constructed.
std::unordered_map<Handle, std::string>& texts() {
  static std::unordered_map<Handle, std::string> kept;
  return kept;
}

}  // namespace

// The pointer holds until this entry's text is forgotten; other entries' insertions leave it
// valid, and setting this one again changes the string behind it.
const std::string* description_text(Handle entry) {
  auto& kept = texts();
  if (kept.empty()) return nullptr;
  auto it = kept.find(entry);
  return it == kept.end() ? nullptr : &it->second;
}

void set_description_text(Handle entry, std::string_view text) { texts()[entry] = std::string(text); }

void forget_description_text(Handle entry) {
  auto& kept = texts();
  if (!kept.empty()) kept.erase(entry);
}

void forget_description_texts() { texts().clear(); }

std::string kept_description_form(const std::vector<std::string>& characters) {
  std::string kept;
  for (const std::string& c : characters) {
    const uint32_t n = static_cast<uint32_t>(c.size());
    // Low byte first: a 3-byte character is preceded by 03 00 00 00.
    for (int shift = 0; shift < 32; shift += 8) kept += static_cast<char>((n >> shift) & 0xFF);
    kept += c;
  }
  return kept;
}

std::vector<std::string> kept_description_characters(const std::string& kept) {
  std::vector<std::string> characters;
  size_t at = 0;
  while (at + 4 <= kept.size()) {
    uint32_t n = 0;
    // Rebuilds the length from its high byte down; the cast stops bytes from 80h up from
    // sign-extending.
    for (int i = 3; i >= 0; --i) n = n << 8 | static_cast<uint8_t>(kept[at + static_cast<size_t>(i)]);
    at += 4;
    // With 2 bytes left, a length of 3 ends the walk, keeping the characters already read.
    if (n > kept.size() - at) break;
    characters.push_back(kept.substr(at, n));
    at += n;
  }
  return characters;
}

}  // namespace kivo
