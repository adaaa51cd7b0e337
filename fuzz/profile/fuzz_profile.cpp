// Feeds any bytes to the profile parser, whole and again in two blocks split
// where the first byte says, and checks that both give the same tables and
// that every table is still well formed: terminated texts, known modes, the
// directory bit in the search mask, no more synonyms than there is room for.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/message_codes.h"
#include "core/state.h"
#include "profile/profile_parser.h"
#include "profile/profile_statements.h"

namespace {

using namespace kivo;

void check(bool ok) {
  if (!ok) std::abort();
}

bool terminated(const char* text, size_t size) { return std::memchr(text, '\0', size) != nullptr; }

void check_tables(const Profile& t) {
  for (const KeyDefinition& key : t.function_key_table)
    check(terminated(key.label, sizeof key.label) && terminated(key.command, sizeof key.command));
  for (const MacroDefinition& macro : t.macro_table) check(terminated(macro.command, sizeof macro.command));
  check(t.synonym_count <= SYNONYM_COUNT);
  for (const SynonymEntry& s : t.synonym_table)
    check(terminated(s.word, sizeof s.word) && terminated(s.replacement, sizeof s.replacement));
  for (char c : t.special_characters) check(c > ' ' && c < 0x7F && c != '=' && c != '?');
  check(terminated(t.whole_name_template, sizeof t.whole_name_template));
  check(std::strspn(t.whole_name_template, "depxna") == std::strlen(t.whole_name_template));
  for (uint16_t mode : t.alter_mode) check(mode <= ALTER_BEEP);
  check((t.search_attribute & ~0x37) == 0 && (t.search_attribute & 0x10) != 0);
  check(terminated(t.startup_command, sizeof t.startup_command));
  check(t.options.retrace == 0 || t.options.retrace == 0xFF);
}

const Profile& defaults() {
  static Profile tables = [] {
    reset_program_state();
    Profile t;
    std::memcpy(&t, &profile, sizeof t);
    return t;
  }();
  return tables;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* bytes = reinterpret_cast<const char*>(data);
  static Profile whole;
  static Profile split;
  // Copied byte for byte, padding included, so that memcmp compares fairly.
  std::memcpy(&whole, &defaults(), sizeof whole);
  std::memcpy(&split, &defaults(), sizeof split);
  int16_t whole_error = parse_profile(std::string_view(bytes, size), whole);
  check(whole_error == 0 || whole_error == ERR_PROFILE_ERRORS);
  check_tables(whole);

  size_t cut = size == 0 ? 0 : data[0] % (size + 1);
  ProfileParser parser(split);
  parser.feed(bytes, cut);
  parser.feed(bytes + cut, size - cut);
  parser.finish();
  check(parser.error() == whole_error);
  check(std::memcmp(&whole, &split, sizeof whole) == 0);
  return 0;
}
