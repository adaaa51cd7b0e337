// Whole-program runs on the headless back end: a fixture directory read as
// the program reads it, the profile's tables set by the test, and a key
// script run through the real main loop until it runs out.  The screen as it
// stood then is kept row by row.
#pragma once

#include <string>
#include <vector>

#include "command_fixture.h"
#include "core/state.h"
#include "console/console.h"
#include "console/keys.h"
#include "startup/main_loop.h"

namespace kivo::test {

class ProgramFixture : public CommandFixture {
 protected:
  std::vector<std::string> screen;

  void begin(const std::string& spec = "C:\\*.*", uint32_t paragraphs = 65536) {
    start(spec, paragraphs);
    profile.options.hold = false;  // a command's output must not wait for a key here
    reset_main_loop_state();
  }

  // Runs the main loop over the script; the screen is read when it ends.
  void run() {
    backend.on_idle = [this] {
      screen.clear();
      for (int r = 0; r < console.rows; ++r) screen.push_back(row_text(r));
      session.quit_requested = true;
    };
    display.repaint_all = true;
    session.quit_requested = false;
    main_loop();
  }

  void type_line(const std::string& text) {
    backend.type(text);
    backend.push_key(KEY_ENTER);
  }

  // The screen row of an entry line; -1 when not on screen.
  int row_of(Handle h) const {
    uint32_t p = position_of(view.top_entry, h);
    if (p == 0) return -1;
    return static_cast<int>(p) + level_stack.current_level->group_count + 2;
  }
  std::string row_for(Handle h) const {
    int r = row_of(h);
    return r >= 0 && r < static_cast<int>(screen.size()) ? screen[r] : "";
  }
  static bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
  }
};

}  // namespace kivo::test
