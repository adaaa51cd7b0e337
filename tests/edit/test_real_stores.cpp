// kivo on the stores DOS files live on, each a real driver through FUSE on
// an image made for the test: NTFS (ntfs-3g on an image from mkntfs),
// exFAT (exfat-fuse) and FAT (fusefat).  For each store a table: R, H, S,
// A, a date, a rename and a description, set in kivo (typed, then Enter) and
// read by the store's own tools (getfattr, stat, ls, cat; mattrib on the FAT
// image once it is unmounted), and set there and read in kivo's list.  What
// a driver cannot keep is refused on the file's line, and the line shows
// what is on disk.  Each store is mounted once; a store whose tools are
// missing, or that this user cannot mount, is skipped.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "console/console.h"
#include "console/keys.h"
#include "core/state.h"
#include "support/fixture.h"

namespace kivo::test {
namespace {

std::string run(const std::string& command, int* status = nullptr) {
  std::string out;
  FILE* p = popen((command + " 2>&1").c_str(), "r");
  if (p == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  const int s = pclose(p);
  if (status != nullptr) *status = WIFEXITED(s) ? WEXITSTATUS(s) : -1;
  return out;
}

bool have(const char* program) {
  int status = 0;
  run(std::string("command -v ") + program, &status);
  return status == 0;
}

std::string shell_quoted(const std::string& s) { return "'" + s + "'"; }

bool has_dosattrib(const std::string& path) {
  char value[64];
  return getxattr(path.c_str(), "user.DOSATTRIB", value, sizeof value) >= 0;
}

enum class Kind { NTFS, EXFAT, FAT };

// One store mounted for the test's length.
class Mount {
 public:
  Mount(Kind kind, const std::string& work) : image_(work + "/store.img"), dir_(work + "/mnt") {
    mkdir(dir_.c_str(), 0755);
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
      why_ = "/dev/fuse is not usable here";
      return;
    }
    const char* needed[3][2] = {
        {"mkntfs", "ntfs-3g"}, {"mkfs.exfat", "mount.exfat-fuse"}, {"mkfs.fat", "fusefat"}};
    for (const char* program : needed[static_cast<int>(kind)]) {
      if (!have(program)) {
        why_ = std::string(program) + " is not installed";
        return;
      }
    }
    int status = 0;
    std::string out = run("truncate -s 16M " + shell_quoted(image_), &status);
    std::string source = image_;
    switch (kind) {
      case Kind::NTFS:
        out += run("mkntfs -F -q -f " + shell_quoted(image_), &status);
        if (status == 0) out += run("ntfs-3g " + shell_quoted(image_) + " " + shell_quoted(dir_), &status);
        break;
      case Kind::EXFAT:
        out += run("mkfs.exfat " + shell_quoted(image_), &status);
        // Run by root, the driver wants a block device: a loop device.
        if (status == 0 && geteuid() == 0) {
          loop_ = run("losetup -f --show " + shell_quoted(image_), &status);
          while (!loop_.empty() && loop_.back() == '\n') loop_.pop_back();
          if (status != 0) loop_.clear();
          if (!loop_.empty()) source = loop_;
        }
        if (status == 0)
          out += run("mount.exfat-fuse " + shell_quoted(source) + " " + shell_quoted(dir_), &status);
        break;
      case Kind::FAT:
        out += run("mkfs.fat " + shell_quoted(image_), &status);
        if (status == 0) out += run("fusefat -o rw+ " + shell_quoted(image_) + " " + shell_quoted(dir_), &status);
        break;
    }
    mounted_ = status == 0 && is_mount_point();
    if (!mounted_) why_ = "the store could not be mounted here: " + out;
  }
  ~Mount() { unmount(); }
  Mount(const Mount&) = delete;
  Mount& operator=(const Mount&) = delete;

  void unmount() {
    if (mounted_) {
      int status = 0;
      run("fusermount -u " + shell_quoted(dir_), &status);
      if (status != 0) run("umount " + shell_quoted(dir_));
      // The driver writes its last changes as it ends.
      for (int i = 0; i < 100 && is_mount_point(); ++i) usleep(20000);
      mounted_ = false;
    }
    if (!loop_.empty()) {
      for (int i = 0; i < 50; ++i) {
        int status = 0;
        run("losetup -d " + loop_, &status);
        if (status == 0) break;
        usleep(20000);
      }
      loop_.clear();
    }
  }
  bool mounted() const { return mounted_; }
  const std::string& why() const { return why_; }
  const std::string& dir() const { return dir_; }
  const std::string& image() const { return image_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

 private:
  bool is_mount_point() const {
    struct stat here {};
    struct stat parent {};
    return stat(dir_.c_str(), &here) == 0 && stat((dir_ + "/..").c_str(), &parent) == 0 &&
           here.st_dev != parent.st_dev;
  }
  std::string image_;
  std::string dir_;
  std::string loop_;
  std::string why_;
  bool mounted_ = false;
};

class RealStore : public ::testing::Test {
 public:
  FixtureDir work;
  FixtureDir tools;
  std::vector<std::string> rows;

  std::string profile = "test.pro";

  void SetUp() override {
    tools.file("test.pro",
               "alter name allow\nalter ext allow\nalter attribute allow\nalter date allow\nalter time allow\n"
               "alter description allow\noption nohold\n");
    tools.file("long.pro", "alter name allow\noption nohold\noption longnames\noption show_dscr\n");
  }

  // kivo on the store's root: the keys, then Enter, then the screen as it
  // settled.  The keys start in the command field of the first entry.
  void kivo(const Mount& m, const std::string& there, const std::function<void(HeadlessBackend&)>& keys) {
    HeadlessBackend backend{100, 25};
    keys(backend);
    backend.push_key(KEY_ENTER);
    ScopedEnv drives("KIVO_DRIVES", "C=" + m.dir());
    ScopedEnv config("XDG_CONFIG_HOME", tools.host("config"));
    ScopedEnv state("XDG_STATE_HOME", tools.host("state"));
    ScopedCwd cwd(m.path(there));
    rows.clear();
    backend.on_idle = [this] {
      rows.clear();
      for (int r = 0; r < console.rows; ++r) rows.push_back(row_text(r));
      session.quit_requested = true;
    };
    EXPECT_EQ(run_headless(backend, {"-q", "-p" + tools.host(profile)}), 0);
  }
  // kivo in a directory of the store.
  // kivo in a directory of the store, the cursor on its one file (after
  // "." and "..").
  void kivo_in(const Mount& m, const std::string& there, const std::function<void(HeadlessBackend&)>& keys) {
    kivo(m, there, [&](HeadlessBackend& b) {
      b.push_key(KEY_DOWN);
      b.push_key(KEY_DOWN);
      keys(b);
    });
  }
  // The list's line of a file (its 8.3 name as the list shows it).
  std::string line_of(const std::string& name, const std::string& ext) const {
    std::string pattern = name + std::string(9 - name.size(), ' ') + ext;
    for (const std::string& r : rows)
      if (r.find(pattern) != std::string::npos) return r;
    return "";
  }
  std::string screen() const {
    std::string s;
    for (const std::string& r : rows) s += r + "\n";
    return s;
  }
};

// The letters kivo shows for a line's attributes, "ASHR" with '.' for a
// clear bit: the field after the command field.
std::string attributes_shown(const std::string& line) {
  const char BAR = '\xB3';
  const char GAP = '\xFA';
  size_t at = line.find(BAR);
  if (at != std::string::npos) at = line.find(BAR, at + 1);
  if (at == std::string::npos || at + 6 > line.size()) return "";
  std::string out = line.substr(at + 2, 4);
  for (char& c : out)
    if (c == GAP) c = '.';
  return out;
}

std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The host name of a file in dir, whatever case the driver gave it; "" when none.
std::string find_name(const std::string& dir, const std::string& name) {
  std::string out = run("ls -a " + shell_quoted(dir));
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);)
    if (lower(line) == lower(name)) return line;
  return "";
}

// The NTFS word as getfattr gives it.
long ntfs_word(const std::string& path) {
  std::string out = run("getfattr -e hex -n system.ntfs_attrib_be " + shell_quoted(path));
  const size_t at = out.find("=0x");
  return at == std::string::npos ? -1 : std::strtol(out.c_str() + at + 1, nullptr, 16);
}

// The local month and day of a file's modification time, by stat.
std::string month_day(const std::string& path) {
  std::string out = run("stat -c %Y " + shell_quoted(path));
  const time_t t = static_cast<time_t>(std::strtoll(out.c_str(), nullptr, 10));
  tm local{};
  localtime_r(&t, &local);
  char text[16];
  std::snprintf(text, sizeof text, "%02d-%02d", local.tm_mon + 1, local.tm_mday);
  return text;
}

const char* verdict(bool b) { return b ? "yes" : "NO"; }

// One operation of the table: kivo's keys on the file's line and what the
// store's tools must then read, and the store's own change and what kivo
// must then show.  An empty function: the store cannot do it this way.
struct Operation {
  const char* label;
  std::function<void(HeadlessBackend&)> keys;
  std::function<bool(const std::string& dir, const std::string& line, std::string* seen)> kivo_set;
  std::function<void(const std::string& dir)> store_set;
  std::function<bool(const std::string& line)> kivo_reads;
};

void attribute_keys(HeadlessBackend& b, const char* letter) {
  b.push_key(KEY_TAB);
  b.type(letter);
}

constexpr const char* REFUSED = "Invalid attribute change attempt";

// Each operation in a directory of its own on the store, holding f.txt.
void run_table(RealStore& test, const Mount& m, const std::vector<Operation>& operations, const char* store) {
  std::cout << store << ": operation | kivo sets, store reads | store sets, kivo reads\n";
  int n = 0;
  for (const Operation& op : operations) {
    const std::string there = "op" + std::to_string(n++);
    const std::string dir = m.path(there);
    ASSERT_EQ(mkdir(dir.c_str(), 0755), 0) << dir;
    std::ofstream(dir + "/f.txt") << "x";
    test.kivo_in(m, there, op.keys);
    std::string seen;
    const bool set_ok = op.kivo_set(dir, test.line_of("F", "TXT"), &seen);
    EXPECT_TRUE(set_ok) << store << " " << op.label << ": " << seen << "\n" << test.screen();
    std::string back = "n/a";
    if (op.store_set) {
      const std::string dir2 = m.path(there + "b");
      ASSERT_EQ(mkdir(dir2.c_str(), 0755), 0) << dir2;
      std::ofstream(dir2 + "/f.txt") << "x";
      op.store_set(dir2);
      test.kivo_in(m, there + "b", [](HeadlessBackend&) {});
      std::string line;
      for (const std::string& r : test.rows)
        if (r.rfind("C1 ", 0) == 0 && r.find("TXT") != std::string::npos) line = r;
      const bool read_ok = op.kivo_reads(line);
      EXPECT_TRUE(read_ok) << store << " " << op.label << " set by the store\n" << test.screen();
      back = verdict(read_ok);
    }
    std::cout << store << ": " << op.label << " | " << verdict(set_ok) << " (" << seen << ") | " << back << "\n";
  }
}

// The date, rename and description rows, the same on every store.
std::vector<Operation> common_operations() {
  std::vector<Operation> ops;
  ops.push_back(
      {"date",
       [](HeadlessBackend& b) {
         b.push_key(KEY_TAB);
         b.push_key(KEY_TAB);
         b.type("0612");
       },
       [](const std::string& dir, const std::string& line, std::string* seen) {
         *seen = month_day(dir + "/f.txt");
         return *seen == "06-12" && line.find("6-12-") != std::string::npos &&
                line.find("Cannot alter") == std::string::npos;
       },
       [](const std::string& dir) { run("touch -d '1999-03-04 05:06' " + shell_quoted(dir + "/f.txt")); },
       [](const std::string& line) { return line.find("3-04-99  5:06") != std::string::npos; }});
  ops.push_back({"rename",
                 [](HeadlessBackend& b) {
                   b.push_key(KEY_SHIFT_TAB);
                   b.push_key(KEY_SHIFT_TAB);
                   b.type("G");
                 },
                 [](const std::string& dir, const std::string&, std::string* seen) {
                   *seen = find_name(dir, "g.txt");
                   return !seen->empty() && find_name(dir, "f.txt").empty();
                 },
                 [](const std::string& dir) {
                   run("mv " + shell_quoted(dir + "/f.txt") + " " + shell_quoted(dir + "/h.txt"));
                 },
                 [](const std::string& line) { return line.rfind("C1 H        TXT", 0) == 0; }});
  ops.push_back(
      {"description",
       [](HeadlessBackend& b) {
         for (int i = 0; i < 3; ++i) b.push_key(KEY_SHIFT_TAB);
         b.type("typed in kivo");
       },
       [](const std::string& dir, const std::string& line, std::string* seen) {
         const std::string name = find_name(dir, "descript.ion");
         const std::string text = name.empty() ? "" : read_bytes(dir + "/" + name);
         *seen = name.empty() ? "no DESCRIPT.ION" : name + " holds the line";
         return text.find("f.txt typed in kivo") != std::string::npos &&
                line.find("Error writing") == std::string::npos;
       },
       [](const std::string& dir) { std::ofstream(dir + "/DESCRIPT.ION") << "F.TXT from the store\r\n"; },
       [](const std::string& line) { return line.find("from the store") != std::string::npos; }});
  return ops;
}

// What a store without DOS attributes (exFAT, FAT under FUSE) does with
// each: kivo refuses it on the line, which shows the disk's "A..." still.
Operation refused(const char* label, const char* letter) {
  return {label, [letter](HeadlessBackend& b) { attribute_keys(b, letter); },
          [](const std::string&, const std::string& line, std::string* seen) {
            *seen = "refused, line shows " + attributes_shown(line);
            return line.find(REFUSED) != std::string::npos && attributes_shown(line) == "A...";
          },
          nullptr, nullptr};
}

// An Enter in a directory of its own on the store, then /u there: the
// status line says it was undone, and check() finds the disk as before.
void undo_round(RealStore& test, const Mount& m, const std::string& there,
                const std::function<void(HeadlessBackend&)>& keys, const std::function<bool()>& changed,
                const std::function<bool()>& back) {
  test.kivo_in(m, there, keys);
  EXPECT_TRUE(changed()) << there << ": the Enter did not change it\n" << test.screen();
  test.kivo_in(m, there, [](HeadlessBackend& b) {
    b.type("/u");
    b.push_key(KEY_ENTER);
    b.push_pause();
    b.type("y");
  });
  EXPECT_NE(test.rows.empty() ? std::string::npos : test.rows[0].find("Undone: 1 change(s)"), std::string::npos)
      << there << "\n"
      << test.screen();
  EXPECT_TRUE(back()) << there << ": not as before the Enter\n" << test.screen();
}

// A file's modification time, to the second.
time_t mtime_of(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_mtim.tv_sec : -1;
}

// The first row that holds text; "" when none does.
std::string line_with(const std::vector<std::string>& rows, const std::string& text) {
  for (const std::string& r : rows)
    if (r.find(text) != std::string::npos) return r;
  return "";
}

// The names ls lists in dir, spelt as the store keeps them.
std::string listed(const std::string& dir) {
  std::string out = run("ls " + shell_quoted(dir));
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out;
}

// A rename that changes only a name's case, in the long-name view.  On a
// store that compares names without case the new name is taken, by the
// file itself: the rename still goes through, ls reads the new case, the
// description follows, and /u gives the old case back (undo: fusefat spins
// for good on a later case-only rename of one entry, even by mv, so it is
// asked for one alone).  A name another file holds is still refused.
void case_rename_round(RealStore& test, const Mount& m, const char* store, bool undo) {
  test.profile = "long.pro";
  const std::string dir = m.path("case");
  ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
  std::ofstream(dir + "/readme.txt") << "hello";
  std::ofstream(dir + "/~other.txt") << "other";  // last in any case
  const std::string old_text = "readme.txt the file\r\n";
  std::ofstream(dir + "/DESCRIPT.ION", std::ios::binary) << old_text;
  auto text = [&] { return read_bytes(dir + "/" + find_name(dir, "descript.ion")); };
  // The name of the first file (readme.txt: DESCRIPT.ION is hidden) or the
  // last retyped.
  auto retype = [](const char* name, bool last = false) {
    return [name, last](HeadlessBackend& b) {
      b.push_key(last ? KEY_CTRL_PGDN : KEY_DOWN);
      if (!last) b.push_key(KEY_DOWN);
      b.push_key(KEY_SHIFT_TAB);
      b.push_key(KEY_HOME);
      b.push_key(KEY_CTRL_END);
      b.type(name);
    };
  };
  test.kivo(m, "case", retype("README.TXT"));
  const std::string after = listed(dir);
  EXPECT_NE(after.find("README.TXT "), std::string::npos) << store << ": " << after << "\n" << test.screen();
  EXPECT_EQ(after.find("readme.txt"), std::string::npos) << store << ": " << after;
  EXPECT_EQ(test.screen().find("Invalid rename attempt"), std::string::npos) << store << "\n" << test.screen();
  EXPECT_EQ(read_bytes(dir + "/README.TXT"), "hello") << store;
  // Read afresh, the description is on the renamed file's line.
  test.kivo(m, "case", [](HeadlessBackend&) {});
  EXPECT_NE(line_with(test.rows, "README.TXT").find("the file"), std::string::npos) << store << "\n"
                                                                                    << test.screen();
  if (undo) {
    test.kivo(m, "case", [](HeadlessBackend& b) {
      b.type("/u");
      b.push_key(KEY_ENTER);
      b.push_pause();
      b.type("y");
    });
    const std::string status = test.rows.empty() ? "" : test.rows[0];
    EXPECT_TRUE(status.find("Undone: ") != std::string::npos && status.find(" of ") == std::string::npos)
        << store << "\n"
        << test.screen();
    const std::string undone = listed(dir);
    EXPECT_NE(undone.find("readme.txt "), std::string::npos) << store << ": " << undone;
    EXPECT_EQ(undone.find("README.TXT"), std::string::npos) << store << ": " << undone;
    EXPECT_EQ(text(), old_text) << store;
  }
  // Readme.txt names the other file here: refused on ~other.txt, both kept.
  test.kivo(m, "case", retype("Readme.txt", true));
  EXPECT_NE(test.screen().find("Invalid rename attempt"), std::string::npos) << store << "\n" << test.screen();
  EXPECT_EQ(read_bytes(dir + "/~other.txt"), "other") << store;
  EXPECT_EQ(read_bytes(dir + "/" + find_name(dir, "readme.txt")), "hello") << store;
}

TEST_F(RealStore, Ntfs3g) {
  Mount m(Kind::NTFS, work.path());
  if (!m.mounted()) GTEST_SKIP() << m.why();
  std::vector<Operation> ops;
  struct Bit {
    const char* label;
    const char* letter;
    long bit;
    const char* shown;  // kivo's letters once the store set it
  };
  for (const Bit& b : {Bit{"R", "r", 0x01, "A..R"}, Bit{"H", "h", 0x02, "A.H."}, Bit{"S", "s", 0x04, "AS.."},
                       Bit{"A", "a", 0x20, "...."}}) {
    const bool clears = b.bit == 0x20;
    ops.push_back({b.label, [b](HeadlessBackend& k) { attribute_keys(k, b.letter); },
                   [b, clears](const std::string& dir, const std::string& line, std::string* seen) {
                     const long w = ntfs_word(dir + "/f.txt");
                     char text[32];
                     std::snprintf(text, sizeof text, "word %#lx", w);
                     *seen = text;
                     return w >= 0 && ((w & b.bit) != 0) != clears && line.find(REFUSED) == std::string::npos &&
                            !has_dosattrib(dir + "/f.txt");
                   },
                   [b](const std::string& dir) {
                     char value[16];
                     std::snprintf(value, sizeof value, "0x%08lx", b.bit == 0x20 ? 0x80 : 0x20 | b.bit);
                     run("setfattr -n system.ntfs_attrib_be -v " + std::string(value) + " " +
                         shell_quoted(dir + "/f.txt"));
                   },
                   [b](const std::string& line) { return attributes_shown(line) == b.shown; }});
  }
  for (Operation& op : common_operations()) ops.push_back(std::move(op));
  run_table(*this, m, ops, "ntfs-3g");
  // The description file kivo wrote is hidden for Windows too.
  const long w = ntfs_word(m.path("op6/" + find_name(m.path("op6"), "descript.ion")));
  EXPECT_EQ(w & 0x02, 0x02) << w;
  // H in the store's own word goes back with /u.
  ASSERT_EQ(mkdir(m.path("undo").c_str(), 0755), 0);
  std::ofstream(m.path("undo/f.txt")) << "x";
  const std::string file = m.path("undo/f.txt");
  undo_round(
      *this, m, "undo", [](HeadlessBackend& b) { attribute_keys(b, "h"); },
      [&] { return (ntfs_word(file) & 0x02) != 0; }, [&] { return (ntfs_word(file) & 0x02) == 0; });
}

TEST_F(RealStore, ExfatFuse) {
  Mount m(Kind::EXFAT, work.path());
  if (!m.mounted()) GTEST_SKIP() << m.why();
  std::vector<Operation> ops = {refused("R", "r"), refused("H", "h"), refused("S", "s"), refused("A", "a")};
  for (Operation& op : common_operations()) ops.push_back(std::move(op));
  run_table(*this, m, ops, "exfat-fuse");
  case_rename_round(*this, m, "exfat-fuse", true);
}

TEST_F(RealStore, Fusefat) {
  Mount m(Kind::FAT, work.path());
  if (!m.mounted()) GTEST_SKIP() << m.why();
  std::vector<Operation> ops = {refused("R", "r"), refused("H", "h"), refused("S", "s"), refused("A", "a")};
  for (Operation& op : common_operations()) ops.push_back(std::move(op));
  run_table(*this, m, ops, "fusefat");
  case_rename_round(*this, m, "fusefat", false);
  m.unmount();
  // On the image, by mtools: the refused R left nothing behind, and the
  // description is there.
  if (have("mattrib")) {
    const std::string attributes =
        run("MTOOLS_SKIP_CHECK=1 mattrib -i " + shell_quoted(m.image()) + " ::/OP0/F.TXT");
    EXPECT_EQ(attributes.find('R'), std::string::npos) << attributes;
    const std::string text =
        run("MTOOLS_SKIP_CHECK=1 mtype -i " + shell_quoted(m.image()) + " ::/OP6/DESCRIPT.ION");
    EXPECT_NE(text.find("typed in kivo"), std::string::npos) << text;
  }
}

// A date and a rewritten DESCRIPT.ION go back with /u on fusefat too, whose
// driver drops a time set without the access time and has no fchmod.
TEST_F(RealStore, FusefatUndo) {
  Mount m(Kind::FAT, work.path());
  if (!m.mounted()) GTEST_SKIP() << m.why();
  ASSERT_EQ(mkdir(m.path("date").c_str(), 0755), 0);
  std::ofstream(m.path("date/f.txt")) << "x";
  run("touch -d '2001-02-03 04:05:06' " + shell_quoted(m.path("date/f.txt")));
  const time_t before = mtime_of(m.path("date/f.txt"));
  undo_round(
      *this, m, "date",
      [](HeadlessBackend& b) {
        b.push_key(KEY_TAB);
        b.push_key(KEY_TAB);
        b.type("0612");
      },
      [&] { return mtime_of(m.path("date/f.txt")) != before; },
      [&] { return mtime_of(m.path("date/f.txt")) == before; });
  ASSERT_EQ(mkdir(m.path("text").c_str(), 0755), 0);
  std::ofstream(m.path("text/f.txt")) << "x";
  const std::string old_text = "f.txt old words\r\n";
  std::ofstream(m.path("text/DESCRIPT.ION"), std::ios::binary) << old_text;
  auto text = [&] { return read_bytes(m.path("text/" + find_name(m.path("text"), "descript.ion"))); };
  undo_round(
      *this, m, "text",
      [](HeadlessBackend& b) {
        for (int i = 0; i < 3; ++i) b.push_key(KEY_SHIFT_TAB);
        b.push_key(KEY_CTRL_END);
        b.type("new");
      },
      [&] { return text() != old_text; }, [&] { return text() == old_text; });
}

}  // namespace
}  // namespace kivo::test
