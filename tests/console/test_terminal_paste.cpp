// Bracketed pastes through the key decoder: what a paste holds is typed as
// text and nothing in it acts as a key.  A line break ends the typing (what
// follows is dropped and KEY_PASTE_CUT says so), a tab is a blank, control
// bytes and escape sequences are dropped, and a paste whose end mark never
// comes ends by a timeout so that the keys typed after it act again.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/keys.h"
#include "console/terminal_keys.h"

namespace kivo {
namespace {

const std::string START = "\x1b[200~";
const std::string END = "\x1b[201~";

std::vector<uint16_t> keys_of(KeyDecoder& d) {
  std::vector<uint16_t> keys;
  uint16_t key;
  while (d.next_key(key)) keys.push_back(key);
  return keys;
}

// The keys of plain ASCII text, as typed.
std::vector<uint16_t> typed(const std::string& text) {
  std::vector<uint16_t> keys;
  for (char c : text) keys.push_back(key_for_char(static_cast<uint8_t>(c)));
  return keys;
}

std::vector<uint16_t> operator+(std::vector<uint16_t> a, const std::vector<uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

struct PasteCase {
  const char* what;
  std::string bytes;
  std::vector<uint16_t> keys;
};

const std::vector<PasteCase> PASTES = {
    {"one line", START + "ls -l" + END, typed("ls -l")},
    {"two lines, CR between (tmux)", START + "echo a\rtouch b" + END,
     typed("echo a") + std::vector{KEY_PASTE_CUT}},
    {"two lines, LF between", START + "echo a\ntouch b" + END, typed("echo a") + std::vector{KEY_PASTE_CUT}},
    {"two lines, CR LF between", START + "echo a\r\ntouch b\r\n" + END,
     typed("echo a") + std::vector{KEY_PASTE_CUT}},
    {"many lines: one cut", START + "a\rb\rc\rd" + END, typed("a") + std::vector{KEY_PASTE_CUT}},
    // Copied with its line break: nothing is left out, nothing to say.
    {"a trailing line break", START + "/tmp/x\n" + END, typed("/tmp/x")},
    {"trailing CR LF CR LF", START + "/tmp/x\r\n\r\n" + END, typed("/tmp/x")},
    {"only a line break", START + "\r" + END, {}},
    {"a leading line break cuts all", START + "\rrm x" + END, std::vector{KEY_PASTE_CUT}},
    {"a tab is a blank", START + "a\tb" + END, typed("a b")},
    {"control bytes are dropped", START + std::string("a\x01\x08\x7f\x00z", 6) + END, typed("az")},
    {"an arrow key inside is dropped", START + "a\x1b[Ab" + END, typed("ab")},
    {"a lone Esc inside is dropped", START + "a\x1b" + END, typed("a")},
    {"Alt-x inside is dropped", START + "a\x1bxb" + END, typed("ab")},
    {"a C1 control is dropped", START + "a\xc2\x85z" + END, typed("az")},
    {"a start mark inside does not undo the cut", START + "a\r" + START + "rm x\r" + END,
     typed("a") + std::vector{KEY_PASTE_CUT}},
    {"UTF-8 is typed", START + "\xe6\x97\xa5" + END, std::vector{KEY_TEXT}},
    {"keys after the end act again", START + "a\rb" + END + "\r\x1b[A",
     typed("a") + std::vector{KEY_PASTE_CUT, KEY_ENTER, KEY_UP}},
    {"keys before the start act", "x\r" + START + "y" + END, typed("x") + std::vector{KEY_ENTER} + typed("y")},
    {"an end mark alone is no key", END + "q", typed("q")},
    {"a mark with more parameters is none", "\x1b[200;2~a\r\x1b[200=~b\r",
     typed("a") + std::vector{KEY_ENTER} + typed("b") + std::vector{KEY_ENTER}},
};

TEST(TerminalPaste, WhatAPasteTypes) {
  for (const PasteCase& c : PASTES) {
    KeyDecoder d;
    d.feed(c.bytes, 0);
    d.expire(10);
    EXPECT_EQ(keys_of(d), c.keys) << c.what;
  }
}

TEST(TerminalPaste, TheSameInAnyChunks) {
  // A terminal or pty hands a paste over in pieces, the marks split too.
  for (const PasteCase& c : PASTES) {
    for (size_t chunk : {1, 2, 5}) {
      KeyDecoder d;
      for (size_t i = 0; i < c.bytes.size(); i += chunk) d.feed(c.bytes.substr(i, chunk), static_cast<int64_t>(i));
      d.expire(static_cast<int64_t>(c.bytes.size()) + 10);
      EXPECT_EQ(keys_of(d), c.keys) << c.what << ", chunks of " << chunk;
    }
  }
}

TEST(TerminalPaste, APasteWithoutItsEndEndsWhenNothingMoreComes) {
  KeyDecoder d;
  d.feed(START + "echo a\rtouch b", 0);
  EXPECT_TRUE(d.in_paste());
  // The wait for a key is bounded by the paste's time.
  EXPECT_EQ(d.ms_until_timeout(0), KeyDecoder::PASTE_TIMEOUT_MS);
  // More of the paste keeps it open from its last bytes.
  d.feed("\rmore", 600);
  d.expire(600 + KeyDecoder::PASTE_TIMEOUT_MS - 1);
  EXPECT_TRUE(d.in_paste());
  d.feed("\r", 600 + KeyDecoder::PASTE_TIMEOUT_MS - 1);
  EXPECT_EQ(keys_of(d), typed("echo a") + std::vector{KEY_PASTE_CUT});
  d.expire(600 + 2 * KeyDecoder::PASTE_TIMEOUT_MS);
  EXPECT_FALSE(d.in_paste());
  EXPECT_EQ(d.ms_until_timeout(600 + 2 * KeyDecoder::PASTE_TIMEOUT_MS), -1);
  // The keys typed from then on act; the end mark arriving late is no key.
  d.feed("\r" + END + "x", 5000);
  EXPECT_EQ(keys_of(d), (std::vector{KEY_ENTER} + typed("x")));
}

TEST(TerminalPaste, AnEndMarkCutByTheEscTimeoutStillLeavesNoText) {
  // The head of the end mark goes by the Esc timeout; its tail is dropped
  // and the paste ends by its own timeout.
  KeyDecoder d;
  d.feed(START + "ab\x1b[20", 0);
  d.expire(KeyDecoder::ESC_TIMEOUT_MS);
  d.feed("1~", KeyDecoder::ESC_TIMEOUT_MS + 1);
  d.expire(KeyDecoder::ESC_TIMEOUT_MS + 1 + KeyDecoder::PASTE_TIMEOUT_MS);
  EXPECT_FALSE(d.in_paste());
  d.feed("\r", 3000);
  EXPECT_EQ(keys_of(d), typed("ab") + std::vector{KEY_ENTER});
}

}  // namespace
}  // namespace kivo
