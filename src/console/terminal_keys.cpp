// Terminal input to BIOS key codes.  Everything the terminal sends is one of:
// a plain byte (ASCII or a control key), UTF-8 (a typed character, kept when
// code page 437 has it), ESC + byte (Alt+key), or a CSI/SS3 sequence (cursor,
// edit and function keys with xterm modifier parameters, the kitty protocol,
// modifyOtherKeys, or an answer to a query).  Sequences the table does not
// know are dropped whole, so that they never arrive as typed characters.
// This file reads the bytes: where a sequence ends, how long an ESC waits,
// what is dropped, what a paste types; terminal_key_codes.cpp says which key
// a sequence is.
#include "console/terminal_keys.h"

#include <cstring>
#include <vector>

#include "console/cp437.h"
#include "core/utf8_text.h"
#include "console/keys.h"
#include "console/terminal_key_codes.h"

namespace kivo {

namespace {

using namespace key_codes;

constexpr uint8_t ESC = 0x1B;
// No key's sequence comes near this length.  A longer one is garbled or
// hostile: it is dropped whole, up to its final byte, however it arrives.
constexpr size_t MAX_SEQUENCE = 256;

// The bytes of a CSI sequence: parameters, then intermediates, then a final.
bool is_parameter_byte(uint8_t b) { return b >= 0x30 && b <= 0x3F; }
bool is_intermediate_byte(uint8_t b) { return b >= 0x20 && b <= 0x2F; }
bool is_final_byte(uint8_t b) { return b >= 0x40 && b <= 0x7E; }
bool is_ss3_parameter_byte(uint8_t b) { return (b >= '0' && b <= '9') || b == ';'; }

}  // namespace

void KeyDecoder::reset() { *this = KeyDecoder(); }

void KeyDecoder::emit(uint16_t key) {
  if (key != 0 && !muted_) keys_.push_back(key);
}

bool KeyDecoder::next_key(uint16_t& key) {
  if (keys_.empty()) return false;
  key = keys_.front();
  keys_.pop_front();
  if (key == KEY_TEXT && !texts_.empty()) {
    last_text_ = texts_.front();
    texts_.pop_front();
  }
  return true;
}

void KeyDecoder::set_kitty_active(bool active) {
  kitty_active_ = active;
  left_shift_ = right_shift_ = left_ctrl_ = right_ctrl_ = left_alt_ = right_alt_ = false;
}

uint16_t KeyDecoder::shift_flags() const {
  if (!kitty_active_) return 0;
  uint16_t flags = 0;
  if (right_shift_) flags |= SHIFT_RIGHT;
  if (left_shift_) flags |= SHIFT_LEFT;
  if (left_ctrl_ || right_ctrl_) flags |= SHIFT_CTRL;
  if (left_alt_ || right_alt_) flags |= SHIFT_ALT;
  return flags;
}

bool KeyDecoder::take_cursor_report(int& row, int& column) {
  if (!report_ready_) return false;
  report_ready_ = false;
  row = report_row_;
  column = report_column_;
  return true;
}

void KeyDecoder::feed(const char* bytes, size_t count, int64_t now_ms) {
  expire(now_ms);
  if (count == 0) return;
  bool was_empty = buffer_.empty();
  buffer_.append(bytes, count);
  size_t before = buffer_.size();
  parse(false);
  // A new unfinished tail waits from now; an old one keeps its start.
  if (!buffer_.empty() && (was_empty || buffer_.size() < before)) buffer_since_ = now_ms;
  if (paste_ != Paste::NONE) paste_since_ = now_ms;
}

void KeyDecoder::expire(int64_t now_ms) {
  if (!buffer_.empty() && now_ms - buffer_since_ >= ESC_TIMEOUT_MS) parse(true);
  if (paste_ != Paste::NONE && buffer_.empty() && now_ms - paste_since_ >= PASTE_TIMEOUT_MS) paste_ = Paste::NONE;
}

void KeyDecoder::timeout_passed() { parse(true); }

int KeyDecoder::ms_until_timeout(int64_t now_ms) const {
  int64_t due = 0;
  if (!buffer_.empty()) {
    due = buffer_since_ + ESC_TIMEOUT_MS;
  } else if (paste_ != Paste::NONE) {
    due = paste_since_ + PASTE_TIMEOUT_MS;
  } else {
    return -1;
  }
  const int64_t left = due - now_ms;
  return left > 0 ? static_cast<int>(left) : 0;
}

void KeyDecoder::parse(bool force) {
  size_t pos = 0;
  while (pos < buffer_.size()) {
    size_t used = parse_one(pos, force);
    if (used == 0) break;
    pos += used;
  }
  buffer_.erase(0, pos);
}

// Returns the bytes used from pos, or 0 when the input there is unfinished
// (never 0 with force).
size_t KeyDecoder::parse_one(size_t pos, bool force) {
  uint8_t b = static_cast<uint8_t>(buffer_[pos]);
  if (skipping_ != Skip::NONE && skip_byte(b)) return 1;
  if (paste_ != Paste::NONE) return parse_pasted(pos, force);
  if (b == ESC) return parse_escape(pos, force);
  if (b >= 0x80) return parse_utf8(pos, force, false);
  emit(key_for_byte(b));
  return 1;
}

// One byte or character of a paste.  A line break ends what is typed: a
// paste of several lines is never run line by line, nor joined into one
// line that was never typed.  Other control bytes are dropped, but a tab
// stays a blank between what it separated.
size_t KeyDecoder::parse_pasted(size_t pos, bool force) {
  const uint8_t b = static_cast<uint8_t>(buffer_[pos]);
  if (b == ESC) {
    muted_ = true;
    const size_t used = parse_escape(pos, force);
    muted_ = false;
    return used;
  }
  if (b == '\r' || b == '\n') {
    if (paste_ == Paste::TEXT) paste_ = Paste::AFTER_BREAK;
    return 1;
  }
  if (paste_ != Paste::TEXT) {
    if (paste_ == Paste::AFTER_BREAK) emit(KEY_PASTE_CUT);
    paste_ = Paste::CUT;
    return 1;
  }
  if (b >= 0x80) return parse_utf8(pos, force, false);
  if (b == '\t') emit(key_for_char(' '));
  if (b >= 0x20 && b < 0x7F) emit(key_for_char(b));
  return 1;
}

size_t KeyDecoder::parse_escape(size_t pos, bool force) {
  const size_t n = buffer_.size();
  if (pos + 1 >= n) {
    if (!force) return 0;
    emit(KEY_ESC);
    return 1;
  }
  uint8_t c = static_cast<uint8_t>(buffer_[pos + 1]);
  if (c == '[') return parse_csi(pos, pos + 2, false, force);
  if (c == 'O') return parse_ss3(pos, pos + 2, false, force);
  if (c == ESC) {
    // ESC ESC: Alt-Esc, unless a sequence follows that Alt modifies.
    if (pos + 2 >= n) {
      if (!force) return 0;
      emit(KEY_ALT_ESC);
      return 2;
    }
    uint8_t d = static_cast<uint8_t>(buffer_[pos + 2]);
    if (d == '[') return parse_csi(pos, pos + 3, true, force);
    if (d == 'O') return parse_ss3(pos, pos + 3, true, force);
    emit(KEY_ALT_ESC);
    return 2;
  }
  if (c >= 0x80) {
    // Alt with a character beyond ASCII: no BIOS key; dropped whole.
    size_t used = parse_utf8(pos + 1, force, true);
    return used == 0 ? 0 : used + 1;
  }
  emit(alt_for_byte(c));
  return 2;
}

size_t KeyDecoder::parse_utf8(size_t pos, bool force, bool swallow) {
  const size_t n = buffer_.size();
  uint8_t lead = static_cast<uint8_t>(buffer_[pos]);
  size_t length = lead >= 0xF0 && lead <= 0xF4   ? 4
                  : lead >= 0xE0 && lead <= 0xEF ? 3
                  : lead >= 0xC2 && lead <= 0xDF ? 2
                                                 : 0;
  if (length == 0) return 1;  // not a lead byte: dropped
  uint32_t code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    if (pos + i >= n) return force ? n - pos : 0;
    uint8_t next = static_cast<uint8_t>(buffer_[pos + i]);
    if ((next & 0xC0) != 0x80) return i;  // broken: drop what came, go on from here
    code = code << 6 | (next & 0x3F);
  }
  if (!swallow) emit_code_point(code);
  return length;
}

size_t KeyDecoder::parse_csi(size_t start, size_t p, bool alt, bool force) {
  const size_t n = buffer_.size();
  if (p >= n) {
    if (!force) return 0;
    if (!alt) emit(alt_for_byte('['));  // ESC [ alone was Alt-[
    return n - start;
  }
  if (buffer_[p] == '[') {
    // The Linux console's F1-F5: CSI [ A ... CSI [ E.
    if (p + 1 >= n) return unfinished_sequence(n - start, true, Skip::CSI_INTERMEDIATES, force);
    char c = buffer_[p + 1];
    if (c >= 'A' && c <= 'E') emit(named_key(K_F1 + (c - 'A'), alt ? MOD_ALT : 0));
    return p + 2 - start;
  }
  const bool private_marker = buffer_[p] != '\0' && std::strchr("<=>?", buffer_[p]) != nullptr;
  size_t q = p;
  while (q < n && is_parameter_byte(static_cast<uint8_t>(buffer_[q]))) ++q;
  const size_t intermediates = q;
  while (q < n && is_intermediate_byte(static_cast<uint8_t>(buffer_[q]))) {
    if (buffer_[q] == '$' && q == intermediates && !private_marker) {
      // rxvt ends Shift+key with '$' where others end with '~'.
      if (q - start < MAX_SEQUENCE) interpret_csi(buffer_.substr(p, q - p), '$', alt);
      return q + 1 - start;
    }
    ++q;
  }
  if (q >= n) {
    Skip rest = q > intermediates ? Skip::CSI_INTERMEDIATES
                : private_marker  ? Skip::CSI_PRIVATE_PARAMETERS
                                  : Skip::CSI_PARAMETERS;
    return unfinished_sequence(q - start, q > p, rest, force);
  }
  uint8_t final_byte = static_cast<uint8_t>(buffer_[q]);
  if (!is_final_byte(final_byte)) return q - start;  // broken off: the byte starts anew
  if (q == intermediates && q - start < MAX_SEQUENCE)
    interpret_csi(buffer_.substr(p, q - p), static_cast<char>(final_byte), alt);
  return q + 1 - start;
}

// A sequence that has not reached its final byte yet waits for more, unless
// its time is up or it has grown too long to be a key: then what came goes
// as a whole, and the rest of it is dropped as it arrives (after a pause on
// a slow line, its tail "5;1A" would otherwise be typed as text).  Only a
// bare ESC [ or ESC O has no tail to wait for.
size_t KeyDecoder::unfinished_sequence(size_t length, bool has_body, Skip rest, bool force) {
  if (length < MAX_SEQUENCE && !force) return 0;
  if (has_body || length >= MAX_SEQUENCE) skipping_ = rest;
  return length;
}

// One byte of the tail of a dropped sequence, by the grammar parse_csi and
// parse_ss3 read: true when it belonged to the sequence.  The final byte
// ends the sequence; a byte that cannot be in it ends it too, broken off,
// and is read afresh.
bool KeyDecoder::skip_byte(uint8_t b) {
  const Skip phase = skipping_;
  skipping_ = Skip::NONE;
  switch (phase) {
    case Skip::CSI_PARAMETERS:
    case Skip::CSI_PRIVATE_PARAMETERS:
      if (is_parameter_byte(b)) break;
      if (b == '$' && phase == Skip::CSI_PARAMETERS) return true;  // rxvt's final
      if (is_intermediate_byte(b)) {
        skipping_ = Skip::CSI_INTERMEDIATES;
        return true;
      }
      return is_final_byte(b);
    case Skip::CSI_INTERMEDIATES:
      if (is_intermediate_byte(b)) break;
      return is_final_byte(b);
    case Skip::SS3_PARAMETERS:
      if (is_ss3_parameter_byte(b)) break;
      return is_final_byte(b);
    case Skip::NONE: return false;
  }
  skipping_ = phase;
  return true;
}

size_t KeyDecoder::parse_ss3(size_t start, size_t p, bool alt, bool force) {
  const size_t n = buffer_.size();
  size_t q = p;
  while (q < n && is_ss3_parameter_byte(static_cast<uint8_t>(buffer_[q]))) ++q;
  if (q >= n) {
    if (force && p == n && !alt) emit(alt_for_byte('O'));  // ESC O alone was Alt-O
    return unfinished_sequence(n - start, q > p, Skip::SS3_PARAMETERS, force);
  }
  uint8_t c = static_cast<uint8_t>(buffer_[q]);
  if (!is_final_byte(c)) return q - start;
  if (q - start >= MAX_SEQUENCE) return q + 1 - start;
  // Some terminals put a modifier parameter here (ESC O 5 P, ESC O 1;5P).
  Parameters params(buffer_.substr(p, q - p));
  int bits = modifier_bits(static_cast<int>(params.get(params.count() - 1, 0, 1)));
  if (alt) bits |= MOD_ALT;
  int key = cursor_final_key(static_cast<char>(c));
  if (c == 'M') key = K_ENTER;
  if (key < 0) {
    key = rxvt_arrow_key(static_cast<char>(c));
    if (key >= 0) bits |= MOD_CTRL;  // rxvt's Ctrl with the arrows
  }
  if (key >= 0) {
    emit(named_key(key, bits));
  } else if (c >= 'j' && c <= 'y') {
    // The keypad in application mode: its characters.
    static const char KEYPAD[] = "*+,-./0123456789";
    emit(key_for_char(static_cast<uint8_t>(KEYPAD[c - 'j'])));
  } else if (c == 'X') {
    emit(key_for_char('='));
  }
  return q + 1 - start;
}

}  // namespace kivo
