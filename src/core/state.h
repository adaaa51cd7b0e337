// Program-wide state that every subsystem reads and writes, in named records,
// one per concern.  Each record's initial values are its member initialisers
// (the one place they are given); reset_program_state() puts every record
// back to them, and every subsystem's own state too, so that tests can start
// afresh.
#pragma once

#include <cstdint>

#include "core/edit_state.h"
#include "core/records.h"

namespace kivo {

// The switches of the profile's option statement, at their defaults.
struct Options {
  bool chdir = false;
  bool echo = true;
  bool hold = true;
  bool pause = false;
  bool sound = true;
  bool show_attr = true;
  bool show_dscr = false;
  bool x_dscr = true;
  bool ems = true;
  bool xms = true;
  bool fms = true;
  // The long-name view: one name column of host names instead of the 8.3
  // view's name and extension.
  bool longnames = false;
  // Lists follow the disk: a listed directory that changed is read again
  // while its level has nothing pending.
  bool follow = false;
  // A byte of 0 or FFh, as the adapter detection wanted it.
  uint8_t retrace = 0;
};

// Permission modes of an editable field.
enum AlterMode : uint16_t { ALTER_NOCHANGE = 0, ALTER_ALLOW = 1, ALTER_PROMPT = 2, ALTER_BEEP = 3 };
// Slots of alter_mode.
enum AlterSlot { ALTER_NAME = 0, ALTER_EXT, ALTER_ATTRIBUTE, ALTER_DATE, ALTER_TIME, ALTER_DESCRIPTION };

constexpr int COLOUR_COUNT = 13;
constexpr int PATH_BUFFER_SIZE = 140;
constexpr int STARTUP_COMMAND_LENGTH = 122;

// The levels: each a list of its own over its own groups, which of them are
// open, and the one on the screen.  Level 0 is open from the start.
struct LevelStack {
  Level levels[LEVEL_COUNT]{};
  Level* current_level = &levels[0];
  uint16_t current_level_number = 0;
  uint16_t active_level_count = 1;
  bool level_active[LEVEL_COUNT] = {true};
};
extern LevelStack level_stack;

// The window over the current level: which entries the list rows show and
// where the cursor is.  The list screen draws it; the moves and the commands
// that rebuild a list set it.
struct View {
  Handle cursor_entry = 0;
  Handle top_entry = 0;          // the entry on the first list row
  Handle bottom_entry = 0;       // the entry on the last list row that holds one
  Handle painted_top_entry = 0;  // top_entry when the list rows were last drawn
  uint16_t cursor_row = 0;       // the cursor's list row, from 0
  uint16_t list_rows = 0;        // how many rows the list has on this screen
};
extern View view;

// A list whose metadata is still being read in the background
// (lists/background_read.h): the level whose totals are still counting, and
// how far the read has come.  No level while no read runs.
struct ReadProgress {
  const Level* level = nullptr;
  uint32_t entries = 0;  // the entries the read took on
  uint32_t counted = 0;  // of them, those in the totals now (or gone)
};
extern ReadProgress read_progress;

// The screen as the program last took it, and what it owes it.
struct Display {
  uint16_t screen_rows = 25;
  uint16_t screen_columns = 80;
  // Non-zero when the whole screen is to be drawn again (after a command or
  // a resize).
  uint16_t repaint_all = 0;
  // The key read since the last repaint (0 when none): the repaint waits
  // while keys are typed ahead.
  uint16_t key_since_repaint = 0;
};
extern Display display;

// Sizes of the near tables that the profile fills.
constexpr int KEY_SHIFT_STATES = 4;
constexpr int KEYS_PER_STATE = 12;
constexpr int KEY_ENTRY_SIZE = 154;
constexpr int MACRO_COUNT = 36;
constexpr int MACRO_ENTRY_SIZE = 141;
constexpr int SYNONYM_TABLE_SIZE = 450;
constexpr int SYNONYM_COUNT = 25;
constexpr int FILE_NAME_BUFFER = 128;
constexpr int LAST_COMMAND_LENGTH = 122;
constexpr int WHOLE_NAME_TEMPLATE_LENGTH = 4;

// Function key Fn held with shift state s (0 plain, 1 Shift, 2 Ctrl, 3 Alt)
// is record s * 12 + n - 1.
struct KeyDefinition {
  char label[13];
  char command[141];
};
static_assert(sizeof(KeyDefinition) == KEY_ENTRY_SIZE, "a function-key record is 154 bytes");
struct MacroDefinition {
  char command[141];
};
static_assert(sizeof(MacroDefinition) == MACRO_ENTRY_SIZE, "a macro record is 141 bytes");

// A synonym: a lower-case word of up to 8 characters and its replacement,
// each NUL-terminated.
struct SynonymEntry {
  char word[9];
  char replacement[9];
};
static_assert(sizeof(SynonymEntry[SYNONYM_COUNT]) == SYNONYM_TABLE_SIZE, "the synonym table is 450 bytes");

// The command character, the sub-command separator and the cursor mark.
enum SpecialCharacter { SPECIAL_COMMAND = 0, SPECIAL_SEPARATOR = 1, SPECIAL_CURSOR_MARK = 2 };

// What the profile (kivo.pro) sets, in one record.  The initial values here
// are the defaults a kivo without a profile runs with.  The parser fills a
// record of its own (a test or a fuzz target needs no program state); the
// loader starts it from `profile` and stores it back whole.
struct Profile {
  KeyDefinition function_key_table[KEY_SHIFT_STATES * KEYS_PER_STATE]{};
  // Alt with the character at index i of "qwertyuiopasdfghjklzxcvbnm1234567890".
  MacroDefinition macro_table[MACRO_COUNT]{};
  SynonymEntry synonym_table[SYNONYM_COUNT]{};
  uint16_t synonym_count = 0;
  char special_characters[3] = {'/', '#', '_'};
  // Letters d, p, n, e (x and a add nothing) in the order the whole name is made.
  char whole_name_template[WHOLE_NAME_TEMPLATE_LENGTH + 1] = "dpne";
  // Indexed by AlterSlot.
  uint16_t alter_mode[6] = {ALTER_NOCHANGE, ALTER_NOCHANGE, ALTER_BEEP, ALTER_BEEP, ALTER_BEEP, ALTER_ALLOW};
  uint8_t colour_table[COLOUR_COUNT] = {0x1C, 0x01, 0x02, 0x03, 0x04, 0x70, 0x03,
                                        0x07, 0x06, 0x00, 0x71, 0x47, 0x1C};
  Options options;
  // The attributes a file search takes in (fiattr).
  uint16_t search_attribute = 0x37;
  // The execute statement's command, run once the first list is shown.
  char startup_command[STARTUP_COMMAND_LENGTH + 1]{};
  bool startup_command_given = false;
};
extern Profile profile;

// This run of the program: whether it is to end, what the keyboard has, the
// specification being listed, the errors kept for a message, and the files
// it reads.
struct Session {
  bool quit_requested = false;
  bool enhanced_keyboard = false;  // F11 and F12 are there: six key labels a row
  char path_buffer[PATH_BUFFER_SIZE] = {};
  uint16_t last_dos_error = 0;
  int16_t profile_error = 0;  // what reading the profile gave, shown on the first list
  // The last sub-command run through the shell, before substitution.
  char last_command[LAST_COMMAND_LENGTH + 1] = {};
  // The help file and profile names; the h and p switches replace them.
  char help_file_name[FILE_NAME_BUFFER] = "kivo.hlp";
  char profile_file_name[FILE_NAME_BUFFER] = "kivo.pro";
};
extern Session session;

// Puts every program-wide variable (and every subsystem's own state) back to
// its initial value.  The arena is not touched.
void reset_program_state();

// A subsystem above this floor that keeps state of its own has its reset
// handed in here by start-up (startup/wiring.cpp), so that
// reset_program_state() reaches it without this floor including it.  A reset
// handed in twice is kept once.  The subsystem's variables carry their
// initial values in their definitions, so they hold before the first reset.
void add_state_reset(void (*reset)());

}  // namespace kivo
