// Fuzz target for the terminal key decoder: any bytes a terminal (or a
// paste, or a hostile program writing to the tty) may deliver go in, BIOS key
// codes come out.  Beyond the sanitizers it checks what callers rely on:
//  - the keys do not depend on how the bytes were split into reads, when
//    they arrive at the same moment;
//  - no key code is 0 (0 means "no key" to the keyboard layer);
//  - once the timeout has passed nothing is left waiting, and the time left
//    is never negative nor longer than the timeout (a paste's, the longer);
//  - a paste cut comes only from a paste.
//
// Input: byte 0 chooses the decoder's mode (bit 0 kitty protocol, bits 1-2
// how many cursor reports are awaited), byte 1 the size of the pieces of the
// split run and the gap in milliseconds between pieces of the timed run; the
// rest is the terminal's output.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/keys.h"
#include "console/terminal_keys.h"

namespace {

struct Outcome {
  std::vector<uint16_t> keys;
  std::vector<int> reports;
  int kitty_reply;
  bool device_attributes;
  bool operator==(const Outcome&) const = default;
};

void take_keys(kivo::KeyDecoder& d, Outcome& out) {
  uint16_t key = 0;
  while (d.next_key(key)) {
    if (key == 0) std::abort();
    out.keys.push_back(key);
  }
}

void take_reports(kivo::KeyDecoder& d, Outcome& out) {
  int row = 0;
  int column = 0;
  while (d.take_cursor_report(row, column)) {
    out.reports.push_back(row);
    out.reports.push_back(column);
  }
}

constexpr int LONGEST_TIMEOUT = std::max(kivo::KeyDecoder::ESC_TIMEOUT_MS, kivo::KeyDecoder::PASTE_TIMEOUT_MS);

void check_timeout(const kivo::KeyDecoder& d, int64_t now) {
  int left = d.ms_until_timeout(now);
  if (left < -1 || left > LONGEST_TIMEOUT) std::abort();
}

// Feeds the bytes in pieces of `piece` bytes, `gap` ms apart, and lets the
// timeout pass.  Keys are taken as they come; the cursor report, a slot of
// one that the next report overwrites, only at the end, so that runs split
// differently compare alike.
Outcome run(const std::string& bytes, uint8_t mode, size_t piece, int gap) {
  kivo::KeyDecoder d;
  d.set_kitty_active((mode & 1) != 0);
  for (int i = 0; i < ((mode >> 1) & 3); ++i) d.expect_cursor_report();
  Outcome out;
  int64_t now = 0;
  for (size_t i = 0; i < bytes.size(); i += piece) {
    d.feed(bytes.data() + i, bytes.size() - i < piece ? bytes.size() - i : piece, now);
    check_timeout(d, now);
    take_keys(d, out);
    now += gap;
  }
  now += LONGEST_TIMEOUT;
  d.expire(now);
  take_keys(d, out);
  take_reports(d, out);
  if (d.ms_until_timeout(now) != -1) std::abort();
  out.kitty_reply = d.kitty_flags_reply();
  out.device_attributes = d.device_attributes_seen();
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t mode = data[0];
  const size_t piece = 1 + data[1] % 64;
  const int gap = data[1] >> 2;  // 0..63 ms: around the Esc timeout
  const std::string bytes(reinterpret_cast<const char*>(data + 2), size - 2);

  const Outcome whole = run(bytes, mode, bytes.size() + 1, 0);
  const bool cut = std::find(whole.keys.begin(), whole.keys.end(), kivo::KEY_PASTE_CUT) != whole.keys.end();
  if (cut && bytes.find("\x1b[200~") == std::string::npos) std::abort();
  const Outcome split = run(bytes, mode, piece, 0);
  if (!(whole == split)) std::abort();
  run(bytes, mode, piece, gap);  // timing paths: only the checks inside
  return 0;
}
