// The terminal key decoder: bytes from the terminal in, BIOS key codes out.
// It knows the sequences of xterm, tmux, the Linux console, VTE, rxvt and the
// kitty keyboard protocol, tells a lone Esc from Alt+key by a short timeout,
// keeps the live modifier state where the terminal reports modifier keys, and
// picks the terminal's answers to queries (cursor position, device
// attributes, kitty flags) out of the stream.  A bracketed paste is text
// only: its characters are typed, a tab as a blank, and nothing in it acts
// as a key; at its first line break the typing stops, and when anything but
// line breaks follows, KEY_PASTE_CUT comes instead of the rest.  Pure: no
// I/O, time is passed in, so that tests can replay recorded input.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

namespace kivo {

class KeyDecoder {
 public:
  // How long an Esc waits for the rest of a sequence before it counts as a
  // key of its own.
  static constexpr int ESC_TIMEOUT_MS = 40;
  // A paste whose end mark never comes ends once no byte has arrived for
  // this long, so that the keys typed after it act again.  Terminals send a
  // paste in one go; a stall within one this long is not to be expected.
  static constexpr int PASTE_TIMEOUT_MS = 1000;

  // Bytes that arrived at now_ms (any monotonic clock in milliseconds).  An
  // incomplete sequence whose time was up before now_ms is flushed first.
  void feed(const char* bytes, size_t count, int64_t now_ms);
  void feed(const std::string& bytes, int64_t now_ms) { feed(bytes.data(), bytes.size(), now_ms); }
  // Flushes an incomplete sequence, and ends a paste, when its time is up
  // at now_ms.
  void expire(int64_t now_ms);
  // Flushes an incomplete sequence now: a lone Esc becomes the Esc key.
  void timeout_passed();
  // Milliseconds until the incomplete sequence's or the paste's time is up
  // (0 when it already is); -1 when nothing incomplete waits.
  int ms_until_timeout(int64_t now_ms) const;

  bool has_key() const { return !keys_.empty(); }
  bool next_key(uint16_t& key);
  // The character of the KEY_TEXT that next_key gave last.
  char32_t key_text() const { return last_text_; }

  // Bits 0 right Shift, 1 left Shift, 2 Ctrl, 3 Alt, from modifier events;
  // 0 unless the kitty protocol is active.
  uint16_t shift_flags() const;
  // Whether the terminal reports key events by the kitty protocol, which
  // makes modifier state live.
  void set_kitty_active(bool active);
  // The terminal's answer to the kitty flags query (-1: none seen).
  int kitty_flags_reply() const { return kitty_reply_; }
  // A primary device attributes answer has arrived.
  bool device_attributes_seen() const { return device_attributes_seen_; }
  // Between a paste's start and end marks.
  bool in_paste() const { return paste_ != Paste::NONE; }

  // A cursor position report is awaited: the next CSI row;col R is taken as
  // one, not as a key.
  void expect_cursor_report() { ++reports_expected_; }
  // Takes a report that arrived since the last call (1-based row, column).
  bool take_cursor_report(int& row, int& column);

  // Back to the state of a new decoder.
  void reset();

 private:
  size_t parse_one(size_t pos, bool force);
  size_t parse_escape(size_t pos, bool force);
  size_t parse_csi(size_t start, size_t p, bool alt, bool force);
  size_t parse_ss3(size_t start, size_t p, bool alt, bool force);
  size_t parse_utf8(size_t pos, bool force, bool swallow);
  size_t parse_pasted(size_t pos, bool force);
  // Where in a dropped sequence its tail resumes.
  enum class Skip : uint8_t { NONE, CSI_PARAMETERS, CSI_PRIVATE_PARAMETERS, CSI_INTERMEDIATES, SS3_PARAMETERS };
  size_t unfinished_sequence(size_t length, bool has_body, Skip rest, bool force);
  bool skip_byte(uint8_t b);
  void parse(bool force);
  void interpret_csi(const std::string& text, char final_byte, bool alt);
  void text_key(uint32_t code, uint32_t shifted, uint32_t text, int mods, int event);
  void modifier_event(uint32_t code, int event);
  void reconcile_modifiers(int mods);
  void emit(uint16_t key);
  void emit_code_point(uint32_t code);

  std::string buffer_;
  int64_t buffer_since_ = 0;
  std::deque<uint16_t> keys_;
  std::deque<char32_t> texts_;  // one per KEY_TEXT in keys_
  char32_t last_text_ = 0;
  // A sequence's head was dropped (too long, or cut off by the timeout);
  // its tail is still due.
  Skip skipping_ = Skip::NONE;
  // Where a bracketed paste stands: its text is being typed, a line break
  // has come (only more line breaks may follow quietly), or the rest is
  // being dropped.
  enum class Paste : uint8_t { NONE, TEXT, AFTER_BREAK, CUT };
  Paste paste_ = Paste::NONE;
  int64_t paste_since_ = 0;  // when the paste's last bytes came
  // A sequence inside a paste is read only for the paste's end mark: the
  // keys it would give are dropped.
  bool muted_ = false;
  bool kitty_active_ = false;
  int kitty_reply_ = -1;
  bool device_attributes_seen_ = false;
  int reports_expected_ = 0;
  bool report_ready_ = false;
  int report_row_ = 0;
  int report_column_ = 0;
  // Left and right of each modifier, as kitty reports them.
  bool left_shift_ = false, right_shift_ = false;
  bool left_ctrl_ = false, right_ctrl_ = false;
  bool left_alt_ = false, right_alt_ = false;
};

}  // namespace kivo
