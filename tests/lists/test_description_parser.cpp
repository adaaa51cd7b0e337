// The DESCRIPT.ION parser on its own: how each form of line becomes a record
// (name as written, 8.3 form, description, why a line is not understood),
// that records tile the file exactly (so any record can be written back
// byte for byte), continuation lines, the byte-order mark, CR LF, a last
// line without a line feed, zero bytes, and the 40 characters shown.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lists/description_parser.h"

namespace kivo::test {
namespace {

// The pointer looks into the string's own storage, so the string must outlive it and stay
// unchanged while it is in use.
const uint8_t* bytes_of(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The size is passed along, so zero bytes inside the file are parsed too. Records give names and
// texts as offsets, so callers keep the string to read them back.
std::vector<DescriptionLine> parse(const std::string& s) { return parse_description_file(bytes_of(s), s.size()); }

// Offsets count from the first byte of the file. A length running past the end is clipped by
// substr, and a start beyond the end throws.
std::string slice(const std::string& s, uint32_t start, uint32_t length) { return s.substr(start, length); }

// The file is a std::string so that a row can hold a zero byte. The name and text of a row count
// only when its error is LINE_OK; the other fields are compared for every row.
struct LineCase {
  // Added to each failure message, because gtest names the parameterized cases only by index.
  const char* what;
  std::string file;
  uint8_t error;
  const char* name;      // as written, quotes removed
  const char* text;      // the description on the first line
  const char* dos_name;  // "" when the name is not in 8.3 form
  const char* dos_ext;
  // False in every row with an error, even where the line opens with a quote.
  bool quoted;
  bool continued;
};

class DescriptionLineTest : public ::testing::TestWithParam<LineCase> {};

TEST_P(DescriptionLineTest, FirstRecordIsParsedAsExpected) {
  const LineCase& c = GetParam();
  std::vector<DescriptionLine> lines = parse(c.file);
  ASSERT_FALSE(lines.empty()) << c.what;
  // Only the first record is compared. Further lines in a row, such as M.TXT after the
  // continuation lines, show where that record ends.
  const DescriptionLine& line = lines[0];
  EXPECT_EQ(line.error, c.error) << c.what;
  if (c.error == LINE_OK) {
    EXPECT_EQ(slice(c.file, line.name_start, line.name_length), c.name) << c.what;
    EXPECT_EQ(slice(c.file, line.text_start, line.text_length), c.text) << c.what;
  }
  // An empty dos_name in the row means that dos_form must be zero.
  EXPECT_EQ(line.dos_form != 0, c.dos_name[0] != '\0') << c.what;
  // The bounded length lets a name fill all eight bytes without a terminator, as MAKEFILE does;
  // the extension B.C fills its three the same way.
  EXPECT_EQ(std::string(line.dos_name, strnlen(line.dos_name, 8)), c.dos_name) << c.what;
  EXPECT_EQ(std::string(line.dos_ext, strnlen(line.dos_ext, 3)), c.dos_ext) << c.what;
  EXPECT_EQ(line.quoted != 0, c.quoted) << c.what;
  EXPECT_EQ(line.continued != 0, c.continued) << c.what;
}

// The name ends at the first blank and just that one is dropped, so two blanks leave " two". A
// leading dot does not split, so .profile becomes the eight-character name .PROFILE. The zero-byte
// row gives its length, 9, because a plain literal would end at the zero.
const LineCase LINE_CASES[] = {
    {"plain", "README.TXT The read-me\n", LINE_OK, "README.TXT", "The read-me", "README", "TXT", false, false},
    {"two blanks keep one in the text", "KIVO.EXE  two\n", LINE_OK, "KIVO.EXE", " two", "KIVO", "EXE", false,
     false},
    {"lower case is folded in the 8.3 form", "readme.txt x\n", LINE_OK, "readme.txt", "x", "README", "TXT", false,
     false},
    {"CR LF: the CR is not text", "A.B text\r\n", LINE_OK, "A.B", "text", "A", "B", false, false},
    {"no extension", "MAKEFILE rules\n", LINE_OK, "MAKEFILE", "rules", "MAKEFILE", "", false, false},
    {"a parent entry is not split", ".. parent\n", LINE_OK, "..", "parent", "..", "", false, false},
    {"a self entry", ". self\n", LINE_OK, ".", "self", ".", "", false, false},
    {"a dot file is never split", ".profile shell\n", LINE_OK, ".profile", "shell", ".PROFILE", "", false, false},
    {"nine characters: no 8.3 form", "NINECHARS.TXT x\n", LINE_OK, "NINECHARS.TXT", "x", "", "", false, false},
    {"four-letter extension", "A.TEXT x\n", LINE_OK, "A.TEXT", "x", "", "", false, false},
    {"only the first dot splits", "A.B.C x\n", LINE_OK, "A.B.C", "x", "A", "B.C", false, false},
    {"quoted long name", "\"My Long File Name.txt\" notes on it\n", LINE_OK, "My Long File Name.txt",
     "notes on it", "", "", true, false},
    {"quoted short name", "\"a.txt\" x\n", LINE_OK, "a.txt", "x", "A", "TXT", true, false},
    {"leading blanks of the first line are skipped", "   X.Y z\n", LINE_OK, "X.Y", "z", "X", "Y", false, false},
    {"a tab is not the separator", "A.TXT\tx\n", LINE_NO_BLANK, "", "", "", "", false, false},
    {"no blank", "NOBLANK\n", LINE_NO_BLANK, "", "", "", "", false, false},
    {"empty line", "\n", LINE_EMPTY, "", "", "", "", false, false},
    {"blanks only", "  \t \r\n", LINE_EMPTY, "", "", "", "", false, false},
    {"unclosed quote", "\"open name x\n", LINE_UNCLOSED_QUOTE, "", "", "", "", false, false},
    {"empty quoted name", "\"\" x\n", LINE_NO_NAME, "", "", "", "", false, false},
    {"quote not followed by a blank", "\"a\"b c\n", LINE_NO_BLANK, "", "", "", "", false, false},
    {"a zero byte separates", std::string("A.B\0text\n", 9), LINE_OK, "A.B", "text", "A", "B", false, false},
    {"control bytes are no 8.3 name", "\"\x01\" x\n", LINE_OK, "\x01", "x", "", "", true, false},
    {"continuation lines", "N.TXT one\n two\n\tthree\nM.TXT x\n", LINE_OK, "N.TXT", "one", "N", "TXT", false,
     true},
    {"last line without line feed", "LAST.TXT end", LINE_OK, "LAST.TXT", "end", "LAST", "TXT", false, false},
    {"empty text after the blank", "A.B \n", LINE_OK, "A.B", "", "A", "B", false, false},
};

INSTANTIATE_TEST_SUITE_P(Forms, DescriptionLineTest, ::testing::ValuesIn(LINE_CASES));

TEST(DescriptionParserTest, RecordsTileTheFileAndTheLinesAfterASkippedOneAreRead) {
  std::string file = "NOBLANK\n\nNINECHARS.TXT x\nGOOD.TXT after them\r\n\"open\nZ.Z last";
  std::vector<DescriptionLine> lines = parse(file);
  ASSERT_EQ(lines.size(), 6u);
  uint32_t pos = 0;
  for (const DescriptionLine& line : lines) {
    EXPECT_EQ(line.start, pos);
    pos = line.end;
  }
  EXPECT_EQ(pos, file.size());
  EXPECT_EQ(lines[3].error, LINE_OK);
  // The CR is left out of the text but still lies inside the record, since the next one starts at
  // its end.
  EXPECT_EQ(slice(file, lines[3].text_start, lines[3].text_length), "after them");
  EXPECT_EQ(slice(file, lines[5].name_start, lines[5].name_length), "Z.Z");
}

TEST(DescriptionParserTest, ContinuationLinesBelongToTheRecordBeforeThem) {
  std::string file = "A.TXT first\n  more\n\tand more\nB.TXT second\n";
  std::vector<DescriptionLine> lines = parse(file);
  ASSERT_EQ(lines.size(), 2u);
  // The span from start to end takes in all three lines, while text_length covers the first line
  // only.
  EXPECT_EQ(slice(file, lines[0].start, lines[0].end - lines[0].start), "A.TXT first\n  more\n\tand more\n");
  EXPECT_EQ(slice(file, lines[1].name_start, lines[1].name_length), "B.TXT");
}

// Indentation continues a record only if that record has content. After an empty line the blanks
// are skipped and a name is read.
TEST(DescriptionParserTest, AnIndentedLineAfterAnEmptyLineStartsARecord) {
  std::string file = "\n   C.TXT third\n";
  std::vector<DescriptionLine> lines = parse(file);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].error, LINE_EMPTY);
  EXPECT_EQ(slice(file, lines[1].name_start, lines[1].name_length), "C.TXT");
}

TEST(DescriptionParserTest, AByteOrderMarkIsSkippedAndKeptOutOfTheFirstRecord) {
  std::string file = "\xEF\xBB\xBFX.TXT marked\n";
  EXPECT_EQ(description_bom_length(bytes_of(file), file.size()), 3u);
  std::vector<DescriptionLine> lines = parse(file);
  ASSERT_EQ(lines.size(), 1u);
  // The records do not cover the mark, so copying them alone would drop its three bytes.
  EXPECT_EQ(lines[0].start, 3u);
  EXPECT_EQ(slice(file, lines[0].name_start, lines[0].name_length), "X.TXT");
  // Two of the three bytes are not a mark, and the result is 0, not a partial length.
  std::string half = "\xEF\xBB";
  EXPECT_EQ(description_bom_length(bytes_of(half), half.size()), 0u);
}

TEST(DescriptionParserTest, TheShownDescriptionIsCutToFortyWithZerosAsBlanks) {
  std::string text(500, 'x');
  // The name has already ended at the blank after LONG.TXT, so this zero is part of the text and
  // does not separate anything.
  text[3] = '\0';
  std::string file = "LONG.TXT " + text + "\n";
  std::vector<DescriptionLine> lines = parse(file);
  ASSERT_EQ(lines.size(), 1u);
  // The record keeps the full length; the cut to 40 happens in shown_description.
  EXPECT_EQ(lines[0].text_length, 500u);
  char shown[40];
  shown_description(bytes_of(file), lines[0], shown);
  std::string expected(40, 'x');
  expected[3] = ' ';
  EXPECT_EQ(std::string(shown, 40), expected);

  std::string short_file = "S.TXT ab\n";
  lines = parse(short_file);
  shown_description(bytes_of(short_file), lines[0], shown);
  // The buffer still holds the x's of the first call, so the 38 zeros prove that the rest is
  // filled, not left as it was.
  EXPECT_EQ(std::string(shown, 40), std::string("ab") + std::string(38, '\0'));
}

TEST(DescriptionParserTest, BinaryBytesNeverFailAndEveryByteBelongsToARecord) {
  std::string file;
  uint32_t x = 12345;
  for (int i = 0; i < 4096; ++i) {
    // Unsigned arithmetic wraps, so every run gets the same bytes. The top byte is taken because
    // the low bits of such a generator repeat quickly.
    x = x * 1103515245u + 12345u;
    file += static_cast<char>(x >> 24);
  }
  std::vector<DescriptionLine> lines = parse(file);
  uint32_t pos = static_cast<uint32_t>(description_bom_length(bytes_of(file), file.size()));
  for (const DescriptionLine& line : lines) {
    ASSERT_EQ(line.start, pos);
    // An empty record would mean that the parser had not moved forward.
    ASSERT_GT(line.end, line.start);
    pos = line.end;
  }
  EXPECT_EQ(pos, file.size());
}

// The escaped form of host names that a line cannot hold as they are: made
// from the name alone, read back to it, and never read into a name that was
// written plainly (a real backslash in a name stays a backslash).
TEST(DescriptionParserTest, EscapedHostNames) {
  struct Case {
    std::string host;
    bool needs;
    std::string escaped;
  };
  // A control byte, DEL or a double quote makes a name need escaping; a blank or a backslash alone
  // does not. Once escaping is applied, backslashes are escaped too, so that reading back is
  // unambiguous.
  const Case cases[] = {
      {"tab\t1.txt", true, "tab\\x091.txt"},         {"say \"hi\"", true, "say \\x22hi\\x22"},
      {std::string("del\x7F", 4), true, "del\\x7F"}, {"back\\slash\x01", true, "back\\x5Cslash\\x01"},
      {std::string("nul\0x", 5), true, "nul\\x00x"}, {"plain name.txt", false, "plain name.txt"},
      {"back\\slash", false, "back\\x5Cslash"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(needs_escaped_name(c.host), c.needs) << c.escaped;
    EXPECT_EQ(escape_host_name(c.host), c.escaped);
    std::string back;
    // The escaped form of back\slash is refused, because the name it decodes to never needed
    // escaping.
    EXPECT_EQ(unescape_host_name(c.escaped, &back), c.needs) << c.escaped;
    if (c.needs) {
      EXPECT_EQ(back, c.host);
    }
  }
  // These have too few digits, a digit that is not hexadecimal, no x, or nothing after the
  // backslash. a\x41 is well formed, but would decode to a plain A, so it stays as written.
  const char* plain[] = {"a\\x4", "a\\x4G", "a\\y09", "a\\", "a\\x41", "no escapes", "C:\\x41\\b"};
  for (const char* written : plain) {
    // The preset value shows whether a refused name still wrote to the output.
    std::string back = "untouched";
    EXPECT_FALSE(unescape_host_name(written, &back)) << written;
    EXPECT_EQ(back, "untouched") << written;
  }
}

}  // namespace
}  // namespace kivo::test
