// Definitions and initial values of the program-wide state.
#include "startup/state.h"

#include <cstring>

#include "edit/edit_state.h"
#include "screen/list_screen.h"
#include "screen/status_line.h"
#include "startup/char_class.h"

namespace kivo {

// Holds the variables that the program's parts share, and the defaults they start from. The values
// stand twice: as initialisers, for code that runs before any reset, and as assignments in
// reset_program_state(), which puts them back for a fresh run. A default changed in one place has
// to be changed in the other. Only options takes its start values from a constructor, since
// default_options() serves both paths.
Level levels[LEVEL_COUNT];
Level* current_level = &levels[0];
uint16_t current_level_number = 0;
// Must agree with level_active: one level counted, one flag set, that of level 0, where
// current_level also points.
uint16_t active_level_count = 1;
uint16_t level_active[LEVEL_COUNT] = {1};

// Handle 0 means no entry, so the list is empty until a read fills it.
Handle cursor_entry = 0;
Handle top_entry = 0;
Handle bottom_entry = 0;
Handle painted_top_entry = 0;
uint16_t cursor_row = 0;
uint16_t list_rows = 0;

uint16_t column_table[7] = {};
uint16_t current_column = 2;
uint16_t field_offset = 0;
uint16_t insert_mode = 0;
uint16_t alter_mode[6] = {ALTER_NOCHANGE, ALTER_NOCHANGE, ALTER_BEEP, ALTER_BEEP, ALTER_BEEP, ALTER_ALLOW};

uint16_t quit_requested = 0;
uint16_t repaint_all = 0;
uint16_t key_since_repaint = 0;
uint16_t screen_rows = 25;
uint16_t screen_columns = 80;
char path_buffer[PATH_BUFFER_SIZE] = {};
uint16_t last_dos_error = 0;
uint16_t enhanced_keyboard = 0;
uint16_t search_attribute = 0x37;
int16_t profile_error = 0;
char startup_command[STARTUP_COMMAND_LENGTH + 1] = {};
uint16_t startup_command_given = 0;
uint8_t colour_table[COLOUR_COUNT] = {0x1C, 0x01, 0x02, 0x03, 0x04, 0x70, 0x03,
                                      0x07, 0x06, 0x00, 0x71, 0x47, 0x1C};
Options options = {};

KeyDefinition function_key_table[KEY_SHIFT_STATES * KEYS_PER_STATE];
MacroDefinition macro_table[MACRO_COUNT];
char synonym_table[SYNONYM_TABLE_SIZE];

namespace {

// Same type and length as colour_table, so the reset can copy the whole array by its size.
constexpr uint8_t DEFAULT_COLOURS[COLOUR_COUNT] = {0x1C, 0x01, 0x02, 0x03, 0x04, 0x70, 0x03,
                                                   0x07, 0x06, 0x00, 0x71, 0x47, 0x1C};

// Fields not named here stay zero, because o is value-initialised first.
Options default_options() {
  Options o{};
  o.chdir = 0;
  o.echo = 1;
  o.hold = 1;
  o.pause = 0;
  o.sound = 1;
  o.show_attr = 1;
  o.show_dscr = 0;
  o.x_dscr = 1;
  o.ems = o.xms = o.fms = 1;
  o.retrace = 0;
  return o;
}

// Runs before main so that the documented defaults hold even for code that
// never calls reset_program_state().
struct DefaultOptions {
  // options is defined earlier in this same source file, so it is initialised before this
  // constructor assigns to it. From another file that order would not be guaranteed.
  DefaultOptions() { options = default_options(); }
} default_options_at_start;

}  // namespace

void reset_program_state() {
  std::memset(levels, 0, sizeof levels);
  current_level = &levels[0];
  current_level_number = 0;
  active_level_count = 1;
  std::memset(level_active, 0, sizeof level_active);
  // Set after the clearing, which would otherwise wipe the flag of level 0 as well.
  level_active[0] = 1;

  cursor_entry = top_entry = bottom_entry = painted_top_entry = 0;
  cursor_row = 0;
  list_rows = 0;

  std::memset(column_table, 0, sizeof column_table);
  current_column = 2;
  field_offset = 0;
  insert_mode = 0;
  const uint16_t modes[6] = {ALTER_NOCHANGE, ALTER_NOCHANGE, ALTER_BEEP, ALTER_BEEP, ALTER_BEEP, ALTER_ALLOW};
  std::memcpy(alter_mode, modes, sizeof alter_mode);

  quit_requested = 0;
  repaint_all = 0;
  key_since_repaint = 0;
  screen_rows = 25;
  screen_columns = 80;
  std::memset(path_buffer, 0, sizeof path_buffer);
  last_dos_error = 0;
  enhanced_keyboard = 0;
  search_attribute = 0x37;
  profile_error = 0;
  std::memset(startup_command, 0, sizeof startup_command);
  startup_command_given = 0;
  std::memcpy(colour_table, DEFAULT_COLOURS, sizeof colour_table);
  options = default_options();

  std::memset(function_key_table, 0, sizeof function_key_table);
  std::memset(macro_table, 0, sizeof macro_table);
  std::memset(synonym_table, 0, sizeof synonym_table);

  // State kept by other modules goes back through their own functions. Without its call here, a
  // module would carry values over from the run before.
  build_char_class_tables();
  reset_edit_state();
  reset_list_screen_state();
  reset_status_line_state();
}

}  // namespace kivo
