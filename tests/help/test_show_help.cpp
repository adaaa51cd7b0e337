// show_help as the h command runs it: the help file found through the
// search (here through KIVO, from a directory without one), "Helpfile Not
// Found" and "Insufficient Internal Memory" on the entry, the topics read
// before the arena's free space ran out, the records placed in the free
// space without carving it, and the list screen's frame drawn afresh on
// leaving.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/message_codes.h"
#include "core/arena.h"
#include "core/state.h"
#include "dos/dos.h"
#include "help/help_viewer.h"
#include "help_screen_capture.h"
#include "core/entries.h"
#include "console/keys.h"
#include "support/fixture.h"

namespace kivo::test {
namespace {

class ShowHelp : public ::testing::Test {
 protected:
  FixtureDir tree;
  CapturingBackend backend{80, 25};
  Handle entry = 0;

  void SetUp() override {
    tree.dir("work");
    tree.dir("home");
    drives.emplace("KIVO_DRIVES", "C=" + tree.path());
    home.emplace("HOME", tree.host("home"));
    xdg.emplace("XDG_CONFIG_HOME", tree.host("home/config"));
    kivo.emplace("KIVO", tree.host("tools"));
    path.emplace("PATH", tree.host("bin"));
    cwd.emplace(tree.host("work"));
    dos_init();
    fresh_state(backend);
    entry = allocate_entry(*level_stack.current_level);
    ASSERT_NE(entry, 0u);
  }

  void help_file(const std::string& text) { tree.file("tools/kivo.hlp", text); }

  std::optional<ScopedEnv> drives, home, xdg, kivo, path;
  std::optional<ScopedCwd> cwd;
};

TEST_F(ShowHelp, FoundThroughTheSearchAndLeftForTheList) {
  help_file(".t first\n.r second\n.x\nThe first topic.\n.x\n.t second\n.x\nThe second.\n.x\n");
  const Handle free_before = arena.mem_fnext;
  // Menu: Enter opens FIRST; Enter follows SECOND; Esc back to the menu,
  // which highlights FIRST, the topic last chosen; Esc leaves.
  backend.keys({KEY_ENTER, KEY_ENTER, KEY_ESC, KEY_ESC});
  EXPECT_EQ(show_help("/h", entry), 0);
  ASSERT_EQ(backend.waits.size(), 4u);
  EXPECT_EQ(backend.waits[0].text(0).substr(0, 14), "KIVO Help menu");
  EXPECT_EQ(backend.waits[0].text(2).substr(2, 18), "FIRST     SECOND  ");
  EXPECT_EQ(backend.waits[1].text(0).substr(0, 8), "FIRST   ");
  EXPECT_EQ(backend.waits[1].text(2).substr(0, 16), "The first topic.");
  EXPECT_EQ(backend.waits[2].text(0).substr(0, 8), "SECOND  ");
  EXPECT_EQ(backend.waits[2].text(22).substr(0, 4), "None");
  EXPECT_EQ(backend.waits[3].cursor_column, 2);
  EXPECT_EQ(static_cast<uint8_t>(backend.waits[3].attrs[2][2]), 0x71);
  EXPECT_EQ(entry_at(entry).message, 0);
  // Nothing was carved: the records only borrowed the free space.
  EXPECT_EQ(arena.mem_fnext, free_before);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(far_pointer(free_before)), 8), std::string("FIRST\0\0\0", 8))
      << "the first topic's record starts at mem_fnext";
  // Back to the list: every list line is to be redrawn, the frame is.
  EXPECT_EQ(view.painted_top_entry, 0u);
  EXPECT_EQ(row_text(0).substr(0, 10), "KIVO V1.10");
  EXPECT_EQ(row_text(1), std::string(80, '\xC4'));
  EXPECT_EQ(row_text(10), std::string(80, ' '));
  EXPECT_EQ(cell_attr(0, 10), 0x02);
  EXPECT_EQ(row_text(23).substr(0, 4),
            "\xDD"
            "F01");
}

// Where the help file lies: the current directory, KIVO, PATH and the user's
// configuration directory, in that order; the first one found is read.
struct PlaceCase {
  std::vector<std::pair<std::string, std::string>> files;  // place, topic
  std::string shown;
};

class ShowHelpPlaces : public ShowHelp, public ::testing::WithParamInterface<PlaceCase> {};

TEST_P(ShowHelpPlaces, TheFirstPlaceOfTheSearchWins) {
  for (const auto& [place, topic] : GetParam().files) tree.file(place + "/kivo.hlp", ".t " + topic + "\n.x\n.x\n");
  backend.keys({KEY_ESC});
  EXPECT_EQ(show_help(nullptr, entry), 0);
  ASSERT_EQ(backend.waits.size(), 1u);
  EXPECT_EQ(backend.waits[0].text(2).substr(2, 8), GetParam().shown);
  EXPECT_EQ(entry_at(entry).message, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Search, ShowHelpPlaces,
    ::testing::Values(PlaceCase{{{"work", "here"}}, "HERE    "}, PlaceCase{{{"tools", "kivo"}}, "KIVO    "},
                      PlaceCase{{{"bin", "path"}}, "PATH    "},
                      PlaceCase{{{"home/config/kivo", "config"}}, "CONFIG  "},
                      PlaceCase{
                          {{"home/config/kivo", "config"}, {"bin", "path"}, {"tools", "kivo"}, {"work", "here"}},
                          "HERE    "},
                      PlaceCase{{{"home/config/kivo", "config"}, {"bin", "path"}, {"tools", "kivo"}}, "KIVO    "},
                      PlaceCase{{{"home/config/kivo", "config"}, {"bin", "path"}}, "PATH    "}),
    [](const ::testing::TestParamInfo<PlaceCase>& info) {
      std::string name;
      for (const auto& file : info.param.files) name += file.second + "_";
      return name + "shows_" + info.param.shown.substr(0, info.param.shown.find(' '));
    });

TEST_F(ShowHelp, ReadAgainEachTime) {
  help_file(".t one\n.x\n.x\n");
  backend.keys({KEY_ESC});
  show_help(nullptr, entry);
  help_file(".t two\n.x\n.x\n");
  backend.keys({KEY_ESC});
  show_help(nullptr, entry);
  ASSERT_EQ(backend.waits.size(), 2u);
  EXPECT_EQ(backend.waits[0].text(2).substr(2, 8), "ONE     ");
  EXPECT_EQ(backend.waits[1].text(2).substr(2, 8), "TWO     ");
}

TEST_F(ShowHelp, TheHelpSwitchNameIsSearchedForToo) {
  tree.file("bin/other.hlp", ".t other\n.x\n.x\n");
  std::strcpy(session.help_file_name, "other.hlp");
  backend.keys({KEY_ESC});
  show_help(nullptr, entry);
  ASSERT_EQ(backend.waits.size(), 1u);
  EXPECT_EQ(backend.waits[0].text(2).substr(2, 8), "OTHER   ");
}

TEST_F(ShowHelp, HelpfileNotFound) {
  std::strcpy(session.help_file_name, "nosuch.hlp");
  EXPECT_EQ(show_help(nullptr, entry), 0);
  EXPECT_TRUE(backend.waits.empty()) << "no help screen";
  EXPECT_EQ(entry_at(entry).message, ERR_HELPFILE_NOT_FOUND);
}

TEST_F(ShowHelp, NoRoomForOneRecord) {
  help_file(".t one\n.x\n.x\n");
  // Six free paragraphs hold a record, but help wants one more.
  arena.mem_fnext = arena.arena_last - 5;
  EXPECT_EQ(show_help(nullptr, entry), 0);
  EXPECT_TRUE(backend.waits.empty());
  EXPECT_EQ(entry_at(entry).message, ERR_NO_MEMORY);
}

// The free paragraphs from mem_fnext to arena_last against a file of three
// records (ONE, its line, TWO): help needs seven paragraphs to open at all,
// and takes a record only when all six of its paragraphs are free.
struct FreeSpaceCase {
  uint32_t free_paragraphs;
  int message;           // on the entry afterwards
  const char* menu_row;  // row 2 of the menu, or nullptr for no help screen
  const char* text_row;  // row 2 of ONE's topic
};

class ShowHelpFreeSpace : public ShowHelp, public ::testing::WithParamInterface<FreeSpaceCase> {};

TEST_P(ShowHelpFreeSpace, RecordsTakenOnlyWhenWhole) {
  const FreeSpaceCase& c = GetParam();
  help_file(".t one\n.x\nline\n.x\n.t two\n.x\n.x\n");
  arena.mem_fnext = arena.arena_last - c.free_paragraphs + 1;
  backend.keys({KEY_ENTER, KEY_ESC, KEY_ESC});
  EXPECT_EQ(show_help(nullptr, entry), 0);
  EXPECT_EQ(entry_at(entry).message, c.message);
  if (c.menu_row == nullptr) {
    EXPECT_TRUE(backend.waits.empty()) << "no help screen";
    return;
  }
  ASSERT_EQ(backend.waits.size(), 3u);
  EXPECT_EQ(backend.waits[0].text(2).substr(0, 22), c.menu_row);
  EXPECT_EQ(backend.waits[1].text(2).substr(0, 4), c.text_row);
}

INSTANTIATE_TEST_SUITE_P(Paragraphs, ShowHelpFreeSpace,
                         ::testing::Values(FreeSpaceCase{1, -8, nullptr, nullptr},
                                           FreeSpaceCase{6, -8, nullptr, nullptr},
                                           FreeSpaceCase{7, -8, "  ONE                 ", "    "},
                                           FreeSpaceCase{11, -8, "  ONE                 ", "    "},
                                           FreeSpaceCase{12, -8, "  ONE                 ", "line"},
                                           FreeSpaceCase{17, -8, "  ONE                 ", "line"},
                                           FreeSpaceCase{18, 0, "  ONE       TWO       ", "line"}),
                         [](const ::testing::TestParamInfo<FreeSpaceCase>& info) {
                           return "Free" + std::to_string(info.param.free_paragraphs);
                         });

TEST_F(ShowHelp, ArenaFullWhileReadingShowsWhatWasRead) {
  help_file(".t one\n.x\nline\n.x\n.t two\n.x\n.x\n");
  // Thirteen free paragraphs: two records, the topic and its line.
  arena.mem_fnext = arena.arena_last - 12;
  backend.keys({KEY_ENTER, KEY_ESC, KEY_RIGHT, KEY_ESC});
  EXPECT_EQ(show_help(nullptr, entry), 0);
  ASSERT_EQ(backend.waits.size(), 4u);
  EXPECT_EQ(backend.waits[0].text(2).substr(2, 18), "ONE               ");
  EXPECT_EQ(backend.waits[1].text(2).substr(0, 4), "line");
  EXPECT_EQ(backend.waits[3].cursor_column, 2) << "there is no second topic to move to";
  EXPECT_EQ(entry_at(entry).message, ERR_NO_MEMORY);
}

TEST_F(ShowHelp, AHugeFileFillsTheFreeSpaceAndStops) {
  // 300 related names, a line of 100,000 bytes, NUL bytes, then far more
  // lines than the free space holds: the topic shows what was read.
  std::string text = ".t big\n";
  for (int i = 0; i < 300; ++i)
    text += (i % 10 == 0 ? ".r" : "") + std::string(" r") + std::to_string(i) + (i % 10 == 9 ? "\n" : "");
  text += ".x\n" + std::string(100000, 'w') + "\n" + std::string("a\0b\n", 4);
  for (int i = 0; i < 20000; ++i) text += "line " + std::to_string(i) + "\n";
  text += ".x\n.t after\n.x\n.x\n";
  help_file(text);
  const Handle free_before = arena.mem_fnext;
  const uint32_t records = (arena.arena_last - arena.mem_fnext + 1) / 6;
  ASSERT_LT(records, 20000u) << "the file must be larger than the free space";
  backend.keys({KEY_ENTER, KEY_PGDN, KEY_ESC, KEY_ESC});
  EXPECT_EQ(show_help(nullptr, entry), 0);
  EXPECT_EQ(entry_at(entry).message, ERR_NO_MEMORY);
  ASSERT_EQ(backend.waits.size(), 4u);
  EXPECT_EQ(backend.waits[0].text(2).substr(0, 22), "  BIG                 ");
  const Screen& topic = backend.waits[1];
  EXPECT_EQ(topic.text(2), std::string(80, 'w'));
  EXPECT_EQ(topic.text(3).substr(0, 4), "a b ");
  EXPECT_EQ(topic.text(4).substr(0, 7), "line 0 ");
  EXPECT_EQ(topic.text(22).substr(0, 27), "R0       R1       R2       ");
  EXPECT_EQ(topic.text(24).substr(67), " More ...    ");
  EXPECT_EQ(backend.waits[2].text(2).substr(0, 8), "line 15 ");
  EXPECT_EQ(arena.mem_fnext, free_before);
}

TEST_F(ShowHelp, ABinaryHelpFile) {
  std::string bytes;
  for (int i = 0; i < 5000; ++i) bytes.push_back(static_cast<char>((i * 7919) % 256));
  help_file(".t bin\n.x\n" + bytes + "\n.x\n");
  backend.keys({KEY_ENTER, KEY_PGDN, KEY_PGDN, KEY_ESC, KEY_ESC});
  EXPECT_EQ(show_help(nullptr, entry), 0);
  EXPECT_EQ(backend.waits.size(), 5u);
  EXPECT_EQ(entry_at(entry).message, 0);
}

}  // namespace
}  // namespace kivo::test
