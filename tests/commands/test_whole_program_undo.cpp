// Undoing the last Enter through the whole program on a real directory.
// A table of Enters (renames of DOS, long and not-UTF-8 names, attributes
// with and without a file server's binary record, read-only, dates with
// nanoseconds, descriptions added, edited and removed, a mix with a shell
// command), each followed by /u and y: the directory is then byte for byte
// what it was before the Enter (names, modes, user.DOSATTRIB, modification
// times, every file's bytes).  Then the refusals, each across a new start of
// kivo, as after a crash: an old name taken since, a renamed file replaced
// by another, DESCRIPT.ION changed by another program (only kivo's lines go
// back), a directory that is not the journal's any more, a journal that is
// not one; n changes nothing; a second /u finds nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <sys/xattr.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "core/state.h"
#include "dos/journal.h"
#include "console/console.h"
#include "console/headless_backend.h"
#include "console/keys.h"
#include "support/fixture.h"
#include "support/undo_fixture.h"

namespace kivo::test {
namespace {

namespace fs = std::filesystem;

// Every entry of a directory: kind, mode, size, modification time to the
// nanosecond, the whole user.DOSATTRIB value, and the bytes of a file.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const std::string& root) {
  Snapshot view;
  for (const fs::directory_entry& e : fs::directory_iterator(root)) {
    const std::string path = e.path().string();
    struct stat st {};
    lstat(path.c_str(), &st);
    char value[512];
    const ssize_t n = lgetxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value);
    std::ostringstream line;
    line << std::oct << st.st_mode << std::dec << " " << st.st_size << " " << st.st_mtim.tv_sec << "."
         << st.st_mtim.tv_nsec << " [" << (n >= 0 ? std::string(value, static_cast<size_t>(n)) : "none") << "] ";
    if (S_ISREG(st.st_mode)) line << read_bytes(path);
    view[e.path().filename().string()] = line.str();
  }
  return view;
}

// A version 4 record as a file server writes it: the text, NUL, version and
// level, padding, then valid flags, attrib, itime and create time.
std::string samba_v4_record() {
  std::string v("0x20\0", 5);
  v.push_back('\0');  // to a 2-byte boundary
  v += std::string("\x04\x00\x04\x00", 4);
  v += std::string(2, '\0');  // to a 4-byte boundary
  v += std::string("\x0F\x00\x00\x00", 4);
  v += std::string("\x20\x00\x00\x00", 4);
  v += std::string("\x11\x22\x33\x44\x55\x66\x77\x01", 8);
  v += std::string("\x99\x88\x77\x66\x55\x44\x33\x01", 8);
  return v;
}

class UndoProgram : public UndoFixture {
 protected:
  void SetUp() override {
    UndoFixture::SetUp();
    tools.file("shell.sh", "#!/bin/sh\nprintf '%s\\n' \"$2\" >> '" + tools.host("shell.log") + "'\n");
    chmod(tools.host("shell.sh").c_str(), 0755);
    shell = tools.host("shell.sh");
  }

  // This process's journal: one kivo, started again and again.
  std::string journal() const {
    ScopedEnv state_home("XDG_STATE_HOME", state.path());
    return journal_path();
  }
};

// From the command field: the extension, left of it.
void to_extension(HeadlessBackend& b) { b.push_key(KEY_SHIFT_TAB); }

void rename_beta_to_omega(HeadlessBackend& b) {
  down(b, 1);
  to_name(b);
  b.type("OMEGA");
  b.push_key(KEY_ENTER);
}

struct EnterCase {
  const char* name;
  std::function<void(const FixtureDir&)> prepare;
  std::function<void(HeadlessBackend&)> keys;  // the edits and Enter
  const char* status;                          // what the undo says
};

const std::vector<EnterCase>& enter_cases() {
  static const std::vector<EnterCase> cases = {
      {"one rename", nullptr,
       [](HeadlessBackend& b) {
         down(b, 1);
         to_name(b);
         b.type("OMEGA");
         b.push_key(KEY_ENTER);
       },
       // No description anywhere: no DESCRIPT.ION is written.
       "Undone: 1 change(s)"},
      {"renames of a long and a not-UTF-8 name, and a chain",
       [](const FixtureDir& d) {
         d.file("My Long File Name.txt", "long");
         d.file("caf\xE9 \xFF.txt", "latin-1");
         set_nanosecond_mtime(d.host("My Long File Name.txt"), 800000000, 1);
       },
       [](HeadlessBackend& b) {
         // Host order: "My Long ...", alpha, beta, caf\xE9, delta, gamma.
         to_extension(b);
         b.type("BAK");
         down(b, 3);
         b.push_key(KEY_HOME);
         b.type("DOC");
         // alpha to ZETA, then beta to ALPHA: only the walk's order makes it.
         b.push_key(KEY_SHIFT_TAB);
         b.push_key(KEY_UP);
         b.push_key(KEY_UP);
         b.push_key(KEY_HOME);
         b.type("ZETA ");
         b.push_key(KEY_DOWN);
         b.push_key(KEY_HOME);
         b.type("ALPHA");
         b.push_key(KEY_ENTER);
       },
       "Undone: 4 change(s)"},
      {"attributes where none were stored", nullptr,
       [](HeadlessBackend& b) {
         to_field_right(b, 1);
         b.type("hs");
         b.push_key(KEY_ENTER);
       },
       "Undone: 1 change(s)"},
      {"attributes over a file server's record, and read-only",
       [](const FixtureDir& d) {
         const std::string v = samba_v4_record();
         ASSERT_EQ(setxattr(d.host("alpha.txt").c_str(), "user.DOSATTRIB", v.data(), v.size(), 0), 0);
         chmod(d.host("beta.txt").c_str(), 0640);
       },
       [](HeadlessBackend& b) {
         to_field_right(b, 1);
         b.type("h");
         b.push_key(KEY_DOWN);
         b.type("r");
         b.push_key(KEY_ENTER);
       },
       "Undone: 2 change(s)"},
      {"date and time of a file with nanoseconds", nullptr,
       [](HeadlessBackend& b) {
         to_field_right(b, 2);
         b.type("1209");
         b.push_key(KEY_DOWN);
         b.push_key(KEY_TAB);
         b.type("1730");
         b.push_key(KEY_ENTER);
       },
       "Undone: 2 change(s)"},
      {"descriptions added, edited and removed in a read-only DESCRIPT.ION",
       [](const FixtureDir& d) {
         d.file("descript.ion", "BETA.TXT old beta\r\nGAMMA.TXT gamma goes\r\nOTHER.TXT a line of no file\r\n");
         // Hidden and read-only: the undo sets the stored value before the
         // mode that forbids it.
         ASSERT_EQ(setxattr(d.host("descript.ion").c_str(), "user.DOSATTRIB", "0x3", 4, 0), 0);
         chmod(d.host("descript.ion").c_str(), 0444);
         set_nanosecond_mtime(d.host("descript.ion"), 900000000, 42);
       },
       [](HeadlessBackend& b) {
         to_field_right(b, 4);
         b.type("new alpha");
         b.push_key(KEY_DOWN);
         b.push_key(KEY_CTRL_END);
         b.type("edited beta");
         b.push_key(KEY_DOWN);
         b.push_key(KEY_DOWN);
         b.push_key(KEY_CTRL_END);
         b.push_key(KEY_ENTER);
       },
       "Undone: 1 change(s)"},
      {"a mix with a shell command", nullptr,
       [](HeadlessBackend& b) {
         b.type("echo /");
         b.push_key(KEY_DOWN);
         to_name(b);
         b.type("OMEGA");
         b.push_key(KEY_ENTER);
       },
       "Undone: 1 change(s); 1 command(s) were not"},
  };
  return cases;
}

TEST_F(UndoProgram, EachEnterIsUndoneByteForByte) {
  for (const EnterCase& c : enter_cases()) {
    SCOPED_TRACE(c.name);
    // Each case on the four files of SetUp alone.
    for (const auto& e : fs::directory_iterator(dir.path())) fs::remove_all(e.path());
    SetUp();
    if (c.prepare) c.prepare(dir);
    const Snapshot before = snapshot(dir.path());
    run(c.keys);
    ASSERT_NE(snapshot(dir.path()), before) << "the Enter changed nothing";
    undo_yes();
    EXPECT_NE(status().find(c.status), std::string::npos) << status() << "\n" << row(0) << "\n" << row(1);
    EXPECT_EQ(snapshot(dir.path()), before);
    EXPECT_FALSE(fs::exists(journal()));
    // Consumed: a second /u has nothing left (and asks nothing).
    undo_unasked();
    EXPECT_NE(status().find("Nothing to undo"), std::string::npos) << status();
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// The long-name view renames host names as typed: a UTF-8 name and one with
// a byte that is not UTF-8 become long names of blanks and a comma, and go
// back byte for byte.
TEST_F(UndoProgram, LongNameRenamesGoBackByteForByte) {
  dir.file("caf\xC3\xA9 r\xC3\xA9sum\xC3\xA9.txt", "utf-8");
  dir.file("bad \xFF name.txt", "latin-1");
  tools.file("test.pro", "alter name allow\noption nohold\noption longnames\ndefine f12 = [Undo] /u\n");
  const Snapshot before = snapshot(dir.path());
  run([](HeadlessBackend& b) {
    // Host order: alpha, bad \xFF name, beta, caf\xC3\xA9 ..., delta, gamma.
    down(b, 1);
    b.push_key(KEY_SHIFT_TAB);
    b.push_key(KEY_HOME);
    b.push_key(KEY_CTRL_END);
    b.type("A long name, renamed.txt");
    down(b, 2);
    b.push_key(KEY_HOME);
    b.push_key(KEY_CTRL_END);
    b.type("x.txt");
    b.push_key(KEY_ENTER);
  });
  EXPECT_TRUE(fs::exists(dir.host("A long name, renamed.txt")));
  EXPECT_TRUE(fs::exists(dir.host("x.txt")));
  undo_yes();
  EXPECT_NE(status().find("Undone: 2 change(s)"), std::string::npos) << status();
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST_F(UndoProgram, TypedInTheCommandFieldAndAnsweredNo) {
  const Snapshot before = snapshot(dir.path());
  run([](HeadlessBackend& b) {
    down(b, 1);
    to_name(b);
    b.type("OMEGA");
    b.push_key(KEY_ENTER);
  });
  const Snapshot renamed = snapshot(dir.path());
  struct stat st {};
  ASSERT_EQ(stat(journal().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The prompt says how many; keys other than y and n are swallowed.
  run([&](HeadlessBackend& b) {
    b.type("/u");
    b.push_key(KEY_ENTER);
    // Each read by the prompt flushes what was typed ahead of it.
    for (const char* key : {"q", "x", "n"}) {
      b.type(key);
      b.push_pause();
    }
  });
  EXPECT_EQ(snapshot(dir.path()), renamed);
  run([](HeadlessBackend& b) {
    b.type("/u");
    b.push_key(KEY_ENTER);
    b.type("Y");
  });
  EXPECT_EQ(snapshot(dir.path()), before);
  EXPECT_NE(status().find("Undone: 1 change(s)"), std::string::npos) << status();
}

// Every screen the program shows, kept as text.
class RecordingBackend : public HeadlessBackend {
 public:
  using HeadlessBackend::HeadlessBackend;
  std::string shown;
  void present(const ConsoleState& state, const uint16_t* cells) override {
    HeadlessBackend::present(state, cells);
    for (int r = 0; r < console.rows; ++r) shown += row_text(r) + "\n";
  }
};

TEST_F(UndoProgram, ThePromptSaysHowMany) {
  run([](HeadlessBackend& b) {
    to_field_right(b, 1);
    b.type("h");
    b.push_key(KEY_DOWN);
    b.type("h");
    b.push_key(KEY_ENTER);
  });
  RecordingBackend backend{132, 25};
  backend.push_key(KEY_F12);
  backend.push_pause();
  backend.type("n");
  ScopedEnv drives("KIVO_DRIVES", "C=" + dir.path());
  ScopedEnv config("XDG_CONFIG_HOME", tools.host("config"));
  ScopedEnv state_home("XDG_STATE_HOME", state.path());
  ScopedCwd cwd(dir.path());
  run_headless(backend, {"-q", "-p" + tools.host("test.pro")});
  EXPECT_NE(backend.shown.find("Undo 2 change(s) of the last Enter ? [ Yes or No ]"), std::string::npos);
  EXPECT_TRUE(fs::exists(journal()));
}

TEST_F(UndoProgram, AnOldNameTakenSinceIsLeftUntilItIsFree) {
  const Snapshot before = snapshot(dir.path());
  run([](HeadlessBackend& b) {
    down(b, 1);
    to_name(b);
    b.type("OMEGA");
    b.push_key(KEY_ENTER);
  });
  dir.file("beta.txt", "someone else's");
  undo_yes();
  EXPECT_NE(status().find("Undone: 0 change(s); 1 left as they were"), std::string::npos) << status();
  EXPECT_EQ(read_bytes(dir.host("beta.txt")), "someone else's");
  EXPECT_EQ(read_bytes(dir.host("omega.txt")), "beta.txt");
  // OMEGA is listed after GAMMA: alpha, beta, delta, gamma, omega.
  EXPECT_NE(row(4).find("Access Denied"), std::string::npos) << row(4);
  // The way cleared, a second /u puts the name back.
  fs::remove(dir.host("beta.txt"));
  undo_yes();
  EXPECT_NE(status().find("Undone: 1 change(s)"), std::string::npos) << status();
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST_F(UndoProgram, ARenamedFileReplacedSinceKeepsItsName) {
  run([](HeadlessBackend& b) {
    down(b, 1);
    to_name(b);
    b.type("OMEGA");
    b.push_key(KEY_ENTER);
  });
  // Another file takes the new name (a new inode).
  dir.file("omega.new", "a stranger");
  fs::rename(dir.host("omega.new"), dir.host("omega.txt"));
  undo_yes();
  EXPECT_NE(status().find("Undone: 0 of 1 changes; 1 changed since"), std::string::npos) << status();
  EXPECT_FALSE(fs::exists(dir.host("beta.txt")));
  EXPECT_EQ(read_bytes(dir.host("omega.txt")), "a stranger");
  // alpha, delta, gamma, omega.
  EXPECT_NE(row(3).find("Target Missing Or Invalid"), std::string::npos) << row(3);
}

// Waits until a change made now is stamped later than the journal was
// written (the file system's clock moves in ticks): what the test does
// next is then plainly after the Enter.
void wait_past(const std::string& journal, const std::string& probe) {
  struct stat written {};
  ASSERT_EQ(stat(journal.c_str(), &written), 0);
  for (int i = 0; i < 5000; ++i) {
    std::ofstream(probe) << i;
    struct stat now {};
    ASSERT_EQ(stat(probe.c_str(), &now), 0);
    if (now.st_ctim.tv_sec > written.st_mtim.tv_sec ||
        (now.st_ctim.tv_sec == written.st_mtim.tv_sec && now.st_ctim.tv_nsec > written.st_mtim.tv_nsec)) {
      fs::remove(probe);
      return;
    }
    usleep(1000);
  }
  FAIL() << "the clock did not move";
}

TEST_F(UndoProgram, ANewFileThatWasGivenTheRenamedFilesInodeIsRefused) {
  run([](HeadlessBackend& b) {
    down(b, 1);
    to_name(b);
    b.type("OMEGA");
    b.push_key(KEY_ENTER);
  });
  // omega.txt deleted and another file made under its name that the file
  // system gave the same inode number: the journal is made to name the new
  // file's inode, as when the number is reused.
  wait_past(journal(), tools.host("probe"));
  fs::remove(dir.host("omega.txt"));
  dir.file("omega.txt", "a stranger");
  struct stat st {};
  ASSERT_EQ(stat(dir.host("omega.txt").c_str(), &st), 0);
  const std::string bytes = read_bytes(journal());
  JournalParse parsed = parse_journal(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  ASSERT_EQ(parsed.error, JournalError::NONE);
  // Only a birth time tells the two files apart.
  struct statx sx {};
  if (statx(AT_FDCWD, dir.host("omega.txt").c_str(), 0, STATX_BTIME, &sx) != 0 || (sx.stx_mask & STATX_BTIME) == 0)
    GTEST_SKIP() << "the file system keeps no birth time";
  std::string forged = std::string(JOURNAL_MAGIC) + encode_journal_owner(parsed.owner);
  int renames = 0;
  for (JournalRecord& r : parsed.records) {
    if (r.kind == JournalKind::RENAME) {
      r.inode = st.st_ino;
      r.outcome.inode = st.st_ino;
      ++renames;
    }
    forged += encode_journal_record(r);
  }
  ASSERT_EQ(renames, 1);
  std::ofstream(journal(), std::ios::binary | std::ios::trunc) << forged;
  undo_yes();
  EXPECT_NE(status().find("Undone: 0 of 1 changes; 1 changed since"), std::string::npos) << status();
  EXPECT_FALSE(fs::exists(dir.host("beta.txt")));
  EXPECT_EQ(read_bytes(dir.host("omega.txt")), "a stranger");
  EXPECT_NE(row(3).find("Target Missing Or Invalid"), std::string::npos) << row(3);
}

TEST_F(UndoProgram, AModeOrTimeChangedSinceKivoSetItIsLeft) {
  chmod(dir.host("alpha.txt").c_str(), 0644);
  run([](HeadlessBackend& b) {
    to_field_right(b, 1);
    b.type("r");
    b.push_key(KEY_DOWN);
    b.push_key(KEY_TAB);
    b.type("1209");
    b.push_key(KEY_ENTER);
  });
  struct stat st {};
  ASSERT_EQ(stat(dir.host("alpha.txt").c_str(), &st), 0);
  ASSERT_EQ(st.st_mode & 0222, 0u) << "the Enter made alpha.txt read-only";
  wait_past(journal(), tools.host("probe"));
  // The user makes alpha.txt writable again by hand, after the Enter;
  // beta.txt's date is left as kivo set it.
  chmod(dir.host("alpha.txt").c_str(), 0600);
  undo_yes();
  EXPECT_NE(status().find("Undone: 1 of 2 changes; 1 changed since"), std::string::npos) << status();
  ASSERT_EQ(stat(dir.host("alpha.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  ASSERT_EQ(stat(dir.host("beta.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mtim.tv_sec, 700000000);
  EXPECT_NE(row(0).find("Left: changed since the Enter"), std::string::npos) << row(0);
}

TEST_F(UndoProgram, ADescriptionFileChangedSinceGetsOnlyKivosLinesBack) {
  dir.file("descript.ion", "ALPHA.TXT alpha\nGAMMA.TXT gamma\n");
  run([](HeadlessBackend& b) {
    to_field_right(b, 4);
    b.push_key(KEY_CTRL_END);
    b.type("kivo's alpha");
    b.push_key(KEY_DOWN);
    b.push_key(KEY_CTRL_END);
    b.type("kivo's beta");
    b.push_key(KEY_ENTER);
  });
  const std::string written = read_bytes(dir.host("descript.ion"));
  ASSERT_NE(written.find("kivo's beta"), std::string::npos) << written;
  // Another program edits gamma's line and adds one.
  std::string edited = written;
  edited.replace(edited.find("GAMMA.TXT gamma"), 15, "GAMMA.TXT gamma edited elsewhere");
  edited += "ZETA.TXT added elsewhere\n";
  dir.file("descript.ion", edited);
  undo_yes();
  EXPECT_NE(status().find("Undone: 1 change(s)"), std::string::npos) << status();
  EXPECT_EQ(read_bytes(dir.host("descript.ion")),
            "ALPHA.TXT alpha\nGAMMA.TXT gamma edited elsewhere\nZETA.TXT added elsewhere\n");
}

TEST_F(UndoProgram, AJournalOfAnotherDirectoryIsRefused) {
  FixtureDir elsewhere;
  run([](HeadlessBackend& b) {
    down(b, 1);
    to_name(b);
    b.type("OMEGA");
    b.push_key(KEY_ENTER);
  });
  // The directory moved away and another stands at its path.
  const std::string moved = elsewhere.host("moved");
  fs::rename(dir.path(), moved);
  fs::create_directory(dir.path());
  for (const auto& e : fs::directory_iterator(moved)) fs::copy(e.path(), dir.host(e.path().filename().string()));
  const Snapshot copy = snapshot(moved);
  undo_unasked();
  EXPECT_NE(status().find("Undo refused: the files are not those of the last Enter"), std::string::npos)
      << status();
  EXPECT_TRUE(fs::exists(dir.host("omega.txt")));
  EXPECT_EQ(snapshot(moved), copy);
  EXPECT_TRUE(fs::exists(journal()));
}

TEST_F(UndoProgram, AFileThatIsNoJournalIsRefused) {
  fs::create_directories(state.host("kivo"));
  const Snapshot before = snapshot(dir.path());
  for (const std::string& bytes : {std::string("not a journal"), std::string("KIVOJNL1Q\1\0\0\0x", 14)}) {
    std::ofstream(journal(), std::ios::binary) << bytes;
    chmod(journal().c_str(), 0600);
    undo_unasked();
    EXPECT_NE(status().find("Undo refused: its journal cannot be read"), std::string::npos) << status();
    EXPECT_EQ(snapshot(dir.path()), before);
  }
}

// A journal another user could have put there is refused before anything
// is read from it: a link, a file others can read or write, one in a
// directory others can write.  Each case is made from a real journal.
TEST_F(UndoProgram, AJournalThatIsNotTheUsersPrivateFileIsRefused) {
  const Snapshot before = snapshot(dir.path());
  run(rename_beta_to_omega);
  const Snapshot renamed = snapshot(dir.path());
  const std::string saved = tools.host("journal.saved");
  fs::copy_file(journal(), saved);
  struct Case {
    const char* name;
    std::function<void()> make;
  };
  const std::vector<Case> cases = {
      {"a link to a journal",
       [&] {
         fs::copy_file(saved, tools.host("elsewhere"), fs::copy_options::overwrite_existing);
         chmod(tools.host("elsewhere").c_str(), 0600);
         fs::remove(journal());
         fs::create_symlink(tools.host("elsewhere"), journal());
       }},
      {"a journal others can read", [&] { chmod(journal().c_str(), 0644); }},
      {"a journal others can write", [&] { chmod(journal().c_str(), 0622); }},
      {"a directory others can write", [&] { chmod(state.host("kivo").c_str(), 0777); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(journal());
    fs::copy_file(saved, journal());
    chmod(journal().c_str(), 0600);
    chmod(state.host("kivo").c_str(), 0700);
    c.make();
    undo_unasked();
    EXPECT_NE(status().find("Undo refused: its journal or its directory is not the user's own"), std::string::npos)
        << status();
    EXPECT_EQ(snapshot(dir.path()), renamed);
  }
  // Put right, the same journal is undone.
  fs::remove(journal());
  fs::copy_file(saved, journal());
  chmod(journal().c_str(), 0600);
  chmod(state.host("kivo").c_str(), 0700);
  undo_yes();
  EXPECT_NE(status().find("Undone: 1 change(s)"), std::string::npos) << status();
  EXPECT_EQ(snapshot(dir.path()), before);
}

TEST_F(UndoProgram, AnEnterDoesNotRecordIntoADirectoryOthersCanWrite) {
  run(rename_beta_to_omega);
  chmod(state.host("kivo").c_str(), 0777);
  run([](HeadlessBackend& b) {
    to_name(b);
    b.type("ZETAX");
    b.push_key(KEY_ENTER);
  });
  EXPECT_NE(status().find("The undo journal cannot be written"), std::string::npos) << status();
  EXPECT_TRUE(fs::exists(dir.host("zetax.txt")));
}

TEST_F(UndoProgram, AnotherLevelOfTheDirectoryIsReadAgain) {
  run([](HeadlessBackend& b) {
    down(b, 1);
    to_name(b);
    b.type("OMEGA");
    b.push_key(KEY_ENTER);
  });
  // Level 1 over the same directory; undo there, then back to level 0.
  run([](HeadlessBackend& b) {
    b.type("/l *.*");
    b.push_key(KEY_ENTER);
    b.push_key(KEY_F12);
    b.type("y");
    b.push_pause();
    b.type("/q");
    b.push_key(KEY_ENTER);
  });
  EXPECT_NE(status().find("Level 0"), std::string::npos) << status();
  EXPECT_EQ(row(1).substr(3, 8), "BETA    ") << row(1);
  EXPECT_TRUE(fs::exists(dir.host("beta.txt")));
}

// A directory made immutable (root only, and a file system that has the
// flag): nothing in it can be added, renamed or removed, but its files can
// still be written.  Undone when the test ends, whatever it found.
class Immutable {
 public:
  explicit Immutable(std::string path) : path_(std::move(path)) {
    if (geteuid() != 0) return;
    set_ = std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0;
  }
  ~Immutable() { lift(); }
  Immutable(const Immutable&) = delete;
  Immutable& operator=(const Immutable&) = delete;
  bool set() const { return set_; }
  void lift() {
    if (set_ && std::system(("chattr -i '" + path_ + "'").c_str()) == 0) set_ = false;
  }

 private:
  std::string path_;
  bool set_ = false;
};

TEST_F(UndoProgram, AnEnterTheJournalCannotHoldIsToldAndNotTakenForTheOneBefore) {
  run(rename_beta_to_omega);
  ASSERT_TRUE(fs::exists(journal()));
  Immutable frozen(state.host("kivo"));
  if (!frozen.set()) GTEST_SKIP() << "needs root and chattr +i";
  // alpha to ZETAX: its journal cannot be made in the state directory.
  run([](HeadlessBackend& b) {
    to_name(b);
    b.type("ZETAX");
    b.push_key(KEY_ENTER);
  });
  EXPECT_NE(status().find("The undo journal cannot be written"), std::string::npos) << status();
  EXPECT_TRUE(fs::exists(dir.host("zetax.txt")));
  // The old journal is the last Enter's no more: /u leaves the first
  // Enter's rename alone.
  undo_unasked();
  EXPECT_NE(status().find("Nothing to undo"), std::string::npos) << status();
  EXPECT_TRUE(fs::exists(dir.host("omega.txt")));
  EXPECT_FALSE(fs::exists(dir.host("beta.txt")));
}

// Neither removed nor emptied (the journal itself immutable too), the old
// journal is distrusted: /u refuses it.  The next Enter that can record
// again is undone as usual.
TEST_F(UndoProgram, AJournalThatCannotBeDiscardedIsRefusedUntilTheNextOne) {
  run(rename_beta_to_omega);
  {
    Immutable file(journal());
    Immutable frozen(state.host("kivo"));
    if (!file.set() || !frozen.set()) GTEST_SKIP() << "needs root and chattr +i";
    // Both Enters in one run: the distrust is the process's.
    run([](HeadlessBackend& b) {
      to_name(b);
      b.type("ZETAX");
      b.push_key(KEY_ENTER);
      b.push_key(KEY_F12);
    });
    EXPECT_NE(status().find("Undo refused: its journal cannot be read"), std::string::npos) << status();
    EXPECT_TRUE(fs::exists(dir.host("omega.txt")));
    EXPECT_TRUE(fs::exists(dir.host("zetax.txt")));
  }
  run([](HeadlessBackend& b) {
    // delta, gamma, omega, zetax: gamma to GAMMB.
    b.push_key(KEY_DOWN);
    to_name(b);
    b.type("GAMMB");
    b.push_key(KEY_ENTER);
    b.push_key(KEY_F12);
    b.type("y");
  });
  EXPECT_NE(status().find("Undone: 1 change(s)"), std::string::npos) << status();
  EXPECT_TRUE(fs::exists(dir.host("gamma.txt")));
  EXPECT_FALSE(fs::exists(dir.host("gammb.txt")));
  EXPECT_TRUE(fs::exists(dir.host("omega.txt")));
}

TEST_F(UndoProgram, AnUndoWhoseJournalCannotBeUpdatedOffersNothingAgain) {
  run(rename_beta_to_omega);
  Immutable frozen(state.host("kivo"));
  if (!frozen.set()) GTEST_SKIP() << "needs root and chattr +i";
  undo_yes();
  EXPECT_NE(status().find("Undone: 1 change(s); its journal cannot be updated"), std::string::npos) << status();
  EXPECT_TRUE(fs::exists(dir.host("beta.txt")));
  // The user renames it again by hand: a second /u must not touch it.
  fs::rename(dir.host("beta.txt"), dir.host("omega.txt"));
  undo_unasked();
  EXPECT_NE(status().find("Nothing to undo"), std::string::npos) << status();
  EXPECT_TRUE(fs::exists(dir.host("omega.txt")));
}

TEST_F(UndoProgram, AnEnterWhoseOnlyChangeIsRefusedKeepsTheJournalBefore) {
  run(rename_beta_to_omega);
  {
    Immutable frozen(dir.path());
    if (!frozen.set()) GTEST_SKIP() << "needs root and chattr +i";
    run([](HeadlessBackend& b) {
      to_name(b);
      b.type("ZETAX");
      b.push_key(KEY_ENTER);
    });
    ASSERT_TRUE(fs::exists(dir.host("alpha.txt")));
    ASSERT_FALSE(fs::exists(dir.host("zetax.txt")));
  }
  undo_yes();
  EXPECT_NE(status().find("Undone: 1 change(s)"), std::string::npos) << status();
  EXPECT_TRUE(fs::exists(dir.host("beta.txt")));
  EXPECT_FALSE(fs::exists(dir.host("omega.txt")));
}

// The state directory on a file system with room for the journal's first
// MiB and little more, and a DESCRIPT.ION larger than that (its lines of no
// file go when it is written): the rename's record stands, that of the
// description file cannot be made.  kivo goes on, says so, and /u puts
// back what was recorded and says the journal is incomplete.
TEST_F(UndoProgram, AJournalThatRunsOutOfRoomIsMarkedIncomplete) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  fs::create_directories(state.host("kivo"));
  if (mount("kivo-test", state.host("kivo").c_str(), "tmpfs", 0, "size=1088k,mode=0700") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs";
  struct Unmount {
    std::string path;
    ~Unmount() { umount2(path.c_str(), MNT_DETACH); }
  } unmount{state.host("kivo")};
  std::string lines;
  for (int i = 0; i < 40000; ++i) lines += "F" + std::to_string(100000 + i) + ".TXT line of no file here\r\n";
  dir.file("descript.ion", lines);
  run([](HeadlessBackend& b) {
    down(b, 1);
    to_name(b);
    b.type("OMEGA");
    b.push_key(KEY_UP);
    // From the name field to the description.
    to_field_right(b, 6);
    b.type("new alpha");
    b.push_key(KEY_ENTER);
  });
  EXPECT_NE(status().find("The undo journal cannot be written"), std::string::npos) << status();
  ASSERT_TRUE(fs::exists(dir.host("omega.txt")));
  ASSERT_NE(read_bytes(dir.host("descript.ion")).find("new alpha"), std::string::npos);
  undo_yes();
  EXPECT_NE(status().find("Undone: 1 change(s), 0 left; the journal of that Enter is incomplete"),
            std::string::npos)
      << status();
  EXPECT_TRUE(fs::exists(dir.host("beta.txt")));
}

TEST_F(UndoProgram, WithNoJournalThereIsNothingToUndo) {
  run([](HeadlessBackend& b) {
    b.type("/u");
    b.push_key(KEY_ENTER);
  });
  EXPECT_NE(status().find("Nothing to undo"), std::string::npos) << status();
}

}  // namespace
}  // namespace kivo::test
