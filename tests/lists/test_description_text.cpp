// A UTF-8 description in its entry: one place of the field per character,
// the code page 437 byte that shows exactly that character or the mark with
// the character kept beside the field; the text comes back whole; a byte an
// editor writes over a place wins over what was kept there; and the part of
// a text wider than the field that is shown around the cursor.
#include "lists/description_text.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/arena.h"
#include "core/description_texts.h"
#include "screen/description_cells.h"
#include "support/fixture.h"

namespace kivo {
namespace {

TEST(DescriptionText, EachCharacterTakesTheByteShowingIt) {
  struct Case {
    const char* what;
    std::string character;
    char byte;
  };
  const Case cases[] = {
      {"ASCII", "a", 'a'},
      {"blank", " ", ' '},
      {"e acute", "\xC3\xA9", '\x82'},
      {"box corner", "\xE2\x94\x8C", '\xDA'},
      {"smiley: the picture of 01h", "\xE2\x98\xBA", '\x01'},
      {"an ideograph", "\xE6\x97\xA5", DESCRIPTION_TEXT_MARK},
      {"the euro sign", "\xE2\x82\xAC", DESCRIPTION_TEXT_MARK},
      {"right arrow: the mark's own picture", "\xE2\x86\x92", DESCRIPTION_TEXT_MARK},
      {"beta is typed as sharp s, but is not it", "\xCE\xB2", DESCRIPTION_TEXT_MARK},
      {"no-break space is not the PC's blank", "\xC2\xA0", DESCRIPTION_TEXT_MARK},
      {"e and a combining acute", "e\xCC\x81", DESCRIPTION_TEXT_MARK},
      {"a control code keeps its byte beside the field", "\x04", DESCRIPTION_TEXT_MARK},
  };
  for (const Case& c : cases) EXPECT_EQ(description_byte_of(c.character), c.byte) << c.what;
}

class DescriptionTextTest : public ::testing::Test {
 protected:
  void SetUp() override { test::fresh_state(backend); }
  HeadlessBackend backend;
};

TEST_F(DescriptionTextTest, TextComesBackWhole) {
  const std::string texts[] = {
      "plain",
      "Caf\xC3\xA9 r\xC3\xA9sum\xC3\xA9",
      "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E \xE2\x82\xAC 5",
      "e\xCC\x81t\xC3\xA9 \xF0\x9F\x98\x80 tab\there",
  };
  const Handle entry = 1234;
  for (const std::string& text : texts) {
    FileEntry e{};
    set_utf8_description(entry, e, text);
    EXPECT_EQ(utf8_description(entry, e), text);
    // Only a text with a character the field cannot show is kept.
    bool marked = std::memchr(e.description, DESCRIPTION_TEXT_MARK, DESCRIPTION_LENGTH) != nullptr;
    EXPECT_EQ(description_text(entry) != nullptr, marked) << text;
  }
}

TEST_F(DescriptionTextTest, AByteWrittenOverAPlaceWins) {
  const Handle entry = 77;
  FileEntry e{};
  set_utf8_description(entry, e, "\xE6\x97\xA5\xE6\x9C\xAC x");
  e.description[1] = '\x82';  // an editor typed e acute over the second ideograph
  e.description[3] = 'y';
  EXPECT_EQ(utf8_description(entry, e), "\xE6\x97\xA5\xC3\xA9 y");
  // A code page 437 file cannot hold the ideograph.
  char bytes[DESCRIPTION_LENGTH];
  cp437_description(e.description, bytes);
  EXPECT_EQ(std::string(bytes, 4), "?\x82 y");
}

TEST_F(DescriptionTextTest, CharactersStayApartWhenTheirNeighboursGo) {
  // Deleting the x leaves an e before a combining accent: side by side they
  // would make one cluster, but each keeps its own place.
  const Handle entry = 5;
  FileEntry e{};
  set_description_characters(entry, e, {"e", "x", "\xCC\x81", "\xE6\x97\xA5"});
  set_description_characters(entry, e, {"e", "\xCC\x81", "\xE6\x97\xA5"});
  std::vector<std::string> characters = description_characters(entry, e);
  EXPECT_EQ(characters[0], "e");
  EXPECT_EQ(characters[1], "\xCC\x81");
  EXPECT_EQ(characters[2], "\xE6\x97\xA5");
  EXPECT_EQ(utf8_description(entry, e), "e\xCC\x81\xE6\x97\xA5");
  // A zero byte read from a file is a blank place, not a character.
  set_utf8_description(entry, e, std::string("a\0\xCC\x81\xE6\x97\xA5", 7));
  EXPECT_EQ(utf8_description(entry, e), "a \xCC\x81\xE6\x97\xA5");
  EXPECT_EQ(description_characters(entry, e)[3], "\xE6\x97\xA5");
}

TEST(DescriptionText, WideTextScrollsToShowTheCursor) {
  std::vector<std::string> ideographs(30, "\xE6\x97\xA5");
  EXPECT_EQ(description_cells(ideographs, 0, 30), 60);
  EXPECT_EQ(description_first_shown(ideographs, 0), 0);
  EXPECT_EQ(description_first_shown(ideographs, 19), 0);  // 20 ideographs fill 40 cells
  EXPECT_EQ(description_first_shown(ideographs, 20), 1);
  EXPECT_EQ(description_first_shown(ideographs, 29), 10);
  std::vector<std::string> narrow(40, "a");
  EXPECT_EQ(description_first_shown(narrow, 39), 0);
}

}  // namespace
}  // namespace kivo
