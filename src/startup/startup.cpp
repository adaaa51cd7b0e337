// Start-up, in the documented order, then the main loop and the shutdown
// sequence.  On Linux there are no interrupt vectors to exchange: the
// terminal's raw mode makes Ctrl-C and Ctrl-Break plain keys, and file calls
// fail instead of prompting, which is what the handlers achieved on DOS.
#include "lists/background_read.h"
#include "startup/startup.h"

#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "commands/command_line.h"
#include "core/message_codes.h"
#include "dos/dos.h"
#include "help/version_screen.h"
#include "core/entries.h"
#include "lists/descriptions.h"
#include "lists/file_list.h"
#include "profile/profile_loader.h"
#include "console/console.h"
#include "screen/list_screen.h"
#include "screen/messages.h"
#include "screen/status_line.h"
#include "core/arena.h"
#include "core/char_class.h"
#include "startup/cmdline.h"
#include "startup/main_loop.h"
#include "startup/wiring.h"
#include "core/state.h"
#include "core/utf8_text.h"

namespace kivo {

StartupState startup_state;

void reset_startup_state() { startup_state = StartupState{}; }

namespace {

bool screen_size_accepted() {
  return display.screen_columns >= 80 && display.screen_columns <= 132 && display.screen_rows >= 25 &&
         display.screen_rows <= 60;
}

// Ends the program at once after a failed screen or memory check: the
// message stays where the user can still read it.
int refuse_start(ConsoleBackend& backend, int code) {
  show_startup_error(code);
  scr_update();
  backend.shutdown(error_text(code));
  return code & 0xFF;
}

void read_program_path(const char* argv0) {
  std::memset(invocation.program_path, 0, sizeof invocation.program_path);
  std::error_code error;
  std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
  if (error && argv0 != nullptr) path = argv0;
  // A path that does not fit is left empty, as DOS would leave it.
  if (path.size() < PROGRAM_PATH_LENGTH) std::memcpy(invocation.program_path, path.c_str(), path.size() + 1);
}

// Whether a host path names something: an existing file or directory, or a
// pattern (* or ? in its last part) in an existing directory.
bool names_host_entry(const std::string& argument) {
  std::error_code error;
  if (std::filesystem::exists(argument, error)) return true;
  size_t slash = argument.rfind('/');
  if (slash == std::string::npos || argument.find_first_of("*?", slash + 1) == std::string::npos) return false;
  return std::filesystem::is_directory(slash == 0 ? std::string("/") : argument.substr(0, slash), error);
}

ArgumentKind argument_kind(const std::string& argument) {
  return classify_argument(argument, argument.find('/') != std::string::npos && names_host_entry(argument));
}

// The host directory kivo was started in, read before the drives are set
// up: they move the working directory to a drive's root when it is deeper
// than a DOS current directory can name, or outside every drive.
std::string host_working_directory() {
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) != nullptr ? std::string(cwd) : std::string();
}

// The file specification: the first argument that is not a switch, a host
// path in its DOS form.  A host path with no DOS form cannot be listed:
// *code is ERR_NO_FILES_SELECTED (nothing there) or ERR_INVALID_DRIVE (it
// lies outside every drive).  Without one, the directory kivo was started
// in, listed as its host path would be however deep it lies; one outside
// every drive leaves the current drive's root, and *outside says so.
std::string choose_file_specification(const std::string& started_in, int* code, bool* outside) {
  *code = 0;
  *outside = false;
  for (int i = 1; i < invocation.arg_count; ++i) {
    const std::string& a = invocation.arg_list[i];
    ArgumentKind kind = argument_kind(a);
    if (kind == ArgumentKind::FILE_SPECIFICATION) return a;
    if (kind == ArgumentKind::HOST_PATH) {
      std::string dos_form = dos_path_from_host(a.c_str());
      if (dos_form.empty()) *code = names_host_entry(a) ? ERR_INVALID_DRIVE : ERR_NO_FILES_SELECTED;
      return dos_form;
    }
  }
  if (!started_in.empty()) {
    std::string dos_form = dos_path_from_host(started_in.c_str());
    if (!dos_form.empty()) return dos_form;
    *outside = true;
  }
  return "*.*";
}

void process_all_switches() {
  // Entry 0 is a host path on Linux and is never a switch argument.
  for (int i = 1; i < invocation.arg_count; ++i) {
    if (argument_kind(invocation.arg_list[i]) == ArgumentKind::SWITCH) process_switches(invocation.arg_list[i]);
  }
}

void shutdown_sequence(ConsoleBackend& backend, const char* farewell) {
  stop_background_read();
  release_arena();
  // Ending right after commands (a q run by the same Enter): their output
  // on the normal screen stays for the shell; the clear below is kivo's own
  // screen's.
  scr_end_commands();
  console.current_attr = 0x04;
  scr_clear();
  scr_set_cursor_shape(startup_state.saved_cursor_shape);
  scr_place_cursor();
  scr_update();
  backend.shutdown(farewell);
}

// A host path as text for the terminal: a control character (C0, DEL, C1)
// or a byte that is no UTF-8 shows as '?', never as itself; so does every
// character beyond ASCII on a terminal that does not take UTF-8, where its
// bytes from 80h up would be other characters or controls.
std::string shown_path(const std::string& path, bool utf8) {
  std::string out;
  std::string_view rest(path);
  while (!rest.empty()) {
    char32_t c = 0;
    int n = utf8_decode(rest, c);
    if (n <= 0) {
      out += '?';
      rest.remove_prefix(1);
      continue;
    }
    const bool control = c < 0x20 || (c >= 0x7F && c < 0xA0);
    if (control || (!utf8 && c >= 0x80))
      out += '?';
    else
      out.append(rest.data(), static_cast<size_t>(n));
    rest.remove_prefix(static_cast<size_t>(n));
  }
  return out;
}

// Profiles passed over for trust, named once the terminal is back.
void say_refused_profiles(const ConsoleBackend& backend) {
  for (const std::string& path : profiles_refused())
    std::fprintf(stderr, "kivo: profile %s refused: another user owns it, or others may write it\n",
                 shown_path(path, backend.shows_utf8()).c_str());
}

void draw_first_screen() {
  main_loop_state.pending_key = 0;
  display.key_since_repaint = 0;
  compute_column_layout();
  draw_status_line(1);
  draw_frame_rules();
  repaint_list();
  draw_key_labels();
  kbd_peek();  // refreshes the shift state; a waiting key stays waiting
  main_loop_state.shift_state_shown = console.shift_state & 0x0F;
}

}  // namespace

int kivo_main(int argc, const char* const* argv, ConsoleBackend& backend) {
  wire_program();
  reset_program_state();
  reset_free_stacks();

  console_attach(&backend);
  const std::string started_in = host_working_directory();
  dos_init();

  startup_state.saved_cursor_shape = scr_get_cursor_shape();
  display.screen_columns = console.columns;
  display.screen_rows = console.rows;
  if (!screen_size_accepted()) return refuse_start(backend, ERR_SCREEN_SIZE);

  session.enhanced_keyboard = kbd_detect_enhanced();
  console.current_attr = 0x07;
  scr_clear();
  scr_goto(2, 1);
  console.current_attr = 0x87;
  scr_text(message_text(NOTICE_WORKING));
  scr_place_cursor();
  scr_update();  // reading a large first list takes a moment: say so now
  console.current_attr = 0x07;
  if (console.adapter_type == 5) {
    list_screen.normal_cursor_shape = 0x0B0C;
    list_screen.insert_cursor_shape = 0x060C;
  } else {
    list_screen.normal_cursor_shape = 0x060C;
    list_screen.insert_cursor_shape = 0x030C;
  }

  if (create_arena() != 0) return refuse_start(backend, ERR_MINIMUM_MEMORY);

  read_program_path(argc > 0 ? argv[0] : nullptr);
  invocation.arg_list[0] = invocation.program_path;
  tokenise_command_tail(command_tail_from_argv(argc, argv));
  build_char_class_tables();
  status_line_state.clock_second = 0;
  level_stack.current_level = &level_stack.levels[0];
  level_stack.current_level_number = 0;
  process_all_switches();
  if (invocation.utf8_output_forced) backend.force_utf8();
  // A new DESCRIPT.ION is written in what the user's terminal shows.
  new_descriptions.utf8 = backend.shows_utf8();
  load_profile();

  int code = 0;
  bool outside_every_drive = false;
  std::string spec = choose_file_specification(started_in, &code, &outside_every_drive);
  std::strncpy(session.path_buffer, spec.c_str(), sizeof session.path_buffer - 1);
  session.path_buffer[sizeof session.path_buffer - 1] = '\0';
  if (code == 0) code = build_file_list(session.path_buffer, LIST_REPLACE);
  if (code != 0) {
    // The screen is cleared as the program ends: the reason goes to standard
    // error once the terminal is back, and the status tells a script that
    // nothing was listed.
    show_startup_error(code);
    shutdown_sequence(backend, nullptr);
    std::fprintf(stderr, "kivo: %s\n", error_text(code));
    say_refused_profiles(backend);
    return EXIT_NO_FIRST_LIST;
  }

  if (session.profile_error != 0) {
    set_entry_message(level_stack.current_level->first_entry, session.profile_error);
  } else if (outside_every_drive) {
    // The list is not of the directory kivo was started in: said, not
    // silently replaced by a drive's root.
    set_entry_message(level_stack.current_level->first_entry, ERR_INVALID_DRIVE);
  }
  if (profile.startup_command_given != 0 && level_stack.current_level->first_entry != 0) {
    Handle record = get_command_record(level_stack.current_level->first_entry, *level_stack.current_level);
    if (record != 0) {
      CommandRecord& r = command_at(record);
      size_t n = std::strlen(profile.startup_command);
      std::memcpy(r.text, profile.startup_command, n < sizeof r.text ? n : sizeof r.text);
      execute_command(nullptr, level_stack.current_level->first_entry);
    }
  }
  if (invocation.quiet_start == 0) show_version_screen();

  draw_first_screen();
  main_loop();

  shutdown_sequence(backend, nullptr);
  say_refused_profiles(backend);
  return 0;
}

}  // namespace kivo
