// The level editor's file read back: lines by line feed (a carriage return
// before it dropped, the last line's line feed optional), the name up to
// the first tab taken byte for byte, the description without trailing
// blanks; the count must be the one written, and a line holding a control
// character or bytes that are not UTF-8 is named by its number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/editor_lines.h"

namespace kivo::test {
namespace {

TEST(EditorLines, ReadsWhatEditorsLeave) {
  struct Case {
    const char* name;
    std::string text;
    size_t expected;
    EditorFileFault fault;
    size_t line;
    std::vector<EditorLine> lines;
  };
  const Case cases[] = {
      {"as written",
       "a.txt\nb.txt\tits words\n",
       2,
       EditorFileFault::NONE,
       0,
       {{"a.txt", ""}, {"b.txt", "its words"}}},
      {"no last line feed, CR LF",
       "a.txt\r\nb.txt\tx",
       2,
       EditorFileFault::NONE,
       0,
       {{"a.txt", ""}, {"b.txt", "x"}}},
      {"blanks of a name kept, a description's trailing ones dropped",
       " a b \t  words  \n",
       1,
       EditorFileFault::NONE,
       0,
       {{" a b ", "  words"}}},
      {"a tab and nothing after it: no description", "a.txt\t   \n", 1, EditorFileFault::NONE, 0, {{"a.txt", ""}}},
      {"UTF-8",
       "caf\xC3\xA9.txt\t\xE6\x97\xA5\n",
       1,
       EditorFileFault::NONE,
       0,
       {{"caf\xC3\xA9.txt", "\xE6\x97\xA5"}}},
      {"a line less", "a.txt\n", 2, EditorFileFault::FEWER_LINES, 0, {}},
      {"an empty line more", "a.txt\nb.txt\n\n", 2, EditorFileFault::MORE_LINES, 0, {}},
      {"a second tab", "a.txt\nb.txt\tx\ty\n", 2, EditorFileFault::NOT_TEXT, 2, {}},
      {"a control byte", "a\x1B[2J.txt\n", 1, EditorFileFault::NOT_TEXT, 1, {}},
      {"a C1 control", "a\xC2\x9B.txt\n", 1, EditorFileFault::NOT_TEXT, 1, {}},
      {"not UTF-8", "ok\ncaf\xE9.txt\n", 2, EditorFileFault::NOT_TEXT, 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EditorFile file = read_editor_file(c.text, c.expected);
    EXPECT_EQ(file.fault, c.fault);
    EXPECT_EQ(file.line, c.line);
    ASSERT_EQ(file.lines.size(), c.lines.size());
    for (size_t i = 0; i < c.lines.size(); ++i) {
      EXPECT_EQ(file.lines[i].name, c.lines[i].name) << i;
      EXPECT_EQ(file.lines[i].description, c.lines[i].description) << i;
    }
  }
}

TEST(EditorLines, WritesOneLinePerFileWithATabOnlyBeforeADescription) {
  EXPECT_EQ(editor_file_text({{"a.txt", ""}, {"b c.txt", "words"}}), "a.txt\nb c.txt\twords\n");
  EXPECT_TRUE(editor_line_safe("caf\xC3\xA9 \xE6\x97\xA5.txt"));
  for (const char* unsafe : {"tab\there", "line\nbreak", "del\x7F", "caf\xE9", "c1\xC2\x85"})
    EXPECT_FALSE(editor_line_safe(unsafe)) << unsafe;
}

}  // namespace
}  // namespace kivo::test
