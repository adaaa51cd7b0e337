// Column layout of an entry line: the four width/option cases at their
// boundary widths, the editable-column table under alter modes, and for
// every width 80..132 and option set that the columns shown neither overlap
// nor run past the right edge, in both views, and that in the long-name view
// a wider screen never shows less of a name.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

#include "screen/list_screen.h"
#include "core/state.h"
#include "support/fixture.h"

namespace kivo {
namespace {

struct LayoutCase {
  int width;
  int show_attr;
  int show_dscr;
  int command_rule, attr, size, date, time, desc_rule, desc;
  int show_description, show_attributes, show_details;
};

class ColumnLayoutTest : public ::testing::Test {
 protected:
  void SetUp() override { test::fresh_state(backend_); }
  void layout(int width, int show_attr, int show_dscr, bool long_names = false) {
    display.screen_columns = static_cast<uint16_t>(width);
    profile.options.longnames = long_names;
    profile.options.show_attr = static_cast<uint8_t>(show_attr);
    profile.options.show_dscr = static_cast<uint8_t>(show_dscr);
    compute_column_layout();
  }
  HeadlessBackend backend_{80, 25};
};

TEST_F(ColumnLayoutTest, CasesAtTheirWidths) {
  const LayoutCase cases[] = {
      // 80 columns, defaults: command 18-48, rule 50, attributes 52, size 57, date 66, time 75.
      {80, 1, 0, 50, 52, 57, 66, 75, 0, 0, 0, 1, 1},
      {80, 0, 0, 55, 0, 57, 66, 75, 0, 0, 0, 0, 1},
      {80, 1, 1, 38, 0, 0, 0, 0, 38, 40, 1, 0, 0},
      {80, 0, 1, 38, 0, 0, 0, 0, 38, 40, 1, 0, 0},
      {96, 1, 1, 54, 0, 0, 0, 0, 54, 56, 1, 0, 0},
      {96, 1, 0, 66, 68, 73, 82, 91, 0, 0, 0, 1, 1},
      // From 97 columns everything shows, whatever the options say.
      {97, 1, 0, 24, 26, 31, 40, 49, 55, 57, 1, 1, 1},
      {97, 0, 1, 24, 26, 31, 40, 49, 55, 57, 1, 1, 1},
      {97, 0, 0, 24, 26, 31, 40, 49, 55, 57, 1, 1, 1},
      {132, 1, 0, 59, 61, 66, 75, 84, 90, 92, 1, 1, 1},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "width " << c.width << " show_attr " << c.show_attr << " show_dscr "
                                    << c.show_dscr);
    layout(c.width, c.show_attr, c.show_dscr);
    EXPECT_EQ(column_layout.command_rule, c.command_rule);
    EXPECT_EQ(column_layout.command_width, c.command_rule - 19);
    EXPECT_EQ(column_layout.attr_column, c.attr);
    EXPECT_EQ(column_layout.size_column, c.size);
    EXPECT_EQ(column_layout.date_column, c.date);
    EXPECT_EQ(column_layout.time_column, c.time);
    EXPECT_EQ(column_layout.desc_rule_column, c.desc_rule);
    EXPECT_EQ(column_layout.desc_column, c.desc);
    EXPECT_EQ(column_layout.show_description, c.show_description);
    EXPECT_EQ(column_layout.show_attributes, c.show_attributes);
    EXPECT_EQ(column_layout.show_details, c.show_details);
  }
}

// A field is in the Tab cycle (its slot holds its column) when its column
// shows and its alter mode is anything but NOCHANGE; the command field is
// always there.  Each case starts from its own modes.
TEST_F(ColumnLayoutTest, ColumnTableFollowsAlterModes) {
  constexpr uint16_t N = ALTER_NOCHANGE, A = ALTER_ALLOW, P = ALTER_PROMPT, B = ALTER_BEEP;
  struct TableCase {
    const char* what;
    int width, show_attr, show_dscr;
    bool long_names;
    uint16_t modes[6];  // name, extension, attributes, date, time, description
    std::vector<uint16_t> slots;
  };
  const TableCase cases[] = {
      {"the defaults", 80, 1, 0, false, {N, N, B, B, B, A}, {0, 0, 18, 52, 66, 75, 0}},
      {"a description allowed but not shown", 80, 1, 0, false, {A, A, A, A, A, A}, {3, 12, 18, 52, 66, 75, 0}},
      {"the description in place of the details", 80, 1, 1, false, {A, A, A, A, A, A}, {3, 12, 18, 0, 0, 0, 40}},
      {"the date fixed", 132, 1, 0, false, {A, A, A, N, A, A}, {3, 12, 18, 61, 0, 84, 92}},
      {"prompt and beep edit too", 97, 0, 0, false, {P, B, P, B, P, B}, {3, 12, 18, 26, 40, 49, 57}},
      {"only the description fixed", 97, 0, 0, false, {A, A, A, A, A, N}, {3, 12, 18, 26, 40, 49, 0}},
      {"the long-name view's one name column", 80, 1, 0, true, {A, A, A, A, A, A}, {3, 0, 29, 52, 66, 75, 0}},
      {"its name fixed by the name's mode", 80, 1, 0, true, {N, A, A, A, A, A}, {0, 0, 29, 52, 66, 75, 0}},
  };
  for (const TableCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::copy(std::begin(c.modes), std::end(c.modes), std::begin(profile.alter_mode));
    layout(c.width, c.show_attr, c.show_dscr, c.long_names);
    EXPECT_EQ(std::vector<uint16_t>(std::begin(editing.column_table), std::end(editing.column_table)), c.slots);
  }
}

// Every field shown lies after the command area, in order, a blank between
// fields and rules, and the last one ends on the last column.
TEST_F(ColumnLayoutTest, EveryWidthAndOptionSetFitsTheLine) {
  for (int width = 80; width <= 132; ++width) {
    for (int opts = 0; opts < 8; ++opts) {
      SCOPED_TRACE(testing::Message() << "width " << width << " options " << opts);
      layout(width, opts & 1, (opts >> 1) & 1, opts >= 4);
      ASSERT_GE(column_layout.command_width, 5);
      int next_free = column_layout.command_rule + 1;
      auto field = [&](int column, int length) {
        if (column == 0) return;
        EXPECT_GT(column, next_free);
        next_free = column + length;
      };
      field(column_layout.attr_column, 4);
      field(column_layout.size_column, 8);
      field(column_layout.date_column, 8);
      field(column_layout.time_column, 5);
      if (column_layout.show_description) {
        // Without the details the description's rule is the command area's.
        if (column_layout.show_details) {
          EXPECT_GT(column_layout.desc_rule_column, next_free);
        } else {
          EXPECT_EQ(column_layout.desc_rule_column, column_layout.command_rule);
        }
        EXPECT_EQ(column_layout.desc_column, column_layout.desc_rule_column + 2);
        next_free = column_layout.desc_column + 40;
      }
      EXPECT_EQ(next_free, width);
    }
  }
}

// The columns right of the command field as offsets back from the right
// edge, 0 for one not shown.
std::vector<int> offsets_from_right(int width) {
  std::vector<int> out;
  for (int column : {column_layout.command_rule, column_layout.attr_column, column_layout.size_column,
                     column_layout.date_column, column_layout.time_column, column_layout.desc_rule_column,
                     column_layout.desc_column})
    out.push_back(column == 0 ? 0 : width - column);
  return out;
}

// The long-name view at every width: the name column never narrower than
// at 80 columns nor than one column less; the name, its rule and the
// command field follow each other; the other columns stand where the 8.3
// view has them at 80 columns or, once everything fits, where it has them
// with every column shown, and once shown every column stays.
TEST_F(ColumnLayoutTest, AWiderScreenNeverShowsLessOfALongName) {
  // The first width with every column shown, by options (the manual page
  // names them): neither, attributes, description, both.
  const int all_from[4] = {128, 123, 111, 111};
  for (int opts = 0; opts < 4; ++opts) {
    const int show_attr = opts & 1, show_dscr = opts >> 1;
    SCOPED_TRACE(testing::Message() << "show_attr " << show_attr << " show_dscr " << show_dscr);
    layout(80, show_attr, show_dscr);
    const std::vector<int> at_80 = offsets_from_right(80);
    layout(132, show_attr, show_dscr);
    const std::vector<int> every_column = offsets_from_right(132);
    layout(80, show_attr, show_dscr, true);
    const int name_at_80 = column_layout.name_width;
    int previous = name_at_80;
    bool all_shown = false;
    for (int width = 80; width <= 132; ++width) {
      SCOPED_TRACE(testing::Message() << "width " << width);
      layout(width, show_attr, show_dscr, true);
      const int name = column_layout.name_width;
      EXPECT_GE(name, name_at_80);
      EXPECT_GE(name, previous);
      previous = name;
      EXPECT_EQ(column_layout.command_rule_left, NAME_COLUMN + name);
      EXPECT_EQ(column_layout.command_column, column_layout.command_rule_left + 2);
      EXPECT_GE(column_layout.command_width, 10);
      EXPECT_EQ(column_layout.command_column + column_layout.command_width + 1, column_layout.command_rule);
      const std::vector<int> offsets = offsets_from_right(width);
      if (offsets == every_column) {
        if (!all_shown) {
          EXPECT_EQ(width, all_from[opts]) << "every column shown first here";
        }
        all_shown = true;
      } else {
        EXPECT_FALSE(all_shown) << "every column was shown at a narrower width";
        EXPECT_EQ(offsets, at_80);
      }
    }
    EXPECT_TRUE(all_shown) << "every column shows at 132";
  }
  // With the sample profile's options, as the manual page gives them.
  struct Width {
    int columns, name, command;
  };
  for (const Width& w : {Width{80, 24, 20}, Width{100, 24, 40}, Width{120, 24, 60}, Width{122, 24, 62},
                         Width{123, 24, 20}, Width{124, 25, 20}, Width{132, 29, 24}}) {
    SCOPED_TRACE(w.columns);
    layout(w.columns, 1, 0, true);
    EXPECT_EQ(column_layout.name_width, w.name);
    EXPECT_EQ(column_layout.command_width, w.command);
  }
}

}  // namespace
}  // namespace kivo
