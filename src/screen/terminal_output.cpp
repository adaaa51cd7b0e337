// Changed cells only, each glyph in code page 437, the cursor moved by the
// shortest sequence that gets it there and SGR sent only when the attribute
// changes.  Autowrap is off while kivo runs, but a glyph written in the last
// column still leaves the cursor position unknown: terminals disagree about
// where it is then.
#include "screen/terminal_output.h"

#include <cstdio>

#include "screen/console.h"
#include "screen/cp437.h"

namespace kivo {

namespace {

// PC colour order (blue = 1, red = 4) to ANSI order (red = 1, blue = 4).
constexpr int ANSI_COLOUR[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void append_number(std::string& out, int n) {
  char digits[12];
  int len = std::snprintf(digits, sizeof digits, "%d", n);
  out.append(digits, static_cast<size_t>(len));
}

std::string csi(int n, char final_byte) {
  std::string s = "\x1b[";
  append_number(s, n);
  s += final_byte;
  return s;
}

std::string cursor_address(int column, int row) {
  if (column == 0 && row == 0) return "\x1b[H";
  std::string s = "\x1b[";
  append_number(s, row + 1);
  if (column != 0) {
    s += ';';
    append_number(s, column + 1);
  }
  s += 'H';
  return s;
}

// The shortest sequence that moves the cursor from where the pen says to
// (column, row), not counting the reprint of skipped cells.
std::string shortest_move(const TerminalPen& pen, int column, int row) {
  std::string best = cursor_address(column, row);
  if (pen.column < 0 || pen.row < 0) return best;
  auto consider = [&best](std::string candidate) {
    if (candidate.size() < best.size()) best = std::move(candidate);
  };
  if (pen.row == row) {
    consider(column == 0 ? std::string("\r") : csi(column + 1, 'G'));
    if (column > pen.column) consider(column == pen.column + 1 ? "\x1b[C" : csi(column - pen.column, 'C'));
    if (column < pen.column) consider(column == pen.column - 1 ? "\b" : csi(pen.column - column, 'D'));
  } else if (pen.column == column) {
    consider(csi(row + 1, 'd'));
    if (row == pen.row + 1) consider("\n");
    if (row > pen.row) consider(csi(row - pen.row, 'B'));
    if (row < pen.row) consider(csi(pen.row - row, 'A'));
  } else if (column == 0 && row == pen.row + 1) {
    consider("\r\n");
  }
  return best;
}

void move_to(std::string& out, TerminalPen& pen, const uint16_t* row_cells, int column, int row,
             const uint32_t* row_texts = nullptr) {
  if (pen.column == column && pen.row == row) return;
  std::string move = shortest_move(pen, column, row);
  // Writing the unchanged cells in between can be shorter than any move,
  // when they already carry the terminal's current attribute.
  if (pen.row == row && pen.column >= 0 && pen.column < column) {
    std::string reprint;
    for (int c = pen.column; c < column && reprint.size() < move.size(); ++c) {
      uint16_t cell = row_cells[c];
      if ((cell >> 8) != pen.attr || (row_texts != nullptr && row_texts[c] != 0)) {
        reprint.assign(move.size(), '\0');  // not usable
        break;
      }
      reprint += cp437_glyph(static_cast<uint8_t>(cell & 0xFF));
    }
    if (reprint.size() < move.size()) move = std::move(reprint);
  }
  out += move;
  pen.column = column;
  pen.row = row;
}

void place_cursor(std::string& out, TerminalPen& pen, const uint16_t* cells, int columns, int rows,
                  const CursorView& cursor) {
  CursorStyle style = cursor_style_for_shape(cursor.shape);
  if (cursor.column < 0 || cursor.column >= columns || cursor.row < 0 || cursor.row >= rows) style = CURSOR_HIDDEN;
  if (style == CURSOR_HIDDEN) {
    if (pen.cursor_style != CURSOR_HIDDEN) out += "\x1b[?25l";
    pen.cursor_style = CURSOR_HIDDEN;
    return;
  }
  move_to(out, pen, cells + static_cast<size_t>(cursor.row) * columns, cursor.column, cursor.row);
  if (pen.cursor_style == style) return;
  if (cursor.dialect == CURSOR_LINUX) {
    out += style == CURSOR_BLOCK ? "\x1b[?6c" : "\x1b[?2c";
  } else {
    // Blinking, as the PC's hardware cursor is.
    out += style == CURSOR_BLOCK ? "\x1b[1 q" : "\x1b[3 q";
  }
  if (pen.cursor_style == CURSOR_HIDDEN || pen.cursor_style < 0) out += "\x1b[?25h";
  pen.cursor_style = style;
}

}  // namespace

CursorStyle cursor_style_for_shape(uint16_t shape) {
  int start = (shape >> 8) & 0x1F;
  int end = shape & 0x1F;
  if ((shape & 0x2000) != 0 || start > end) return CURSOR_HIDDEN;
  return start * 2 <= end ? CURSOR_BLOCK : CURSOR_UNDERLINE;
}

std::string sgr_for_attribute(int from, uint8_t to) {
  if (from == to) return "";
  const int fg = to & 0x0F;
  const int bg = (to >> 4) & 0x07;
  const bool blink = (to & 0x80) != 0;
  std::string params;
  auto add = [&params](int code) {
    if (!params.empty()) params += ';';
    append_number(params, code);
  };
  if (from < 0) {
    add(0);
    add((fg & 8 ? 90 : 30) + ANSI_COLOUR[fg & 7]);
    add(40 + ANSI_COLOUR[bg]);
    if (blink) add(5);
  } else {
    if ((from & 0x0F) != fg) add((fg & 8 ? 90 : 30) + ANSI_COLOUR[fg & 7]);
    if (((from >> 4) & 0x07) != bg) add(40 + ANSI_COLOUR[bg]);
    if (((from & 0x80) != 0) != blink) add(blink ? 5 : 25);
  }
  return "\x1b[" + params + "m";
}

std::string render_changes(const uint16_t* old_cells, const uint16_t* new_cells, int columns, int rows,
                           TerminalPen* pen, const CursorView* cursor, const uint32_t* old_texts,
                           const uint32_t* new_texts) {
  TerminalPen local;
  TerminalPen& p = pen != nullptr ? *pen : local;
  std::string out;
  if (columns <= 0 || rows <= 0 || new_cells == nullptr) return out;
  for (int row = 0; row < rows; ++row) {
    const size_t start = static_cast<size_t>(row) * columns;
    const uint16_t* row_cells = new_cells + start;
    const uint16_t* old_row = old_cells != nullptr ? old_cells + start : nullptr;
    const uint32_t* row_texts = new_texts != nullptr ? new_texts + start : nullptr;
    const uint32_t* old_row_texts = old_texts != nullptr ? old_texts + start : nullptr;
    auto text_at = [](const uint32_t* t, int c) { return t != nullptr ? t[c] : 0u; };
    for (int column = 0; column < columns; ++column) {
      uint16_t cell = row_cells[column];
      uint32_t text = text_at(row_texts, column);
      if (old_row != nullptr && old_row[column] == cell && text_at(old_row_texts, column) == text) continue;
      if (text == CELL_WIDE_TAIL) {
        // Its left half carries it; a changed right half alone means the
        // left half is written again.
        if (column == 0 || (p.row == row && p.column == column)) continue;
        --column;
        cell = row_cells[column];
        text = text_at(row_texts, column);
      }
      move_to(out, p, row_cells, column, row, row_texts);
      uint8_t attr = static_cast<uint8_t>(cell >> 8);
      out += sgr_for_attribute(p.attr, attr);
      p.attr = attr;
      int cells_written = 1;
      if (text != 0 && text != CELL_WIDE_TAIL) {
        out += scr_text_of(text);
        if (column + 1 < columns && text_at(row_texts, column + 1) == CELL_WIDE_TAIL) cells_written = 2;
      } else {
        out += cp437_glyph(static_cast<uint8_t>(cell & 0xFF));
      }
      column += cells_written - 1;
      if (column + 1 < columns) {
        p.column = column + 1;
      } else {
        p.column = p.row = -1;
      }
    }
  }
  if (cursor != nullptr) place_cursor(out, p, new_cells, columns, rows, *cursor);
  return out;
}

}  // namespace kivo
