// Everything a profile can set, in one record, so that the parser works on a
// value of its own (a test or a fuzz target needs no program state) and the
// loader takes it from the program state and puts it back whole.
#pragma once

#include <cstdint>

#include "core/state.h"

namespace kivo {

struct ProfileTables {
  KeyDefinition function_keys[KEY_SHIFT_STATES * KEYS_PER_STATE];
  MacroDefinition macros[MACRO_COUNT];
  SynonymEntry synonyms[SYNONYM_COUNT];
  uint16_t synonym_count;
  char special_characters[3];
  char whole_name_template[WHOLE_NAME_TEMPLATE_LENGTH + 1];
  uint16_t alter_mode[6];
  uint8_t colour_table[COLOUR_COUNT];
  Options options;
  uint16_t search_attribute;
  char startup_command[STARTUP_COMMAND_LENGTH + 1];
  uint16_t startup_command_given;
};

// The tables as the program state holds them now (its defaults before the
// profile is read).
void take_profile_tables(ProfileTables& tables);
// Writes them back into the program state.
void store_profile_tables(const ProfileTables& tables);

}  // namespace kivo
