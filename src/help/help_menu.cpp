// The help menu: every topic name in a grid of six to a row, one of them
// highlighted, moved and chosen with the keys of the key table's menu
// column (edit/key_table.cpp).
//
// A file may hold more topics than rows 2 to R - 3 can list.  The grid then
// scrolls by whole rows so that the highlighted topic is always on screen:
// every topic can be reached.  Until the highlight leaves the first screen
// the grid stands exactly where a short file puts it.
#include <cstdint>

#include "core/state.h"
#include "help/help_screen.h"
#include "help/help_viewer.h"
#include "console/console.h"
#include "console/keys.h"
#include "edit/key_table.h"
#include "screen/list_screen.h"

namespace kivo {

namespace {

constexpr int NAMES_PER_ROW = 6;
constexpr int FIRST_ROW = 2;
constexpr int NAME_STRIDE = 10;

// Which grid row is shown on screen row 2, and how many rows fit (the
// rule on row R - 2 stays clear of names).
struct Grid {
  uint32_t first_row = 0;
  uint32_t rows = 1;
};

int column_of(uint32_t topic) { return 2 + NAME_STRIDE * static_cast<int>(topic % NAMES_PER_ROW); }

int screen_row_of(const Grid& grid, uint32_t topic) {
  return FIRST_ROW + static_cast<int>(topic / NAMES_PER_ROW - grid.first_row);
}

void draw_name(const Grid& grid, const HelpTopic& topic, uint32_t number, uint8_t colour) {
  console.current_attr = colour;
  scr_goto(column_of(number), screen_row_of(grid, number));
  scr_chars(topic.name, HELP_NAME_LENGTH);
}

void draw_names(const HelpFile& help, const Grid& grid) {
  console.current_attr = profile.colour_table[COLOUR_SEPARATOR];
  for (uint32_t r = 0; r < grid.rows; ++r) {
    scr_goto(0, FIRST_ROW + static_cast<int>(r));
    scr_repeat(' ', display.screen_columns);
  }
  const uint32_t first = grid.first_row * NAMES_PER_ROW;
  const uint32_t end = (grid.first_row + grid.rows) * NAMES_PER_ROW;
  Handle h = help.topic_handle(first);
  for (uint32_t number = first; h != 0 && number < end && number < help.topic_count; ++number) {
    const auto& topic = *reinterpret_cast<const HelpTopic*>(help.record(h));
    draw_name(grid, topic, number, profile.colour_table[COLOUR_FIELD]);
    h = topic.next;
  }
}

// Scrolls the grid when the topic lies outside it; true when it moved.
bool bring_into_view(Grid& grid, uint32_t topic) {
  const uint32_t row = topic / NAMES_PER_ROW;
  if (row < grid.first_row) {
    grid.first_row = row;
    return true;
  }
  if (row >= grid.first_row + grid.rows) {
    grid.first_row = row - grid.rows + 1;
    return true;
  }
  return false;
}

void highlight(const HelpFile& help, const Grid& grid, uint32_t selection, uint8_t colour) {
  if (selection >= help.topic_count) {
    scr_goto(column_of(0), FIRST_ROW);  // nothing listed: the cursor waits where the first would be
  } else {
    draw_name(grid, *help.topic(selection), selection, colour);
    scr_goto(column_of(selection), screen_row_of(grid, selection));
  }
  scr_place_cursor();
}

// The moves of the key table's menu column: where each one takes the
// selection (last is the last topic's number).
struct MenuMove {
  HelpAction action;
  uint32_t (*to)(uint32_t selection, uint32_t last);
};

constexpr MenuMove MOVES[] = {
    {HelpAction::NEXT, [](uint32_t s, uint32_t last) { return s < last ? s + 1 : last; }},
    {HelpAction::PREVIOUS, [](uint32_t s, uint32_t) { return s > 0 ? s - 1 : 0; }},
    {HelpAction::DOWN,
     [](uint32_t s, uint32_t last) { return s + NAMES_PER_ROW <= last ? s + NAMES_PER_ROW : last; }},
    {HelpAction::UP, [](uint32_t s, uint32_t) { return s >= NAMES_PER_ROW ? s - NAMES_PER_ROW : 0; }},
    {HelpAction::FIRST, [](uint32_t, uint32_t) { return 0u; }},
};

const MenuMove* find_move(HelpAction action) {
  for (const MenuMove& move : MOVES) {
    if (move.action == action) return &move;
  }
  return nullptr;
}

}  // namespace

int help_menu(const HelpFile& help, int first_selection) {
  const uint32_t count = help.topic_count;
  uint32_t selection = first_selection < 0 ? 0 : static_cast<uint32_t>(first_selection);
  if (count > 0 && selection >= count) selection = count - 1;
  Grid grid;
  // The whole menu, at the display's size: first, and after each resize.
  auto draw_menu = [&] {
    grid.rows =
        display.screen_rows > FIRST_ROW + 2 ? static_cast<uint32_t>(display.screen_rows - FIRST_ROW - 2) : 1;
    bring_into_view(grid, selection);
    draw_help_frame("KIVO Help menu", 14, "Pick Item");
    draw_names(help, grid);
    highlight(help, grid, selection, profile.colour_table[COLOUR_CURSOR_LINE]);
  };
  draw_menu();
  for (;;) {
    const uint16_t key = read_help_key();
    if (key == KEY_RESIZED) {
      draw_menu();
      continue;
    }
    const HelpAction action = help_menu_action(key);
    if (action == HelpAction::CHOOSE) {
      if (count > 0) return static_cast<int>(selection);
      help_refusal_tone();  // nothing to open in a file without topics
      continue;
    }
    if (action == HelpAction::LEAVE) return -1;
    const MenuMove* move = find_move(action);
    if (count == 0 || move == nullptr) continue;
    highlight(help, grid, selection, profile.colour_table[COLOUR_FIELD]);
    selection = move->to(selection, count - 1);
    if (bring_into_view(grid, selection)) draw_names(help, grid);
    highlight(help, grid, selection, profile.colour_table[COLOUR_CURSOR_LINE]);
  }
}

}  // namespace kivo
