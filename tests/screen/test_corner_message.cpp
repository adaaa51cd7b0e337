// The bottom-right corner message: its place and blinking attribute, that it
// reaches the display at once even without a wait, the wait for a key with
// " More ..." cut at the screen's last cell, and that the write position,
// cursor and attribute come back as they were; clearing the held message
// blanks its cells and nothing else.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen/list_screen.h"
#include "screen_builder.h"
#include "support/fixture.h"

namespace kivo {
namespace {

class CornerMessageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test::fresh_state(backend_);
    test::fill_sentinel();
    console.current_attr = 0x2E;
    scr_goto(30, 10);
    scr_place_cursor();
    scr_goto(3, 4);
  }
  void expect_restored() {
    EXPECT_EQ(console.write_column, 3);
    EXPECT_EQ(console.write_row, 4);
    EXPECT_EQ(console.cursor_column, 30);
    EXPECT_EQ(console.cursor_row, 10);
    EXPECT_EQ(console.current_attr, 0x2E);
  }
  HeadlessBackend backend_{80, 25};
};

TEST_F(CornerMessageTest, WithoutWaitWritesAndReturnsAtOnce) {
  EXPECT_EQ(show_corner_message(0, 0), 0);
  EXPECT_EQ(row_text(24), std::string(68, '~') + "Working ..." + "~");
  for (int c = 68; c < 79; ++c) EXPECT_EQ(cell_attr(c, 24), 0x87) << c;
  EXPECT_EQ(cell_attr(79, 24), 0x5A);
  expect_restored();
}

TEST_F(CornerMessageTest, ThirteenCharactersLoseTheirLastBlank) {
  show_corner_message(3, 0);
  EXPECT_EQ(row_text(24), std::string(68, '~') + " More ...   ");
  EXPECT_EQ(row_text(0), std::string(80, '~'));  // nothing wraps round
}

TEST_F(CornerMessageTest, WaitTakesOneKeyAndDiscardsTheRest) {
  backend_.push_key(0x1E61);
  backend_.push_key(0x3062);
  EXPECT_EQ(show_corner_message(2, 1), 0x1E61);
  EXPECT_EQ(kbd_peek(), 0);
  // " More ..." follows: only its first character, a blank, is on screen.
  EXPECT_EQ(row_text(24), std::string(68, '~') + "Holding ... ");
  EXPECT_EQ(cell_attr(79, 24), 0x87);
  expect_restored();
}

TEST_F(CornerMessageTest, ClearingTheHeldMessageBlanksOnlyItsCells) {
  backend_.push_key(0x1E61);
  show_corner_message(2, 1);
  clear_corner_message(2);
  EXPECT_EQ(row_text(24), std::string(68, '~') + std::string(12, ' '));
  EXPECT_EQ(row_text(23), std::string(80, '~'));
  EXPECT_EQ(cell_attr(67, 24), 0x5A);
  expect_restored();
}

// Keeps the last row each time the screen is sent to the display.
class CornerBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  void present(const ConsoleState& state, const uint16_t* cells) override {
    HeadlessBackend::present(state, cells);
    last_rows.push_back(row_text(console.rows - 1));
  }
  std::vector<std::string> last_rows;
};

// "Working ..." announces work that neither waits nor sleeps: unless the
// message is sent to the display now, the user never sees it.
TEST(CornerMessageShown, WithoutWaitReachesTheDisplayAtOnce) {
  CornerBackend backend(80, 25);
  test::fresh_state(backend);
  console.current_attr = 0x07;
  scr_clear();
  show_corner_message(0, 0);
  ASSERT_FALSE(backend.last_rows.empty());
  EXPECT_EQ(backend.last_rows.back().substr(68), "Working ... ");
}

}  // namespace
}  // namespace kivo
