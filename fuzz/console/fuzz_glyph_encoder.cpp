// Fuzz target for the 7-bit glyph encoder built from a terminfo entry: the
// input is the entry's acsc, smacs, rmacs and enacs strings, NUL-separated.
// Whatever they hold, no glyph, no set switch and no enabling string may
// carry a byte from 80h up, every glyph is one printable ASCII byte, and a
// full repaint of every byte in that encoder stays 7-bit.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "console/terminal_output.h"

using namespace kivo;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

bool seven_bit(const std::string& s) {
  for (unsigned char c : s)
    if (c >= 0x80) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<std::string> parts(4);
  size_t part = 0;
  for (size_t i = 0; i < size && part < parts.size(); ++i) {
    if (data[i] == 0) {
      ++part;
    } else {
      parts[part] += static_cast<char>(data[i]);
    }
  }
  auto given = [&](size_t i) { return parts[i].empty() ? nullptr : parts[i].c_str(); };
  GlyphEncoder e = GlyphEncoder::seven_bit(given(0), given(1), given(2), given(3));
  check(e.set() != GlyphSet::UTF8);
  check(seven_bit(e.enter_alternate()) && seven_bit(e.exit_alternate()) && seven_bit(e.enable_alternate()));
  std::vector<uint16_t> cells(256);
  for (int b = 0; b < 256; ++b) {
    const GlyphEncoder::Glyph& g = e.glyph(static_cast<uint8_t>(b));
    check(g.text[0] >= 0x20 && g.text[0] < 0x7F && g.text[1] == '\0');
    check(!g.alternate || e.set() == GlyphSet::LINE_DRAWING);
    cells[b] = static_cast<uint16_t>(((b & 1) ? 0x1F00 : 0x0700) | b);
  }
  check(seven_bit(render_changes(nullptr, cells.data(), 256, 1, nullptr, nullptr, &e)));
  return 0;
}
