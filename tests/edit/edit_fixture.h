// A level of file entries built in memory, the 80-column layout with the
// default options, and a key script run through the real main loop: the
// editors see exactly what they see in the program.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/edit_state.h"
#include "core/entries.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "screen/list_screen.h"
#include "startup/main_loop.h"
#include "core/state.h"
#include "support/fixture.h"

namespace kivo::test {

// Builds a fresh in-memory level of file entries with a matching screen layout, so a test can
// place the cursor in a field, run scripted keys and read the entries back. The entries vector
// keeps the handles in creation order, and the accessors by index go through it. Layout, list
// position and field state live in shared globals, so make_level resets them before each test. The
// order is level, layout, enter_field, then run_keys, since enter_field relies on the column table
// that the layout filled.
class EditFixture : public ::testing::Test {
 protected:
  HeadlessBackend backend{80, 25};
  std::vector<Handle> entries;

  void SetUp() override { make_level(5); }

  // count entries FILE00.TXT, FILE01.TXT, ... dated 5 January 1991 09:05,
  // archive bit set, described "note k".
  void make_level(int count, uint32_t paragraphs = 65536) {
    fresh_state(backend, paragraphs);
    reset_main_loop_state();
    entries.clear();
    Level& level = *level_stack.current_level;
    level.group_count = 1;
    std::strcpy(level.groups[0].drive, "C:");
    std::strcpy(level.groups[0].path, "\\");
    std::strcpy(level.groups[0].name_pattern, "*");
    std::strcpy(level.groups[0].ext_pattern, ".*");
    for (int i = 0; i < count; ++i) {
      Handle h = allocate_entry(level);
      EXPECT_NE(h, 0u);
      // Adding 100 and dropping the first digit pads to two places: 7 gives "107", then "07".
      // Names repeat from i = 100, which gives "00" again.
      std::string number = std::to_string(100 + i).substr(1);
      set_entry(h, "FILE" + number, "TXT", ATTR_ARCHIVE, "note " + std::to_string(i));
      entries.push_back(h);
    }
    level.entry_count = static_cast<uint32_t>(count);
    layout_80_columns();
    view.top_entry = view.cursor_entry = level.first_entry;
    // With 25 screen rows and one group this leaves 18 list rows. It must be set before
    // settle_bottom, which counts with it.
    view.list_rows = static_cast<uint16_t>(display.screen_rows - level.group_count - 6);
    settle_bottom();
  }

  static void set_entry(Handle h, const std::string& name, const std::string& ext, uint8_t attribute,
                        const std::string& description) {
    FileEntry& e = entry_at(h);
    std::strcpy(e.drive, "C:");
    // string::copy writes no terminator and no padding, so the fields are zeroed first. A longer
    // text is cut at the field length, and a name that fills its field has no ending zero.
    std::memset(e.name, 0, sizeof e.name);
    std::memset(e.ext, 0, sizeof e.ext);
    name.copy(e.name, NAME_LENGTH);
    ext.copy(e.ext, EXT_LENGTH);
    e.attribute = attribute;
    // Date and time are packed decimal, one digit to each half byte: 0x91 is the year 91, not 145.
    e.year = 0x91;
    e.month = 0x01;
    e.day = 0x05;
    e.hour = 0x09;
    e.minute = 0x05;
    std::memset(e.description, 0, sizeof e.description);
    description.copy(e.description, DESCRIPTION_LENGTH);
    // The disk_ fields start equal to the shown ones, so a new entry carries no pending change.
    std::memcpy(e.disk_name, e.name, sizeof e.disk_name);
    std::memcpy(e.disk_ext, e.ext, sizeof e.disk_ext);
    e.disk_attribute = e.attribute;
    e.disk_date[0] = e.year;
    e.disk_date[1] = e.month;
    e.disk_date[2] = e.day;
    e.disk_time[0] = e.hour;
    e.disk_time[1] = e.minute;
  }

  // The 80-column layout with the default options, as the list screen
  // computes it; column_table follows alter_mode.
  void layout_80_columns() {
    column_layout.command_rule = 50;
    column_layout.command_width = 31;
    column_layout.attr_column = 52;
    column_layout.size_column = 57;
    column_layout.date_column = 66;
    column_layout.time_column = 75;
    column_layout.desc_rule_column = 0;
    column_layout.desc_column = 0;
    column_layout.show_description = false;
    column_layout.show_attributes = true;
    column_layout.show_details = true;
    fill_column_table();
  }

  // The 97-column layout, where the description shows.
  void layout_97_columns() {
    backend.set_size(97, 25);
    scr_geometry();
    scr_take_resize();
    display.screen_columns = 97;
    column_layout.command_rule = 24;
    column_layout.command_width = 5;
    column_layout.attr_column = 26;
    column_layout.size_column = 31;
    column_layout.date_column = 40;
    column_layout.time_column = 49;
    column_layout.desc_rule_column = 55;
    column_layout.desc_column = 57;
    column_layout.show_description = column_layout.show_attributes = column_layout.show_details = true;
    fill_column_table();
  }

  // A zero takes a field out of the cycle. Call this again after changing alter_mode or
  // column_layout, because the table is a copy. Slot -1 has no alter mode and always keeps its
  // column; the description is 0 in the 80-column layout whatever its mode.
  void fill_column_table() {
    const uint16_t columns[7] = {3,
                                 12,
                                 18,
                                 column_layout.attr_column,
                                 column_layout.date_column,
                                 column_layout.time_column,
                                 column_layout.desc_column};
    const int slot[7] = {ALTER_NAME, ALTER_EXT, -1, ALTER_ATTRIBUTE, ALTER_DATE, ALTER_TIME, ALTER_DESCRIPTION};
    for (int i = 0; i < 7; ++i) {
      editing.column_table[i] = slot[i] < 0 || profile.alter_mode[slot[i]] != ALTER_NOCHANGE ? columns[i] : 0;
    }
  }

  void settle_bottom() {
    Handle bottom = step_forward(view.top_entry, view.list_rows - 1u);
    // A zero handle means the list ends before the window is full, so the last entry becomes the
    // bottom one.
    view.bottom_entry = bottom != 0 ? bottom : level_stack.current_level->last_entry;
  }

  // Puts the cursor into a field as if the user had tabbed there.
  void enter_field(uint16_t field) {
    // A failed assertion leaves this function but not the calling test, which goes on with the old
    // field.
    ASSERT_NE(editing.column_table[field], 0) << "field " << field << " is not in the cycle";
    editing.current_column = field;
    editing.field_offset = editing.saved_field_offset[field];
    // The command field has no alter mode, so current_field_mode keeps its earlier value.
    if (field != FIELD_COMMAND) {
      const int slot[7] = {ALTER_NAME, ALTER_EXT, -1, ALTER_ATTRIBUTE, ALTER_DATE, ALTER_TIME, ALTER_DESCRIPTION};
      editing.current_field_mode = profile.alter_mode[slot[field]];
    }
  }

  // Runs the main loop until the script runs out.
  void run_keys() {
    // Clears a quit left by an earlier run, so one test can run several scripts.
    session.quit_requested = false;
    main_loop();
  }

  FileEntry& entry(int i) { return entry_at(entries[i]); }
  int index_of(Handle h) const {
    for (size_t i = 0; i < entries.size(); ++i) {
      if (entries[i] == h) return static_cast<int>(i);
    }
    return -1;
  }
  // Returns the whole field with its zero bytes, so compare it with padded text.
  std::string name_of(int i) { return std::string(entry(i).name, NAME_LENGTH); }
  std::string ext_of(int i) { return std::string(entry(i).ext, EXT_LENGTH); }
  std::string description_of(int i) { return std::string(entry(i).description, DESCRIPTION_LENGTH); }
  std::string command_of(int i) {
    Handle r = entry(i).command_record;
    return r == 0 ? std::string() : std::string(command_at(r).text, COMMAND_LENGTH);
  }
};

// A field's bytes as the tests spell them: text, then zero bytes.
inline std::string padded(const std::string& text, size_t length, char pad = '\0') {
  std::string s = text;
  // Also cuts text longer than the field, as set_entry does.
  s.resize(length, pad);
  return s;
}

}  // namespace kivo::test
