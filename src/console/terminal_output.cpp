// Changed cells only, each glyph as the terminal's set allows, the cursor moved by the
// shortest sequence that gets it there and SGR sent only when the attribute
// changes.  Autowrap is off while kivo runs, but a glyph written in the last
// column still leaves the cursor position unknown: terminals disagree about
// where it is then.
#include "console/terminal_output.h"

#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "console/cp437.h"

namespace kivo {

namespace {

// Glyphs that a 7-bit terminal can still draw: the VT100 graphics character
// for each, and the ASCII stand-in where the terminal lacks it.  The frame
// (single and double lines alike), the half blocks that separate the status
// line's fields, the pointers and the dot of a clear attribute bit.
struct SevenBitGlyph {
  uint8_t byte;
  char graphic;   // VT100 special graphics; 0: none
  char stand_in;  // ASCII
};
constexpr SevenBitGlyph SEVEN_BIT_GLYPHS[] = {
    {0xB3, 'x', '|'}, {0xBA, 'x', '|'}, {0xC4, 'q', '-'}, {0xCD, 'q', '-'},  // lines
    {0xDA, 'l', '+'}, {0xC9, 'l', '+'}, {0xD5, 'l', '+'}, {0xD6, 'l', '+'},  // top left
    {0xBF, 'k', '+'}, {0xBB, 'k', '+'}, {0xB8, 'k', '+'}, {0xB7, 'k', '+'},  // top right
    {0xC0, 'm', '+'}, {0xC8, 'm', '+'}, {0xD4, 'm', '+'}, {0xD3, 'm', '+'},  // bottom left
    {0xD9, 'j', '+'}, {0xBC, 'j', '+'}, {0xBE, 'j', '+'}, {0xBD, 'j', '+'},  // bottom right
    {0xC3, 't', '+'}, {0xCC, 't', '+'}, {0xC6, 't', '+'}, {0xC7, 't', '+'},  // tee right
    {0xB4, 'u', '+'}, {0xB9, 'u', '+'}, {0xB5, 'u', '+'}, {0xB6, 'u', '+'},  // tee left
    {0xC2, 'w', '+'}, {0xCB, 'w', '+'}, {0xD1, 'w', '+'}, {0xD2, 'w', '+'},  // tee down
    {0xC1, 'v', '+'}, {0xCA, 'v', '+'}, {0xCF, 'v', '+'}, {0xD0, 'v', '+'},  // tee up
    {0xC5, 'n', '+'}, {0xCE, 'n', '+'}, {0xD7, 'n', '+'}, {0xD8, 'n', '+'},  // cross
    {0xDD, 'x', '|'}, {0xDE, 'x', '|'},                                      // half blocks: separators
    {0xDB, '0', '#'}, {0xB0, 'h', '#'}, {0xB1, 'a', '#'}, {0xB2, 'a', '#'},  // block, shades
    {0x10, '+', '>'}, {0x1A, '+', '>'}, {0x11, ',', '<'}, {0x1B, ',', '<'},  // right, left
    {0x18, '-', '^'}, {0x1E, '-', '^'}, {0x19, '.', 'v'}, {0x1F, '.', 'v'},  // up, down
    {0xFA, '~', '.'}, {0xF9, '~', '.'}, {0x07, '~', '*'},                    // dots
    {0xF8, 'f', '?'}, {0xF1, 'g', '?'}, {0xF3, 'y', '?'}, {0xF2, 'z', '?'},  // degree, plus-minus, <=, >=
    {0xE3, '{', '?'}, {0x9C, '}', '?'}, {0x04, '`', '?'},                    // pi, pound, diamond
};

bool seven_bit_text(const char* s) {
  if (s == nullptr || s[0] == '\0') return false;
  for (const char* p = s; *p != '\0'; ++p)
    if (static_cast<uint8_t>(*p) >= 0x80) return false;
  return true;
}

void set_text(GlyphEncoder::Glyph& g, const char* text, bool alternate) {
  std::strncpy(g.text, text, sizeof g.text - 1);
  g.text[sizeof g.text - 1] = '\0';
  g.alternate = alternate;
}

void set_char(GlyphEncoder::Glyph& g, char c, bool alternate) {
  const char text[2] = {c, '\0'};
  set_text(g, text, alternate);
}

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

// One call's output and what it knows of the terminal meanwhile.
struct Render {
  std::string out;
  TerminalPen& pen;
  const GlyphEncoder& encoder;
  // Whether the terminal is in its line-drawing set: every call starts and
  // ends outside it; -1 after an SGR, which some terminals' sets ride on.
  int alternate = 0;

  void switch_set(bool to) {
    if (alternate == static_cast<int>(to)) return;
    out += to ? encoder.enter_alternate() : encoder.exit_alternate();
    alternate = to;
  }
};

void move_to(Render& r, const uint16_t* row_cells, int column, int row, const uint32_t* row_texts = nullptr) {
  TerminalPen& pen = r.pen;
  if (pen.column == column && pen.row == row) return;
  std::string move = shortest_move(pen, column, row);
  // Writing the unchanged cells in between can be shorter than any move,
  // when they already carry the terminal's current attribute and set.
  if (pen.row == row && pen.column >= 0 && pen.column < column) {
    std::string reprint;
    for (int c = pen.column; c < column && reprint.size() < move.size(); ++c) {
      uint16_t cell = row_cells[c];
      const GlyphEncoder::Glyph& glyph = r.encoder.glyph(static_cast<uint8_t>(cell & 0xFF));
      if ((cell >> 8) != pen.attr || static_cast<int>(glyph.alternate) != r.alternate ||
          (row_texts != nullptr && row_texts[c] != 0)) {
        reprint.assign(move.size(), '\0');  // not usable
        break;
      }
      reprint += glyph.text;
    }
    if (reprint.size() < move.size()) move = std::move(reprint);
  }
  r.out += move;
  pen.column = column;
  pen.row = row;
}

void place_cursor(Render& r, const uint16_t* cells, int columns, int rows, const CursorView& cursor) {
  TerminalPen& pen = r.pen;
  std::string& out = r.out;
  CursorStyle style = cursor_style_for_shape(cursor.shape);
  if (cursor.column < 0 || cursor.column >= columns || cursor.row < 0 || cursor.row >= rows) style = CURSOR_HIDDEN;
  if (style == CURSOR_HIDDEN) {
    if (pen.cursor_style != CURSOR_HIDDEN) out += "\x1b[?25l";
    pen.cursor_style = CURSOR_HIDDEN;
    return;
  }
  move_to(r, cells + static_cast<size_t>(cursor.row) * columns, cursor.column, cursor.row);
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

GlyphEncoder::GlyphEncoder() : set_(GlyphSet::UTF8) {
  for (int b = 0; b < 256; ++b) {
    set_text(glyphs_[b], cp437_glyph(static_cast<uint8_t>(b)), false);
    plain_[b] = glyphs_[b];
  }
}

GlyphEncoder GlyphEncoder::seven_bit(const char* acsc, const char* smacs, const char* rmacs, const char* enacs) {
  GlyphEncoder e;
  // The terminal's character for each VT100 graphic it offers; one outside
  // printable ASCII (some entries name a PC code page's bytes) is not used.
  char graphic[128] = {};
  const bool usable = seven_bit_text(smacs) && seven_bit_text(rmacs) && acsc != nullptr;
  if (usable) {
    for (const char* p = acsc; p[0] != '\0' && p[1] != '\0'; p += 2) {
      const uint8_t vt100 = static_cast<uint8_t>(p[0]);
      const uint8_t own = static_cast<uint8_t>(p[1]);
      if (vt100 < 0x80 && own > 0x20 && own < 0x7F) graphic[vt100] = static_cast<char>(own);
    }
  }
  for (int b = 0; b < 256; ++b) {
    const bool ascii = b >= 0x20 && b < 0x7F;
    const bool blank = b == 0x00 || b == 0xFF;
    set_char(e.plain_[b], ascii ? static_cast<char>(b) : blank ? ' ' : '?', false);
    e.glyphs_[b] = e.plain_[b];
  }
  bool any_graphic = false;
  for (const SevenBitGlyph& g : SEVEN_BIT_GLYPHS) {
    set_char(e.plain_[g.byte], g.stand_in, false);
    const char own = graphic[static_cast<uint8_t>(g.graphic)];
    if (own != 0) {
      set_char(e.glyphs_[g.byte], own, true);
      any_graphic = true;
    } else {
      e.glyphs_[g.byte] = e.plain_[g.byte];
    }
  }
  e.set_ = any_graphic ? GlyphSet::LINE_DRAWING : GlyphSet::ASCII;
  if (any_graphic) {
    e.enter_ = smacs;
    e.exit_ = rmacs;
    if (seven_bit_text(enacs)) e.enable_ = enacs;
  }
  return e;
}

const char* GlyphEncoder::plain_text(uint8_t byte) const { return plain_[byte].text; }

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
                           TerminalPen* pen, const CursorView* cursor, const GlyphEncoder* encoder,
                           const uint32_t* old_texts, const uint32_t* new_texts) {
  static const GlyphEncoder utf8;
  TerminalPen local;
  Render r{std::string(), pen != nullptr ? *pen : local, encoder != nullptr ? *encoder : utf8};
  TerminalPen& p = r.pen;
  if (columns <= 0 || rows <= 0 || new_cells == nullptr) return r.out;
  // A 7-bit terminal shows the bytes: a character's cell holds its code
  // page 437 byte or '?', and the right half of a wide one a blank.
  if (r.encoder.set() != GlyphSet::UTF8) old_texts = new_texts = nullptr;
  auto text_at = [](const uint32_t* t, int c) { return t != nullptr ? t[c] : 0u; };
  for (int row = 0; row < rows; ++row) {
    const size_t start = static_cast<size_t>(row) * columns;
    const uint16_t* row_cells = new_cells + start;
    const uint16_t* old_row = old_cells != nullptr ? old_cells + start : nullptr;
    const uint32_t* row_texts = new_texts != nullptr ? new_texts + start : nullptr;
    const uint32_t* old_row_texts = old_texts != nullptr ? old_texts + start : nullptr;
    for (int column = 0; column < columns; ++column) {
      uint16_t cell = row_cells[column];
      uint32_t text = text_at(row_texts, column);
      if (old_row != nullptr && old_row[column] == cell && text_at(old_row_texts, column) == text) continue;
      if (text == CELL_WIDE_TAIL) {
        // Its left half carries it: a changed right half alone means the
        // left half is written again.
        if (column == 0 || (p.row == row && p.column == column)) continue;
        --column;
        cell = row_cells[column];
        text = text_at(row_texts, column);
      }
      move_to(r, row_cells, column, row, row_texts);
      uint8_t attr = static_cast<uint8_t>(cell >> 8);
      std::string sgr = sgr_for_attribute(p.attr, attr);
      if (!sgr.empty() && r.alternate != 0) r.alternate = -1;
      r.out += sgr;
      p.attr = attr;
      if (text != 0 && text != CELL_WIDE_TAIL) {
        r.switch_set(false);
        r.out += scr_text_of(text);
        if (column + 1 < columns && text_at(row_texts, column + 1) == CELL_WIDE_TAIL) ++column;
      } else {
        const GlyphEncoder::Glyph& glyph = r.encoder.glyph(static_cast<uint8_t>(cell & 0xFF));
        r.switch_set(glyph.alternate);
        r.out += glyph.text;
      }
      if (column + 1 < columns) {
        p.column = column + 1;
      } else {
        p.column = p.row = -1;
      }
    }
  }
  r.switch_set(false);
  if (cursor != nullptr) place_cursor(r, new_cells, columns, rows, *cursor);
  return r.out;
}

}  // namespace kivo
