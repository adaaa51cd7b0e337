/*
 * Drives whole runs of kivo from scripted keys and keeps the last screen for the test to check.
 * SetUp() fills the directories once per test, and each run() works on the same files and journal
 * directory, so one run can undo what an earlier one did. The environment and working directory
 * are changed just for the length of a run.
 */
#include "support/undo_fixture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "console/console.h"
#include "console/keys.h"
#include "core/state.h"

namespace kivo::test {

void UndoFixture::SetUp() {
  // By host order: alpha, beta, delta, gamma (ALPHA, BETA, DELTA, GAMMA).
  for (const char* name : {"alpha.txt", "beta.txt", "gamma.txt", "delta.txt"}) {
    dir.file(name, name);
    set_nanosecond_mtime(dir.host(name), 700000000, 123456789);
  }
  tools.file("test.pro",
             "alter name allow\nalter ext allow\nalter attribute allow\nalter date allow\nalter time allow\n"
             "option nohold\ndefine f12 = [Undo] /u\n");
}

void UndoFixture::run(const std::function<void(HeadlessBackend&)>& keys) {
  HeadlessBackend backend{132, 25};
  keys(backend);
  ScopedEnv drives("KIVO_DRIVES", "C=" + dir.path());
  ScopedEnv comspec("COMSPEC", shell);
  ScopedEnv config("XDG_CONFIG_HOME", tools.host("config"));
  ScopedEnv state_home("XDG_STATE_HOME", state.path());
  ScopedCwd cwd(start_dir.empty() ? dir.path() : start_dir);
  // Cleared so that a run whose idle callback never fires fails the check below instead of showing
  // the previous screen.
  rows.clear();
  backend.on_idle = [this] {
    rows.clear();
    for (int r = 0; r < console.rows; ++r) rows.push_back(row_text(r));
    // Ends the run from inside the callback, once the screen has been copied.
    session.quit_requested = true;
  };
  EXPECT_EQ(run_headless(backend, {"-q", "-p" + tools.host("test.pro")}), 0);
  ASSERT_FALSE(rows.empty());
}

void UndoFixture::undo_yes() {
  run([](HeadlessBackend& b) {
    b.push_key(KEY_F12);
    b.type("y");
  });
}

void UndoFixture::undo_unasked() {
  run([](HeadlessBackend& b) { b.push_key(KEY_F12); });
}

// Leaves the access time alone and, with flags 0, follows a symbolic link, unlike
// FixtureDir::set_mtime.
void set_nanosecond_mtime(const std::string& path, time_t seconds, long nanoseconds) {
  timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;
  times[1].tv_sec = seconds;
  times[1].tv_nsec = nanoseconds;
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
}

void to_name(HeadlessBackend& b) {
  b.push_key(KEY_SHIFT_TAB);
  b.push_key(KEY_SHIFT_TAB);
}

void to_field_right(HeadlessBackend& b, int tabs) {
  for (int i = 0; i < tabs; ++i) b.push_key(KEY_TAB);
}

void down(HeadlessBackend& b, int n) {
  for (int i = 0; i < n; ++i) b.push_key(KEY_DOWN);
}

}  // namespace kivo::test
