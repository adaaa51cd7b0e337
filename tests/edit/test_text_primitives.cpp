// The text primitives on a blank-padded field: cursor moves by character,
// to the end and by word (including the cases where word left must not
// move), deletion closing the gap, Backspace at the start, blanking to the
// end, typing with overwrite and with insert into a full field, which key
// codes are editing keys, and the one key handler over a field whose cursor
// reaches only part of it (the command line at the screen's edge).
#include <gtest/gtest.h>

#include <string>

#include "edit/text_primitives.h"
#include "console/keys.h"
#include "core/char_class.h"

namespace kivo {
namespace {

class TextPrimitives : public ::testing::Test {
 protected:
  void SetUp() override { build_char_class_tables(); }
};

struct MoveCase {
  const char* text;
  int p;
  int word_left;
  int word_right;
};

TEST_F(TextPrimitives, WordMovesFollowTheRunsOfBlanksAndNonBlanks) {
  const MoveCase cases[] = {
      {"abc def ghi", 5, 0, 8},  // inside the second word
      {"abc def ghi", 4, 0, 8},  // on the first letter of a word
      {"abc def ghi", 3, 0, 4},  // on the blank after a word
      {"abc def ghi", 1, 1, 4},  // inside the first word: word left stays
      {"  abc  def ", 1, 1, 2},  // on blanks before the first word: stays
      {"  abc  def ", 8, 2, 8},  // last word, nothing after it: word right stays
      {"abc  ", 4, 0, 4},        // trailing blanks only after the cursor
      {"a bc", 2, 0, 2},         // previous word starts at the field start
      {"ab\tcd", 3, 0, 3},       // a TAB counts as a blank
  };
  for (const MoveCase& c : cases) {
    std::string s = c.text;
    int n = static_cast<int>(s.size());
    EXPECT_EQ(text_word_left(s.data(), n, c.p), c.word_left) << '"' << c.text << "\" at " << c.p;
    EXPECT_EQ(text_word_right(s.data(), n, c.p), c.word_right) << '"' << c.text << "\" at " << c.p;
  }
}

TEST_F(TextPrimitives, EndStopsAfterTheLastNonBlank) {
  struct Case {
    std::string text;
    int end;
  };
  const Case cases[] = {
      {"ab cd   ", 5},
      {"        ", 0},
      {"abcdefgh", 7},                       // full field: the last place
      {std::string("abc\0\0\0\0\0", 8), 3},  // zero padding is blank
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_end(c.text.data(), static_cast<int>(c.text.size())), c.end) << c.text;
  }
}

TEST_F(TextPrimitives, LeftAndRightStayInsideTheField) {
  EXPECT_EQ(text_left(0), 0);
  EXPECT_EQ(text_left(3), 2);
  EXPECT_EQ(text_right(6, 8), 7);
  EXPECT_EQ(text_right(7, 8), 7);
}

TEST_F(TextPrimitives, DeleteClosesTheGapAndBlanksTheLastPlace) {
  std::string s = "abcdefgh";
  text_delete(s.data(), 8, 2);
  EXPECT_EQ(s, "abdefgh ");
  text_delete(s.data(), 8, 7);
  EXPECT_EQ(s, "abdefgh ");
}

TEST_F(TextPrimitives, BackspaceAtTheStartDeletesTheFirstCharacter) {
  std::string s = "abcd";
  EXPECT_EQ(text_backspace(s.data(), 4, 0), 0);
  EXPECT_EQ(s, "bcd ");
  EXPECT_EQ(text_backspace(s.data(), 4, 2), 1);
  EXPECT_EQ(s, "bd  ");
}

TEST_F(TextPrimitives, BlankToEndClearsFromTheCursor) {
  std::string s = "abcdef";
  text_blank_to_end(s.data(), 6, 2);
  EXPECT_EQ(s, "ab    ");
}

TEST_F(TextPrimitives, TypingOverwritesOrInserts) {
  std::string s = "abcdefgh";
  EXPECT_EQ(text_type(s.data(), 8, 1, 'X', false), 2);
  EXPECT_EQ(s, "aXcdefgh");
  // Inserting into a full field keeps its length and drops the last one.
  EXPECT_EQ(text_type(s.data(), 8, 0, 'Y', true), 1);
  EXPECT_EQ(s, "YaXcdefg");
  // At the last place the cursor stays; insert has nothing to shift.
  EXPECT_EQ(text_type(s.data(), 8, 7, 'Z', true), 7);
  EXPECT_EQ(s, "YaXcdefZ");
}

TEST_F(TextPrimitives, EditingKeysMatchTheCursorBlockByScanCode) {
  struct Case {
    uint16_t key;
    TextKey expected;
  };
  const Case cases[] = {
      {KEY_LEFT, TEXT_LEFT},
      {0x4BE0, TEXT_LEFT},  // grey Left of an enhanced keyboard
      {KEY_RIGHT, TEXT_RIGHT},
      {KEY_END, TEXT_END},
      {KEY_CTRL_LEFT, TEXT_WORD_LEFT},
      {KEY_CTRL_RIGHT, TEXT_WORD_RIGHT},
      {KEY_DEL, TEXT_DELETE},
      {0x53E0, TEXT_DELETE},
      {KEY_CTRL_END, TEXT_BLANK_TO_END},
      {KEY_BACKSPACE, TEXT_BACKSPACE},
      {0x4B34, TEXT_NONE},  // "4" typed on the numeric pad is a character
      {0x532E, TEXT_NONE},  // "." on the numeric pad
      {0x0E7F, TEXT_NONE},  // Ctrl-Backspace
      {0x1E61, TEXT_NONE},
  };
  for (const Case& c : cases) EXPECT_EQ(text_key_of(c.key), c.expected) << std::hex << c.key;
}

// A command line of 12 places whose cursor reaches the first 8: moves and
// typing stay inside the reach, deletions close the gap over all 12, and a
// cursor left beyond the reach (the screen shrank) acts from its last place.
TEST_F(TextPrimitives, OneKeyHandlerMovesInsideTheReachAndDeletesOverTheWholeField) {
  struct Case {
    const char* name;
    const char* before;
    TextKey key;
    int offset;
    char typed;
    bool insert;
    const char* after;
    int new_offset;
  };
  const Case cases[] = {
      {"DeleteClosesTheGapPastTheReach", "abcdefghijkl", TEXT_DELETE, 2, 0, false, "abdefghijkl ", 2},
      {"BackspaceToo", "abcdefghijkl", TEXT_BACKSPACE, 3, 0, false, "abdefghijkl ", 2},
      {"BlankToEndBlanksPastTheReach", "abcdefghijkl", TEXT_BLANK_TO_END, 5, 0, false, "abcde       ", 5},
      {"EndLooksOnlyInsideTheReach", "abc     ijkl", TEXT_END, 0, 0, false, "abc     ijkl", 3},
      {"RightStopsAtTheReach", "abcdefghijkl", TEXT_RIGHT, 7, 0, false, "abcdefghijkl", 7},
      {"WordRightStopsAtTheReach", "ab      ijkl", TEXT_WORD_RIGHT, 0, 0, false, "ab      ijkl", 0},
      {"InsertShiftsOnlyInsideTheReach", "abcdefghijkl", TEXT_NONE, 2, 'X', true, "abXcdefgijkl", 3},
      {"OverwriteAtTheReachKeepsTheCursor", "abcdefghijkl", TEXT_NONE, 7, 'X', false, "abcdefgXijkl", 7},
      {"ACursorBeyondMovesFromTheLastPlace", "abcdefghijkl", TEXT_LEFT, 10, 0, false, "abcdefghijkl", 6},
      {"ACursorBeyondDeletesAtTheLastPlace", "abcdefghijkl", TEXT_DELETE, 10, 0, false, "abcdefgijkl ", 10},
  };
  for (const Case& c : cases) {
    std::string text = c.before;
    const TextField field{text.data(), 12, 8};
    EXPECT_EQ(apply_text_key(field, c.key, c.offset, c.typed, c.insert), c.new_offset) << c.name;
    EXPECT_EQ(text, c.after) << c.name;
  }
}

// Typing keeps what is already in the reach (8 places of 12), or the field
// editor refuses the character.
TEST_F(TextPrimitives, TypingFitsOnlyWhenNothingInTheReachIsLost) {
  struct Case {
    const char* name;
    const char* text;
    int offset;
    bool insert;
    bool fits;
  };
  const Case cases[] = {
      {"OverwriteInsideTheReach", "abcdefghijkl", 3, false, true},
      {"OverwriteTheBlankLastPlace", "abcdefg ijkl", 7, false, true},
      {"OverwriteTheFilledLastPlace", "abcdefghijkl", 7, false, false},
      {"ACursorBeyondStandsOnTheLastPlace", "abcdefghijkl", 10, false, false},
      {"InsertWithRoomAtTheEnd", "abcdefg ijkl", 2, true, true},
      {"InsertIntoAFullReach", "abcdefghijkl", 2, true, false},
      {"InsertAtTheFilledLastPlace", "abcdefghijkl", 7, true, false},
      {"InsertIntoAnEmptyField", "            ", 0, true, true},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(text_type_fits(TextField{text.data(), 12, 8}, c.offset, c.insert), c.fits) << c.name;
  }
}

}  // namespace
}  // namespace kivo
