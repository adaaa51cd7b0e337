// The version screen: the frame along the edges, each text centred on its
// row (from the top or the bottom), the wait for one key that does nothing
// else, and the cleared screen left behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "help/version_screen.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "core/state.h"
#include "support/fixture.h"

namespace kivo {
namespace {

class ShownBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  void present(const ConsoleState& state, const uint16_t* cells) override {
    HeadlessBackend::present(state, cells);
    if (!shown.empty()) return;
    for (int r = 0; r < console.rows; ++r) {
      shown.push_back(row_text(r));
      std::string a;
      for (int c = 0; c < console.columns; ++c) a.push_back(static_cast<char>(cell_attr(c, r)));
      attrs.push_back(a);
    }
  }
  std::vector<std::string> shown;
  std::vector<std::string> attrs;
};

struct Geometry {
  int columns;
  int rows;
  int title_column;
};

class VersionScreenTest : public ::testing::TestWithParam<Geometry> {};

TEST_P(VersionScreenTest, FramedAndCentred) {
  const Geometry g = GetParam();
  ShownBackend backend(g.columns, g.rows);
  test::fresh_state(backend);
  console.current_attr = 0x07;
  backend.push_shift(0);  // shown before the key arrives
  backend.push_key(0x1C0D);
  backend.push_key(0x1E61);
  show_version_screen();
  ASSERT_EQ(backend.shown.size(), static_cast<size_t>(g.rows));
  const int W = g.columns, R = g.rows;
  const std::vector<std::string>& s = backend.shown;

  // Frame in colour 1.
  EXPECT_EQ(s[0], "\xDA" + std::string(W - 2, '\xC4') + "\xBF");
  EXPECT_EQ(s[R - 1], "\xC0" + std::string(W - 2, '\xC4') + "\xD9");
  for (int r = 1; r < R - 1; ++r) {
    ASSERT_EQ(s[r][0], '\xB3') << r;
    ASSERT_EQ(s[r][W - 1], '\xB3') << r;
    ASSERT_EQ(backend.attrs[r][0], 0x01);
    ASSERT_EQ(backend.attrs[r][W - 1], 0x01);
  }
  EXPECT_EQ(backend.attrs[0][5], 0x01);

  // "KIVO Version 1.10" at (W - 17 - 4) / 2 + 1, in colour 2.
  EXPECT_EQ(s[3].find("KIVO Version 1.10"), static_cast<size_t>(g.title_column));
  EXPECT_EQ(backend.attrs[3][g.title_column], 0x02);
  EXPECT_EQ(backend.attrs[3][g.title_column - 1], 0x07);  // cleared in the attribute then current
  // Every text row holds one centred text; the others are empty inside the frame.
  const std::vector<int> text_rows = {3, 4, 5, 6, 7, R - 7, R - 6, R - 5, R - 2};
  for (int r = 1; r < R - 1; ++r) {
    const std::string inside = s[r].substr(1, W - 2);
    const size_t first = inside.find_first_not_of(' ');
    const bool is_text_row = std::find(text_rows.begin(), text_rows.end(), r) != text_rows.end();
    if (!is_text_row) {
      EXPECT_EQ(first, std::string::npos) << "row " << r;
      continue;
    }
    ASSERT_NE(first, std::string::npos) << "row " << r;
    const size_t length = inside.find_last_not_of(' ') - first + 1;
    EXPECT_EQ(first + 1, (W - length - 4) / 2 + 1) << "row " << r;
  }
  EXPECT_NE(s[R - 7].find("MIT licence"), std::string::npos);

  // One key dismissed it, the other typed-ahead key was discarded, and the
  // screen is left cleared in colour 2.
  EXPECT_EQ(kbd_peek(), 0);
  EXPECT_EQ(row_text(3), std::string(W, ' '));
  EXPECT_EQ(cell_attr(0, 0), 0x02);
  EXPECT_EQ(cell_char(0, 0), ' ');
}

INSTANTIATE_TEST_SUITE_P(Sizes, VersionScreenTest,
                         ::testing::Values(Geometry{80, 25, 30}, Geometry{132, 25, 56}, Geometry{80, 50, 30},
                                           Geometry{132, 60, 56}));

// The window grows while the screen waits: it is drawn again at the new
// size, framed to the new edges and centred on the new width, and the key
// still dismisses it.
TEST(VersionScreen, AResizeDrawsItAgainAtTheNewSize) {
  HeadlessBackend backend(80, 25);
  test::fresh_state(backend);
  std::vector<std::string> shown;
  int idle = 0;
  backend.on_idle = [&] {
    if (++idle == 1) {
      backend.set_size(100, 30);
      return;
    }
    for (int r = 0; r < console.rows; ++r) shown.push_back(row_text(r));
    backend.push_key(0x1C0D);
  };
  show_version_screen();
  ASSERT_EQ(shown.size(), 30u);
  EXPECT_EQ(shown[0], "\xDA" + std::string(98, '\xC4') + "\xBF");
  EXPECT_EQ(shown[29], "\xC0" + std::string(98, '\xC4') + "\xD9");
  EXPECT_EQ(shown[3].find("KIVO Version 1.10"), static_cast<size_t>((100 - 17 - 4) / 2 + 1));
  EXPECT_NE(shown[30 - 7].find("MIT licence"), std::string::npos);
  EXPECT_EQ(shown[24].find('\xC0'), std::string::npos) << "the old bottom edge is gone";
  EXPECT_EQ(kbd_peek(), 0);
  EXPECT_EQ(session.quit_requested, 0);
}

TEST(VersionScreen, FiftyRowsPutTheLowerTextsOn43To45And48) {
  ShownBackend backend(80, 50);
  test::fresh_state(backend);
  backend.push_shift(0);
  backend.push_key(0x1C0D);
  show_version_screen();
  ASSERT_EQ(backend.shown.size(), 50u);
  for (int r : {43, 44, 45, 48}) EXPECT_NE(backend.shown[r].substr(1, 78), std::string(78, ' ')) << r;
  for (int r : {42, 46, 47}) EXPECT_EQ(backend.shown[r].substr(1, 78), std::string(78, ' ')) << r;
}

}  // namespace
}  // namespace kivo
