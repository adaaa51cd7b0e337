// Input that is not typing, through the whole program: a garbled or hostile
// escape sequence far longer than any key's, decoded as the terminal back
// end decodes it, leaves the command line it lands on untouched (Enter would
// run what it typed); and a paste of keys that a field refuses is taken at
// once, not one tone's length per key.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "core/state.h"
#include "console/console.h"
#include "console/keys.h"
#include "console/terminal_keys.h"
#include "support/fixture.h"

namespace kivo {
namespace {

class HostileInputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_.dir("adir");  // sorts first: the cursor's entry
    dir_.file("beta.txt", "b");
    dir_.file("gamma.txt", "g");
  }
  // Runs kivo on the fixture; returns the rows as they stood when the
  // script ran out.
  std::vector<std::string> run() {
    test::ScopedEnv drives("KIVO_DRIVES", "C=" + dir_.path());
    test::ScopedEnv no_profile("KIVO", dir_.path() + "/none");
    test::ScopedCwd cwd(dir_.path());
    std::vector<std::string> rows;
    backend_.on_idle = [&] {
      for (int r = 0; r < console.rows; ++r) rows.push_back(row_text(r));
      cursor_row_at_end_ = console.cursor_row;
      session.quit_requested = true;
    };
    EXPECT_EQ(test::run_headless(backend_, {"-q"}), 0);
    return rows;
  }
  // The keys the decoder makes of these bytes, read in pieces of `piece`
  // bytes as the terminal back end reads them, all arriving at once.
  void push_terminal_bytes(const std::string& bytes, size_t piece) {
    KeyDecoder decoder;
    for (size_t i = 0; i < bytes.size(); i += piece) decoder.feed(bytes.substr(i, piece), 0);
    decoder.expire(1000);
    uint16_t key;
    while (decoder.next_key(key)) backend_.push_key(key);
  }
  test::FixtureDir dir_;
  HeadlessBackend backend_{80, 25};
  int cursor_row_at_end_ = -1;
};

constexpr int FIRST_ENTRY_ROW = 4;

// ESC [ 1;1;1;...;1 A: 3,000 bytes, ending in the final byte of Up.
std::string three_thousand_byte_csi() {
  std::string s = "\x1b[";
  while (s.size() < 2999) s += s.size() % 2 == 0 ? '1' : ';';
  return s + "A";
}

TEST_F(HostileInputTest, ThreeThousandByteSequenceLeavesTheCommandLineUnchanged) {
  for (size_t piece : {size_t{4096}, size_t{1024}, size_t{255}, size_t{1}}) {
    backend_ = HeadlessBackend{80, 25};
    backend_.push_key(KEY_DOWN);
    backend_.type("echo hi");
    push_terminal_bytes(three_thousand_byte_csi(), piece);
    std::vector<std::string> rows = run();
    ASSERT_FALSE(rows.empty());
    // The cursor stayed on the second entry (no Up arrived) and its command
    // area holds only what was typed.
    EXPECT_EQ(rows[FIRST_ENTRY_ROW + 1].substr(18, 31), "echo hi" + std::string(24, ' ')) << "pieces of " << piece;
    EXPECT_EQ(rows[FIRST_ENTRY_ROW].substr(18, 31), std::string(31, ' ')) << "pieces of " << piece;
    EXPECT_EQ(cursor_row_at_end_, FIRST_ENTRY_ROW + 1) << "pieces of " << piece;
  }
}

TEST_F(HostileInputTest, HundredRefusedKeysAreTakenWithoutWaitingOutEachTone) {
  // The directory's date cannot be changed: every digit is refused with a
  // tone.  Pasted, they arrive all at once.
  backend_.push_key(KEY_TAB);
  backend_.push_key(KEY_TAB);
  for (int i = 0; i < 100; ++i) backend_.type(std::string(1, static_cast<char>('0' + i % 10)));
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::string> rows = run();
  const auto elapsed = std::chrono::steady_clock::now() - start;
  ASSERT_FALSE(rows.empty());
  EXPECT_EQ(backend_.bells, 1) << "one bell for the burst";
  EXPECT_LE(backend_.slept_ms, 150) << "at most one tone's wait, not 100 x 150 ms";
  EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 500);
  EXPECT_EQ(rows[FIRST_ENTRY_ROW].substr(3, 4), "ADIR");
}

}  // namespace
}  // namespace kivo
