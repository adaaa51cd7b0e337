// Reads the profile in blocks of 1024 bytes through the DOS file handles
// and hands them to the parser; the record goes back into the program
// state whole, with everything the good statements set.
#include "profile/profile_loader.h"

#include "core/message_codes.h"
#include "core/state.h"
#include "dos/dos.h"
#include "profile/locate_file.h"
#include "profile/profile_parser.h"
#include "profile/profile_statements.h"

namespace kivo {

namespace {
std::vector<std::string> refused_profiles;
}  // namespace

const std::vector<std::string>& profiles_refused() { return refused_profiles; }

void load_profile() {
  int handle = locate_trusted_file(session.profile_file_name);
  refused_profiles = files_refused_for_trust();
  if (handle < 0) {
    session.profile_error = ERR_PROFILE_NOT_FOUND;
    return;
  }
  static Profile tables;  // some 13 KB: kept off the stack
  tables = profile;
  ProfileParser parser(tables);
  bool read_failed = false;
  char block[1024];
  while (true) {
    uint16_t done = 0;
    if (dos_read(static_cast<uint16_t>(handle), block, sizeof block, &done) != DOS_OK) {
      read_failed = true;
      break;
    }
    if (done == 0) break;
    parser.feed(block, done);
  }
  dos_close(static_cast<uint16_t>(handle));
  parser.finish();
  profile = tables;
  // A file that cannot be read to its end is not the profile the user wrote.
  session.profile_error = read_failed ? static_cast<int16_t>(ERR_PROFILE_ERRORS) : parser.error();
}

}  // namespace kivo
