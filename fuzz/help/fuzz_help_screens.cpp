// Fuzzes the help screens: any help file read as show_help reads it, then
// the menu and the topic view driven by keys the input chooses, on the
// headless screen at 80 x 25 or 132 x 60.  Input: a byte for the size, a
// byte n, n key bytes, then the file.  Each key byte picks one of the keys
// the screens know (and a few they ignore); two Esc at the end always leave.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/state.h"
#include "help/help_file.h"
#include "help/help_viewer.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "console/keys.h"

using namespace kivo;

namespace {

constexpr uint16_t KEYS[] = {KEY_UP,    KEY_DOWN, KEY_LEFT, KEY_RIGHT, KEY_HOME, KEY_PGUP, KEY_PGDN,
                             KEY_ENTER, KEY_ESC,  0x3D00,   0x1E61,    KEY_END,  0x4D36,   0x1C0A};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const bool wide = data[0] & 1;
  size_t key_count = data[1];
  data += 2;
  size -= 2;
  if (key_count > size) key_count = size;

  HeadlessBackend backend(wide ? 132 : 80, wide ? 60 : 25);
  reset_program_state();
  console_attach(&backend);
  display.screen_columns = console.columns;
  display.screen_rows = console.rows;
  for (size_t i = 0; i < key_count; ++i) {
    backend.push_key(KEYS[data[i] % (sizeof KEYS / sizeof KEYS[0])]);
    backend.push_pause();
  }
  for (int i = 0; i < 2; ++i) {
    backend.push_key(KEY_ESC);
    backend.push_pause();
  }

  std::vector<HelpTopic> records(256);
  HelpFile help(reinterpret_cast<uint8_t*>(records.data()), 1, static_cast<uint32_t>(records.size()));
  read_help_text(data + key_count, size - key_count, help);

  run_help_screens(help);
  return 0;
}
