// The console layer: linear writes and their counts, scr_printf's teletype
// rules with wrapping and scrolling, scrolling windows, the keyboard buffer
// and the enhanced-keyboard test, geometry clamping, and the BIOS clock rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless_backend.h"

namespace kivo {
namespace {

// Gives each test a blank 80 by 25 screen behind the global console. The attribute is set before
// scr_clear because clearing fills with the current one, so cells a test leaves alone read back as
// blanks in 0x07. scr_goto comes after it because scr_clear keeps the write position.
class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console_attach(&backend_);
    console.current_attr = 0x07;
    scr_clear();
    scr_goto(0, 0);
  }
  // The console is given this object's address, so it has to outlive every draw and key read of
  // the test.
  HeadlessBackend backend_{80, 25};
};

TEST_F(ConsoleTest, ZeroCountsWriteNothingAndKeepThePosition) {
  scr_goto(5, 3);
  scr_repeat('x', 0);
  scr_vrepeat('x', 0);
  scr_chars("xyz", 0);
  scr_text("");
  EXPECT_EQ(console.write_column, 5);
  EXPECT_EQ(console.write_row, 3);
  // Row 4 is checked with row 3 because scr_vrepeat moves downward: a cell written by mistake
  // could land in either.
  EXPECT_EQ(row_text(3), std::string(80, ' '));
  EXPECT_EQ(row_text(4), std::string(80, ' '));
}

TEST_F(ConsoleTest, WritesUseTheCurrentAttributeAndAdvance) {
  scr_goto(10, 2);
  console.current_attr = 0x1C;
  scr_text("ab");
  scr_char('c');
  scr_repeat('-', 3);
  // 10 + 2 + 1 + 3 = 16: the position ends on the first cell not written, which is why column 16
  // below still has the 0x07 of SetUp.
  EXPECT_EQ(console.write_column, 16);
  EXPECT_EQ(row_text(2).substr(10, 6), "abc---");
  EXPECT_EQ(cell_attr(10, 2), 0x1C);
  EXPECT_EQ(cell_attr(15, 2), 0x1C);
  EXPECT_EQ(cell_attr(16, 2), 0x07);
  scr_goto(3, 5);
  scr_vrepeat('|', 4);
  // Four cells down from row 5 fill rows 5 to 8 and leave the position on row 9, in the same
  // column.
  EXPECT_EQ(console.write_row, 9);
  EXPECT_EQ(console.write_column, 3);
  for (int r = 5; r < 9; ++r) EXPECT_EQ(cell_char(3, r), '|');
  EXPECT_EQ(cell_char(3, 9), ' ');
}

TEST_F(ConsoleTest, ControlBytesAreStoredAsGlyphsByScrChars) {
  // The NUL comes first on purpose: scr_chars has to go by its count, as a string write would stop
  // there with nothing stored.
  const char bytes[] = {'\0', '\n', '\x1b', '\x07'};
  scr_chars(bytes, 4);
  EXPECT_EQ(cell_char(0, 0), 0x00);
  EXPECT_EQ(cell_char(1, 0), 0x0A);
  EXPECT_EQ(cell_char(2, 0), 0x1B);
  EXPECT_EQ(cell_char(3, 0), 0x07);
  EXPECT_EQ(console.write_column, 4);
  EXPECT_EQ(backend_.bells, 0);
}

TEST_F(ConsoleTest, WritingPastTheRightEdgeContinuesOnTheNextRow) {
  // Cells are counted on through the rows: row 1, column 78 is cell 158, so the four letters take
  // cells 158 to 161, and cell 160 is row 2, column 0. The position left behind, row 1 and column
  // 82, still names the next cell, 162.
  scr_goto(78, 1);
  scr_text("wxyz");
  EXPECT_EQ(cell_char(78, 1), 'w');
  EXPECT_EQ(cell_char(79, 1), 'x');
  EXPECT_EQ(cell_char(0, 2), 'y');
  EXPECT_EQ(cell_char(1, 2), 'z');
  EXPECT_EQ(console.write_column, 82) << "the column runs on beyond the width";
  EXPECT_EQ(console.write_row, 1);
}

TEST_F(ConsoleTest, WritesBeyondTheLastCellAreDropped) {
  // This is cell 1999, the last of 2000, so 'a' fits and 'b' would be cell 2000.
  scr_goto(79, 24);
  scr_text("ab");
  EXPECT_EQ(cell_char(79, 24), 'a');
  scr_goto(0, 40);
  scr_repeat('z', 10);  // wholly outside: nothing changes, nothing breaks
  // Byte offset 4000 is the first one past the screen: the write is dropped and a read there gives
  // 0. Row 0 is checked afterwards to show that nothing wrapped round to the top.
  scr_put_cell(80 * 25 * 2, 0x0741);
  EXPECT_EQ(scr_get_cell(80 * 25 * 2), 0);
  EXPECT_EQ(row_text(0), std::string(80, ' '));
}

TEST_F(ConsoleTest, CellsAreAddressedByByteOffset) {
  scr_goto(4, 2);
  console.current_attr = 0x47;
  scr_char('Q');
  // Two bytes a cell: (2 * 80 + 4) * 2 = 328.
  uint32_t offset = (2 * 80 + 4) * 2;
  // The attribute is the high byte and the character the low one: 0x47 and 'Q' (0x51) make 0x4751.
  EXPECT_EQ(scr_get_cell(offset), 0x4751);
  scr_put_cell(offset, 0x1C52);
  EXPECT_EQ(cell_char(4, 2), 'R');
  EXPECT_EQ(cell_attr(4, 2), 0x1C);
}

TEST_F(ConsoleTest, PrintfFollowsTheTeletypeRules) {
  scr_goto(5, 0);
  scr_printf("a\nb");
  EXPECT_EQ(cell_char(5, 0), 'a');
  EXPECT_EQ(cell_char(0, 1), 'b');
  EXPECT_EQ(console.cursor_column, 1) << "scr_printf places the hardware cursor";
  EXPECT_EQ(console.cursor_row, 1);

  scr_goto(3, 4);
  // 'x' leaves the position at column 4 and the TAB takes it to 8 for 'y'. After the CR, 'z' lands
  // in column 0, and the BS puts 'w' on top of it.
  scr_printf("x\ty\rz\bw");
  EXPECT_EQ(cell_char(3, 4), 'x');
  EXPECT_EQ(cell_char(8, 4), 'y') << "TAB writes blanks to the next multiple of 8";
  EXPECT_EQ(cell_char(0, 4), 'w') << "CR to column 0, then BS at column 1 steps back";
  EXPECT_EQ(cell_char(1, 4), ' ');

  scr_goto(0, 6);
  scr_printf("%4x|%4i|%i", 0xAB, 42, -7);
  EXPECT_EQ(row_text(6).substr(0, 12), "  ab|  42|-7");

  // Here byte 7 rings the bell, where scr_chars stores it as a glyph.
  scr_printf("\a");
  EXPECT_EQ(backend_.bells, 1);
}

TEST_F(ConsoleTest, PrintfWrapsAtTheLastColumnAndScrollsAtTheBottom) {
  // Text on row 0 that has to be gone once the screen has scrolled.
  scr_goto(0, 0);
  scr_text("top line");
  scr_goto(78, 24);
  console.current_attr = 0x1E;
  scr_printf("abc");
  // 'a' and 'b' fill the last row; 'c' needs a new row: the screen scrolls.
  EXPECT_EQ(row_text(0).substr(0, 8), std::string(8, ' '));
  EXPECT_EQ(cell_char(78, 23), 'a');
  EXPECT_EQ(cell_char(79, 23), 'b');
  EXPECT_EQ(cell_char(0, 24), 'c');
  EXPECT_EQ(cell_attr(40, 24), 0x1E) << "the new bottom row is blank in the current attribute";
  EXPECT_EQ(cell_char(40, 24), ' ');

  // A line feed also goes to column 0. On the last row it scrolls instead of moving to row 25, so
  // 'c' goes up from row 24 to row 23.
  scr_goto(5, 24);
  scr_printf("\n");
  EXPECT_EQ(cell_char(0, 23), 'c');
  EXPECT_EQ(console.write_row, 24);
  EXPECT_EQ(console.write_column, 0);
}

TEST_F(ConsoleTest, ScrollMovesAWindowAndBlanksInTheCurrentAttribute) {
  // Each row is filled with its own digit, so a row's text tells where its cells came from.
  for (int r = 0; r < 5; ++r) {
    scr_goto(0, r);
    scr_repeat(static_cast<uint8_t>('0' + r), 10);
  }
  // The write position is the window's top left corner. It is set once for the three scrolls
  // below, so scr_scroll must leave it alone.
  scr_goto(2, 1);
  console.current_attr = 0x30;
  scr_scroll(4, 3, 1);  // rows 1..3, columns 2..5, up by one
  EXPECT_EQ(row_text(1).substr(0, 10), "1122221111");
  EXPECT_EQ(row_text(2).substr(0, 10), "2233332222");
  EXPECT_EQ(row_text(3).substr(0, 10), "33    3333");
  EXPECT_EQ(cell_attr(2, 3), 0x30);
  // Before this call the window holds 2222, 3333 and blanks. Moving down by two puts the 2222 on
  // row 3 and leaves rows 1 and 2 blank.
  scr_scroll(4, 3, -2);  // down by two
  EXPECT_EQ(row_text(1).substr(0, 10), "11    1111");
  EXPECT_EQ(row_text(3).substr(0, 10), "3322223333");
  // A count of zero blanks the whole window; it does not mean "do nothing". Rows 0 and 4 are
  // outside it and keep their digits through all three calls.
  scr_scroll(4, 3, 0);  // blank the window
  EXPECT_EQ(row_text(2).substr(0, 10), "22    2222");
  EXPECT_EQ(row_text(0).substr(0, 10), "0000000000");
  EXPECT_EQ(row_text(4).substr(0, 10), "4444444444");
}

TEST_F(ConsoleTest, ClearBlanksEveryCellAndKeepsThePosition) {
  scr_goto(7, 7);
  scr_text("x");
  console.current_attr = 0x02;
  scr_clear();
  EXPECT_EQ(cell_char(7, 7), ' ');
  EXPECT_EQ(cell_attr(0, 0), 0x02);
  EXPECT_EQ(cell_attr(79, 24), 0x02);
  // Column 7 plus the one character written; clearing does not take the position home.
  EXPECT_EQ(console.write_column, 8);
}

TEST_F(ConsoleTest, PeekReadAndFlush) {
  EXPECT_EQ(kbd_peek(), 0) << "empty buffer";
  backend_.push_key(0x1E61);
  backend_.push_key(0x3062);
  EXPECT_EQ(kbd_peek(), 0x1E61);
  EXPECT_EQ(kbd_peek(), 0x1E61) << "peek does not remove";
  EXPECT_EQ(kbd_read(), 0x1E61);
  EXPECT_EQ(kbd_read(), 0x3062);
  EXPECT_EQ(kbd_peek(), 0);
  // Two keys, so that a flush that took only one would be noticed.
  backend_.push_key(0x1E61);
  backend_.push_key(0x1E61);
  kbd_flush();
  EXPECT_EQ(kbd_peek(), 0);
  EXPECT_TRUE(backend_.script_empty());
}

// A back end where a hang-up came while changes are applied: held, and
// carried out (counted here) when released.
class EndingBackend : public HeadlessBackend {
 public:
  // Set by the test to stand for a held signal; the console learns of it through
  // termination_requested().
  bool requested = false;
  int releases = 0;
  bool termination_requested() override { return requested; }
  // Only counts, so the test process lives on and can see how often the console let the signal
  // through.
  void release_termination() override { ++releases; }
};

TEST(ConsoleEnding, EveryKeyboardCallAnswersEscWithoutWaitingOnceTheProgramIsToEnd) {
  EndingBackend backend;
  console_attach(&backend);
  // Nothing is typed: a wait that still went to the keyboard would abort.
  backend.on_idle = [] { ADD_FAILURE() << "a keyboard wait waited"; };
  // The key is seen waiting before the request is made, so the ESC after it shows that the request
  // goes before a key already typed.
  backend.type("a");
  EXPECT_EQ(kbd_peek(), key_for_char('a'));
  backend.requested = true;
  EXPECT_EQ(kbd_peek(), KEY_ESC) << "the key typed before is for a screen nobody sees";
  EXPECT_EQ(kbd_read(), KEY_ESC);
  EXPECT_EQ(kbd_wait_timeout(1000), KEY_ESC);
  kbd_wait();
  kbd_flush();
  EXPECT_EQ(kbd_peek(), KEY_ESC) << "a flush does not end the answers";
  EXPECT_EQ(backend.releases, 0);
  // A screen that asks on and on is not let go on for good: the held
  // signal is carried out.
  for (int i = 0; i < 200 && backend.releases == 0; ++i) kbd_read();
  // The loop stops at the first release, so this also says that it came within 200 further reads.
  EXPECT_EQ(backend.releases, 1);
  backend.requested = false;
  console_attach(&backend);
  backend.type("c");
  // Reading 'c' also shows that the 'a' typed at the start is no longer in the buffer.
  EXPECT_EQ(kbd_read(), key_for_char('c')) << "the keyboard works again for a new program";
}

TEST_F(ConsoleTest, AWaitingZeroCodeCountsAsAKey) {
  backend_.push_key(0x0000);
  // kbd_peek returns 0 for an empty buffer, so a waiting key whose code is 0 has to be told as
  // 0xFFFF. Only kbd_read gives the real code.
  EXPECT_EQ(kbd_peek(), 0xFFFF);
  EXPECT_EQ(kbd_read(), 0x0000);
}

TEST_F(ConsoleTest, ShiftStateFollowsTheKeyBeingRead) {
  backend_.push_key(KEY_ESC, SHIFT_CTRL);
  // A change of shift state with no key, queued behind the ESC. It must not show while the ESC is
  // still waiting: the peek that finds no key left is the one that takes it up.
  backend_.push_shift(SHIFT_SCROLL_LOCK);
  EXPECT_EQ(kbd_peek(), KEY_ESC);
  EXPECT_EQ(console.shift_state, SHIFT_CTRL);
  EXPECT_EQ(kbd_read(), KEY_ESC);
  EXPECT_EQ(kbd_peek(), 0);
  EXPECT_EQ(console.shift_state, SHIFT_SCROLL_LOCK);
}

TEST_F(ConsoleTest, EnhancedKeyboardTestConsumesTypeAhead) {
  backend_.push_key(0x1E61);
  EXPECT_EQ(kbd_peek(), 0x1E61);  // one key already in the buffer
  // The test reads from the keyboard buffer, so a caller loses what was typed before it.
  EXPECT_TRUE(kbd_detect_enhanced());
  EXPECT_EQ(kbd_peek(), 0) << "the key typed ahead was read by the test";
}

TEST_F(ConsoleTest, DelaysAndTonesShowTheScreenFirst) {
  int before = backend_.presents;
  sys_delay(250);
  EXPECT_EQ(backend_.slept_ms, 250);
  // The tone's length counts as time slept, 250 + 150 = 400, so the program stands still while it
  // sounds.
  spk_tone(900, 150);
  EXPECT_EQ(backend_.bells, 1);
  EXPECT_EQ(backend_.slept_ms, 400);
  EXPECT_GT(backend_.presents, before);
}

TEST_F(ConsoleTest, KeyTonesOfABurstRingOnceAndNeverWait) {
  // Each script is read key by key, a tone after every key as a field that
  // refuses them all would sound it; a wait for the next key ends a burst.
  struct Case {
    const char* what;
    std::vector<int> bursts;  // keys per burst, each burst typed after a pause
    int bells;
    int slept_ms;
  };
  const Case cases[] = {
      {"one key alone: the whole tone", {1}, 1, 150},
      {"a paste of 100: one bell, no wait", {100}, 1, 0},
      {"two keys: the second is already waiting", {2}, 1, 0},
      {"a burst, then a key typed later", {50, 1}, 2, 150},
      {"three bursts", {3, 3, 3}, 3, 0},
  };
  for (const Case& c : cases) {
    // A new back end for each case, so bells and slept_ms count from zero.
    HeadlessBackend backend;
    console_attach(&backend);
    for (int keys : c.bursts) {
      for (int i = 0; i < keys; ++i) backend.push_key(0x2D78);
      while (kbd_peek() != 0) {
        kbd_read();
        // With two keys, the first tone finds the second key waiting and rings without sleeping,
        // and the second is silent: 1 bell, 0 ms. A key alone finds nothing waiting and sleeps the
        // whole 150 ms.
        spk_key_tone(900, 150);
      }
      // Without this wait the bursts of a case would run together, and {3, 3, 3} would ring once
      // instead of three times.
      kbd_wait_timeout(0);  // the keyboard ran dry: the program idles
    }
    EXPECT_EQ(backend.bells, c.bells) << c.what;
    EXPECT_EQ(backend.slept_ms, c.slept_ms) << c.what;
  }
}

TEST(ConsoleGeometry, LargeDisplaysShowTheTopLeft132By60) {
  struct Case {
    int columns, rows, want_columns, want_rows;
  };
  // Each side is limited by itself and only from above: 200 by 70 becomes 132 by 60, 7920 cells,
  // while 79 by 24 stays as it is.
  const Case cases[] = {{80, 25, 80, 25}, {132, 60, 132, 60}, {200, 70, 132, 60}, {79, 24, 79, 24}};
  for (const Case& c : cases) {
    HeadlessBackend backend(c.columns, c.rows);
    console_attach(&backend);
    EXPECT_EQ(console.columns, c.want_columns);
    EXPECT_EQ(console.rows, c.want_rows);
    EXPECT_EQ(console.cell_count, c.want_columns * c.want_rows);
  }
}

TEST(ConsoleGeometry, BiosRowsByte) {
  // The byte is the number of rows less one. Values from 8 to 69 are taken, and those just
  // outside, 7 and 70, give 25 rows.
  EXPECT_EQ(rows_from_bios_byte(24), 25);
  EXPECT_EQ(rows_from_bios_byte(49), 50);
  EXPECT_EQ(rows_from_bios_byte(8), 9);
  EXPECT_EQ(rows_from_bios_byte(69), 70);
  EXPECT_EQ(rows_from_bios_byte(7), 25);
  EXPECT_EQ(rows_from_bios_byte(70), 25);
}

TEST(ConsoleClock, TimeOfDayFromTicks) {
  struct Case {
    uint32_t ticks;
    int hours, minutes, seconds, hundredths;
  };
  // A day is 0x1800B0 = 1573040 ticks. Counts past it are held at midnight and do not start a new
  // day: 5 ticks more would otherwise read as about 27 hundredths. The rate is thus nearer 18.2065
  // ticks a second than 18.2, at which 65543 ticks would already be past one o'clock.
  const Case cases[] = {
      {0, 0, 0, 0, 0},
      {18, 0, 0, 0, 99},
      {0x1800B0, 0, 0, 0, 0},  // a full day reads as midnight
      {0x1800B0 + 5, 0, 0, 0, 0},
      {0x1800AF, 23, 59, 59, 94},  // the last tick before midnight
      {65543, 0, 59, 59, 98},      // about one hour of 18.2 ticks a second
      {65544, 1, 0, 0, 4},
  };
  for (const Case& c : cases) {
    TimeOfDay t = time_of_day_from_ticks(c.ticks);
    EXPECT_EQ(t.hours, c.hours) << c.ticks;
    EXPECT_EQ(t.minutes, c.minutes) << c.ticks;
    EXPECT_EQ(t.seconds, c.seconds) << c.ticks;
    EXPECT_EQ(t.hundredths, c.hundredths) << c.ticks;
  }
}

}  // namespace
}  // namespace kivo
