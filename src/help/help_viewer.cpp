// The h built-in: reads the help file into records in the arena's free
// space (lent, not carved: nothing of it is kept afterwards), runs the menu
// and the topic view, and gives the screen back to the file list.
#include "help/help_viewer.h"

#include "core/message_codes.h"
#include "core/state.h"
#include "dos/dos.h"
#include "core/entries.h"
#include "profile/locate_file.h"
#include "screen/list_screen.h"

namespace kivo {

namespace {

constexpr uint16_t READ_BLOCK = 1024;

// Reads the open file into help; returns 0, or ERR_NO_MEMORY when the
// records ran out.  A read error ends the file where it happened.
int read_help_file(uint16_t handle, HelpFile& help) {
  HelpReader reader(help);
  uint8_t block[READ_BLOCK];
  for (;;) {
    uint16_t done = 0;
    if (dos_read(handle, block, READ_BLOCK, &done) != DOS_OK || done == 0) break;
    const int status = reader.feed(block, done);
    if (status != 0) return status;
  }
  return reader.finish();
}

void give_screen_back() {
  view.painted_top_entry = 0;
  draw_list_frame();
}

}  // namespace

int show_help(const char*, Handle entry) {
  // One record and a paragraph to spare, or no help at all.
  if (static_cast<uint64_t>(arena.mem_fnext) + HELP_PARA > arena.arena_last) {
    set_entry_message(entry, ERR_NO_MEMORY);
    return 0;
  }
  const int handle = locate_file(session.help_file_name);
  if (handle < 0) {
    set_entry_message(entry, ERR_HELPFILE_NOT_FOUND);
    return 0;
  }
  HelpFile help(far_pointer(arena.mem_fnext), arena.mem_fnext,
                (arena.arena_last - arena.mem_fnext + 1) / HELP_PARA);
  const int status = read_help_file(static_cast<uint16_t>(handle), help);
  dos_close(static_cast<uint16_t>(handle));
  // Seen once help is left; the topics read so far are shown meanwhile.
  if (status != 0) set_entry_message(entry, status);
  run_help_screens(help);
  give_screen_back();
  return 0;
}

void run_help_screens(const HelpFile& help) {
  int chosen = help_menu(help, 0);
  while (chosen >= 0) {
    int shown = chosen;
    do {
      shown = view_help_topic(help, shown);
    } while (shown >= 0);
    chosen = help_menu(help, chosen);
  }
}

namespace {
// The h built-in below comes here.
}  // namespace

}  // namespace kivo
