// The terminal renderer and the code page: PC attributes become the right
// SGR colours, every byte of the grid is shown as its code page 437 glyph and
// never as a control byte, only changed cells are written, by the shortest
// cursor moves, and an unchanged screen costs zero bytes.
#include "console/terminal_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/cp437.h"

namespace kivo {
namespace {

std::vector<uint16_t> grid(int columns, int rows, uint8_t c, uint8_t attr) {
  return std::vector<uint16_t>(static_cast<size_t>(columns) * rows, static_cast<uint16_t>(attr << 8 | c));
}

uint16_t cell(uint8_t c, uint8_t attr) { return static_cast<uint16_t>(attr << 8 | c); }

// The printed text of an output: escape sequences (CSI ... final) removed.
std::string printed_text(const std::string& out) {
  std::string text;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] == '\x1b' && i + 1 < out.size() && out[i + 1] == '[') {
      i += 2;
      while (i < out.size() && !(out[i] >= 0x40 && out[i] <= 0x7E)) ++i;
      continue;
    }
    text += out[i];
  }
  return text;
}

// Code points of a UTF-8 string; 0xFFFFFFFF for a malformed byte.
std::vector<char32_t> code_points(const std::string& s) {
  std::vector<char32_t> out;
  for (size_t i = 0; i < s.size();) {
    uint8_t b = static_cast<uint8_t>(s[i]);
    int len = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) {
      out.push_back(0xFFFFFFFF);
      ++i;
      continue;
    }
    char32_t cp = len == 1 ? b : b & (0x7F >> len);
    for (int k = 1; k < len; ++k) cp = cp << 6 | (static_cast<uint8_t>(s[i + k]) & 0x3F);
    out.push_back(cp);
    i += len;
  }
  return out;
}

TEST(TerminalOutput, AttributesBecomeSgrColours) {
  struct Case {
    uint8_t attr;
    const char* sgr;
  };
  const Case cases[] = {
      {0x07, "\x1b[0;37;40m"},    // light grey on black
      {0x01, "\x1b[0;34;40m"},    // PC blue is ANSI 4
      {0x04, "\x1b[0;31;40m"},    // PC red is ANSI 1
      {0x03, "\x1b[0;36;40m"},    // cyan
      {0x06, "\x1b[0;33;40m"},    // brown
      {0x1F, "\x1b[0;97;44m"},    // bright white on blue
      {0x4E, "\x1b[0;93;41m"},    // yellow on red
      {0x30, "\x1b[0;30;46m"},    // black on cyan
      {0x08, "\x1b[0;90;40m"},    // dark grey: bright black
      {0x87, "\x1b[0;37;40;5m"},  // blinking light grey
      {0xF9, "\x1b[0;94;47;5m"},  // blink, light blue on light grey
  };
  for (const Case& c : cases) EXPECT_EQ(sgr_for_attribute(-1, c.attr), c.sgr) << std::hex << int(c.attr);
}

TEST(TerminalOutput, SgrChangesOnlyWhatDiffers) {
  EXPECT_EQ(sgr_for_attribute(0x07, 0x07), "");
  EXPECT_EQ(sgr_for_attribute(0x07, 0x17), "\x1b[44m");
  EXPECT_EQ(sgr_for_attribute(0x17, 0x1E), "\x1b[93m");
  EXPECT_EQ(sgr_for_attribute(0x87, 0x07), "\x1b[25m");
  EXPECT_EQ(sgr_for_attribute(0x07, 0xC7), "\x1b[41;5m");
}

TEST(TerminalOutput, EveryCellCarriesItsOwnColours) {
  // No cell may be left in the terminal's default colours: the first cell
  // drawn after an unknown state states both colours.
  auto cells = grid(4, 1, 'x', 0x07);
  std::string out = render_changes(nullptr, cells.data(), 4, 1);
  EXPECT_EQ(out.find("\x1b[0;37;40m"), out.find("\x1b[H") + 3);
  EXPECT_EQ(out.find("\x1b[0m"), std::string::npos);
}

TEST(TerminalOutput, EveryByteIsAGlyphNeverAControl) {
  std::vector<uint16_t> cells(256);
  for (int b = 0; b < 256; ++b) cells[b] = cell(static_cast<uint8_t>(b), 0x07);
  std::string out = render_changes(nullptr, cells.data(), 256, 1);
  std::vector<char32_t> shown = code_points(printed_text(out));
  ASSERT_EQ(shown.size(), 256u);
  for (int b = 0; b < 256; ++b) {
    char32_t cp = shown[b];
    EXPECT_EQ(cp, cp437_code_point(static_cast<uint8_t>(b))) << "byte " << b;
    EXPECT_FALSE(cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) << "byte " << b << " shown raw";
  }
  // Outside escape sequences no C0 byte, DEL or single-byte CSI appears.
  for (unsigned char ch : printed_text(out)) EXPECT_FALSE(ch < 0x20 || ch == 0x7F);
}

TEST(TerminalOutput, GlyphsOfTheCodePage) {
  struct Case {
    uint8_t byte;
    const char* utf8;
  };
  const Case cases[] = {
      {0x00, " "},      {0xFF, " "},      {0x01, "\u263A"}, {0x07, "\u2022"}, {0x0A, "\u25D9"}, {0x1B, "\u2190"},
      {0x1F, "\u25BC"}, {0x7F, "\u2302"}, {0x41, "A"},      {0x82, "\u00E9"}, {0x9B, "\u00A2"}, {0xB3, "\u2502"},
      {0xC4, "\u2500"}, {0xDA, "\u250C"}, {0xDB, "\u2588"}, {0xE1, "\u00DF"}, {0xE6, "\u00B5"}, {0xFE, "\u25A0"},
  };
  for (const Case& c : cases) EXPECT_STREQ(cp437_glyph(c.byte), c.utf8) << std::hex << int(c.byte);
}

TEST(TerminalOutput, TypedCodePointsComeBackAsTheirByte) {
  for (int b = 0x80; b < 0xFF; ++b)
    EXPECT_EQ(cp437_from_code_point(cp437_code_point(static_cast<uint8_t>(b))), b) << std::hex << b;
  for (int b = 0x20; b < 0x7F; ++b) EXPECT_EQ(cp437_from_code_point(static_cast<char32_t>(b)), b);
  EXPECT_EQ(cp437_from_code_point(U'\u00A0'), 0xFF);
  EXPECT_EQ(cp437_from_code_point(U'\u20AC'), -1);  // euro: not in the code page
  EXPECT_EQ(cp437_from_code_point(U'\u263A'), -1);  // picture of a control byte
  EXPECT_EQ(cp437_from_code_point(0x1B), -1);
  EXPECT_EQ(cp437_from_code_point(0x9B), -1);
}

TEST(TerminalOutput, FullRepaintWritesEveryCell) {
  auto cells = grid(80, 25, 'A', 0x1F);
  std::string out = render_changes(nullptr, cells.data(), 80, 25);
  std::string text = printed_text(out);
  EXPECT_EQ(text.size(), 80u * 25u);
  EXPECT_EQ(text.find_first_not_of('A'), std::string::npos);
  // One attribute for the whole screen: SGR once.
  EXPECT_EQ(out.find('m', out.find("\x1b[0;97;44m") + 10), std::string::npos);
}

TEST(TerminalOutput, OnlyChangedCellsAreWritten) {
  auto before = grid(80, 25, ' ', 0x07);
  TerminalPen pen;
  render_changes(nullptr, before.data(), 80, 25, &pen);
  auto after = before;
  after[5 * 80 + 10] = cell('X', 0x07);
  EXPECT_EQ(render_changes(before.data(), after.data(), 80, 25, &pen), "\x1b[6;11HX");
}

TEST(TerminalOutput, ShortGapsAreRewrittenInsteadOfSkipped) {
  auto before = grid(80, 25, ' ', 0x07);
  TerminalPen pen;
  render_changes(nullptr, before.data(), 80, 25, &pen);
  auto after = before;
  after[5 * 80 + 10] = cell('X', 0x07);
  after[5 * 80 + 13] = cell('Y', 0x07);  // two unchanged blanks between: rewritten
  after[5 * 80 + 40] = cell('Z', 0x07);  // far away: a forward move
  EXPECT_EQ(render_changes(before.data(), after.data(), 80, 25, &pen), "\x1b[6;11HX  Y\x1b[41GZ");
}

TEST(TerminalOutput, MovesAreTheShortestThatWork) {
  auto before = grid(80, 25, ' ', 0x07);
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> cells;  // column, row
    const char* expected;
  };
  const Case cases[] = {
      {"start of the next row", {{5, 3}, {0, 4}}, "\x1b[4;6HX\r\nX"},
      {"same column, next row", {{5, 3}, {6, 4}}, "\x1b[4;6HX\nX"},
      {"two on one row", {{0, 3}, {5, 3}}, "\x1b[4HX\x1b[6GX"},
      {"top-left corner", {{0, 0}}, "\x1b[HX"},
      {"column 0 of a row", {{0, 9}}, "\x1b[10HX"},
  };
  for (const Case& c : cases) {
    TerminalPen pen;
    render_changes(nullptr, before.data(), 80, 25, &pen);
    pen.column = pen.row = -1;  // cursor somewhere unknown
    auto after = before;
    for (auto [column, row] : c.cells) after[row * 80 + column] = cell('X', 0x07);
    EXPECT_EQ(render_changes(before.data(), after.data(), 80, 25, &pen), c.expected) << c.what;
  }
}

TEST(TerminalOutput, LastColumnLeavesTheCursorUnknown) {
  // Where the cursor is after a glyph in the last column differs between
  // terminals, so the next cell is addressed outright.
  auto before = grid(80, 25, ' ', 0x07);
  TerminalPen pen;
  render_changes(nullptr, before.data(), 80, 25, &pen);
  auto after = before;
  after[3 * 80 + 79] = cell('a', 0x07);
  after[4 * 80 + 0] = cell('b', 0x07);
  EXPECT_EQ(render_changes(before.data(), after.data(), 80, 25, &pen), "\x1b[4;80Ha\x1b[5Hb");
}

TEST(TerminalOutput, AttributeChangeAloneRedrawsTheCell) {
  auto before = grid(80, 25, 'q', 0x07);
  TerminalPen pen;
  render_changes(nullptr, before.data(), 80, 25, &pen);
  auto after = before;
  after[2 * 80 + 2] = cell('q', 0x87);
  after[2 * 80 + 3] = cell('q', 0x87);
  EXPECT_EQ(render_changes(before.data(), after.data(), 80, 25, &pen), "\x1b[3;3H\x1b[5mqq");
  EXPECT_EQ(pen.attr, 0x87);
}

TEST(TerminalOutput, NothingChangedWritesZeroBytes) {
  auto cells = grid(132, 60, '.', 0x1E);
  cells[100] = cell(0x01, 0x4F);
  TerminalPen pen;
  CursorView cursor{10, 20, 0x0B0C};
  EXPECT_FALSE(render_changes(nullptr, cells.data(), 132, 60, &pen, &cursor).empty());
  EXPECT_EQ(render_changes(cells.data(), cells.data(), 132, 60, &pen, &cursor), "");
  EXPECT_EQ(render_changes(cells.data(), cells.data(), 132, 60, &pen, &cursor), "");
}

TEST(TerminalOutput, CursorShapes) {
  struct Case {
    uint16_t shape;
    CursorStyle style;
  };
  const Case cases[] = {
      {0x0B0C, CURSOR_UNDERLINE}, {0x0607, CURSOR_UNDERLINE}, {0x060C, CURSOR_BLOCK},  {0x030C, CURSOR_BLOCK},
      {0x000C, CURSOR_BLOCK},     {0x2B0C, CURSOR_HIDDEN},    {0x2000, CURSOR_HIDDEN}, {0x0C0B, CURSOR_HIDDEN},
  };
  for (const Case& c : cases) EXPECT_EQ(cursor_style_for_shape(c.shape), c.style) << std::hex << c.shape;
}

TEST(TerminalOutput, CursorIsPlacedAndShapedAfterTheCells) {
  auto cells = grid(80, 25, ' ', 0x07);
  TerminalPen pen;
  render_changes(nullptr, cells.data(), 80, 25, &pen);
  CursorView underline{4, 2, 0x0B0C};
  EXPECT_EQ(render_changes(cells.data(), cells.data(), 80, 25, &pen, &underline), "\x1b[3;5H\x1b[3 q\x1b[?25h");
  CursorView block{4, 2, 0x060C};
  EXPECT_EQ(render_changes(cells.data(), cells.data(), 80, 25, &pen, &block), "\x1b[1 q");
  CursorView moved{9, 2, 0x060C};
  EXPECT_EQ(render_changes(cells.data(), cells.data(), 80, 25, &pen, &moved), "\x1b[5C");
  CursorView back{8, 2, 0x060C};
  EXPECT_EQ(render_changes(cells.data(), cells.data(), 80, 25, &pen, &back), "\b");
  CursorView hidden{8, 2, 0x2000};
  EXPECT_EQ(render_changes(cells.data(), cells.data(), 80, 25, &pen, &hidden), "\x1b[?25l");
  CursorView off_screen{80, 2, 0x0B0C};
  EXPECT_EQ(render_changes(cells.data(), cells.data(), 80, 25, &pen, &off_screen), "");
  CursorView linux_block{8, 2, 0x060C, CURSOR_LINUX};
  EXPECT_EQ(render_changes(cells.data(), cells.data(), 80, 25, &pen, &linux_block), "\x1b[?6c\x1b[?25h");
}

TEST(TerminalOutput, CursorReturnsAfterDrawingElsewhere) {
  auto before = grid(80, 25, ' ', 0x07);
  TerminalPen pen;
  CursorView cursor{20, 10, 0x0B0C};
  render_changes(nullptr, before.data(), 80, 25, &pen, &cursor);
  auto after = before;
  after[0] = cell('K', 0x07);
  EXPECT_EQ(render_changes(before.data(), after.data(), 80, 25, &pen, &cursor), "\x1b[HK\x1b[11;21H");
}

}  // namespace
}  // namespace kivo
