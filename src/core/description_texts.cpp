// The kept UTF-8 descriptions, by entry handle.  A handle is reused when its
// entry is released and another allocated, so allocation forgets the text.
#include "core/description_texts.h"

#include <unordered_map>

namespace kivo {

namespace {

std::unordered_map<Handle, std::string>& texts() {
  static std::unordered_map<Handle, std::string> kept;
  return kept;
}

}  // namespace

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

}  // namespace kivo
