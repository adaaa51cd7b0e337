// Undo that keeps its word where others act too, through the whole program:
// what another program changed after the Enter (a name, a mode, a date, a
// description line) is left as it is and counted apart; a file and its
// directory renamed in one Enter go back in reverse order; the changes after
// a /u line of an Enter are journalled; a journal whose last record is torn
// still gives back the records before it; a state directory with little
// room still journals a small Enter; a kivo killed between a change and its
// record leaves that change undoable; another process's journal is not
// this one's to undo.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/headless_backend.h"
#include "console/keys.h"
#include "core/state.h"
#include "dos/journal.h"
#include "support/fixture.h"
#include "support/undo_fixture.h"

namespace kivo::test {
namespace {

namespace fs = std::filesystem;

timespec mtime_of(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mtim;
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

class UndoTrust : public UndoFixture {
 protected:
  std::string screen() const {
    std::string out;
    for (const std::string& r : rows) out += r + "\n";
    return out;
  }
  // Every journal file in the state directory (none of the temporary ones).
  std::vector<std::string> journals() const {
    std::vector<std::string> out;
    if (!fs::exists(state.host("kivo"))) return out;
    for (const auto& e : fs::directory_iterator(state.host("kivo"))) {
      const std::string name = e.path().filename().string();
      if (name.rfind("journal", 0) == 0 && name.find('.') == std::string::npos) out.push_back(e.path().string());
    }
    return out;
  }
};

// The Enter renames beta, hides alpha, dates gamma and describes delta;
// then another program renames omega on, makes alpha writable again, dates
// gamma and edits delta's description.  Nothing of theirs is undone, each
// is told on its line, and the status line counts them apart.
TEST_F(UndoTrust, WhatAnotherProgramChangedSinceIsLeftAndCountedApart) {
  dir.file("descript.ion", "GAMMA.TXT gamma\n");
  run([](HeadlessBackend& b) {
    to_field_right(b, 1);
    b.type("r");  // alpha read-only
    b.push_key(KEY_DOWN);
    b.push_key(KEY_SHIFT_TAB);
    b.push_key(KEY_SHIFT_TAB);
    b.push_key(KEY_SHIFT_TAB);
    b.type("OMEGA");  // beta to omega
    b.push_key(KEY_DOWN);
    to_field_right(b, 6);
    b.push_key(KEY_CTRL_END);
    b.type("kivo's delta");  // delta described
    b.push_key(KEY_DOWN);
    b.push_key(KEY_SHIFT_TAB);
    b.push_key(KEY_SHIFT_TAB);
    b.type("1209");  // gamma dated
    b.push_key(KEY_ENTER);
  });
  ASSERT_TRUE(fs::exists(dir.host("omega.txt"))) << status();
  ASSERT_EQ(mode_of(dir.host("alpha.txt")) & 0222, 0u) << status();
  ASSERT_NE(mtime_of(dir.host("gamma.txt")).tv_sec, 700000000) << status();
  const std::string written = read_bytes(dir.host("descript.ion"));
  ASSERT_NE(written.find("kivo's delta"), std::string::npos) << written;
  // Another program, at once (the same clock tick as the Enter).
  chmod(dir.host("alpha.txt").c_str(), 0604);
  set_nanosecond_mtime(dir.host("gamma.txt"), 800000000, 5);
  std::string edited = written;
  edited.replace(edited.find("kivo's delta"), 12, "their delta");
  dir.file("descript.ion", edited);
  undo_yes();
  // Only the rename is undone; three changes are another program's now.
  EXPECT_NE(status().find("Undone: 1 of 4 changes; 3 changed since"), std::string::npos) << status();
  EXPECT_TRUE(fs::exists(dir.host("beta.txt")));
  EXPECT_EQ(mode_of(dir.host("alpha.txt")), 0604u);
  EXPECT_EQ(mtime_of(dir.host("gamma.txt")).tv_sec, 800000000);
  EXPECT_EQ(read_bytes(dir.host("descript.ion")), edited);
  // alpha, beta, delta, gamma: each left change says so on its line.
  for (int i : {0, 2, 3})
    EXPECT_NE(row(i).find("Left: changed since the Enter"), std::string::npos) << i << row(i);
}

// A renamed file that another program renamed on since: its name is theirs.
TEST_F(UndoTrust, ARenameTakenFurtherByAnotherProgramIsLeft) {
  run([](HeadlessBackend& b) {
    down(b, 1);
    to_name(b);
    b.type("OMEGA");
    b.push_key(KEY_DOWN);
    b.push_key(KEY_HOME);
    b.type("ZETA ");  // delta to zeta
    b.push_key(KEY_ENTER);
  });
  ASSERT_TRUE(fs::exists(dir.host("zeta.txt"))) << status();
  fs::rename(dir.host("omega.txt"), dir.host("theirs.txt"));
  undo_yes();
  EXPECT_NE(status().find("Undone: 1 of 2 changes; 1 changed since"), std::string::npos) << status();
  EXPECT_TRUE(fs::exists(dir.host("theirs.txt")));
  EXPECT_FALSE(fs::exists(dir.host("beta.txt")));
  EXPECT_TRUE(fs::exists(dir.host("delta.txt")));
}

// Two groups: the subdirectory's files first, then the directory holding
// it.  The Enter renames a file inside SUB and then SUB itself.
TEST_F(UndoTrust, AFileAndItsDirectoryRenamedInOneEnterGoBack) {
  dir.file("sub/inner.txt", "inner");
  start_dir = dir.host("sub");
  run([](HeadlessBackend& b) {
    b.type("/a C:\\*.*");
    b.push_key(KEY_ENTER);
    // ., .., inner.txt, then alpha, beta, delta, gamma, SUB.
    down(b, 2);
    to_name(b);
    b.type("OUTER");
    down(b, 5);
    b.push_key(KEY_HOME);
    b.type("DIR2");
    b.push_key(KEY_ENTER);
  });
  ASSERT_TRUE(fs::exists(dir.host("dir2/outer.txt"))) << screen();
  start_dir.clear();
  undo_yes();
  EXPECT_NE(status().find("Undone: 2 change(s)"), std::string::npos) << status();
  EXPECT_EQ(read_bytes(dir.host("sub/inner.txt")), "inner");
  EXPECT_FALSE(fs::exists(dir.host("dir2")));
}

// A /u on the first line of an Enter undoes the Enter before, in another
// directory (the list is not read again), and applies nothing else: the
// rename on the line after it waits, saying so, for the next Enter, which
// is journalled as the last Enter, for the next /u.
TEST_F(UndoTrust, AnUndoLineAppliesNothingElse) {
  dir.file("sub/inner.txt", "inner");
  dir.file("sub/other.txt", "other");
  run([](HeadlessBackend& b) {
    to_name(b);
    b.type("ZETA ");  // alpha to zeta
    b.push_key(KEY_ENTER);
  });
  ASSERT_TRUE(fs::exists(dir.host("zeta.txt"))) << screen();
  start_dir = dir.host("sub");
  run([](HeadlessBackend& b) {
    // ., .., inner.txt, other.txt: /u on inner's line, other to theta.
    down(b, 2);
    b.type("/u");
    b.push_key(KEY_DOWN);
    to_name(b);
    b.type("THETA");
    b.push_key(KEY_ENTER);
    b.push_pause();
    b.type("y");  // the undo's question
  });
  ASSERT_TRUE(fs::exists(dir.host("alpha.txt"))) << screen();
  EXPECT_TRUE(fs::exists(dir.host("sub/other.txt"))) << screen();
  EXPECT_FALSE(fs::exists(dir.host("sub/theta.txt"))) << screen();
  EXPECT_NE(screen().find("Waits for the next Enter: this one was an undo"), std::string::npos) << screen();
  run([](HeadlessBackend& b) {
    down(b, 3);
    to_name(b);
    b.type("THETA");
    b.push_key(KEY_ENTER);
  });
  ASSERT_TRUE(fs::exists(dir.host("sub/theta.txt"))) << screen();
  undo_yes();
  EXPECT_NE(status().find("Undone: 1 change(s)"), std::string::npos) << status();
  EXPECT_TRUE(fs::exists(dir.host("sub/other.txt")));
  EXPECT_FALSE(fs::exists(dir.host("sub/theta.txt")));
}

// A rename refused by an Enter stays pending; a /u typed after it undoes
// that Enter, and the refused rename is not tried again first (it would
// now succeed, and be taken for the last Enter).
TEST_F(UndoTrust, AnUndoAfterARefusedRenameUndoesTheEnterSeen) {
  run([](HeadlessBackend& b) {
    // alpha to BETA (refused: beta is there), beta to ZETA.
    to_name(b);
    b.type("BETA ");
    b.push_key(KEY_DOWN);
    b.push_key(KEY_HOME);
    b.type("ZETA");
    b.push_key(KEY_ENTER);
    b.push_pause();
    b.push_key(KEY_TAB);
    b.push_key(KEY_TAB);
    b.type("/u");
    b.push_key(KEY_ENTER);
    b.push_pause();
    b.type("y");
  });
  EXPECT_NE(status().find("Undone: 1 change(s)"), std::string::npos) << screen();
  EXPECT_TRUE(fs::exists(dir.host("alpha.txt"))) << screen();
  EXPECT_TRUE(fs::exists(dir.host("beta.txt"))) << screen();
  EXPECT_FALSE(fs::exists(dir.host("zeta.txt"))) << screen();
  EXPECT_EQ(read_bytes(dir.host("beta.txt")), "beta.txt");
}

// The records of a journal file: where each begins (after the 8-byte
// header), as a writer frames them: a kind byte, a 32-bit length, the body.
std::vector<size_t> record_offsets(const std::string& bytes) {
  std::vector<size_t> out;
  for (size_t at = 8; at + 5 <= bytes.size() && bytes[at] != 0;) {
    uint32_t length = 0;
    std::memcpy(&length, bytes.data() + at + 1, 4);
    out.push_back(at);
    at += 5 + length;
  }
  return out;
}

// A power cut can leave the last record's head on disk and its body as
// zeros: the renames before it go back, and the status line says the last
// change could not be read.
TEST_F(UndoTrust, ATornLastRecordLeavesTheRecordsBeforeIt) {
  run([](HeadlessBackend& b) {
    to_name(b);
    for (const char* name : {"ZETA ", "ETA  ", "THETA"}) {
      b.push_key(KEY_HOME);
      b.type(name);
      b.push_key(KEY_DOWN);
    }
    b.push_key(KEY_ENTER);
  });
  ASSERT_TRUE(fs::exists(dir.host("theta.txt"))) << screen();
  const std::vector<std::string> files = journals();
  ASSERT_EQ(files.size(), 1u);
  std::string bytes = read_bytes(files[0]);
  const std::vector<size_t> offsets = record_offsets(bytes);
  ASSERT_FALSE(offsets.empty());
  std::fill(bytes.begin() + static_cast<long>(offsets.back()) + 5, bytes.end(), '\0');
  std::ofstream(files[0], std::ios::binary | std::ios::trunc) << bytes;
  undo_yes();
  EXPECT_NE(status().find("Undone: 2 of 2 changes; last change unreadable"), std::string::npos) << status();
  EXPECT_TRUE(fs::exists(dir.host("alpha.txt")));
  EXPECT_TRUE(fs::exists(dir.host("beta.txt")));
  EXPECT_TRUE(fs::exists(dir.host("theta.txt")));
}

// The state directory on a file system with far less than a MiB free: one
// rename's journal fits, so the Enter says nothing and /u undoes it.
TEST_F(UndoTrust, ASmallEnterIsJournalledWithLittleRoom) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  fs::create_directories(state.host("kivo"));
  if (mount("kivo-test", state.host("kivo").c_str(), "tmpfs", 0, "size=256k,mode=0700") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs";
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{state.host("kivo")};
  run([](HeadlessBackend& b) {
    down(b, 1);
    to_name(b);
    b.type("OMEGA");
    b.push_key(KEY_ENTER);
  });
  EXPECT_EQ(status().find("The undo journal cannot be written"), std::string::npos) << status();
  ASSERT_TRUE(fs::exists(dir.host("omega.txt")));
  undo_yes();
  EXPECT_NE(status().find("Undone: 1 change(s)"), std::string::npos) << status();
  EXPECT_TRUE(fs::exists(dir.host("beta.txt")));
}

// A kivo killed between a rename and its record (a child process, killed
// by the seam right after its second rename): both renames that reached
// the disk are undone by the next kivo.
TEST_F(UndoTrust, TheRenameInFlightAtAKillIsUndoable) {
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    static int changes = 0;
    journal_set_change_hook([] {
      if (++changes == 2) raise(SIGKILL);
    });
    run([](HeadlessBackend& b) {
      to_name(b);
      b.type("ZETA ");
      b.push_key(KEY_DOWN);
      b.push_key(KEY_HOME);
      b.type("ETA  ");
      b.push_key(KEY_DOWN);
      b.push_key(KEY_HOME);
      b.type("THETA");
      b.push_key(KEY_ENTER);
    });
    _exit(0);
  }
  int status_word = 0;
  ASSERT_EQ(waitpid(child, &status_word, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status_word) && WTERMSIG(status_word) == SIGKILL) << status_word;
  ASSERT_TRUE(fs::exists(dir.host("zeta.txt")));
  ASSERT_TRUE(fs::exists(dir.host("eta.txt")));
  ASSERT_TRUE(fs::exists(dir.host("delta.txt")));
  undo_yes();
  EXPECT_NE(status().find("Undone: 2 change(s)"), std::string::npos) << status();
  EXPECT_TRUE(fs::exists(dir.host("alpha.txt")));
  EXPECT_TRUE(fs::exists(dir.host("beta.txt")));
}

// A writer killed outright leaves its journal file's modification time
// behind its last records (stores through a shared mapping stamp the file
// only now and then).  Made so by hand here: every change is still undone.
TEST_F(UndoTrust, AJournalFileTimeBehindItsRecordsChangesNothing) {
  run([](HeadlessBackend& b) {
    to_field_right(b, 1);
    b.type("r");  // alpha read-only
    b.push_key(KEY_DOWN);
    b.push_key(KEY_TAB);
    b.type("1209");  // beta dated
    b.push_key(KEY_ENTER);
  });
  ASSERT_EQ(mode_of(dir.host("alpha.txt")) & 0222, 0u) << status();
  const std::vector<std::string> files = journals();
  ASSERT_EQ(files.size(), 1u);
  set_nanosecond_mtime(files[0], 600000000, 0);
  undo_yes();
  EXPECT_NE(status().find("Undone: 2 change(s)"), std::string::npos) << status();
  EXPECT_EQ(mode_of(dir.host("alpha.txt")) & 0200, 0200u);
  EXPECT_EQ(mtime_of(dir.host("beta.txt")).tv_sec, 700000000);
  EXPECT_EQ(mtime_of(dir.host("beta.txt")).tv_nsec, 123456789);
}

// The release before kept one journal, "journal", in version 1: a kivo
// that has made no Enter takes it over and undoes it.
TEST_F(UndoTrust, AJournalOfTheReleaseBeforeIsUndone) {
  run([](HeadlessBackend& b) {
    down(b, 1);
    to_name(b);
    b.type("OMEGA");
    b.push_key(KEY_ENTER);
  });
  const std::vector<std::string> files = journals();
  ASSERT_EQ(files.size(), 1u);
  const std::string bytes = read_bytes(files[0]);
  const JournalParse parsed = parse_journal(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ASSERT_EQ(parsed.error, JournalError::NONE);
  std::string old = JOURNAL_MAGIC_V1;
  for (const JournalRecord& r : parsed.records) {
    JournalRecord v1 = r;
    if (r.kind == JournalKind::RENAME) v1.inode = r.outcome.inode;
    old += encode_journal_record_v1(v1);
  }
  fs::remove(files[0]);
  std::ofstream(state.host("kivo/journal"), std::ios::binary) << old;
  chmod(state.host("kivo/journal").c_str(), 0600);
  // Written a while after the Enter, as that release's journal was.
  set_nanosecond_mtime(state.host("kivo/journal"), time(nullptr) + 5, 0);
  undo_yes();
  EXPECT_NE(status().find("Undone: 1 change(s)"), std::string::npos) << status();
  EXPECT_TRUE(fs::exists(dir.host("beta.txt")));
  EXPECT_FALSE(fs::exists(dir.host("omega.txt")));
  EXPECT_TRUE(journals().empty());
}

// A journal made here as though another kivo, gone now (another boot),
// had written it: its Enter renamed from to to in directory path.
void orphan_journal(const std::string& file, const std::string& path, const std::string& from,
                    const std::string& to, int64_t began) {
  struct stat dir_st {};
  struct stat file_st {};
  ASSERT_EQ(stat(path.c_str(), &dir_st), 0);
  ASSERT_EQ(lstat((path + "/" + to).c_str(), &file_st), 0);
  JournalOwner owner;
  owner.pid = 1;
  owner.boot_id = "a boot long gone";
  owner.began = began;
  JournalRecord directory;
  directory.kind = JournalKind::DIRECTORY;
  directory.device = dir_st.st_dev;
  directory.inode = dir_st.st_ino;
  directory.path = path;
  JournalRecord rename;
  rename.kind = JournalKind::RENAME;
  rename.inode = file_st.st_ino;
  rename.outcome.inode = file_st.st_ino;
  rename.path = from;
  rename.new_name = to;
  std::ofstream(file, std::ios::binary) << JOURNAL_MAGIC << encode_journal_owner(owner)
                                        << encode_journal_record(directory) << encode_journal_record(rename);
  chmod(file.c_str(), 0600);
}

// Journals of kivos gone: one older than a month is removed when /u looks;
// of two others, the one of the directory shown is taken over even though
// the other's Enter is later, and the other stays for a kivo there.
TEST_F(UndoTrust, AKivoGoneLeavesItsJournalToTheNextOneThere) {
  dir.file("sub/inner.txt", "inner");
  fs::rename(dir.host("alpha.txt"), dir.host("omega.txt"));
  fs::rename(dir.host("sub/inner.txt"), dir.host("sub/outer.txt"));
  fs::rename(dir.host("beta.txt"), dir.host("zeta.txt"));
  fs::create_directories(state.host("kivo"));
  chmod(state.host("kivo").c_str(), 0700);
  const int64_t now = static_cast<int64_t>(time(nullptr)) * 1000000000LL;
  const int64_t day = 24LL * 3600 * 1000000000LL;
  orphan_journal(state.host("kivo/journal-11-1"), dir.path(), "alpha.txt", "omega.txt", now - day);
  orphan_journal(state.host("kivo/journal-12-1"), dir.host("sub"), "inner.txt", "outer.txt", now);
  orphan_journal(state.host("kivo/journal-13-1"), dir.path(), "beta.txt", "zeta.txt", now - 40 * day);
  undo_yes();
  EXPECT_NE(status().find("Undone: 1 change(s)"), std::string::npos) << status();
  EXPECT_TRUE(fs::exists(dir.host("alpha.txt")));
  EXPECT_TRUE(fs::exists(dir.host("sub/outer.txt")));
  EXPECT_TRUE(fs::exists(state.host("kivo/journal-12-1")));
  EXPECT_FALSE(fs::exists(state.host("kivo/journal-13-1")));
  EXPECT_TRUE(fs::exists(dir.host("zeta.txt")));
}

// A kivo gone whose Enter changed only a directory this list does not show
// leaves its journal alone: /u here says so and touches nothing there.
TEST_F(UndoTrust, AJournalOfADirectoryNotShownIsNotTakenOver) {
  dir.file("sub/inner.txt", "inner");
  fs::rename(dir.host("sub/inner.txt"), dir.host("sub/outer.txt"));
  fs::create_directories(state.host("kivo"));
  chmod(state.host("kivo").c_str(), 0700);
  const int64_t now = static_cast<int64_t>(time(nullptr)) * 1000000000LL;
  orphan_journal(state.host("kivo/journal-12-1"), dir.host("sub"), "inner.txt", "outer.txt", now);
  undo_unasked();
  EXPECT_NE(status().find("Nothing to undo here: the last Enter was elsewhere"), std::string::npos) << status();
  EXPECT_TRUE(fs::exists(dir.host("sub/outer.txt")));
  EXPECT_TRUE(fs::exists(state.host("kivo/journal-12-1")));
  // A kivo that lists that directory takes it over.
  start_dir = dir.host("sub");
  undo_yes();
  EXPECT_NE(status().find("Undone: 1 change(s)"), std::string::npos) << status();
  EXPECT_TRUE(fs::exists(dir.host("sub/inner.txt")));
}

}  // namespace
}  // namespace kivo::test
