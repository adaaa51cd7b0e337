// The file-list screen: the column layout for the screen width and options,
// the incremental list repaint, the frame rules, and the small formatting
// helpers shared with the status line.
#pragma once

#include <cstdint>

#include "startup/arena.h"

namespace kivo {

extern uint16_t command_rule;
extern uint16_t command_width;
extern uint16_t attr_column;
extern uint16_t size_column;
extern uint16_t date_column;
extern uint16_t time_column;
extern uint16_t desc_rule_column;
extern uint16_t desc_column;
extern uint16_t show_description;
extern uint16_t show_attributes;
extern uint16_t show_details;

// Cursor shapes the repaint uses (normal and insert mode).
extern uint16_t normal_cursor_shape;
extern uint16_t insert_cursor_shape;

void reset_list_screen_state();

void compute_column_layout();
void repaint_list();
void draw_frame_rules();
uint8_t screen_has_text();
uint16_t show_corner_message(int index, int wait);
// Right-aligned decimal text of width characters into out (terminated).
char* format_count(char* out, int value, int width, char fill);
// 2n digit characters from n packed BCD bytes (not terminated).
void format_bcd(char* out, const uint8_t* bytes, int n, char fill);

}  // namespace kivo
