// The terminal key decoder: byte sequences recorded from xterm, tmux, the
// Linux console, VTE, rxvt and kitty become the BIOS key codes the program
// acts on; Esc, Alt+key and Esc-then-key are told apart by time; a cursor
// position report is a key only when none was asked for; answers to queries
// and unknown sequences never arrive as keys.
#include "console/terminal_keys.h"

#include "console/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kivo {
namespace {

// Feeds the bytes at once and lets any Esc timeout pass.
std::vector<uint16_t> decode(const std::string& bytes, bool kitty = false) {
  KeyDecoder d;
  d.set_kitty_active(kitty);
  d.feed(bytes, 0);
  d.expire(1000);
  std::vector<uint16_t> keys;
  uint16_t key;
  while (d.next_key(key)) keys.push_back(key);
  return keys;
}

struct Recorded {
  const char* terminal;
  const char* what;
  std::string bytes;
  std::vector<uint16_t> keys;
};

const std::vector<Recorded> RECORDED = {
    // xterm, normal and application cursor mode, modifier parameters.
    {"xterm", "Up", "\x1b[A", {0x4800}},
    {"xterm", "Up (application mode)", "\x1bOA", {0x4800}},
    {"xterm", "Down Right Left", "\x1b[B\x1b[C\x1b[D", {0x5000, 0x4D00, 0x4B00}},
    {"xterm", "Home End", "\x1b[H\x1b[F", {0x4700, 0x4F00}},
    {"xterm", "PgUp PgDn Ins Del", "\x1b[5~\x1b[6~\x1b[2~\x1b[3~", {0x4900, 0x5100, 0x5200, 0x5300}},
    {"xterm", "Ctrl-Left Ctrl-Right", "\x1b[1;5D\x1b[1;5C", {0x7300, 0x7400}},
    {"xterm", "Ctrl-Home Ctrl-End", "\x1b[1;5H\x1b[1;5F", {0x7700, 0x7500}},
    {"xterm", "Ctrl-PgUp Ctrl-PgDn", "\x1b[5;5~\x1b[6;5~", {0x8400, 0x7600}},
    {"xterm", "Shift-Up is Up", "\x1b[1;2A", {0x4800}},
    {"xterm", "Alt-Up", "\x1b[1;3A", {0x9800}},
    {"xterm", "F1-F4", "\x1bOP\x1bOQ\x1bOR\x1bOS", {0x3B00, 0x3C00, 0x3D00, 0x3E00}},
    {"xterm", "F5 F10 F11 F12", "\x1b[15~\x1b[21~\x1b[23~\x1b[24~", {0x3F00, 0x4400, 0x8500, 0x8600}},
    {"xterm", "Shift-F1 (kf13)", "\x1b[1;2P", {0x5400}},
    {"xterm", "Ctrl-F1 Alt-F2", "\x1b[1;5P\x1b[1;3Q", {0x5E00, 0x6900}},
    {"xterm", "Ctrl-F3 is not a cursor report", "\x1b[1;5R", {0x6000}},
    {"xterm", "Shift-F4", "\x1b[1;2S", {0x5700}},
    {"xterm", "Ctrl-F5 Shift-F10", "\x1b[15;5~\x1b[21;2~", {0x6200, 0x5D00}},
    {"xterm", "Shift-F11 Ctrl-F11 Alt-F12", "\x1b[23;2~\x1b[23;5~\x1b[24;3~", {0x8700, 0x8900, 0x8C00}},
    {"xterm", "Shift-Tab", "\x1b[Z", {0x0F00}},
    {"xterm", "modifyOtherKeys Ctrl-Enter Ctrl-Tab", "\x1b[27;5;13~\x1b[27;5;9~", {0x1C0A, 0x9400}},
    {"xterm", "modifyOtherKeys Ctrl-A Shift-!", "\x1b[27;5;97~\x1b[27;2;33~", {0x1E01, 0x0221}},
    {"xterm", "old SS3 modifier form", "\x1bO5P\x1bO2Q", {0x5E00, 0x5500}},
    // tmux with TERM=screen.
    {"tmux", "Home End", "\x1b[1~\x1b[4~", {0x4700, 0x4F00}},
    {"tmux", "F1 F5", "\x1bOP\x1b[15~", {0x3B00, 0x3F00}},
    {"tmux", "Ctrl-Left", "\x1b[1;5D", {0x7300}},
    {"tmux",
     "keypad Enter 1 / - (application keypad)",
     "\x1bOM\x1bOq\x1bOo\x1bOm",
     {0x1C0D, 0x0231, 0x352F, 0x0C2D}},
    // The Linux console.
    {"linux", "F1-F5", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E", {0x3B00, 0x3C00, 0x3D00, 0x3E00, 0x3F00}},
    {"linux", "Shift-F1 Shift-F2 (kf13 kf14)", "\x1b[25~\x1b[26~", {0x5400, 0x5500}},
    {"linux", "Shift-F3 Shift-F8", "\x1b[28~\x1b[34~", {0x5600, 0x5B00}},
    {"linux", "keypad 5", "\x1b[G\x1b[E", {0x4C00, 0x4C00}},
    // VTE (gnome-terminal).
    {"vte", "Home End (application mode)", "\x1bOH\x1bOF", {0x4700, 0x4F00}},
    {"vte", "Shift-F2 Ctrl-F12", "\x1b[1;2Q\x1b[24;5~", {0x5500, 0x8A00}},
    {"vte", "Alt-F1", "\x1b[1;3P", {0x6800}},
    // rxvt.
    {"rxvt", "Home End", "\x1b[7~\x1b[8~", {0x4700, 0x4F00}},
    {"rxvt", "Ctrl-Home Ctrl-End", "\x1b[7^\x1b[8^", {0x7700, 0x7500}},
    {"rxvt", "Ctrl-PgUp Ctrl-PgDn", "\x1b[5^\x1b[6^", {0x8400, 0x7600}},
    {"rxvt", "Ctrl-Left Ctrl-Right", "\x1bOd\x1bOc", {0x7300, 0x7400}},
    {"rxvt", "Ctrl-F1 Shift-Ins", "\x1b[11^\x1b[2$", {0x5E00, 0x5200}},
    {"rxvt", "Shift-Up", "\x1b[a", {0x4800}},
    // kitty keyboard protocol.
    {"kitty", "Ctrl-Enter Ctrl-Tab", "\x1b[13;5u\x1b[9;5u", {0x1C0A, 0x9400}},
    {"kitty", "Enter Tab Backspace Esc", "\x1b[13u\x1b[9u\x1b[127u\x1b[27u", {0x1C0D, 0x0F09, 0x0E08, 0x011B}},
    {"kitty", "Shift-Tab", "\x1b[9;2u", {0x0F00}},
    {"kitty", "Alt-Esc", "\x1b[27;3u", {0x0100}},
    {"kitty", "a, with text", "\x1b[97u\x1b[97;;97u", {0x1E61, 0x1E61}},
    {"kitty", "Shift-a with alternate and text", "\x1b[97:65;2u\x1b[97:65;2;65u", {0x1E41, 0x1E41}},
    {"kitty", "Shift-1 by its text", "\x1b[49:33;2;33u", {0x0221}},
    {"kitty",
     "Ctrl-C Ctrl-H Alt-A Alt-=",
     "\x1b[99;5u\x1b[104;5u\x1b[97;3u\x1b[61;3u",
     {0x2E03, 0x2308, 0x1E00, 0x8300}},
    {"kitty", "press, repeat, release", "\x1b[97;1:1u\x1b[97;1:2u\x1b[97;1:3u", {0x1E61, 0x1E61}},
    {"kitty", "arrow release is no key", "\x1b[1;1:3D", {}},
    {"kitty", "F3 and Ctrl-F3", "\x1b[13~\x1b[13;5~", {0x3D00, 0x6000}},
    {"kitty", "F13 is Shift-F1", "\x1b[57376u", {0x5400}},
    {"kitty", "keypad 0, keypad Enter, keypad Up", "\x1b[57399u\x1b[57414u\x1b[57419u", {0x0B30, 0x1C0D, 0x4800}},
    {"kitty", "e acute by code point", "\x1b[233u", {0x0082}},
    {"kitty", "Caps Lock does not change a key", "\x1b[97;65;65u\x1b[99;69u", {0x1E41, 0x2E03}},
    {"kitty", "modifier keys alone are no keys", "\x1b[57441;2u\x1b[57441;1:3u", {}},
    // Plain bytes.
    {"any", "Backspace as DEL and as BS", "\x7f\x08", {0x0E08, 0x0E08}},
    {"any", "Enter, LF as Ctrl-Enter, Tab", "\r\n\t", {0x1C0D, 0x1C0A, 0x0F09}},
    {"any", "Ctrl-C Ctrl-Z are keys", "\x03\x1a", {0x2E03, 0x2C1A}},
    {"any", "Ctrl-Space", std::string("\0", 1), {0x0300}},
    {"any", "ASCII", "aZ5 ~", {0x1E61, 0x2C5A, 0x0635, 0x3920, 0x297E}},
    {"any", "e acute in UTF-8", "\xc3\xa9", {0x0082}},
    {"any", "pound, box corner, one half", "\xc2\xa3\xe2\x94\x8c\xc2\xbd", {0x009C, 0x00DA, 0x00AB}},
    // Not in the code page (the smiley's byte would be a control byte): the
    // character comes as KEY_TEXT, which only a UTF-8 field takes.
    {"any", "euro sign is not in the code page", "\xe2\x82\xac", {KEY_TEXT}},
    {"any", "smiley would be a control byte", "\xe2\x98\xba", {KEY_TEXT}},
    {"any",
     "broken UTF-8 is dropped",
     "\xc3"
     "a"
     "\xff"
     "\x80"
     "b",
     {0x1E61, 0x3062}},
    // Alt (ESC prefix).
    {"any",
     "Alt-Q Alt-P Alt-A Alt-L Alt-Z Alt-M",
     "\x1bq\x1bp\x1b"
     "a\x1bl\x1bz\x1bm",
     {0x1000, 0x1900, 0x1E00, 0x2600, 0x2C00, 0x3200}},
    {"any", "Alt with a capital", "\x1bQ", {0x1000}},
    {"any",
     "Alt-1 Alt-0 Alt-= Alt--",
     "\x1b"
     "1\x1b"
     "0\x1b=\x1b-",
     {0x7800, 0x8100, 0x8300, 0x8200}},
    {"any", "Alt-Enter Alt-Backspace", "\x1b\r\x1b\x7f", {0x1C00, 0x0E00}},
    {"any", "Alt-Esc", "\x1b\x1b", {0x0100}},
    {"any", "Alt with a sequence", "\x1b\x1b[A", {0x9800}},
    {"any", "lone Esc", "\x1b", {0x011B}},
    // Never keys.
    {"any", "device attributes answer", "\x1b[?62;22c", {}},
    {"any", "secondary device attributes", "\x1b[>41;370;0c", {}},
    {"any", "focus reports", "\x1b[I\x1b[O", {}},
    {"any", "bracketed paste marks", "\x1b[200~\x1b[201~", {}},
    {"any", "unknown CSI between keys", "a\x1b[99;99;99Xb", {0x1E61, 0x3062}},
    {"any", "unknown CSI with intermediate", "\x1b[2 qb", {0x3062}},
    {"any", "unknown SS3", "\x1bO~", {}},
    {"any", "mode report", "\x1b[?2026;2$y", {}},
};

TEST(TerminalKeys, RecordedSequencesGiveBiosCodes) {
  for (const Recorded& r : RECORDED) {
    EXPECT_EQ(decode(r.bytes), r.keys) << r.terminal << ": " << r.what;
  }
}

TEST(TerminalKeys, ByteAtATimeGivesTheSameKeys) {
  // Terminals and ptys may split a sequence anywhere.
  for (const Recorded& r : RECORDED) {
    KeyDecoder d;
    for (size_t i = 0; i < r.bytes.size(); ++i) d.feed(&r.bytes[i], 1, static_cast<int64_t>(i));
    d.expire(10000);
    std::vector<uint16_t> keys;
    uint16_t key;
    while (d.next_key(key)) keys.push_back(key);
    EXPECT_EQ(keys, r.keys) << r.terminal << ": " << r.what;
  }
}

TEST(TerminalKeys, CharactersBeyondTheCodePageComeWithTheirText) {
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<uint16_t> keys;
    std::vector<char32_t> texts;
  };
  const Case cases[] = {
      {"an ideograph between letters", "a\xe6\x97\xa5\x62", {0x1E61, KEY_TEXT, 0x3062}, {U'\u65E5'}},
      {"two in a row keep their order",
       "\xe2\x82\xac\xf0\x9f\x98\x80",
       {KEY_TEXT, KEY_TEXT},
       {U'\u20AC', U'\U0001F600'}},
      {"e acute is its byte, no text", "\xc3\xa9", {0x0082}, {}},
      // The field joins these to the character before the cursor, or not.
      {"e then a combining accent", "e\xcc\x81", {0x1265, KEY_TEXT}, {U'\u0301'}},
      {"a zero-width joiner", "\xe2\x80\x8d", {KEY_TEXT}, {U'\u200D'}},
      {"a C1 control is dropped", "\xc2\x85", {}, {}},
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    d.feed(c.bytes, 0);
    d.expire(10000);
    std::vector<uint16_t> keys;
    std::vector<char32_t> texts;
    uint16_t key;
    while (d.next_key(key)) {
      keys.push_back(key);
      if (key == KEY_TEXT) texts.push_back(d.key_text());
    }
    EXPECT_EQ(keys, c.keys) << c.what;
    EXPECT_EQ(texts, c.texts) << c.what;
  }
}

TEST(TerminalKeys, LoneEscWaitsForItsTimeout) {
  KeyDecoder d;
  uint16_t key = 0;
  d.feed("\x1b", 100);
  EXPECT_FALSE(d.next_key(key));
  EXPECT_EQ(d.ms_until_timeout(100), KeyDecoder::ESC_TIMEOUT_MS);
  EXPECT_EQ(d.ms_until_timeout(120), KeyDecoder::ESC_TIMEOUT_MS - 20);
  d.expire(100 + KeyDecoder::ESC_TIMEOUT_MS - 1);
  EXPECT_FALSE(d.next_key(key));
  d.expire(100 + KeyDecoder::ESC_TIMEOUT_MS);
  ASSERT_TRUE(d.next_key(key));
  EXPECT_EQ(key, 0x011B);
  EXPECT_EQ(d.ms_until_timeout(200), -1);
}

TEST(TerminalKeys, EscThenLetterTellsAltFromEscByTime) {
  struct Case {
    int64_t letter_at;
    std::vector<uint16_t> keys;
  };
  const Case cases[] = {
      {10, {0x2D00}},           // within the timeout: Alt-X
      {100, {0x011B, 0x2D78}},  // after it: Esc, then x
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    d.feed("\x1b", 0);
    d.feed("x", c.letter_at);
    std::vector<uint16_t> keys;
    uint16_t key;
    while (d.next_key(key)) keys.push_back(key);
    EXPECT_EQ(keys, c.keys) << "letter at " << c.letter_at << " ms";
  }
}

TEST(TerminalKeys, ExplicitTimeoutFlushesEscAndEscEsc) {
  KeyDecoder d;
  uint16_t key = 0;
  d.feed("\x1b\x1b", 0);
  EXPECT_FALSE(d.next_key(key));  // could still become Alt with a sequence
  d.timeout_passed();
  ASSERT_TRUE(d.next_key(key));
  EXPECT_EQ(key, 0x0100);
  EXPECT_FALSE(d.next_key(key));
}

TEST(TerminalKeys, SplitSequenceWithinTimeoutIsOneKey) {
  KeyDecoder d;
  uint16_t key = 0;
  d.feed("\x1b[1;", 0);
  d.feed("5D", 30);
  ASSERT_TRUE(d.next_key(key));
  EXPECT_EQ(key, 0x7300);
  EXPECT_FALSE(d.next_key(key));
}

TEST(TerminalKeys, CursorReportOnlyWhenExpected) {
  KeyDecoder d;
  uint16_t key = 0;
  int row = 0;
  int column = 0;
  d.expect_cursor_report();
  d.feed("\x1b[1;5R", 0);  // same bytes as Ctrl-F3
  EXPECT_FALSE(d.next_key(key));
  ASSERT_TRUE(d.take_cursor_report(row, column));
  EXPECT_EQ(row, 1);
  EXPECT_EQ(column, 5);
  EXPECT_FALSE(d.take_cursor_report(row, column));
  // The report came: the same bytes are Ctrl-F3 again.
  d.feed("\x1b[1;5R", 10);
  ASSERT_TRUE(d.next_key(key));
  EXPECT_EQ(key, 0x6000);
  EXPECT_FALSE(d.take_cursor_report(row, column));
}

TEST(TerminalKeys, CursorReportAmongTypedKeys) {
  KeyDecoder d;
  d.expect_cursor_report();
  d.feed("a\x1b[24;80Rb", 0);
  std::vector<uint16_t> keys;
  uint16_t key;
  while (d.next_key(key)) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x1E61, 0x3062}));
  int row = 0;
  int column = 0;
  ASSERT_TRUE(d.take_cursor_report(row, column));
  EXPECT_EQ(row, 24);
  EXPECT_EQ(column, 80);
}

TEST(TerminalKeys, QueryAnswersAreRecorded) {
  KeyDecoder d;
  EXPECT_EQ(d.kitty_flags_reply(), -1);
  EXPECT_FALSE(d.device_attributes_seen());
  d.feed("\x1b[?15u\x1b[?62;c", 0);
  EXPECT_EQ(d.kitty_flags_reply(), 15);
  EXPECT_TRUE(d.device_attributes_seen());
  EXPECT_FALSE(d.has_key());

  KeyDecoder plain;
  plain.feed("\x1b[?1;2c", 0);
  EXPECT_EQ(plain.kitty_flags_reply(), -1);
  EXPECT_TRUE(plain.device_attributes_seen());
}

TEST(TerminalKeys, KittyModifierEventsGiveLiveShiftState) {
  struct Step {
    const char* bytes;
    uint16_t flags;
  };
  const Step steps[] = {
      {"\x1b[57441;2u", 0x02},    // left Shift down
      {"\x1b[57447;2u", 0x03},    // right Shift down
      {"\x1b[57448;6u", 0x07},    // right Ctrl down
      {"\x1b[57441;6:3u", 0x05},  // left Shift up
      {"\x1b[57443;7u", 0x0D},    // left Alt down
      {"\x1b[57449;7:3u", 0x0D},  // right Alt up: left still held
      {"\x1b[57443;6:3u", 0x05},  // left Alt up
      {"\x1b[57447;5:3u", 0x04},  // right Shift up
      {"\x1b[57448;1:3u", 0x00},  // right Ctrl up
  };
  KeyDecoder d;
  d.set_kitty_active(true);
  for (const Step& s : steps) {
    d.feed(s.bytes, 0);
    EXPECT_EQ(d.shift_flags(), s.flags) << "after " << &s.bytes[1];
  }
  EXPECT_FALSE(d.has_key());
}

TEST(TerminalKeys, KeyEventsMendMissedModifierReleases) {
  KeyDecoder d;
  d.set_kitty_active(true);
  d.feed("\x1b[57442;5u", 0);  // Ctrl down
  EXPECT_EQ(d.shift_flags(), 0x04);
  d.feed("\x1b[97u", 1);  // a key with no modifiers: Ctrl's release was lost
  EXPECT_EQ(d.shift_flags(), 0x00);
  d.feed("\x1b[97;2u", 2);  // Shift held though never reported
  EXPECT_EQ(d.shift_flags(), 0x02);
}

TEST(TerminalKeys, ShiftStateIsZeroWithoutKitty) {
  KeyDecoder d;
  d.feed("\x1b[57441;2u\x1b[1;6D", 0);
  EXPECT_EQ(d.shift_flags(), 0);
  uint16_t key = 0;
  ASSERT_TRUE(d.next_key(key));
  EXPECT_EQ(key, 0x7300);
}

TEST(TerminalKeys, UnfinishedGarbageNeverBecomesText) {
  // A sequence cut off by the timeout is dropped, not typed.
  EXPECT_TRUE(decode("\x1b[12;3").empty());
  EXPECT_TRUE(decode("\xe2\x94").empty());
  // A runaway sequence is dropped once it is too long to be one.
  std::string runaway = "\x1b[" + std::string(300, '1');
  EXPECT_TRUE(decode(runaway).empty());
  // A control byte inside a sequence ends it and counts on its own.
  EXPECT_EQ(decode("\x1b[1;\r"), (std::vector<uint16_t>{0x1C0D}));
}

// A sequence of n parameters "1;1;...;1" and its final byte.
std::string long_csi(size_t bytes, char final_byte) {
  std::string s = "\x1b[";
  while (s.size() + 2 < bytes) s += "1;";
  while (s.size() + 1 < bytes) s += '1';
  return s + final_byte;
}

TEST(TerminalKeys, OverLongSequenceIsDroppedToItsFinalByteHoweverItArrives) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  const Case cases[] = {
      {"3,000-byte CSI ending like Up", long_csi(3000, 'A')},
      {"just over the bound", long_csi(257, 'A')},
      {"with an intermediate", long_csi(600, ' ') + "q"},
      {"rxvt's Shift form", long_csi(600, '$')},
      // Appended: "\x1b..." + a temporary trips a false -Wrestrict in GCC 12 -O3.
      {"private marker (a forged report)", std::string("\x1b[?").append(long_csi(900, 'u'), 2)},
      {"SS3 with a long parameter", std::string("\x1bO").append(700, '5').append("P")},
      {"Alt with a long CSI", std::string(1, '\x1b').append(long_csi(1000, '~'))},
  };
  // Whole, in the chunks a pty or terminal may hand over, and a byte at a
  // time, all at once as a paste comes; the key typed after the sequence
  // must be the only one.
  const size_t chunk_sizes[] = {100000, 4095, 1024, 256, 255, 7, 1};
  for (const Case& c : cases) {
    const std::string input = c.bytes + "x";
    for (size_t chunk : chunk_sizes) {
      KeyDecoder d;
      for (size_t i = 0; i < input.size(); i += chunk) d.feed(input.substr(i, chunk), 0);
      d.expire(1000000);
      std::vector<uint16_t> keys;
      uint16_t key;
      while (d.next_key(key)) keys.push_back(key);
      EXPECT_EQ(keys, (std::vector<uint16_t>{0x2D78})) << c.what << ", chunks of " << chunk;
    }
  }
}

TEST(TerminalKeys, OverLongSequenceTailIsDroppedEvenAfterAPause) {
  // The head went when it grew too long; its tail arrives after the Esc
  // timeout and still belongs to it.
  KeyDecoder d;
  const std::string bytes = long_csi(3000, 'A');
  d.feed(bytes.substr(0, 1000), 0);
  d.expire(500);
  d.feed(bytes.substr(1000), 1000);
  d.expire(2000);
  d.feed("b", 3000);
  std::vector<uint16_t> keys;
  uint16_t key;
  while (d.next_key(key)) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<uint16_t>{0x3062}));
}

TEST(TerminalKeys, SequenceCutByThePauseOfASlowLineLeavesNoText) {
  // The timeout drops the head as unfinished; the tail is not typed.
  struct Case {
    const char* head;
    const char* tail;
  };
  const Case cases[] = {
      {"\x1b[1;", "5D"}, {"\x1b[?62", ";22c"}, {"\x1b[2", " q"},
      {"\x1bO1", ";5P"}, {"\x1b[[", "A"},      {"\x1b[12", "$"},
  };
  for (const Case& c : cases) {
    KeyDecoder d;
    d.feed(c.head, 0);
    d.feed(c.tail, 500);
    d.feed("x", 501);
    d.expire(1000);
    std::vector<uint16_t> keys;
    uint16_t key;
    while (d.next_key(key)) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<uint16_t>{0x2D78})) << &c.head[1] << " / " << c.tail;
  }
}

TEST(TerminalKeys, OverLongSequenceEndsAtAByteThatCannotBelongToIt) {
  // A control byte or a new Esc ends the dropped sequence and counts itself.
  const std::string head = "\x1b[" + std::string(400, '1');
  EXPECT_EQ(decode(head + "\r"), (std::vector<uint16_t>{0x1C0D}));
  EXPECT_EQ(decode(head + "\x1b[B"), (std::vector<uint16_t>{0x5000}));
  EXPECT_EQ(decode(head + "\xc3\xa9"), (std::vector<uint16_t>{0x0082}));
}

TEST(TerminalKeys, ResetForgetsEverything) {
  KeyDecoder d;
  d.set_kitty_active(true);
  d.feed("\x1b[57441;2ua\x1b", 0);
  d.expect_cursor_report();
  d.reset();
  uint16_t key = 0;
  EXPECT_FALSE(d.next_key(key));
  EXPECT_EQ(d.shift_flags(), 0);
  EXPECT_EQ(d.ms_until_timeout(0), -1);
  d.feed("\x1b[1;5R", 0);
  ASSERT_TRUE(d.next_key(key));
  EXPECT_EQ(key, 0x6000);
}

}  // namespace
}  // namespace kivo
