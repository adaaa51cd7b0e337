// Where each column of an entry line sits for the screen width and options.
// From 97 columns on everything fits, whatever the options say; below that
// the description, when asked for, displaces the attribute and detail
// columns, and without it the attribute letters may be left out.
#include "screen/list_screen.h"

#include "core/state.h"

namespace kivo {

uint16_t name_width = 0;
uint16_t command_rule_left = COMMAND_RULE_LEFT;
uint16_t command_column = COMMAND_COLUMN;
uint16_t command_rule = 0;
uint16_t command_width = 0;
uint16_t attr_column = 0;
uint16_t size_column = 0;
uint16_t date_column = 0;
uint16_t time_column = 0;
uint16_t desc_rule_column = 0;
uint16_t desc_column = 0;
uint16_t show_description = 0;
uint16_t show_attributes = 0;
uint16_t show_details = 0;

namespace {

// One row of the layout table, as offsets back from the right edge W
// (0 = column not shown).
struct LayoutCase {
  uint16_t command_rule;
  uint16_t attr;
  uint16_t size;
  uint16_t date;
  uint16_t time;
  uint16_t desc_rule;
  uint16_t desc;
};

constexpr LayoutCase WIDE = {73, 71, 66, 57, 48, 42, 40};
constexpr LayoutCase DESCRIPTION_ONLY = {42, 0, 0, 0, 0, 42, 40};
constexpr LayoutCase ATTRIBUTES_AND_DETAILS = {30, 28, 23, 14, 5, 0, 0};
constexpr LayoutCase DETAILS_ONLY = {25, 0, 23, 14, 5, 0, 0};

constexpr int ALL_COLUMNS_WIDTH = 97;

uint16_t back_from(int width, uint16_t offset) { return offset == 0 ? 0 : static_cast<uint16_t>(width - offset); }

uint16_t editable(uint16_t column, int slot) { return profile.alter_mode[slot] != ALTER_NOCHANGE ? column : 0; }

// The long-name view: the name column, then at once the rule, a blank and
// the command area, which ends a blank before command_rule as always.  The
// room the two share is split 24 : 20 up to 44 cells, and what is beyond is
// shared half and half (the name takes the odd cell).
void long_name_layout() {
  const int room = command_rule - NAME_COLUMN - 3;
  const int base = LONG_NAME_MIN + LONG_COMMAND_MIN;
  int name = room >= base ? LONG_NAME_MIN + (room - base + 1) / 2 : room * LONG_NAME_MIN / base;
  if (name < 1) name = 1;
  name_width = static_cast<uint16_t>(name);
  command_rule_left = static_cast<uint16_t>(NAME_COLUMN + name);
  command_column = static_cast<uint16_t>(command_rule_left + 2);
  command_width = static_cast<uint16_t>(command_rule > command_column ? command_rule - command_column - 1 : 0);
}

}  // namespace

void compute_column_layout() {
  const int width = screen_columns;
  const LayoutCase* layout;
  if (width >= ALL_COLUMNS_WIDTH) {
    layout = &WIDE;
  } else if (profile.options.show_dscr) {
    layout = &DESCRIPTION_ONLY;
  } else if (profile.options.show_attr) {
    layout = &ATTRIBUTES_AND_DETAILS;
  } else {
    layout = &DETAILS_ONLY;
  }
  command_rule = back_from(width, layout->command_rule);
  attr_column = back_from(width, layout->attr);
  size_column = back_from(width, layout->size);
  date_column = back_from(width, layout->date);
  time_column = back_from(width, layout->time);
  desc_rule_column = back_from(width, layout->desc_rule);
  desc_column = back_from(width, layout->desc);
  show_description = desc_column != 0;
  show_attributes = attr_column != 0;
  show_details = size_column != 0;
  command_width = static_cast<uint16_t>(command_rule - 19);
  name_width = 0;
  command_rule_left = COMMAND_RULE_LEFT;
  command_column = COMMAND_COLUMN;
  if (profile.options.longnames) long_name_layout();

  column_table[0] = editable(NAME_COLUMN, ALTER_NAME);
  // In the long-name view the name field's mode governs the one name column.
  column_table[1] = profile.options.longnames ? 0 : editable(EXT_COLUMN, ALTER_EXT);
  column_table[2] = command_column;
  column_table[3] = editable(attr_column, ALTER_ATTRIBUTE);
  column_table[4] = editable(date_column, ALTER_DATE);
  column_table[5] = editable(time_column, ALTER_TIME);
  column_table[6] = editable(desc_column, ALTER_DESCRIPTION);
}

}  // namespace kivo
