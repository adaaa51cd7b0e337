// Copies the profile's tables between the program state and the record the
// parser fills.
#include "profile/profile_tables.h"

#include <cstring>

namespace kivo {

namespace {

// One field of the record and its place in the program state.
template <typename T, size_t N>
void copy_array(T (&to)[N], const T (&from)[N]) {
  std::memcpy(to, from, sizeof to);
}

}  // namespace

void take_profile_tables(ProfileTables& t) {
  copy_array(t.function_keys, function_key_table);
  copy_array(t.macros, macro_table);
  copy_array(t.synonyms, synonym_table);
  t.synonym_count = synonym_count;
  copy_array(t.special_characters, special_characters);
  copy_array(t.whole_name_template, whole_name_template);
  copy_array(t.alter_mode, alter_mode);
  copy_array(t.colour_table, colour_table);
  t.options = options;
  t.search_attribute = search_attribute;
  copy_array(t.startup_command, startup_command);
  t.startup_command_given = startup_command_given;
}

void store_profile_tables(const ProfileTables& t) {
  copy_array(function_key_table, t.function_keys);
  copy_array(macro_table, t.macros);
  copy_array(synonym_table, t.synonyms);
  synonym_count = t.synonym_count;
  copy_array(special_characters, t.special_characters);
  copy_array(whole_name_template, t.whole_name_template);
  copy_array(alter_mode, t.alter_mode);
  copy_array(colour_table, t.colour_table);
  options = t.options;
  search_attribute = t.search_attribute;
  copy_array(startup_command, t.startup_command);
  startup_command_given = t.startup_command_given;
}

}  // namespace kivo
