// Where each column of an entry line sits for the screen width and options.
// From 97 columns on everything fits, whatever the options say (in the
// long-name view from the width where the name keeps its room); below that
// the description, when asked for, displaces the attribute and detail
// columns, and without it the attribute letters may be left out.
#include "screen/list_screen.h"

#include <algorithm>

#include "core/state.h"

namespace kivo {

ColumnLayout column_layout;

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
int long_name_room(int width, const LayoutCase& layout) { return width - layout.command_rule - NAME_COLUMN - 3; }

int long_name_share(int room) {
  const int base = LONG_NAME_MIN + LONG_COMMAND_MIN;
  const int name = room >= base ? LONG_NAME_MIN + (room - base + 1) / 2 : room * LONG_NAME_MIN / base;
  return name < 1 ? 1 : name;
}

void long_name_layout(int name) {
  column_layout.name_width = static_cast<uint16_t>(name);
  column_layout.command_rule_left = static_cast<uint16_t>(NAME_COLUMN + name);
  column_layout.command_column = static_cast<uint16_t>(column_layout.command_rule_left + 2);
  column_layout.command_width =
      static_cast<uint16_t>(column_layout.command_rule > column_layout.command_column
                                ? column_layout.command_rule - column_layout.command_column - 1
                                : 0);
}

}  // namespace

void compute_column_layout() {
  const int width = display.screen_columns;
  const LayoutCase* narrow = profile.options.show_dscr   ? &DESCRIPTION_ONLY
                             : profile.options.show_attr ? &ATTRIBUTES_AND_DETAILS
                                                         : &DETAILS_ONLY;
  const LayoutCase* layout = width >= ALL_COLUMNS_WIDTH ? &WIDE : narrow;
  // A wider screen must never show less of a name: the columns of 80 are
  // kept, and the name its width at 80 (the command field takes the rest),
  // until every column fits beside a name at least that wide.
  int long_name = 0;
  if (profile.options.longnames) {
    const int name_at_80 = long_name_share(long_name_room(80, *narrow));
    if (layout == &WIDE && long_name_share(long_name_room(width, WIDE)) < name_at_80) layout = narrow;
    const int share = long_name_share(long_name_room(width, *layout));
    long_name = layout == &WIDE ? share : std::min(share, name_at_80);
  }
  column_layout.command_rule = back_from(width, layout->command_rule);
  column_layout.attr_column = back_from(width, layout->attr);
  column_layout.size_column = back_from(width, layout->size);
  column_layout.date_column = back_from(width, layout->date);
  column_layout.time_column = back_from(width, layout->time);
  column_layout.desc_rule_column = back_from(width, layout->desc_rule);
  column_layout.desc_column = back_from(width, layout->desc);
  column_layout.show_description = column_layout.desc_column != 0;
  column_layout.show_attributes = column_layout.attr_column != 0;
  column_layout.show_details = column_layout.size_column != 0;
  column_layout.command_width = static_cast<uint16_t>(column_layout.command_rule - 19);
  column_layout.name_width = 0;
  column_layout.command_rule_left = COMMAND_RULE_LEFT;
  column_layout.command_column = COMMAND_COLUMN;
  if (profile.options.longnames) long_name_layout(long_name);

  editing.column_table[0] = editable(NAME_COLUMN, ALTER_NAME);
  // In the long-name view the name field's mode governs the one name column.
  editing.column_table[1] = profile.options.longnames ? 0 : editable(EXT_COLUMN, ALTER_EXT);
  editing.column_table[2] = column_layout.command_column;
  editing.column_table[3] = editable(column_layout.attr_column, ALTER_ATTRIBUTE);
  editing.column_table[4] = editable(column_layout.date_column, ALTER_DATE);
  editing.column_table[5] = editable(column_layout.time_column, ALTER_TIME);
  editing.column_table[6] = editable(column_layout.desc_column, ALTER_DESCRIPTION);
}

}  // namespace kivo
