// Sorting a level: each key's order with directories, equal keys and the
// 1999/2001 pair; the name, drive and extension tie-breaks; relinking keeps
// a whole, consistent list; the table's room in the arena's free space; and
// sort_command doing nothing for the key the level already has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/message_codes.h"
#include "core/state.h"
#include "core/entries.h"
#include "lists/sort.h"
#include "commands/sort_command.h"
#include "console/headless_backend.h"
#include "support/fixture.h"

namespace kivo::test {
namespace {

struct Spec {
  const char* name;
  const char* ext;
  char drive;
  uint16_t group;
  uint8_t attribute;
  uint64_t size;  // 0xFFFFFFFF: a directory
  int year;       // full year
  int month, day, hour, minute;
  const char* description;
};

uint8_t bcd(int v) { return static_cast<uint8_t>((v / 10) << 4 | (v % 10)); }

class Sort : public ::testing::Test {
 protected:
  HeadlessBackend backend;

  // fresh: a new arena of paragraphs first, or the entries after what the
  // arena holds already.
  void make(const std::vector<Spec>& specs, uint32_t paragraphs = 65536, bool fresh = true) {
    if (fresh) fresh_state(backend, paragraphs);
    Level& level = *level_stack.current_level;
    for (const Spec& s : specs) {
      Handle h = allocate_entry(level);
      ASSERT_NE(h, 0u);
      FileEntry& e = entry_at(h);
      e.drive[0] = s.drive;
      e.drive[1] = ':';
      e.group = s.group;
      std::strncpy(e.name, s.name, NAME_LENGTH);
      std::strncpy(e.ext, s.ext, EXT_LENGTH);
      e.attribute = s.attribute;
      set_entry_size(e, s.size == 0xFFFFFFFF ? DIRECTORY_SIZE_MARK : s.size);
      e.year = bcd((s.year - 1900) % 100);
      e.month = bcd(s.month);
      e.day = bcd(s.day);
      e.hour = bcd(s.hour);
      e.minute = bcd(s.minute);
      // The entry is cleared on allocation; copy the text without its NUL.
      std::memcpy(e.description, s.description, std::min(std::strlen(s.description), sizeof e.description));
      ++level.entry_count;
    }
    view.cursor_entry = view.top_entry = level.first_entry;
  }

  static std::vector<std::string> order() {
    std::vector<std::string> out;
    Handle prev = 0;
    for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next) {
      EXPECT_EQ(entry_at(h).prev, prev);
      prev = h;
      const FileEntry& e = entry_at(h);
      std::string text = std::string(1, e.drive[0]) + ":" + std::string(e.name, strnlen(e.name, NAME_LENGTH));
      if (e.ext[0] != '\0') text.append(1, '.').append(e.ext, strnlen(e.ext, EXT_LENGTH));
      out.push_back(text);
    }
    EXPECT_EQ(level_stack.current_level->last_entry, prev);
    return out;
  }

  static std::vector<std::string> sorted_by(char key) {
    level_stack.current_level->sort_key = static_cast<uint8_t>(key);
    sort_list();
    return order();
  }
};

const std::vector<Spec> MIXED = {
    {"README", "TXT", 'C', 0, 0x20, 500, 1999, 12, 31, 23, 59, "zebra"},
    {"OLD", "DOC", 'C', 1, 0x21, 120000, 1985, 6, 1, 8, 0, "apple"},
    {"SUB", "", 'C', 0, 0x10, 0xFFFFFFFF, 1995, 3, 3, 3, 3, ""},
    {"NEW", "TXT", 'D', 0, 0x20, 10, 2001, 1, 1, 0, 0, "mango"},
    {"README", "DOC", 'C', 1, 0x22, 500, 2024, 5, 5, 5, 5, "banana"},
    {"ARCHIVE", "ZIP", 'D', 2, 0x01, 99999999, 1999, 12, 31, 23, 58, "apple"},
    {"BIN", "", 'D', 2, 0x10, 0xFFFFFFFF, 2010, 1, 1, 0, 0, ""},
};

TEST_F(Sort, EachKeyGivesItsOrder) {
  struct Case {
    char key;
    std::vector<std::string> expected;
  };
  const Case cases[] = {
      // Newest first; 2001 and 2024 are newer than 1999 (two-digit years pivot at 80).
      {'d', {"C:README.DOC", "D:BIN", "D:NEW.TXT", "C:README.TXT", "D:ARCHIVE.ZIP", "C:SUB", "C:OLD.DOC"}},
      // Directories first, then the largest file; equal sizes by name, then
      // the higher extension.
      {'s', {"D:BIN", "C:SUB", "D:ARCHIVE.ZIP", "C:OLD.DOC", "C:README.TXT", "C:README.DOC", "D:NEW.TXT"}},
      // Drive, then group, ascending; then the name.
      {'g', {"C:README.TXT", "C:SUB", "C:OLD.DOC", "C:README.DOC", "D:NEW.TXT", "D:ARCHIVE.ZIP", "D:BIN"}},
      // Extension ascending, then the name, then the higher drive.
      {'e', {"D:BIN", "C:SUB", "C:OLD.DOC", "C:README.DOC", "D:NEW.TXT", "C:README.TXT", "D:ARCHIVE.ZIP"}},
      // Attribute byte ascending.
      {'a', {"D:ARCHIVE.ZIP", "D:BIN", "C:SUB", "D:NEW.TXT", "C:README.TXT", "C:OLD.DOC", "C:README.DOC"}},
      // Description ascending (empty first), then the name.
      {'x', {"D:BIN", "C:SUB", "D:ARCHIVE.ZIP", "C:OLD.DOC", "C:README.DOC", "D:NEW.TXT", "C:README.TXT"}},
      // Name only: README.TXT before README.DOC.
      {'n', {"D:ARCHIVE.ZIP", "D:BIN", "D:NEW.TXT", "C:OLD.DOC", "C:README.TXT", "C:README.DOC", "C:SUB"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(1, c.key));
    make(MIXED);
    EXPECT_EQ(sorted_by(c.key), c.expected);
    // Sorting again from that order changes nothing.
    EXPECT_EQ(sorted_by(c.key), c.expected);
  }
}

TEST_F(Sort, SizesPastThirtyTwoBitsSortByTheWholeSize) {
  // 4.7 GB would keep only 405,032,704 in 32 bits, and 2^56 + 1 only 1 in 56.
  make({{"SMALL", "", 'C', 0, 0x20, 99999999, 1990, 1, 1, 0, 0, ""},
        {"DVD", "ISO", 'C', 0, 0x20, 4700000000ull, 1990, 1, 1, 0, 0, ""},
        {"HUGE", "", 'C', 0, 0x20, (uint64_t{1} << 56) + 1, 1990, 1, 1, 0, 0, ""},
        {"WRAP", "", 'C', 0, 0x20, 405032705, 1990, 1, 1, 0, 0, ""},
        {"DIR", "", 'C', 0, 0x10, 0xFFFFFFFF, 1990, 1, 1, 0, 0, ""}});
  EXPECT_EQ(sorted_by('s'), (std::vector<std::string>{"C:DIR", "C:HUGE", "C:DVD.ISO", "C:WRAP", "C:SMALL"}));
}

TEST_F(Sort, ALaterDriveComesFirstAmongEqualNames) {
  make({{"SAME", "TXT", 'C', 0, 0, 1, 1990, 1, 1, 0, 0, ""},
        {"SAME", "TXT", 'E', 1, 0, 1, 1990, 1, 1, 0, 0, ""},
        {"SAME", "TXT", 'D', 2, 0, 1, 1990, 1, 1, 0, 0, ""}});
  EXPECT_EQ(sorted_by('n'), (std::vector<std::string>{"E:SAME.TXT", "D:SAME.TXT", "C:SAME.TXT"}));
  EXPECT_EQ(sorted_by('d'), (std::vector<std::string>{"E:SAME.TXT", "D:SAME.TXT", "C:SAME.TXT"}));
}

TEST_F(Sort, EqualKeysKeepEveryEntryOnce) {
  std::vector<Spec> specs;
  for (int i = 0; i < 200; ++i) specs.push_back({"TWIN", "TXT", 'C', 0, 0x20, 7, 1990, 1, 1, 0, 0, ""});
  for (int i = 0; i < 50; ++i) specs.push_back({"A", "TXT", 'C', 0, 0x20, 7, 1990, 1, 1, 0, 0, ""});
  make(specs);
  std::vector<std::string> out = sorted_by('s');
  ASSERT_EQ(out.size(), 250u);
  for (size_t i = 0; i < 50; ++i) EXPECT_EQ(out[i], "C:A.TXT");
  for (size_t i = 50; i < 250; ++i) EXPECT_EQ(out[i], "C:TWIN.TXT");
}

TEST_F(Sort, ALargeListComesOutInOrderForEveryKey) {
  std::vector<Spec> specs;
  static char names[3000][9];
  static char descriptions[3000][8];
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int i = 0; i < 3000; ++i) {
    std::snprintf(names[i], sizeof names[i], "N%05u", static_cast<unsigned>(next() % 500));
    std::snprintf(descriptions[i], sizeof descriptions[i], "d%03u", static_cast<unsigned>(next() % 300));
    bool directory = next() % 10 == 0;
    specs.push_back({names[i], (next() % 2) ? "TXT" : "C", static_cast<char>('C' + next() % 3),
                     static_cast<uint16_t>(next() % 3), static_cast<uint8_t>(directory ? 0x10 : next() % 0x40),
                     directory ? 0xFFFFFFFFu : (uint64_t{next()} << (next() % 48)),
                     static_cast<int>(1980 + next() % 60), static_cast<int>(1 + next() % 12),
                     static_cast<int>(1 + next() % 28), static_cast<int>(next() % 24),
                     static_cast<int>(next() % 60), descriptions[i]});
  }
  std::vector<std::string> made;
  for (const Spec& spec : specs) {
    made.push_back(std::string(1, spec.drive) + ":" + spec.name + (spec.ext[0] != '\0' ? "." : "") + spec.ext);
  }
  std::sort(made.begin(), made.end());
  // Below 2^24 paragraphs a table slot has room beside its handle; above,
  // the entries' handles fill it.  Each key's order must hold in both.
  struct Arena {
    uint32_t paragraphs;
    uint32_t skipped;  // carved before the entries
  };
  for (const Arena& arena : {Arena{65536, 0}, Arena{(1u << 24) + 65536, 1u << 24}}) {
    for (char key : {'d', 's', 'g', 'e', 'a', 'x', 'n'}) {
      SCOPED_TRACE(std::string(1, key) + " in " + std::to_string(arena.paragraphs));
      fresh_state(backend, arena.paragraphs);
      if (arena.skipped != 0) {
        ASSERT_NE(carve(arena.skipped), 0u);
      }
      make(specs, arena.paragraphs, false);
      if (arena.skipped != 0) {
        ASSERT_GT(level_stack.current_level->first_entry, arena.skipped);
      }
      level_stack.current_level->sort_key = static_cast<uint8_t>(key);
      sort_list();
      uint32_t count = 0;
      for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next) {
        ++count;
        Handle n = entry_at(h).next;
        if (n != 0) {
          ASSERT_GE(compare_entries(entry_at(h), entry_at(n), key), 0) << count;
        }
      }
      EXPECT_EQ(count, 3000u);
      // The same entries, each once: the list holds what was made.
      std::vector<std::string> listed = order();
      std::sort(listed.begin(), listed.end());
      EXPECT_EQ(listed, made);
    }
  }
}

// Descriptions that agree for long stretches and part at every position
// around the word boundaries at which whole runs of bytes are compared, and
// names that part only in their last byte: the key bytes a whole bucket
// shares are skipped, but never one where any entry differs.
TEST_F(Sort, LongSharedPrefixesPartAtEveryByte) {
  const std::string base = "Quarterly report of the northern region.";  // 40 characters
  ASSERT_EQ(base.size(), static_cast<size_t>(DESCRIPTION_LENGTH));
  static std::vector<std::string> descriptions;
  static std::vector<std::string> names;
  descriptions.clear();
  names.clear();
  for (int at : {0, 1, 6, 7, 8, 9, 15, 16, 17, 23, 24, 31, 32, 33, 38, 39}) {
    for (char c : {'!', '~'}) {
      std::string d = base;
      d[static_cast<size_t>(at)] = c;
      descriptions.push_back(d);
    }
  }
  descriptions.push_back(base);
  descriptions.emplace_back("");
  descriptions.push_back(base.substr(0, 8));
  descriptions.push_back(base.substr(0, 16));
  std::vector<Spec> specs;
  uint32_t seed = 777;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (int i = 0; i < 1200; ++i) {
    char name[9];
    std::snprintf(name, sizeof name, "SAMENAM%c", static_cast<char>('A' + next() % 20));
    names.emplace_back(name);
  }
  for (int i = 0; i < 1200; ++i) {
    specs.push_back({names[static_cast<size_t>(i)].c_str(), (next() % 2) ? "TXT" : "TXU",
                     static_cast<char>('C' + next() % 2), 0, 0x20, 100, 1999, 12, 31, 23, 59,
                     descriptions[next() % descriptions.size()].c_str()});
  }
  for (char key : {'x', 'n', 'e', 'd'}) {
    SCOPED_TRACE(std::string(1, key));
    make(specs);
    for (int pass = 0; pass < 2; ++pass) {  // shuffled, then already in order
      level_stack.current_level->sort_key = static_cast<uint8_t>(key);
      sort_list();
      uint32_t count = 0;
      for (Handle h = level_stack.current_level->first_entry; h != 0; h = entry_at(h).next) {
        ++count;
        Handle n = entry_at(h).next;
        if (n != 0) {
          ASSERT_GE(compare_entries(entry_at(h), entry_at(n), key), 0) << count << " pass " << pass;
        }
      }
      EXPECT_EQ(count, 1200u);
    }
  }
}

TEST_F(Sort, OneAndTwoEntries) {
  make({{"ONLY", "", 'C', 0, 0, 1, 1990, 1, 1, 0, 0, ""}});
  EXPECT_EQ(sorted_by('n'), (std::vector<std::string>{"C:ONLY"}));
  make({{"B", "", 'C', 0, 0, 1, 1990, 1, 1, 0, 0, ""}, {"A", "", 'C', 0, 0, 1, 1990, 1, 1, 0, 0, ""}});
  EXPECT_EQ(sorted_by('n'), (std::vector<std::string>{"C:A", "C:B"}));
  make({});
  EXPECT_EQ(sorted_by('n'), (std::vector<std::string>{}));
}

TEST_F(Sort, TheTableMustFitTheFreeSpace) {
  // One paragraph free holds the handles of three entries and the 0 after them.
  std::vector<Spec> three = {{"C", "", 'C', 0, 0, 1, 1990, 1, 1, 0, 0, ""},
                             {"B", "", 'C', 0, 0, 1, 1990, 1, 1, 0, 0, ""},
                             {"A", "", 'C', 0, 0, 1, 1990, 1, 1, 0, 0, ""}};
  make(three, 4096);
  arena.mem_fnext = arena.arena_last;
  EXPECT_EQ(sorted_by('n'), (std::vector<std::string>{"C:A", "C:B", "C:C"}));
  EXPECT_EQ(entry_at(view.cursor_entry).message, 0);

  std::vector<Spec> four = three;
  four.push_back({"0", "", 'C', 0, 0, 1, 1990, 1, 1, 0, 0, ""});
  make(four, 4096);
  arena.mem_fnext = arena.arena_last;
  Handle cursor = view.cursor_entry = level_stack.current_level->last_entry;
  EXPECT_EQ(sorted_by('n'), (std::vector<std::string>{"C:C", "C:B", "C:A", "C:0"}));
  EXPECT_EQ(entry_at(cursor).message, ERR_SORT_MEMORY);
  // Two paragraphs: it fits again.
  set_entry_message(cursor, 0);
  arena.mem_fnext = arena.arena_last - 1;
  EXPECT_EQ(sorted_by('n'), (std::vector<std::string>{"C:0", "C:A", "C:B", "C:C"}));
  EXPECT_EQ(entry_at(cursor).message, 0);
}

TEST_F(Sort, TheCommandKeepsTheKeyAndDoesNothingForTheSameKey) {
  make(MIXED);
  view.cursor_entry = level_stack.current_level->last_entry;
  EXPECT_EQ(sort_command("/sd", view.cursor_entry), 0);
  EXPECT_EQ(level_stack.current_level->sort_key, 'd');
  EXPECT_EQ(view.cursor_entry, level_stack.current_level->first_entry);
  EXPECT_EQ(view.top_entry, level_stack.current_level->first_entry);
  EXPECT_EQ(view.bottom_entry, level_stack.current_level->last_entry);
  std::vector<std::string> by_date = order();
  // Reorder by hand: the same command leaves the list alone.
  level_stack.current_level->sort_key = 'n';
  sort_list();
  level_stack.current_level->sort_key = 'd';
  std::vector<std::string> by_name = order();
  EXPECT_EQ(sort_command("/sdx", view.cursor_entry), 0);
  EXPECT_EQ(order(), by_name);
  EXPECT_EQ(sort_command("/sn", view.cursor_entry), 0);
  EXPECT_EQ(level_stack.current_level->sort_key, 'n');
  EXPECT_NE(by_date, by_name);
}

}  // namespace
}  // namespace kivo::test
