// The help file reader: how lines become topics, related names and text
// lines (the minimal topic, cut names, comments between topics, dot commands
// inside a text block, CR LF, cut lines), names past the record's ten, the
// stop when the records run out, and any bytes at all (binary, NUL, a line
// of 100,000 bytes, hundreds of related names) without reading past a
// buffer.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/message_codes.h"
#include "help_text.h"

namespace kivo::test {
namespace {

using namespace std::string_literals;

// What the reader should make of one topic: its name and related names as stored, in upper case
// and cut to eight characters, and its text lines after the cut to 80 characters.
struct Topic {
  std::string name;
  std::vector<std::string> related;
  std::vector<std::string> lines;
};

// The input is a std::string rather than a C string so that a case can carry NUL bytes. The topics
// are listed in the order in which they stand in the text.
struct ReaderCase {
  const char* what;
  std::string text;
  std::vector<Topic> topics;
};

class ReaderCases : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ReaderCases, TopicsAsWritten) {
  const ReaderCase& c = GetParam();
  ReadHelp help(c.text);
  EXPECT_EQ(help.status, 0);
  // This has to stop the test on a mismatch, because the loop below asks the file for every
  // expected index.
  ASSERT_EQ(help.file.topic_count, c.topics.size());
  for (uint32_t i = 0; i < c.topics.size(); ++i) {
    EXPECT_EQ(help.name(i), c.topics[i].name) << "topic " << i;
    EXPECT_EQ(help.related(i), c.topics[i].related) << "topic " << i;
    EXPECT_EQ(help.lines(i), c.topics[i].lines) << "topic " << i;
  }
  if (!c.topics.empty()) {
    // A topic's next holds the handle of the topic after it, so 0 marks the end of the chain. The
    // condition keeps size() - 1 from wrapping round on an empty list.
    EXPECT_EQ(help.file.topic(c.topics.size() - 1)->next, 0u);
  }
}

const std::string LONG_LINE = std::string(100, 'a') + std::string(39, 'b') + "TAIL-DROPPED";

// The first .x after a .t opens the text block and the second closes it and ends the topic, so a
// later .r or .x has no effect until another .t. Cuts happen in two steps: a line is first cut to
// 139 characters, then a text line to 80 and a name to eight. In the case with 134 q's, ".r " and
// the q's take 137 characters, so only " c" of " cut off" survives, which gives the names QQQQQQQQ
// and C.
INSTANTIATE_TEST_SUITE_P(
    Lines, ReaderCases,
    ::testing::Values(ReaderCase{"minimal topic",
                                 ".t intro\n.r keys files\n.x\nfirst line\nsecond line\n.x\n",
                                 {{"INTRO", {"KEYS", "FILES"}, {"first line", "second line"}}}},
                      ReaderCase{"names cut to eight, upper case",
                                 ".t introduction\n.r introductory\n.x\n.x\n",
                                 {{"INTRODUC", {"INTRODUC"}, {}}}},
                      ReaderCase{"lines between topics are comments",
                                 "* a comment\nnot a command\n.t a\n.x\ntext\n.x\nbetween topics\n.t b\n.x\n.x\n",
                                 {{"A", {}, {"text"}}, {"B", {}, {}}}},
                      ReaderCase{"dot commands inside a text block are text, leading blanks kept",
                                 ".t a\n.x\n  .t not a topic\n.r not related\n\n.x\n",
                                 {{"A", {}, {"  .t not a topic", ".r not related", ""}}}},
                      ReaderCase{"several .r lines add up; blanks alone take no slot",
                                 ".t a\n.r  b   c  \n.r\n.R d\n.x\n.x\n",
                                 {{"A", {"B", "C", "D"}, {}}}},
                      ReaderCase{"commands in any case, after leading blanks",
                                 "  .T Upper\n\t.R Next\n .X\ntext\n   .x   trailing words\n",
                                 {{"UPPER", {"NEXT"}, {"text"}}}},
                      ReaderCase{"dot commands before the first topic are ignored",
                                 ".r early\n.x\nnot text\n.x\n.t a\n.x\nt\n.x\n",
                                 {{"A", {}, {"t"}}}},
                      ReaderCase{"after the closing .x the topic is over",
                                 ".t a\n.x\none\n.x\n.r late\n.x\nnot text\n.x\n",
                                 {{"A", {}, {"one"}}}},
                      ReaderCase{"the word follows the two characters .t at once",
                                 ".tname\n.rother\n.x\n.x\n",
                                 {{"NAME", {"OTHER"}, {}}}},
                      ReaderCase{"a .t without a word gives an empty name", ".t\n.x\nx\n.x\n", {{"", {}, {"x"}}}},
                      ReaderCase{"a topic without text ends at the next .t",
                                 ".t a\n.r b\n.t b\n.x\nb text\n.x\n",
                                 {{"A", {"B"}, {}}, {"B", {}, {"b text"}}}},
                      ReaderCase{"a dot and a non-letter is no command",
                                 ".t a\n.x\n.5 five\n...\n.x\n",
                                 {{"A", {}, {".5 five", "..."}}}},
                      ReaderCase{"other letters do nothing outside a text block",
                                 ".t a\n.q quiet\n.x\n.q shown\n.x\n",
                                 {{"A", {}, {".q shown"}}}},
                      ReaderCase{"carriage returns are dropped",
                                 ".t a\r\n.x\r\nwith\rcr\r\n\r\n.x\r\n",
                                 {{"A", {}, {"withcr", ""}}}},
                      ReaderCase{"a text line keeps 80 of the 139 characters kept",
                                 ".t a\n.x\n" + std::string(200, 'z') + "\n.x\n",
                                 {{"A", {}, {std::string(80, 'z')}}}},
                      ReaderCase{"a command line is cut at 139 characters",
                                 ".t a\n.r " + std::string(134, 'q') + " cut off\n.x\n.x\n",
                                 {{"A", {"QQQQQQQQ", "C"}, {}}}},
                      ReaderCase{"a last line without a line feed still counts",
                                 ".t a\n.x\nlast words",
                                 {{"A", {}, {"last words"}}}},
                      ReaderCase{"NUL is a blank between words and kept inside text",
                                 ".t\0a\0\n.r b\0c\n.x\nx\0y\n.x\n"s,
                                 {{"A", {"B", "C"}, {"x\0y"s}}}}));

// The s suffix gives the literal its full length; as a plain C string it would end at the first
// NUL and the reader would never see "cd" or the .x lines.
TEST(HelpReader, NulInsideTheTopicNameLine) {
  // A name holds no blank of the blank set: NUL ends it like a space.
  ReadHelp help(".t ab\0cd\n.x\n.x\n"s);
  ASSERT_EQ(help.file.topic_count, 1u);
  EXPECT_EQ(help.name(0), "AB");
}

// The result is the topic's index in file order, or -1. A name shorter than eight bytes is padded
// with zeros, so INT matches neither topic although both begin with it, and INTRO does not match
// INTRODUC.
TEST(HelpReader, FindTopicComparesAllEightBytes) {
  ReadHelp help(".t introduction\n.x\n.x\n.t intro\n.x\n.x\n");
  EXPECT_EQ(help.file.find_topic("INTRODUC"), 0);
  const char intro[8] = {'I', 'N', 'T', 'R', 'O', 0, 0, 0};
  EXPECT_EQ(help.file.find_topic(intro), 1);
  const char none[8] = {'I', 'N', 'T', 0, 0, 0, 0, 0};
  EXPECT_EQ(help.file.find_topic(none), -1);
}

// A block may end anywhere: inside a command, between CR and LF, or in the middle of the
// 300-character line. The reader must therefore carry its state from one feed to the next. Blocks
// of 1024 bytes hold the whole text in a single call.
TEST(HelpReader, BlocksOfAnySizeGiveTheSameRecords) {
  const std::string text =
      ".t a\r\n.r b c\r\n.x\r\none\r\ntwo\r\n.x\r\n.t b\n.x\n" + std::string(300, 'l') + "\n.x\n";
  ReadHelp whole(text);
  for (size_t block : {1u, 2u, 7u, 1024u}) {
    std::vector<HelpTopic> records(64);
    // The first handle must be 1, as in the file that ReadHelp fills, because the next handles are
    // part of the bytes compared below.
    HelpFile file(reinterpret_cast<uint8_t*>(records.data()), 1, 64);
    HelpReader reader(file);
    for (size_t at = 0; at < text.size(); at += block) {
      // The last block is usually shorter than the rest, so its size is limited to what is left of
      // the text.
      ASSERT_EQ(reader.feed(reinterpret_cast<const uint8_t*>(text.data()) + at, std::min(block, text.size() - at)),
                0);
    }
    ASSERT_EQ(reader.finish(), 0);
    // Equal counts come first, since the comparison below takes its length from this file's count
    // alone.
    ASSERT_EQ(file.used, whole.file.used) << block;
    EXPECT_EQ(std::memcmp(records.data(), whole.records.data(), file.used * HELP_RECORD_SIZE), 0) << block;
  }
}

// Records: a topic, then its text lines, one after the other, each 6
// paragraphs; the handles count in paragraphs.
TEST(HelpReader, RecordsLieOneAfterTheOther) {
  ReadHelp help(".t a\n.x\n1\n2\n.x\n.t b\n.x\n3\n.x\n");
  EXPECT_EQ(help.file.used, 5u);
  EXPECT_EQ(help.file.topic_handle(0), 1u);
  // Topic a and its two lines take three records, so topic b begins three records after handle 1:
  // with 6 paragraphs to a record, at 19.
  EXPECT_EQ(help.file.topic(0)->next, 1u + 3 * HELP_PARA);
  EXPECT_EQ(help.file.topic_handle(1), 1u + 3 * HELP_PARA);
  // An index past the last topic gives handle 0 and a null topic instead of reading on.
  EXPECT_EQ(help.file.topic_handle(2), 0u);
  EXPECT_EQ(help.file.topic(2), nullptr);
}

// The first record ends up with nine names and each continuation takes up to twelve. So 9 names
// need one record, 10 need two, 21 still fit in two (9 + 12) and 22 need a third. For 500, the 491
// names left over fill 41 continuations, 42 records in all.
struct RelatedCase {
  int names;
  uint32_t records;  // the topic's record and its continuations
};

class RelatedNames : public ::testing::TestWithParam<RelatedCase> {};

// Names past the record's ten go into continuation records, so that every
// related name can be followed; the text comes after them.
TEST_P(RelatedNames, EveryNameKeptInOrder) {
  const RelatedCase c = GetParam();
  std::string text = ".t a\n.r";
  std::vector<std::string> expected;
  for (int i = 0; i < c.names; ++i) {
    // Appended: "N" + std::to_string(i) trips a false -Wrestrict in GCC 12 -O3.
    expected.emplace_back(1, 'N').append(std::to_string(i));
    text.append(" n").append(std::to_string(i));
    // With 21 names the last round also ends here and leaves a bare .r behind, which must add no
    // name and take no slot.
    if (i % 7 == 6) text += "\n.r";  // several .r lines add up
  }
  text += "\n.x\ntext after\n.x\n.t n3\n.x\n.x\n";
  ReadHelp help(text);
  ASSERT_EQ(help.status, 0);
  EXPECT_EQ(help.related(0), expected);
  EXPECT_EQ(help.file.related_count(help.file.topic_handle(0)), static_cast<uint32_t>(c.names));
  EXPECT_EQ(help.file.name_records(help.file.topic_handle(0)), c.records);
  EXPECT_EQ(help.lines(0), std::vector<std::string>{"text after"});
  // The two extra records are the single text line and the topic N3.
  EXPECT_EQ(help.file.used, c.records + 2);
  EXPECT_EQ(help.name(1), "N3");
}

INSTANTIATE_TEST_SUITE_P(Counts, RelatedNames,
                         ::testing::Values(RelatedCase{0, 1}, RelatedCase{9, 1}, RelatedCase{10, 2},
                                           RelatedCase{11, 2}, RelatedCase{21, 2}, RelatedCase{22, 3},
                                           RelatedCase{500, 42}));

// The first record that finds no room ends the reading with an error, but what was stored before
// it stays readable.
TEST(HelpReader, RecordsFullStopsReading) {
  // Room for a topic and one line: the second line and the next topic are
  // not stored, and the reader stays stopped.
  ReadHelp help(".t a\n.x\none\ntwo\n.x\n.t b\n.x\n.x\n", 2);
  EXPECT_EQ(help.status, ERR_NO_MEMORY);
  ASSERT_EQ(help.file.topic_count, 1u);
  EXPECT_EQ(help.lines(0), std::vector<std::string>{"one"});
  EXPECT_EQ(help.file.used, 2u);
}

// Topic a takes the only record. Topic b must be neither counted nor linked, so the next of a
// stays 0 and a walk along the chain ends there.
TEST(HelpReader, RecordsFullOnATopicCountsNoTopic) {
  ReadHelp help(".t a\n.x\n.x\n.t b\n.x\n.x\n", 1);
  EXPECT_EQ(help.status, ERR_NO_MEMORY);
  EXPECT_EQ(help.file.topic_count, 1u);
  EXPECT_EQ(help.file.topic(0)->next, 0u);
}

// The tenth name is the one that calls for a continuation record. When there is no room for it,
// the nine names before it stay and the topic still counts as one record.
TEST(HelpReader, RecordsFullOnAContinuationDropsTheTenthName) {
  ReadHelp help(".t a\n.r 1 2 3 4 5 6 7 8 9 10 11\n.x\n.x\n", 1);
  EXPECT_EQ(help.status, ERR_NO_MEMORY);
  EXPECT_EQ(help.related(0).size(), 9u);
  EXPECT_EQ(help.file.name_records(help.file.topic_handle(0)), 1u);
}

TEST(HelpReader, NoRoomAtAll) {
  ReadHelp help(".t a\n.x\n.x\n", 0);
  EXPECT_EQ(help.status, ERR_NO_MEMORY);
  EXPECT_EQ(help.file.topic_count, 0u);
  // Empty input asks for no record, so having no room is not an error here.
  ReadHelp empty("", 0);
  EXPECT_EQ(empty.status, 0);
}

TEST(HelpReader, AHugeLineKeepsOnlyItsStart) {
  std::string text = ".t a\n.x\n" + std::string(100000, 'w') + "\n.x\n";
  ReadHelp help(text);
  ASSERT_EQ(help.status, 0);
  // The rest of the line is dropped, not carried over into further text lines.
  EXPECT_EQ(help.lines(0), std::vector<std::string>{std::string(80, 'w')});
}

TEST(HelpReader, BinaryBytesNeverPassTheRecords) {
  // The fixed seed gives the same bytes on every run, so a failing round can be repeated.
  std::mt19937 random(13);
  for (int round = 0; round < 50; ++round) {
    std::string bytes(20000, '\0');
    for (char& c : bytes) c = static_cast<char>(random());
    // Sprinkle commands so that topics, names and lines all occur.
    for (size_t at = 0; at + 4 < bytes.size(); at += 97) bytes.replace(at, 4, round % 2 ? "\n.t " : "\n.x\n");
    // Odd rounds plant a .t every 97 bytes, about 200 in 20,000 bytes, which is far more than 40
    // records can hold, so the reader has to stop at the limit. Either status is accepted because
    // the random bytes decide how much room the other rounds need.
    ReadHelp help(bytes, 40);
    EXPECT_TRUE(help.status == 0 || help.status == ERR_NO_MEMORY) << help.status;
    EXPECT_LE(help.file.used, 40u);
    // Each record in use must belong to exactly one topic, as its own record, a continuation or a
    // text line. A sum that differs from used would mean a record that was lost or counted twice.
    uint64_t records = 0;
    for (uint32_t t = 0; t < help.file.topic_count; ++t) {
      records += help.file.name_records(help.file.topic_handle(t)) + help.file.topic(t)->line_count;
    }
    EXPECT_EQ(records, help.file.used);
  }
}

}  // namespace
}  // namespace kivo::test
