// The glyph encoder and the renderer in each of the terminal's sets: UTF-8
// writes each byte's code page 437 glyph; the 7-bit sets write no byte from
// 80h up, draw the frame from the terminal's line-drawing set (entered and
// left as terminfo says, and always left at the end of an update) or in
// plain ASCII, and show every other glyph as '?'.  The terminfo entries are
// those of xterm, tmux and the ANSI console, copied as their strings.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/terminal_charset.h"
#include "console/terminal_output.h"

namespace kivo {
namespace {

constexpr const char* XTERM_ACSC = "``aaffggiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
constexpr const char* TMUX_ACSC = "++,,--..00``aaffgghhiijjkkllmmnnooppqqrrssttuuvvwwxxyyzz{{||}}~~";
// The ANSI console maps the graphics to PC code page bytes: none of them
// may be written to a 7-bit terminal.
constexpr const char* ANSI_ACSC =
    "+\020,\021-\030.\031"
    "0\333`\004a\261f\370g\361h\260j\331k\277l\332m\300n\305o~p\304q\304r\304s_t\303u\264"
    "v\301w\302x\263y\363z\362{\343|\330}\234~\376";

GlyphEncoder xterm() { return GlyphEncoder::seven_bit(XTERM_ACSC, "\x1b(0", "\x1b(B", nullptr); }
GlyphEncoder tmux() { return GlyphEncoder::seven_bit(TMUX_ACSC, "\x0e", "\x0f", "\x1b(B\x1b)0"); }
GlyphEncoder ascii() { return GlyphEncoder::seven_bit(nullptr, nullptr, nullptr, nullptr); }

std::vector<uint16_t> row_of(const std::vector<uint8_t>& bytes, uint8_t attr = 0x07) {
  std::vector<uint16_t> cells;
  for (uint8_t b : bytes) cells.push_back(static_cast<uint16_t>(attr << 8 | b));
  return cells;
}

// The output of one full repaint of a single row, without its leading
// cursor home and SGR.
std::string drawn(const std::vector<uint16_t>& cells, const GlyphEncoder& encoder) {
  std::string out =
      render_changes(nullptr, cells.data(), static_cast<int>(cells.size()), 1, nullptr, nullptr, &encoder);
  const std::string prefix = "\x1b[H\x1b[0;37;40m";
  EXPECT_EQ(out.compare(0, prefix.size(), prefix), 0) << out;
  return out.substr(prefix.size());
}

bool has_eight_bit_byte(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return true;
  return false;
}

TEST(GlyphEncoder, CellsBecomeBytesInEachSet) {
  // A frame corner, rules, a tee, the status line's separator, the pointer,
  // the dot of a clear attribute bit, letters inside and outside ASCII.
  const std::vector<uint8_t> bytes = {0xDA, 0xC4, 0xC2, 0xCD, 0xBF, 'a', 0xB3, 0xDD, 0x10, 0xFA, 0x82, 0x9B, 0x00};
  struct Case {
    const char* what;
    GlyphEncoder encoder;
    GlyphSet set;
    std::string bytes;
  };
  const Case cases[] = {
      {"UTF-8", GlyphEncoder(), GlyphSet::UTF8,
       "\u250C\u2500\u252C\u2550\u2510a\u2502\u258C\u25BA\u00B7\u00E9\u00A2 "},
      {"xterm's line drawing", xterm(), GlyphSet::LINE_DRAWING,
       "\x1b(0lqwqk\x1b(Ba\x1b(0xx\x1b(B>\x1b(0~\x1b(B?? "},
      {"tmux's line drawing", tmux(), GlyphSet::LINE_DRAWING,
       "\x0elqwqk\x0f"
       "a\x0exx+~\x0f?? "},
      {"plain ASCII", ascii(), GlyphSet::ASCII, "+-+-+a||>.?? "},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.encoder.set(), c.set) << c.what;
    std::string out = drawn(row_of(bytes), c.encoder);
    EXPECT_EQ(out, c.bytes) << c.what;
    if (c.set != GlyphSet::UTF8) {
      EXPECT_FALSE(has_eight_bit_byte(out)) << c.what;
    }
  }
}

TEST(GlyphEncoder, SevenBitSetsNeverWriteAByteFrom80hUp) {
  std::vector<uint8_t> every(256);
  for (int b = 0; b < 256; ++b) every[b] = static_cast<uint8_t>(b);
  const GlyphEncoder encoders[] = {xterm(), tmux(), ascii(),
                                   GlyphEncoder::seven_bit(ANSI_ACSC, "\x1b[11m", "\x1b[10m", nullptr)};
  for (const GlyphEncoder& e : encoders) {
    // Every attribute change on the way, so that the set is entered again
    // after each SGR.
    std::vector<uint16_t> cells;
    for (int b = 0; b < 256; ++b) cells.push_back(static_cast<uint16_t>((b % 3 == 0 ? 0x1F : 0x07) << 8 | b));
    std::string out = render_changes(nullptr, cells.data(), 256, 1, nullptr, nullptr, &e);
    EXPECT_FALSE(has_eight_bit_byte(out));
    for (int b = 0; b < 256; ++b) {
      const GlyphEncoder::Glyph& g = e.glyph(static_cast<uint8_t>(b));
      ASSERT_EQ(std::string(g.text).size(), 1u) << b;
      const unsigned char c = static_cast<unsigned char>(g.text[0]);
      EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "byte " << b << " written as " << int(c);
      const unsigned char plain = static_cast<unsigned char>(e.plain_text(static_cast<uint8_t>(b))[0]);
      EXPECT_TRUE(plain >= 0x20 && plain < 0x7F) << "byte " << b;
    }
    // Printable ASCII is itself, the PC's blanks are blanks.
    for (int b = 0x20; b < 0x7F; ++b) EXPECT_EQ(e.glyph(static_cast<uint8_t>(b)).text[0], static_cast<char>(b));
    EXPECT_STREQ(e.glyph(0x00).text, " ");
    EXPECT_STREQ(e.glyph(0xFF).text, " ");
    EXPECT_STREQ(e.glyph(0x7F).text, "?");
  }
}

TEST(GlyphEncoder, GraphicsTheTerminalLacksFallBackToAscii) {
  // The ANSI entry's graphics are PC bytes: none is used, every rule is
  // ASCII and the set is never entered.
  GlyphEncoder ansi = GlyphEncoder::seven_bit(ANSI_ACSC, "\x1b[11m", "\x1b[10m", nullptr);
  EXPECT_EQ(ansi.glyph(0xC4).alternate, false);
  EXPECT_STREQ(ansi.glyph(0xC4).text, "-");
  EXPECT_STREQ(ansi.glyph(0xB3).text, "|");
  EXPECT_STREQ(ansi.glyph(0xDA).text, "+");
  EXPECT_EQ(ansi.set(), GlyphSet::ASCII);
  // xterm's entry has no block or arrows: their stand-ins, outside the set.
  GlyphEncoder x = xterm();
  EXPECT_STREQ(x.glyph(0xDB).text, "#");
  EXPECT_FALSE(x.glyph(0xDB).alternate);
  EXPECT_STREQ(x.glyph(0x10).text, ">");
  EXPECT_TRUE(tmux().glyph(0x10).alternate);
  // A set that cannot be entered, or left, is not used at all.
  EXPECT_EQ(GlyphEncoder::seven_bit(XTERM_ACSC, nullptr, "\x1b(B", nullptr).set(), GlyphSet::ASCII);
  EXPECT_EQ(GlyphEncoder::seven_bit(XTERM_ACSC, "\x1b(0", "", nullptr).set(), GlyphSet::ASCII);
  EXPECT_EQ(GlyphEncoder::seven_bit(XTERM_ACSC, "\x9b\x31\x31m", "\x1b(B", nullptr).set(), GlyphSet::ASCII);
  EXPECT_STREQ(GlyphEncoder::seven_bit(XTERM_ACSC, "\x9b\x31\x31m", "\x1b(B", nullptr).glyph(0xC4).text, "-");
}

TEST(GlyphEncoder, TheSetIsLeftAtTheEndOfEveryUpdate) {
  // A rule in the bottom-right corner ends the update inside the set unless
  // it is left: a child started next would print line drawing.
  GlyphEncoder e = xterm();
  std::vector<uint16_t> before = row_of({'a', 'b', 'c', 'd', ' ', ' ', ' ', ' '});
  std::vector<uint16_t> after = before;
  after[3] = static_cast<uint16_t>(0x0700 | 0xC4);
  TerminalPen pen;
  render_changes(nullptr, before.data(), 8, 1, &pen, nullptr, &e);
  EXPECT_EQ(render_changes(before.data(), after.data(), 8, 1, &pen, nullptr, &e), "\x1b[1;4H\x1b(0q\x1b(B");
  // The cursor placed after the cells moves outside the set.
  CursorView cursor{1, 0, 0x0B0C};
  std::string out = render_changes(after.data(), before.data(), 8, 1, &pen, &cursor, &e);
  EXPECT_EQ(out, "\bd\x1b[2G\x1b[3 q\x1b[?25h");
}

TEST(GlyphEncoder, AnAttributeChangeEntersTheSetAgain) {
  // Some terminals keep the set in the SGR state: after an SGR the set is
  // stated again.
  GlyphEncoder e = GlyphEncoder::seven_bit(XTERM_ACSC, "\x1b[11m", "\x1b[10m", nullptr);
  std::vector<uint16_t> cells = row_of({0xC4, 0xC4});
  cells[1] = static_cast<uint16_t>(0x1F00 | 0xC4);
  EXPECT_EQ(drawn(cells, e), "\x1b[11mq\x1b[97;44m\x1b[11mq\x1b[10m");
}

TEST(GlyphEncoder, GapsAreRewrittenOnlyInTheSameSet) {
  // Rewriting two unchanged cells is shorter than a move, but not when they
  // are line drawing and the pen is outside the set.
  GlyphEncoder e = xterm();
  std::vector<uint16_t> before = row_of({'x', 'y', 0xC4, 0xC4, 'z', ' ', ' ', ' '});
  TerminalPen pen;
  render_changes(nullptr, before.data(), 8, 1, &pen, nullptr, &e);
  std::vector<uint16_t> after = before;
  after[1] = static_cast<uint16_t>(0x0700 | 'Y');
  after[4] = static_cast<uint16_t>(0x0700 | 'Z');
  EXPECT_EQ(render_changes(before.data(), after.data(), 8, 1, &pen, nullptr, &e), "\x1b[1;2HY\x1b[5GZ");
  std::vector<uint16_t> plain = row_of({'x', 'y', 'q', 'q', 'z', ' ', ' ', ' '});
  std::vector<uint16_t> changed = plain;
  changed[1] = static_cast<uint16_t>(0x0700 | 'Y');
  changed[4] = static_cast<uint16_t>(0x0700 | 'Z');
  TerminalPen pen2;
  render_changes(nullptr, plain.data(), 8, 1, &pen2, nullptr, &e);
  EXPECT_EQ(render_changes(plain.data(), changed.data(), 8, 1, &pen2, nullptr, &e), "\x1b[1;2HYqqZ");
}

TEST(GlyphEncoder, FarewellTextStaysOutsideTheSet) {
  GlyphEncoder e = xterm();
  EXPECT_STREQ(e.plain_text(0xC4), "-");
  EXPECT_STREQ(e.plain_text('A'), "A");
  EXPECT_STREQ(e.plain_text(0x82), "?");
  EXPECT_STREQ(GlyphEncoder().plain_text(0x82), "\u00E9");
}

TEST(TerminalCharset, TerminfoEntriesGiveTheirSets) {
  // From the system's terminfo database; a terminal type it lacks is ASCII.
  GlyphEncoder xt = seven_bit_encoder_for("xterm");
  if (xt.set() != GlyphSet::LINE_DRAWING) GTEST_SKIP() << "no terminfo entry for xterm here";
  EXPECT_STREQ(xt.glyph(0xC4).text, "q");
  EXPECT_TRUE(xt.glyph(0xC4).alternate);
  EXPECT_FALSE(xt.enter_alternate().empty());
  EXPECT_EQ(seven_bit_encoder_for("no-such-terminal-kivo").set(), GlyphSet::ASCII);
  EXPECT_EQ(seven_bit_encoder_for("").set(), GlyphSet::ASCII);
  EXPECT_EQ(seven_bit_encoder_for(nullptr).set(), GlyphSet::ASCII);
}

}  // namespace
}  // namespace kivo
