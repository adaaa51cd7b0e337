// Putting kivo's lines back into a DESCRIPT.ION another program changed
// since kivo wrote it: the lines kivo's rewrite added, changed or removed
// go back to what they were before it (a renamed file's line back under its
// old name, continuation lines and all), and every line the other program
// wrote stays byte for byte, in the file's own line ends; so does a line
// kivo wrote that the other program changed or removed since.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lists/description_undo.h"

namespace kivo {
namespace {

struct Case {
  const char* name;
  std::string before;   // the file before kivo's rewrite
  std::string written;  // what kivo wrote
  std::string now;      // the file as another program left it
  std::string expected;
  std::vector<std::string> left = {};  // the names of the lines left as they are now
};

TEST(DescriptionUndo, OnlyKivosLinesGoBack) {
  const std::vector<Case> cases = {
      {"a line added by another program stays", "A.TXT alpha\nB.TXT beta\n", "A.TXT alpha\nB.TXT bravo\n",
       "A.TXT alpha\nB.TXT bravo\nC.TXT added later\n", "A.TXT alpha\nB.TXT beta\nC.TXT added later\n"},
      {"a rename's line returns to its old name", "OLD.TXT kept text\n  continued\nX.TXT x\n",
       "X.TXT x\nNEW.TXT kept text\n  continued\n", "X.TXT changed elsewhere\nNEW.TXT kept text\n  continued\n",
       "X.TXT changed elsewhere\nOLD.TXT kept text\n  continued\n"},
      {"a removed line comes back at the end", "A.TXT alpha\nB.TXT beta\n", "A.TXT alpha\n",
       "A.TXT alpha\nZ.TXT zulu", "A.TXT alpha\nZ.TXT zulu\nB.TXT beta\n"},
      {"an added line is removed, names compared without case", "", "new.txt made by kivo\r\n",
       "Other.txt other\r\nNEW.TXT made by kivo\r\n", "Other.txt other\r\n"},
      {"crlf end for a line put back", "A.TXT alpha\r\nB.TXT beta\r\n", "A.TXT alpha\r\n",
       "A.TXT alpha\r\nQ.TXT q", "A.TXT alpha\r\nQ.TXT q\r\nB.TXT beta\r\n"},
      {"lines without a name are left alone", "A.TXT a\nnonsense\n", "A.TXT b\nnonsense\n",
       "\xEF\xBB\xBFnonsense\nA.TXT b\n\n", "\xEF\xBB\xBFnonsense\nA.TXT a\n\n"},
      {"kivo's line edited since stays as it is now",
       "A.TXT alpha\nB.TXT beta\n",
       "A.TXT kivo's\nB.TXT b2\n",
       "A.TXT someone's\nB.TXT b2\n",
       "A.TXT someone's\nB.TXT beta\n",
       {"A.TXT"}},
      {"kivo's added line removed since is not added back",
       "A.TXT a\n",
       "A.TXT a\nN.TXT new\n",
       "A.TXT a\n",
       "A.TXT a\n",
       {"N.TXT"}},
      {"a line kivo removed and another program wrote again stays",
       "A.TXT a\nB.TXT b\n",
       "A.TXT a\n",
       "A.TXT a\nb.txt theirs\n",
       "A.TXT a\nb.txt theirs\n",
       {"b.txt"}},
      {"nothing changed by kivo changes nothing", "A.TXT a\n", "A.TXT a\n", "B.TXT b\nA.TXT a\n",
       "B.TXT b\nA.TXT a\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> left;
    EXPECT_EQ(merge_undone_lines(c.before, c.written, c.now, &left), c.expected);
    EXPECT_EQ(left, c.left);
  }
}

}  // namespace
}  // namespace kivo
