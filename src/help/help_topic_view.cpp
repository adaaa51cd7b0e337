// One topic on screen: its text in the upper area with the pager message,
// and its related topics on a row below, one of them selected; Enter follows
// the selected one.  Its keys are the key table's topic column
// (edit/key_table.cpp).
//
// The related row shows nine names at a time.  A topic may name more: the
// row then turns to the next nine when the selection moves past the ninth,
// so that every related name can be followed.
#include <cstdint>
#include <cstring>

#include "core/message_codes.h"
#include "core/state.h"
#include "help/help_screen.h"
#include "help/help_viewer.h"
#include "console/console.h"
#include "console/keys.h"
#include "edit/key_table.h"
#include "screen/list_screen.h"
#include "screen/messages.h"

namespace kivo {

namespace {

constexpr int TEXT_TOP = 2;
constexpr int RELATED_PER_ROW = 9;
constexpr int RELATED_STRIDE = 9;
constexpr int PAGER_WIDTH = 13;

struct TopicView {
  const HelpFile& help;
  Handle topic;
  uint32_t line_count;
  uint32_t related_count;
  uint32_t selected = 0;  // related item
  uint32_t top = 0;       // first text line shown
  int shown = 0;          // rows that showed text in the last drawing
  int area = 0;           // rows of the text area
};

int related_row() { return display.screen_rows - 3; }

void blank_row(int row, uint8_t colour) {
  console.current_attr = colour;
  scr_goto(0, row);
  scr_repeat(' ', display.screen_columns);
}

void show_text(TopicView& v) {
  v.shown = 0;
  console.current_attr = profile.colour_table[COLOUR_FIELD];
  for (uint32_t i = v.top; i < v.line_count && v.shown < v.area; ++i, ++v.shown) {
    const int row = TEXT_TOP + v.shown;
    blank_row(row, profile.colour_table[COLOUR_FIELD]);
    char text[HELP_TEXT_WIDTH];
    std::memcpy(text, v.help.line(v.topic, i).text, sizeof text);
    for (char& c : text) {
      if (c == 0) c = ' ';
    }
    scr_goto(0, row);
    scr_chars(text, sizeof text);
  }
}

void blank_text_area(const TopicView& v) {
  for (int r = 0; r < v.area; ++r) blank_row(TEXT_TOP + r, profile.colour_table[COLOUR_FIELD]);
}

void show_pager(const TopicView& v) {
  const bool more = v.top + static_cast<uint32_t>(v.shown) < v.line_count;
  console.current_attr = profile.colour_table[COLOUR_KEY_NUMBER];
  scr_goto(display.screen_columns - PAGER_WIDTH, display.screen_rows - 1);
  scr_text(message_text(more ? NOTICE_MORE : NOTICE_END_OF_FILE));
}

int related_column(uint32_t item) { return RELATED_STRIDE * static_cast<int>(item % RELATED_PER_ROW); }

void draw_related_item(const TopicView& v, uint32_t item, uint8_t colour) {
  console.current_attr = colour;
  scr_goto(related_column(item), related_row());
  if (v.related_count == 0) {
    scr_text("None");
  } else {
    scr_chars(v.help.related(v.topic, item), HELP_NAME_LENGTH);
  }
}

// The nine names of the selected item's row of names.
void draw_related_names(const TopicView& v) {
  blank_row(related_row(), profile.colour_table[COLOUR_SEPARATOR]);
  if (v.related_count == 0) {
    draw_related_item(v, 0, profile.colour_table[COLOUR_FIELD]);
    return;
  }
  const uint32_t first = v.selected / RELATED_PER_ROW * RELATED_PER_ROW;
  for (uint32_t i = first; i < v.related_count && i < first + RELATED_PER_ROW; ++i) {
    draw_related_item(v, i, profile.colour_table[COLOUR_FIELD]);
  }
}

void place_cursor_on_selection(const TopicView& v) {
  scr_goto(related_column(v.selected), related_row());
  scr_place_cursor();
}

void select_related(TopicView& v, uint32_t item) {
  if (item == v.selected) return;
  const bool other_row = item / RELATED_PER_ROW != v.selected / RELATED_PER_ROW;
  draw_related_item(v, v.selected, profile.colour_table[COLOUR_FIELD]);
  v.selected = item;
  if (other_row) draw_related_names(v);
  draw_related_item(v, v.selected, profile.colour_table[COLOUR_CURSOR_LINE]);
}

// The moves of the key table's topic column, of the selection or the text.
struct ViewKey {
  HelpAction action;
  void (*act)(TopicView& v);
};

constexpr ViewKey KEYS[] = {
    {HelpAction::NEXT,
     [](TopicView& v) {
       if (v.selected + 1 < v.related_count) select_related(v, v.selected + 1);
     }},
    {HelpAction::PREVIOUS,
     [](TopicView& v) {
       if (v.selected > 0) select_related(v, v.selected - 1);
     }},
    {HelpAction::FIRST, [](TopicView& v) { select_related(v, 0); }},
    {HelpAction::DOWN,
     [](TopicView& v) {
       // Down may scroll until no line is left in the area.
       if (v.top >= v.line_count) return;
       if (v.shown > 0) blank_row(TEXT_TOP + v.shown - 1, profile.colour_table[COLOUR_FIELD]);
       ++v.top;
       show_text(v);
     }},
    {HelpAction::UP,
     [](TopicView& v) {
       if (v.top == 0) return;
       --v.top;
       show_text(v);
     }},
    {HelpAction::SCREEN_ON,
     [](TopicView& v) {
       // PgDn stops with the last line at the top.
       if (v.top >= v.line_count) return;
       v.top += static_cast<uint32_t>(v.area);
       if (v.top > v.line_count - 1) v.top = v.line_count - 1;
       blank_text_area(v);
       show_text(v);
     }},
    {HelpAction::SCREEN_BACK,
     [](TopicView& v) {
       if (v.top == 0) return;
       v.top = v.top > static_cast<uint32_t>(v.area) ? v.top - static_cast<uint32_t>(v.area) : 0;
       blank_text_area(v);
       show_text(v);
     }},
};

const ViewKey* find_key(HelpAction action) {
  for (const ViewKey& key : KEYS) {
    if (key.action == action) return &key;
  }
  return nullptr;
}

}  // namespace

int view_help_topic(const HelpFile& help, int number) {
  const Handle topic = number < 0 ? 0 : help.topic_handle(static_cast<uint32_t>(number));
  if (topic == 0) return -1;
  const auto& record = *reinterpret_cast<const HelpTopic*>(help.record(topic));
  TopicView v{help, topic, record.line_count, help.related_count(topic)};
  // The whole topic, at the display's size: first, and after each resize.
  auto draw_topic = [&] {
    v.area = display.screen_rows > 8 ? display.screen_rows - 8 : 0;
    draw_help_frame(record.name, HELP_NAME_LENGTH, "View Item");
    console.current_attr = profile.colour_table[COLOUR_RULE];
    scr_goto(0, display.screen_rows - 6);
    scr_repeat(GLYPH_HORIZONTAL, display.screen_columns);
    console.current_attr = profile.colour_table[COLOUR_FIELD];
    scr_goto(0, display.screen_rows - 5);
    scr_text("Related items");
    draw_related_names(v);
    draw_related_item(v, v.selected, profile.colour_table[COLOUR_CURSOR_LINE]);
    show_text(v);
  };
  draw_topic();
  for (;;) {
    show_pager(v);
    place_cursor_on_selection(v);
    const uint16_t key = read_help_key();
    if (key == KEY_RESIZED) {
      draw_topic();
      continue;
    }
    const HelpAction action = help_topic_action(key);
    if (action == HelpAction::LEAVE) return -1;
    if (action == HelpAction::CHOOSE) {
      const char* name = help.related(topic, v.selected);
      const int found = name == nullptr ? -1 : help.find_topic(name);
      if (found >= 0) return found;
      help_refusal_tone();
      continue;
    }
    const ViewKey* move = find_key(action);
    if (move != nullptr) move->act(v);
  }
}

}  // namespace kivo
