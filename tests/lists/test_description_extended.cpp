// Descriptions in the extended form other file managers write: an 04h byte
// ends the text and program data follows (04h C2h: a description of several
// lines, its line breaks written as a backslash and n).  The field shows the
// text alone, each such line break as a blank; an unrelated edit keeps every
// byte, and an edit of the description replaces only the text it showed.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "lists/description_parser.h"
#include "lists/description_test_support.h"

namespace kivo::test {
namespace {

TEST(DescriptionExtendedForm, TheShownTextAndWhereItsBytesEnd) {
  struct Case {
    const char* what;
    std::string line;
    std::string shown;
    size_t shown_bytes;  // of the shown text ...
    uint32_t raw;        // ... take this many bytes of the line's text
  } cases[] = {
      {"plain text", "A.TXT plain\n", "plain", 5, 5},
      {"several lines", "A.TXT one\\ntwo\x04\xC2\n", "one two", 4, 5},
      {"several lines, all of it", "A.TXT one\\ntwo\\n\x04\xC2\n", "one two ", 8, 10},
      {"program data",
       "A.TXT text\x04"
       "EXTRA-DATA\r\n",
       "text", 4, 4},
      {"a backslash and n without the mark is text", "A.TXT C:\\new\n", "C:\\new", 6, 6},
      {"a backslash and n before other data is text", "A.TXT C:\\new\x04X\n", "C:\\new", 6, 6},
      {"nothing but data", "A.TXT \x04\xC2\n", "", 0, 0},
      {"a last backslash", "A.TXT end\\\x04\xC2\n", "end\\", 4, 4},
  };
  for (const Case& c : cases) {
    const auto* data = reinterpret_cast<const uint8_t*>(c.line.data());
    DescriptionLine line;
    parse_description_record(data, c.line.size(), 0, &line);
    ASSERT_EQ(line.error, LINE_OK) << c.what;
    EXPECT_EQ(description_shown_text(data, line), c.shown) << c.what;
    EXPECT_EQ(description_raw_length(data, line, c.shown_bytes), c.raw) << c.what;
    char field[40];
    shown_description(data, line, field);
    EXPECT_EQ(std::string(field, strnlen(field, 40)), c.shown.substr(0, 40)) << c.what;
  }
}

struct ExtendedCase {
  const char* what;
  std::string old_file;
  std::string shown;  // FILE.TXT's description as listed
  const char* typed;  // its new description, or null for an edit of another file
  std::string new_file;
};

class DescriptionExtended : public DescriptionTest, public ::testing::WithParamInterface<ExtendedCase> {};

TEST_P(DescriptionExtended, ShowsTheTextAndKeepsTheBytes) {
  const ExtendedCase& t = GetParam();
  c.file("doc/file.txt", "x");
  c.file("doc/other.txt", "x");
  c.file("doc/DESCRIPT.ION", t.old_file);
  start();
  list("C:\\DOC\\*.*");
  EXPECT_EQ(description_of("FILE", "TXT"), t.shown) << t.what;
  if (t.typed != nullptr) {
    edit(find_listed("FILE", "TXT"), t.typed);
  } else {
    edit(find_listed("OTHER", "TXT"), "other");
  }
  ASSERT_EQ(rewrite(), 0) << t.what;
  EXPECT_EQ(text_of("doc/DESCRIPT.ION"), t.new_file) << t.what;
}

const std::string XS(30, 'x');
const std::string YS(20, 'y');

const ExtendedCase EXTENDED_CASES[] = {
    {"several lines, another file edited", "FILE.TXT first\\nsecond\x04\xC2\r\nOTHER.TXT old\r\n", "first second",
     nullptr, "FILE.TXT first\\nsecond\x04\xC2\r\nother.txt other\r\n"},
    {"program data, another file edited",
     "FILE.TXT text\x04"
     "EXTRA-DATA\nOTHER.TXT old\n",
     "text", nullptr,
     "FILE.TXT text\x04"
     "EXTRA-DATA\nother.txt other\n"},
    {"several lines edited: the data stays", "FILE.TXT first\\nsecond\x04\xC2\nOTHER.TXT old\n", "first second",
     "one line", "file.txt one line\x04\xC2\nOTHER.TXT old\n"},
    {"program data edited: the data stays",
     "FILE.TXT text\x04"
     "EXTRA-DATA\n",
     "text", "changed",
     "file.txt changed\x04"
     "EXTRA-DATA\n"},
    {"an edit before a line break keeps it", "FILE.TXT line one\\nline two\x04\xC2PROGDATA\n", "line one line two",
     "Xne one line two", "file.txt Xne one\\nline two\x04\xC2PROGDATA\n"},
    {"an edit after a line break keeps it", "FILE.TXT line one\\nline two\x04\xC2PROGDATA\n", "line one line two",
     "line one line 2", "file.txt line one\\nline 2\x04\xC2PROGDATA\n"},
    {"text typed at a line's start keeps the breaks around it", "FILE.TXT a\\nb\\nc\x04\xC2\n", "a b c",
     "a b and c", "file.txt a\\nb\\nand c\x04\xC2\n"},
    {"a line break typed over is gone", "FILE.TXT line one\\nline two\x04\xC2\n", "line one line two",
     "line one-line two", "file.txt line one-line two\x04\xC2\n"},
    {"a last line break stays with the end it follows", "FILE.TXT one\\ntwo\\n\x04\xC2\n", "one two ", "ONE two",
     "file.txt ONE\\ntwo\\n\x04\xC2\n"},
    {"a blank where no line break was stays a blank", "FILE.TXT one two\\nthree\x04\xC2\n", "one two three",
     "one 2 three", "file.txt one 2\\nthree\x04\xC2\n"},
    {"more lines than the field shows: the rest and the data stay", "FILE.TXT " + XS + "\\n" + YS + "\x04\xC2\n",
     XS + " " + YS.substr(0, 9), "short", "file.txt short" + std::string(35, ' ') + YS.substr(9) + "\x04\xC2\n"},
};

INSTANTIATE_TEST_SUITE_P(OtherFileManagers, DescriptionExtended, ::testing::ValuesIn(EXTENDED_CASES));

}  // namespace
}  // namespace kivo::test

namespace kivo::test {
namespace {

// An edit that replaces one stretch of a text of several lines: every line
// break outside that stretch is written as a line break again, where the
// edit moved it; those at the text's end stay while the edit leaves the end.
// Many texts, breaks and stretches, from a fixed seed.
TEST(DescriptionExtendedForm, AnEditKeepsEveryLineBreakOutsideWhatItReplaced) {
  std::mt19937 random(20270104);
  auto pick = [&](size_t n) { return static_cast<size_t>(random() % n); };
  for (int trial = 0; trial < 20000; ++trial) {
    std::string old_shown;
    for (size_t n = pick(14); n > 0; --n) old_shown += "ab "[pick(3)];
    std::vector<uint32_t> breaks;
    for (size_t i = 0; i < old_shown.size(); ++i)
      if (old_shown[i] == ' ' && pick(2) == 0) breaks.push_back(static_cast<uint32_t>(i));
    size_t text_end = old_shown.size();
    while (text_end > 0 && old_shown[text_end - 1] == ' ') --text_end;
    // old_shown[from, to) of the text (without its last blanks, which the
    // field does not keep) becomes letters none of it has.
    const size_t from = pick(text_end + 1);
    const size_t to = from + pick(text_end - from + 1);
    std::string replacement;
    for (size_t n = 1 + pick(3); n > 0; --n) replacement += "xy"[pick(2)];
    std::string typed = old_shown.substr(0, from) + replacement + old_shown.substr(to, text_end - to);
    const bool end_left = to < text_end;
    std::string expected;
    auto put = [&](size_t at) {
      const bool is_break = std::find(breaks.begin(), breaks.end(), at) != breaks.end();
      expected += is_break ? std::string("\\n") : std::string(1, old_shown[at]);
    };
    for (size_t i = 0; i < from; ++i) put(i);
    expected += replacement;
    for (size_t i = to; i < text_end; ++i) put(i);
    if (end_left)
      for (size_t i = text_end; i < old_shown.size(); ++i) put(i);
    std::string new_shown = typed;
    std::string written = keep_line_breaks(old_shown, breaks, &new_shown);
    // Blanks at the very end are no line's text: only the breaks count there.
    while (!written.empty() && written.back() == ' ') written.pop_back();
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    ASSERT_EQ(written, expected) << "old \"" << old_shown << "\" typed \"" << typed << "\" trial " << trial;
    EXPECT_EQ(new_shown.substr(0, typed.size()), typed);
  }
}

}  // namespace
}  // namespace kivo::test
