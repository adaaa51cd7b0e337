// Characters in the grid: UTF-8 text written cluster by cluster at its
// display width, stand-ins for bytes that are not text, the two halves of a
// wide character kept together (writing over one blanks the other, scrolling
// moves both), and the terminal renderer writing a character's text once for
// its two cells and noticing a change of text alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless_backend.h"
#include "console/terminal_output.h"

namespace kivo {
namespace {

class ConsoleTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_attach(&backend_);
    console.current_attr = 0x07;
    scr_clear();
    scr_goto(0, 0);
  }
  // Row 0 as shown, without its trailing blanks.
  static std::string row0() {
    std::string row = scr_row_utf8(0);
    return row.substr(0, row.find_last_not_of(' ') + 1);
  }
  HeadlessBackend backend_{80, 25};
};

const std::string NI = "\xE6\x97\xA5";    // 日, two cells
const std::string E_ACUTE = "e\xCC\x81";  // e and a combining accent, one cell

TEST_F(ConsoleTextTest, ClustersTakeTheirDisplayWidth) {
  struct Case {
    std::string text;
    int max_cells;
    int used;
    std::string shown;  // row 0 without its trailing blanks
  } cases[] = {
      {"abc", 10, 3, "abc"},
      {E_ACUTE + "t" + E_ACUTE, 10, 3, E_ACUTE + "t" + E_ACUTE},
      {NI + "x", 10, 3, NI + "x"},
      {"x" + NI, 2, 1, "x"},  // a wide character that does not fit is left out
      {"a\x01\x1B"
       "b",
       10, 4,
       "a\xE2\x98\xBA\xE2\x86\x90"
       "b"},                                        // control bytes as glyphs
      {"r\xE9s", 10, 3, "r\xCE\x98s"},              // an invalid byte as its glyph (E9h: Θ)
      {"\xC2\x85", 10, 2, "\xE2\x94\xAC\xC3\xA0"},  // a C1 control: each byte's glyph
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    scr_clear();
    scr_goto(0, 0);
    EXPECT_EQ(scr_text_utf8(c.text, c.max_cells), c.used);
    EXPECT_EQ(console.write_column, c.used);
    EXPECT_EQ(row0(), c.shown);
  }
  // A character's cell holds its code page 437 byte where there is one.
  scr_clear();
  scr_goto(0, 0);
  scr_text_utf8("\xC3\xA9" + NI, 10);
  EXPECT_EQ(scr_get_cell(0) & 0xFF, 0x82);
  EXPECT_EQ(scr_get_cell(2) & 0xFF, '?');  // offset 2 is cell 1
  EXPECT_TRUE(scr_cell_texts()[1] != 0 && scr_cell_texts()[1] != CELL_WIDE_TAIL);
  EXPECT_EQ(scr_cell_texts()[2], CELL_WIDE_TAIL);
}

TEST_F(ConsoleTextTest, WritingOverHalfAWideCharacterBlanksTheOtherHalf) {
  scr_text_utf8(NI + NI, 10);  // cells 0-1 and 2-3
  scr_goto(1, 0);
  scr_char('x');  // over the right half of the first
  scr_goto(2, 0);
  scr_char('y');  // over the left half of the second
  EXPECT_EQ(row0(), " xy");
  for (int i = 0; i < 4; ++i) EXPECT_EQ(scr_cell_texts()[i], 0u) << i;
  // A wide character written over another's right half.
  scr_clear();
  scr_goto(0, 0);
  scr_text_utf8(NI, 10);
  scr_goto(1, 0);
  scr_text_utf8(NI, 10);
  EXPECT_EQ(row0(), " " + NI);
}

// The geometry taken again at the same size (the list laid out again while
// a command's echo is still on the screen) keeps what the cells show; a new
// size, which lays the grid out anew, does not.
TEST_F(ConsoleTextTest, TheSameGeometryTakenAgainKeepsTheText) {
  scr_text_utf8("cat " + NI + ".txt", 80);
  scr_geometry();
  EXPECT_EQ(row0(), "cat " + NI + ".txt");
  backend_.set_size(100, 30);
  scr_geometry();
  EXPECT_EQ(row0(), "cat ? .txt") << "the bytes behind the character, once its text is gone";
}

TEST_F(ConsoleTextTest, ScrollingMovesTextWithItsCells) {
  scr_goto(0, 1);
  scr_text_utf8(NI + "z", 10);
  scr_goto(0, 0);
  scr_scroll(80, 2, 1);
  EXPECT_EQ(row0(), NI + "z");
  EXPECT_EQ(scr_row_utf8(1).substr(0, 3), "   ");
  EXPECT_EQ(scr_cell_texts()[80], 0u);
  // A window whose edge cuts a wide character blanks it whole.
  scr_goto(1, 0);
  scr_scroll(10, 1, 1);
  EXPECT_EQ(row0(), "");
  EXPECT_EQ(scr_cell_texts()[0], 0u);
}

TEST_F(ConsoleTextTest, TheRendererWritesTextOnceAndSeesTextChanges) {
  const int columns = 4;
  std::vector<uint16_t> cells(columns, static_cast<uint16_t>(0x07 << 8 | ' '));
  std::vector<uint32_t> none(columns, 0);
  scr_clear();
  scr_goto(0, 0);
  scr_text_utf8(NI, 2);
  scr_text_utf8("\xE6\x9C\xAC", 2);  // 本
  std::vector<uint16_t> now(columns);
  std::vector<uint32_t> texts(scr_cell_texts(), scr_cell_texts() + columns);
  for (int i = 0; i < columns; ++i) now[i] = scr_get_cell(static_cast<uint32_t>(i) * 2);
  std::string out =
      render_changes(cells.data(), now.data(), columns, 1, nullptr, nullptr, nullptr, none.data(), texts.data());
  EXPECT_NE(out.find(NI + "\xE6\x9C\xAC"), std::string::npos) << out;
  EXPECT_EQ(out.find('?'), std::string::npos) << "the placeholder byte is never written";
  // Same bytes, same attribute, another character: still a change.
  std::vector<uint32_t> swapped = texts;
  std::swap(swapped[0], swapped[2]);
  out =
      render_changes(now.data(), now.data(), columns, 1, nullptr, nullptr, nullptr, texts.data(), swapped.data());
  EXPECT_NE(out.find("\xE6\x9C\xAC" + NI), std::string::npos) << out;
  // A 7-bit terminal gets the bytes: '?' for the characters, never a byte
  // from 80h up.
  const GlyphEncoder ascii = GlyphEncoder::seven_bit(nullptr, nullptr, nullptr, nullptr);
  out = render_changes(cells.data(), now.data(), columns, 1, nullptr, nullptr, &ascii, none.data(), texts.data());
  EXPECT_NE(out.find("? ?"), std::string::npos) << out;
  for (unsigned char b : out) EXPECT_LT(b, 0x80);
  // Nothing changed: nothing written.
  EXPECT_EQ(
      render_changes(now.data(), now.data(), columns, 1, nullptr, nullptr, nullptr, texts.data(), texts.data()),
      "");
}

}  // namespace
}  // namespace kivo
