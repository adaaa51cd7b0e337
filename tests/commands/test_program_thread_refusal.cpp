// Threads the system refuses (a limit on a user's processes counts threads
// too): reading a large directory, adding one with /a, and a read in the
// background all start threads, and a refusal must leave the work to the
// program's own thread, with the list as it would have been, instead of
// ending the program and its pending edits.  Each case runs in a fresh
// process of its own (a death test that re-runs this binary), so that no
// thread an earlier test started is there to be used instead.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "core/entries.h"
#include "core/state.h"
#include "core/threads.h"
#include "lists/background_read.h"
#include "lists/file_list.h"
#include "program_fixture.h"

namespace kivo::test {
namespace {

// Enough that the names are cut into more than one share of work (and the
// metadata into many); the second directory just over one share.
constexpr int BIG_FILES = 5000;
constexpr int MORE_FILES = 300;

uint64_t size_of(int i) { return static_cast<uint64_t>(i % 13); }

void limit_processes_to_one() {
  const rlimit one{1, 1};
  if (setrlimit(RLIMIT_NPROC, &one) != 0) {
    std::perror("setrlimit");
    std::_Exit(2);
  }
}

class ThreadRefusal : public ProgramFixture {
 protected:
  void SetUp() override {
    dir.dir("BIG");
    dir.dir("MORE");
    char name[32];
    for (int i = 0; i < BIG_FILES; ++i) {
      std::snprintf(name, sizeof name, "BIG/f%04d.txt", i);
      dir.file(name, std::string(size_of(i), 'x'));
    }
    for (int i = 0; i < MORE_FILES; ++i) {
      std::snprintf(name, sizeof name, "MORE/g%04d.txt", i);
      dir.file(name, std::string(size_of(i), 'y'));
    }
  }

  // Exits 0 when every file of both directories is listed with its size and
  // the status total is their sum, and at least one start was refused;
  // otherwise says what was wrong and exits 1.
  [[noreturn]] void list_both_and_exit(bool in_background) {
    set_background_read_threshold(in_background ? 1000 : 0);
    begin("C:\\BIG\\*.*");
    run();
    finish_background_read();
    type_line("/a C:\\MORE\\*.*");
    run();
    finish_background_read();
    uint32_t files = 0;
    uint64_t bytes = 0;
    for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next) {
      const FileEntry& e = entry_at(h);
      if (e.name[0] != 'F' && e.name[0] != 'G') continue;
      const int i = std::atoi(std::string(e.name + 1, 4).c_str());
      if (entry_size(e) != size_of(i)) {
        std::fprintf(stderr, "%.8s: size %llu, wanted %llu\n", e.name,
                     static_cast<unsigned long long>(entry_size(e)), static_cast<unsigned long long>(size_of(i)));
        std::_Exit(1);
      }
      ++files;
      bytes += entry_size(e);
    }
    uint64_t want_bytes = 0;
    for (int i = 0; i < BIG_FILES; ++i) want_bytes += size_of(i);
    for (int i = 0; i < MORE_FILES; ++i) want_bytes += size_of(i);
    if (files != BIG_FILES + MORE_FILES || level_stack.current_level->total_bytes != want_bytes ||
        bytes != want_bytes) {
      std::fprintf(stderr, "%u files and %llu bytes listed (total %llu), wanted %d and %llu\n", files,
                   static_cast<unsigned long long>(bytes),
                   static_cast<unsigned long long>(level_stack.current_level->total_bytes), BIG_FILES + MORE_FILES,
                   static_cast<unsigned long long>(want_bytes));
      std::_Exit(1);
    }
    if (threads_refused() == 0) {
      std::fprintf(stderr, "no thread start was refused: the case tested nothing\n");
      std::_Exit(1);
    }
    std::_Exit(0);
  }
};

TEST_F(ThreadRefusal, EveryStartRefusedTheProgramThreadReadsIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (bool in_background : {false, true}) {
    SCOPED_TRACE(in_background ? "read in the background" : "read at once");
    EXPECT_EXIT(
        {
          refuse_threads_after(0);
          list_both_and_exit(in_background);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

TEST_F(ThreadRefusal, SomeStartsRefusedTheThreadsThatStartedShareIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (uint32_t allowed : {1u, 2u}) {
    for (bool in_background : {false, true}) {
      SCOPED_TRACE(std::to_string(allowed) + (in_background ? " started, read in the background" : " started"));
      EXPECT_EXIT(
          {
            refuse_threads_after(allowed);
            list_both_and_exit(in_background);
          },
          ::testing::ExitedWithCode(0), "");
    }
  }
}

// The limit itself, as a user meets it: RLIMIT_NPROC of one process, which
// the user already has.  The superuser is not held to it.
TEST_F(ThreadRefusal, AProcessLimitOfOneStartsNoThreadAndEndsNothing) {
  if (geteuid() == 0) GTEST_SKIP() << "the superuser is not held to RLIMIT_NPROC (the suite runs as nobody too)";
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (bool in_background : {false, true}) {
    SCOPED_TRACE(in_background ? "read in the background" : "read at once");
    EXPECT_EXIT(
        {
          limit_processes_to_one();
          list_both_and_exit(in_background);
        },
        ::testing::ExitedWithCode(0), "");
  }
}

}  // namespace
}  // namespace kivo::test
