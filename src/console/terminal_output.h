// The terminal renderer: turns the difference between two cell grids into
// the bytes that bring a terminal from the one to the other.  Pure: no I/O,
// so that tests and measurements can count every byte of a repaint.
#pragma once

#include <array>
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

// Which characters the terminal can show, from the locale's codeset: UTF-8;
// or 7 bits only, with the frame in the terminal's line-drawing set (VT100
// special graphics, as terminfo describes it) or, lacking that, in ASCII.
enum class GlyphSet { UTF8, LINE_DRAWING, ASCII };

// How each byte of the grid is written to the terminal.  In UTF-8 a byte is
// its code page 437 glyph.  In the 7-bit sets printable ASCII is itself, the
// PC's blanks are spaces, the box-drawing glyphs and a few others are drawn
// from the line-drawing set (double lines as single ones: the set has none)
// or an ASCII stand-in (+ - |), and every other glyph is '?': no byte from
// 80h up is ever written.
class GlyphEncoder {
 public:
  struct Glyph {
    char text[4];    // NUL-terminated
    bool alternate;  // written inside the line-drawing set
  };

  GlyphEncoder();  // UTF-8
  // The 7-bit encoder of a terminal whose terminfo gives acsc (pairs of a
  // VT100 graphics character and the terminal's own), smacs and rmacs (enter
  // and leave the set) and enacs (enable it once, may be empty).  Missing or
  // unusable strings give plain ASCII.
  static GlyphEncoder seven_bit(const char* acsc, const char* smacs, const char* rmacs, const char* enacs);

  GlyphSet set() const { return set_; }
  const Glyph& glyph(uint8_t byte) const { return glyphs_[byte]; }
  // Outside the line-drawing set: the glyph, or its ASCII stand-in.
  const char* plain_text(uint8_t byte) const;
  const std::string& enter_alternate() const { return enter_; }
  const std::string& exit_alternate() const { return exit_; }
  // Sent once whenever kivo takes the screen: some terminals reach the set
  // only after it.
  const std::string& enable_alternate() const { return enable_; }

 private:
  GlyphSet set_;
  std::array<Glyph, 256> glyphs_{};
  std::array<Glyph, 256> plain_{};
  std::string enter_;
  std::string exit_;
  std::string enable_;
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
// cursor the hardware cursor is placed and shaped after the cells; the glyphs
// are written as the encoder says (nullptr: UTF-8).  The output always ends
// outside the line-drawing set.  Nothing changed and the cursor in place
// gives an empty string.  With texts (the console's scr_cell_texts layout,
// old and new; nullptr: none) a UTF-8 terminal gets a cell that holds a
// character's text as that text, the right half of a wide character left to
// it; a 7-bit one gets the cells' bytes, as ever.
std::string render_changes(const uint16_t* old_cells, const uint16_t* new_cells, int columns, int rows,
                           TerminalPen* pen = nullptr, const CursorView* cursor = nullptr,
                           const GlyphEncoder* encoder = nullptr, const uint32_t* old_texts = nullptr,
                           const uint32_t* new_texts = nullptr);

}  // namespace kivo
