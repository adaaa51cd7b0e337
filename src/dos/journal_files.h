// Where the undo journal lives, whose it is, and how a whole journal file
// is put in place or taken away: what recording it (journal.cpp) and
// loading it back (journal_load.cpp) share.  Internal to dos/.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/descriptor_io.h"
#include "dos/dos_internal.h"
#include "dos/journal.h"

namespace kivo::dos::journal_files {

constexpr const char* JOURNAL_PREFIX = "journal-";

extern bool journal_distrusted;
extern bool enter_made;

std::string base_of(const std::string& path);
int64_t now_ns();
const JournalOwner& self();
bool owner_alive(const JournalOwner& owner);
std::string state_directory();
bool state_directory_safe(const std::string& path);
bool make_state_directory(const std::string& path);
std::string previous_path();
void discard_journal();

// A new file holding bytes, renamed over the journal; its descriptor is
// left open in *fd when fd is given.  ready, when given, runs on the new
// file before the rename and can refuse it.
template <typename Ready>
bool replace_journal(const std::string& bytes, int* fd, Ready ready) {
  const std::string path = kivo::journal_path();
  if (path.empty() || !make_state_directory(parent_of(path))) return false;
  std::string temporary = path + ".XXXXXX";
  const int out = mkostemp(temporary.data(), O_CLOEXEC);
  if (out < 0) return false;
  if (fchmod(out, 0600) != 0 || !write_all(out, bytes) || !ready(out) ||
      rename(temporary.c_str(), path.c_str()) != 0) {
    close(out);
    unlink(temporary.c_str());
    return false;
  }
  if (fd != nullptr) {
    *fd = out;
  } else {
    close(out);
  }
  return true;
}

}  // namespace kivo::dos::journal_files
