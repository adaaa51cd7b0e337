// UTF-8 text: validity, grapheme clusters with their display width, and the
// stand-ins for bytes that are not text (invalid sequences, controls, format
// characters, marks with nothing to sit on).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/utf8_text.h"

namespace kivo {
namespace {

struct Piece {
  uint32_t length;
  uint32_t width;
  bool stand_in;
};

std::vector<Piece> pieces(std::string_view text) {
  std::vector<Piece> out;
  while (!text.empty()) {
    Grapheme g = utf8_next_grapheme(text);
    // A length of 0 would loop forever, and one beyond the text would make remove_prefix
    // undefined. Either is reported as a failure and ends the walk with the pieces found so far.
    if (g.length == 0 || g.length > text.size()) {
      ADD_FAILURE() << "cluster of " << g.length << " bytes with " << text.size() << " left";
      break;
    }
    out.push_back({g.length, g.width, g.stand_in});
    text.remove_prefix(g.length);
  }
  return out;
}

TEST(Utf8Text, ClustersWidthsAndStandIns) {
  struct Case {
    const char* what;
    // A std::string rather than a char pointer, so that a case can contain a NUL; such a case
    // gives its length explicitly.
    std::string text;
    bool valid;
    std::vector<Piece> expected;
  };
  const Case cases[] = {
      {"ASCII", "ab", true, {{1, 1, false}, {1, 1, false}}},
      {"precomposed e acute", "\xC3\xA9", true, {{2, 1, false}}},
      {"e and a combining acute are one character", "e\xCC\x81x", true, {{3, 1, false}, {1, 1, false}}},
      {"two combining marks stay with their base", "a\xCC\x81\xCC\xA7", true, {{5, 1, false}}},
      {"CJK takes two cells", "\xE6\x97\xA5\xE6\x9C\xAC", true, {{3, 2, false}, {3, 2, false}}},
      {"Hangul jamo make one syllable", "\xE1\x84\x80\xE1\x85\xA1\xE1\x86\xA8", true, {{9, 2, false}}},
      {"CR LF is one cluster but controls are stand-ins", "\r\n", true, {{1, 1, true}, {1, 1, true}}},
      {"C0 control and DEL", std::string("\x01\x1B\x7F", 3), true, {{1, 1, true}, {1, 1, true}, {1, 1, true}}},
      {"NUL", std::string("\0a", 2), true, {{1, 1, true}, {1, 1, false}}},
      {"C1 control in UTF-8: one cell per byte", "\xC2\x85", true, {{2, 2, true}}},
      {"right-to-left override is a stand-in",
       "\xE2\x80\xAE"
       "a",
       true,
       {{3, 3, true}, {1, 1, false}}},
      {"a combining mark with no base",
       "\xCC\x81"
       "a",
       true,
       {{2, 2, true}, {1, 1, false}}},
      {"lone continuation byte",
       "\x80"
       "a",
       false,
       {{1, 1, true}, {1, 1, false}}},
      {"Latin-1 byte between letters", "r\xE9s", false, {{1, 1, false}, {1, 1, true}, {1, 1, false}}},
      {"truncated sequence", "\xE6\x97", false, {{1, 1, true}, {1, 1, true}}},
      {"overlong slash", "\xC0\xAF", false, {{1, 1, true}, {1, 1, true}}},
      {"surrogate", "\xED\xA0\x80", false, {{1, 1, true}, {1, 1, true}, {1, 1, true}}},
      {"above 10FFFFh", "\xF4\x90\x80\x80", false, {{1, 1, true}, {1, 1, true}, {1, 1, true}, {1, 1, true}}},
      {"a mark after an invalid byte does not join it", "\xFF\xCC\x81", false, {{1, 1, true}, {2, 2, true}}},
      {"a wide character ends at an invalid byte", "\xE6\x97\xA5\xFF", false, {{3, 2, false}, {1, 1, true}}},
      {"empty", "", true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(utf8_valid(c.text), c.valid);
    std::vector<Piece> got = pieces(c.text);
    // Stops the case when the counts differ, since the loop below indexes both vectors with the
    // same i.
    ASSERT_EQ(got.size(), c.expected.size());
    uint32_t width = 0;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].length, c.expected[i].length) << "cluster " << i;
      EXPECT_EQ(got[i].width, c.expected[i].width) << "cluster " << i;
      EXPECT_EQ(got[i].stand_in, c.expected[i].stand_in) << "cluster " << i;
      width += c.expected[i].width;
    }
    // For the wide character followed by FFh the total is 2 + 1 = 3 cells in 2 clusters, although
    // the text has 4 bytes.
    EXPECT_EQ(utf8_display_width(c.text), width);
    EXPECT_EQ(utf8_grapheme_count(c.text), c.expected.size());
  }
}

TEST(Utf8Text, DecodeAndEncodeRoundTrip) {
  // These encode to 1, 2, 3, 4 and 4 bytes; the last is the highest code point there is.
  for (char32_t c : {U'A', U'\u00E9', U'\u65E5', U'\U0001F600', U'\U0010FFFF'}) {
    char buf[4];
    int n = utf8_encode(c, buf);
    ASSERT_GT(n, 0);
    char32_t back = 0;
    // The encoded bytes have no NUL after them, so the view needs the length that utf8_encode
    // returned.
    EXPECT_EQ(utf8_decode(std::string_view(buf, static_cast<size_t>(n)), back), n);
    EXPECT_EQ(back, c);
  }
  char buf[4];
  // Surrogates and values above 10FFFFh have no UTF-8 form; 0 bytes is the answer for both.
  EXPECT_EQ(utf8_encode(0xD800, buf), 0);
  EXPECT_EQ(utf8_encode(0x110000, buf), 0);
  char32_t c;
  EXPECT_EQ(utf8_decode("", c), 0);
  // A lead byte without its continuation decodes to 0, the same answer as for empty text.
  EXPECT_EQ(utf8_decode("\xC3", c), 0);
}

TEST(Utf8Text, FoldCase) {
  EXPECT_EQ(utf8_fold_case(U'A'), U'a');
  EXPECT_EQ(utf8_fold_case(U'\u00C9'), U'\u00E9');  // É
  EXPECT_EQ(utf8_fold_case(U'\u0416'), U'\u0436');  // Cyrillic Zhe
  // Lower-case letters and characters without case come back unchanged.
  EXPECT_EQ(utf8_fold_case(U'z'), U'z');
  EXPECT_EQ(utf8_fold_case(U'\u65E5'), U'\u65E5');
}

// Bytes decide only when the folded texts are equal. "abc" comes before "ABD" because c is less
// than d, though by bytes 'A' (41h) would come before 'a' (61h). When one text is the start of the
// other, the shorter comes first.
TEST(Utf8Text, FoldedComparisonIsWithoutCaseThenByBytes) {
  struct Case {
    const char* a;
    const char* b;
    int order;
  } cases[] = {
      {"notes.txt", "Notes.TXT", 1},  // equal without case: 'N' (4Eh) before 'n' (6Eh) by bytes
      {"Notes.TXT", "notes.txt", -1},
      {"abc", "ABD", -1},
      {"\xC3\x89t\xC3\xA9", "\xC3\xA9T\xC3\x89", -1},  // Été and éTÉ: one word, then bytes
      {"a", "ab", -1},
      {"zeta", "\xC3\xA9", -1},  // z before é: by code point
      {"\xFF", "a", -1},         // a byte that is not UTF-8 before any character
      {"same", "same", 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(utf8_compare_folded(c.a, c.b), c.order) << c.a << " / " << c.b;
    // Swapping the arguments must negate the result, as a sort needs. The values are exactly -1, 0
    // and 1, not just a sign.
    EXPECT_EQ(utf8_compare_folded(c.b, c.a), -c.order) << c.b << " / " << c.a;
  }
}

// The pattern must cover the whole text: "*.jpg" fails on ".jpeg", and "a*b*c" fails when nothing
// supplies the final c. A star may stand for nothing, but a question mark needs exactly one
// cluster, so "?.txt" fails on two CJK characters.
TEST(Utf8Text, GlobOverCharactersWithoutCase) {
  struct Case {
    const char* pattern;
    const char* text;
    bool matches;
  } cases[] = {
      {"IMG_2026*", "img_20261224_101010.jpg", true},
      {"*.JPG", "IMG_1.jpg", true},
      {"*.jpg", "IMG_1.jpeg", false},
      {"r?sum?.pdf", "r\xC3\xA9sum\xC3\xA9.pdf", true},    // ? is one character, é two bytes
      {"r?sum?.pdf", "re\xCC\x81sume\xCC\x81.pdf", true},  // or e and its accent
      {"??.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt", true},    // two CJK characters
      {"?.txt", "\xE6\x97\xA5\xE6\x9C\xAC.txt", false},
      {"\xC3\x89T\xC3\x89*", "\xC3\xA9t\xC3\xA9 2026", true},  // ÉTÉ* matches été
      {"bad?.bin", "bad\xFF.bin", true},                       // a byte that is not text is one
      {"*", "", true},
      {"?", "", false},
      {"a*b*c", "aXXbYYc", true},
      {"a*b*c", "aXXbYY", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(utf8_glob_match(c.pattern, c.text), c.matches) << c.pattern << " / " << c.text;
}

}  // namespace
}  // namespace kivo
