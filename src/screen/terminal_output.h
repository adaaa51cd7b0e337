// The terminal renderer: turns the difference between two cell grids into
// the bytes that bring a terminal from the one to the other.  Pure: no I/O,
// so that tests and measurements can count every byte of a repaint.
#pragma once

#include <cstdint>
#include <string>

namespace kivo {

// What the terminal is known to show besides its cells.  -1 means unknown,
// which forces the next update to state it outright.
struct TerminalPen {
  int attr = -1;    // the PC attribute the terminal's SGR state matches
  int column = -1;  // where the terminal's cursor is
  int row = -1;
  int cursor_style = -1;  // a CursorStyle value
};

enum CursorStyle { CURSOR_HIDDEN = 0, CURSOR_UNDERLINE = 1, CURSOR_BLOCK = 2 };

// How cursor shapes are spelt: DECSCUSR, or the Linux console's own form.
enum CursorDialect { CURSOR_DECSCUSR = 0, CURSOR_LINUX = 1 };

// The hardware cursor to show after the cells.
struct CursorView {
  int column;
  int row;
  uint16_t shape;  // start scan line * 256 + end scan line, as the BIOS keeps it
  CursorDialect dialect = CURSOR_DECSCUSR;
};

// The BIOS shape as a terminal cursor: bit 0x2000 or a start line below the
// end line hides it; a cursor reaching up to half the cell is a block, a
// thinner one an underline.
CursorStyle cursor_style_for_shape(uint16_t shape);

// The SGR sequence that takes the terminal from attribute `from` (-1:
// unknown) to PC attribute `to`; empty when nothing changes.
std::string sgr_for_attribute(int from, uint8_t to);

// Bytes that bring the terminal from old_cells to new_cells (both columns x
// rows words, character low, attribute high).  old_cells == nullptr repaints
// every cell.  With a pen the terminal state is carried across calls; with a
// cursor the hardware cursor is placed and shaped after the cells.  Nothing
// changed and the cursor in place gives an empty string.  With texts (the
// console's scr_cell_texts layout, old and new; nullptr: none) a cell that
// holds a character's text is written as that text, and the right half of a
// wide character is left to it.
std::string render_changes(const uint16_t* old_cells, const uint16_t* new_cells, int columns, int rows,
                           TerminalPen* pen = nullptr, const CursorView* cursor = nullptr,
                           const uint32_t* old_texts = nullptr, const uint32_t* new_texts = nullptr);

}  // namespace kivo
