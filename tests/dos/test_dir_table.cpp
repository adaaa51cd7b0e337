// A directory's table keeps its names either with their starts shared with
// the name before (the 8.3 view) or whole (the long-name view, which refers
// to them): both give every entry the same host name, DOS name and lookup,
// in order, out of order and from several threads at once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "dos/dos.h"
#include "dos/dos_internal.h"
#include "support/fixture.h"

namespace kivo {
namespace {

using test::FixtureDir;
using test::ScopedCwd;
using test::ScopedEnv;

// Names that share long starts, or all of another name, or differ in case
// only (and so take aliases), bytes that are not UTF-8, control bytes,
// UTF-8, and the longest names a host allows, some alike up to their end.
std::vector<std::string> fixture_names() {
  std::vector<std::string> names = {
      "IMG_2024",
      "IMG_2024.jpg",
      "IMG_20240101_000000.jpg",
      "IMG_20240101_000000_1.jpg",
      "Readme.TXT",
      "README.txt",
      "readme.txt",
      "bad\xFF\xFE.bin",
      "bad\xFF\xFE.bin2",
      "lone\xC3",
      "cut\xE8\x8A",
      "ctl\x01\x1B\x7F.txt",
      "Sonnenuntergang am Strand in K\xC3\xB6ln, 3. Tag (0000024).jpg",
      "Sonnenuntergang am Strand in K\xC3\xB6ln, 3. Tag (0000049).jpg",
      "\xE8\x8A\xB1\xE8\xA6\x8B \xE3\x81\xAE \xE5\x86\x99\xE7\x9C\x9F.jpg",
      "A.B",
      "a",
      "b",
      std::string(255, 'x'),
      std::string(254, 'x') + "y",
      std::string(250, 'x') + ".dat",
      std::string(120, 'x'),
  };
  uint32_t seed = 2007;
  for (int i = 0; i < 700; ++i) {
    seed = seed * 1103515245u + 12345u;
    char name[40];
    std::snprintf(name, sizeof name, "IMG_2024%02u%02u_%02u%02u%02u.jpg", 1 + seed % 12, 1 + (seed >> 4) % 28,
                  (seed >> 9) % 24, (seed >> 14) % 60, (seed >> 20) % 60);
    names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

struct Entry {
  uint32_t record;
  std::string host;
  std::string dos;  // the 11 bytes of its DOS name
};

class DirTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    names = fixture_names();
    fixture.dir("photos");
    for (const std::string& name : names) {
      int fd = open(fixture.host("photos/" + name).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      ASSERT_GE(fd, 0) << name;
      close(fd);
    }
    env = std::make_unique<ScopedEnv>("KIVO_DRIVES", "C=" + fixture.path());
    cwd = std::make_unique<ScopedCwd>(fixture.path());
    dos_init();
  }
  void TearDown() override {
    dos::keep_whole_names(false);
    dos::clear_directory_cache();
  }
  dos::TablePtr read(bool whole) {
    dos::keep_whole_names(whole);
    uint16_t e = 0;
    dos::TablePtr t = dos::read_directory(fixture.host("photos"), false, &e);
    EXPECT_TRUE(t) << e;
    return t;
  }
  // Every entry in order, each name made as a walk makes it.
  static std::vector<Entry> walk(const dos::DirTable& t) {
    std::vector<Entry> out;
    dos::NameRoom room;
    for (uint32_t i = 0, record = 0; i < t.count; ++i, record = t.next_record(record)) {
      dos::FcbName fcb;
      t.dos_name(record, fcb);
      out.push_back({record, std::string(t.host_name(record, room)), std::string(fcb, 11)});
    }
    return out;
  }

  std::vector<std::string> names;
  FixtureDir fixture;
  std::unique_ptr<ScopedEnv> env;
  std::unique_ptr<ScopedCwd> cwd;
};

TEST_F(DirTableTest, SharedStartsAndWholeNamesGiveTheSameEntries) {
  dos::TablePtr whole = read(true);
  dos::TablePtr shared = read(false);
  ASSERT_TRUE(whole && shared);
  EXPECT_TRUE(whole->whole_names);
  EXPECT_FALSE(shared->whole_names);
  // Shared starts take less room than the names whole.
  EXPECT_LT(shared->records.size() * 3, whole->records.size() * 2);
  EXPECT_EQ(shared->name_bytes, whole->name_bytes);

  const std::vector<Entry> a = walk(*whole);
  const std::vector<Entry> b = walk(*shared);
  std::vector<std::string> expected = {".", ".."};
  expected.insert(expected.end(), names.begin(), names.end());
  ASSERT_EQ(a.size(), expected.size());
  ASSERT_EQ(b.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE(expected[i]);
    EXPECT_EQ(a[i].host, expected[i]);
    EXPECT_EQ(b[i].host, expected[i]);
    EXPECT_EQ(a[i].dos, b[i].dos) << "the same 8.3 name";
    // Each DOS name finds its own entry again.
    EXPECT_EQ(whole->find(a[i].dos.data()), a[i].record);
    EXPECT_EQ(shared->find(b[i].dos.data()), b[i].record);
  }
  // A DOS name no entry has finds none.
  EXPECT_EQ(shared->find("NOSUCH  TXT"), dos::NO_RECORD);
}

TEST_F(DirTableTest, NamesOutOfOrderAndFromManyThreadsAreMadeRight) {
  dos::TablePtr shared = read(false);
  dos::TablePtr whole = read(true);
  ASSERT_TRUE(whole && shared);
  const std::vector<Entry> entries = walk(*shared);
  const std::vector<Entry> whole_entries = walk(*whole);
  ASSERT_EQ(entries.size(), names.size() + 2);
  for (size_t i = 2; i < entries.size(); ++i) ASSERT_EQ(entries[i].host, names[i - 2]);
  // Backwards, by strides, and between two tables in turn: never the next
  // record of the one made before.
  dos::NameRoom room;
  for (size_t i = entries.size(); i-- > 0;)
    ASSERT_EQ(shared->host_name(entries[i].record, room), entries[i].host) << i;
  for (size_t step : {7u, 16u, 33u})
    for (size_t i = 0; i < entries.size(); i += step) {
      ASSERT_EQ(shared->host_name(entries[i].record, room), entries[i].host) << i;
      dos::NameRoom other;
      ASSERT_EQ(whole->host_name(whole_entries[i].record, other), entries[i].host) << i;
    }
  // Another directory laid out alike, its names the same but for their
  // first byte: a name made from the other table's last one would be wrong.
  fixture.dir("others");
  for (const std::string& name : names) {
    std::string other = name;
    other[0] = static_cast<char>(other[0] + 1);
    int fd = open(fixture.host("others/" + other).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << other;
    close(fd);
  }
  uint16_t e = 0;
  dos::keep_whole_names(false);
  dos::TablePtr alike = dos::read_directory(fixture.host("others"), false, &e);
  ASSERT_TRUE(alike);
  ASSERT_EQ(alike->records.size(), shared->records.size());
  for (size_t i = 2; i + 1 < entries.size(); ++i) {
    ASSERT_EQ(shared->host_name(entries[i].record, room), entries[i].host) << i;
    std::string other = entries[i + 1].host;
    other[0] = static_cast<char>(other[0] + 1);
    ASSERT_EQ(alike->host_name(entries[i + 1].record, room), other) << i;
  }
  // Two names held at once, each in its own room.
  dos::NameRoom first;
  dos::NameRoom second;
  const std::string_view x = shared->host_name(entries[40].record, first);
  const std::string_view y = shared->host_name(entries[41].record, second);
  EXPECT_EQ(x, entries[40].host);
  EXPECT_EQ(y, entries[41].host);
  // Threads walking from different places at once.
  std::vector<int> wrong(6, 0);
  std::vector<std::thread> threads;
  for (size_t k = 0; k < wrong.size(); ++k) {
    threads.emplace_back([&, k] {
      dos::NameRoom own;
      for (int round = 0; round < 20; ++round)
        for (size_t i = (k * 97 + round) % entries.size(), n = 0; n < entries.size();
             ++n, i = (i + 1) % entries.size())
          if (shared->host_name(entries[i].record, own) != entries[i].host) ++wrong[k];
    });
  }
  for (auto& t : threads) t.join();
  for (int w : wrong) EXPECT_EQ(w, 0);
}

// Through the program's own calls: every entry found by its DOS name names
// the same host file, and a search gives the same names, either way.
TEST_F(DirTableTest, LookupsAndSearchesAgreeEitherWay) {
  std::vector<std::vector<std::string>> seen;
  for (bool whole : {true, false}) {
    dos::clear_directory_cache();
    dos::keep_whole_names(whole);
    std::vector<std::string> found;
    FindBuffer buffer{};
    FindBuffer* saved = dos_get_dta();
    dos_set_dta(&buffer);
    for (uint16_t e = dos_find_first("C:\\PHOTOS\\*.*", 0x37); e == DOS_OK; e = dos_find_next())
      found.push_back(std::string(buffer.name) + "=" + std::string(buffer.host_name, buffer.host_name_length));
    dos_set_dta(saved);
    ASSERT_EQ(found.size(), names.size() + 2);
    for (const std::string& f : found) {
      const std::string dos_name = f.substr(0, f.find('='));
      if (dos_name == "." || dos_name == "..") continue;
      dos::Resolved r;
      ASSERT_EQ(dos::resolve_path(("C:\\PHOTOS\\" + dos_name).c_str(), true, &r), DOS_OK) << f;
      EXPECT_TRUE(r.found) << f;
      EXPECT_EQ(dos_name + "=" + r.host_name, f);
    }
    seen.push_back(found);
  }
  EXPECT_EQ(seen[0], seen[1]);
}

}  // namespace
}  // namespace kivo
