// Substitution codes and synonyms.  For the shell every code gives the host
// name behind the 8.3 view, quoted so that the shell sees each name as one
// word whatever it holds (the quoting is checked by running the expansion
// through /bin/sh); for the program's own a, r and l the codes give DOS
// names.  An expansion that does not fit gives nothing and -34.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "core/message_codes.h"
#include "exec/substitutions.h"
#include "commands/command_fixture.h"

namespace kivo::test {
namespace {

class Substitutions : public CommandFixture {
 protected:
  std::string P;  // the fixture's host path: the drive's root

  void SetUp() override {
    for (const char* name : {"report.txt", "CMakeLists.txt", ".bashrc", "README", "a b;rm -rf ~", "$(touch x)",
                             "it's here", "back`tick", "new\nline", "caf\xc3\xa9.txt", "archive.tar.gz", "trail.",
                             "say \"hi\"", "tab\there", "glob*[q]?", "x#y&z|w>v", "-rf.txt", "-a b.txt"}) {
      dir.file(name, "x");
    }
    dir.file("doc dir/inner.txt", "x");
    P = dir.path();
    for (char c : P) ASSERT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || std::strchr("/_.-", c)) << P;
    start();
  }

  std::string expand(Handle entry, const std::string& text, int mode = 0,
                     SubstitutionTarget target = SUBSTITUTE_FOR_SHELL, int size = HOST_COMMAND_ROOM + 1) {
    std::string out(static_cast<size_t>(size), '#');
    int n = expand_substitutions(entry, text.c_str(), out.data(), size, mode, target);
    EXPECT_EQ(static_cast<size_t>(n), std::strlen(out.c_str()));
    return out.substr(0, static_cast<size_t>(n));
  }

  // What the shell makes of a command: its words, one per line.
  static std::string shell_words(const std::string& command) {
    FILE* pipe = popen(("printf '[%s]\\n' " + command).c_str(), "r");
    std::string out;
    char buffer[512];
    size_t n = 0;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
    pclose(pipe);
    return out;
  }
};

struct Case {
  const char* host_name;
  const char* text;
  const char* expected;  // "@" stands for the fixture's host path
};

std::string with_root(const std::string& pattern, const std::string& root) {
  std::string out;
  for (char c : pattern) {
    if (c == '@') {
      out += root;
    } else {
      out += c;
    }
  }
  return out;
}

TEST_F(Substitutions, CodesGiveHostNamesForTheShell) {
  const Case cases[] = {
      {"report.txt", "type", "type @/report.txt"},
      {"report.txt", "copy /n.bak a:", "copy report.bak a:"},
      {"report.txt", "copy / a:", "copy @/report.txt a:"},
      {"report.txt", "/DP", "@/"},
      {"report.txt", "/o dir", " dir"},
      {"report.txt", "xcopy a b //s", "xcopy a b /s @/report.txt"},
      {"report.txt", "echo /s", "echo s @/report.txt"},
      {"report.txt", "  type   ", "type @/report.txt"},
      {"report.txt", "echo /n/e /p", "echo report.txt /"},
      {"report.txt", "echo /d/o", "echo @o"},
      {"CMakeLists.txt", "cat", "cat @/CMakeLists.txt"},
      {"CMakeLists.txt", "cp /n/e /n.bak", "cp CMakeLists.txt CMakeLists.bak"},
      {".bashrc", "cat /n", "cat .bashrc"},
      {".bashrc", "echo /e", "echo "},
      {".bashrc", "less", "less @/.bashrc"},
      {"README", "echo /n/e", "echo README"},
      {"README", "/e", ""},
      {"archive.tar.gz", "echo /n /e", "echo archive.tar .gz"},
      {"trail.", "echo /n/e", "echo trail."},
      {"a b;rm -rf ~", "rm", "rm '@/a b;rm -rf ~'"},
      {"a b;rm -rf ~", "echo /n", "echo 'a b;rm -rf ~'"},
      {"$(touch x)", "cat", "cat '@/$(touch x)'"},
      {"it's here", "cat /n", "cat 'it'\\''s here'"},
      {"back`tick", "cat", "cat '@/back`tick'"},
      {"new\nline", "cat /n", "cat 'new\nline'"},
      {"caf\xc3\xa9.txt", "cat /n/e", "cat 'caf\xc3\xa9'.txt"},
      {"say \"hi\"", "cat /n", "cat 'say \"hi\"'"},
      {"tab\there", "cat", "cat '@/tab\there'"},
      {"glob*[q]?", "ls /n", "ls 'glob*[q]?'"},
      {"x#y&z|w>v", "cat /n", "cat 'x#y&z|w>v'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host_name) + " / " + c.text);
    Handle entry = find_host(c.host_name);
    ASSERT_NE(entry, 0u);
    EXPECT_EQ(expand(entry, c.text), with_root(c.expected, P));
    EXPECT_EQ(entry_at(view.cursor_entry).message, 0);
  }
}

// A name that starts with "-" must not become a command's options: where a
// piece would begin an argument it is given as ./-x, the same path; within
// a word, and as the command's own word, it stays as it is.
TEST_F(Substitutions, ANameStartingWithADashNeverBeginsAnArgument) {
  const Case cases[] = {
      {"-rf.txt", "rm /ne", "rm ./-rf.txt"},
      {"-rf.txt", "cp /n/e /n.bak", "cp ./-rf.txt ./-rf.bak"},
      {"-rf.txt", "echo /e /n", "echo .txt ./-rf"},
      {"-rf.txt", "cat > /ne", "cat > ./-rf.txt"},
      {"-rf.txt", "ls '/ne' \"/n\" ''/n", "ls './-rf.txt' \"./-rf\" ''./-rf"},
      {"-rf.txt", "ls \\/ne", "ls \\./-rf.txt"},
      {"-rf.txt", "rm", "rm @/-rf.txt"},
      {"-rf.txt", "echo x/n y=/n -/n /p/n", "echo x-rf y=-rf --rf /-rf"},
      {"-rf.txt", "echo 'a /n' \"b /n\" c\\ /n", "echo 'a -rf' \"b -rf\" c\\ -rf"},
      {"-rf.txt", "/ne x", "-rf.txt x"},
      {"-rf.txt", "true; /ne && /ne|/ne", "true; -rf.txt && -rf.txt|-rf.txt"},
      {"-rf.txt", "echo $(/ne) `/ne`", "echo $(-rf.txt) `-rf.txt`"},
      {"-rf.txt", "echo $(ls /ne)", "echo $(ls ./-rf.txt)"},
      {"-a b.txt", "rm /ne", "rm './-a b'.txt"},
      {"-a b.txt", "cp /n/e /n.bak", "cp './-a b'.txt './-a b'.bak"},
      {"report.txt", "rm /ne", "rm report.txt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host_name) + " / " + c.text);
    Handle entry = find_host(c.host_name);
    ASSERT_NE(entry, 0u);
    EXPECT_EQ(expand(entry, c.text), with_root(c.expected, P));
  }
  Handle dash = find_host("-rf.txt");
  ASSERT_NE(dash, 0u);
  EXPECT_EQ(shell_words(expand(dash, "rm /n/e")), "[rm]\n[./-rf.txt]\n");
  // The program's own commands take DOS names, never options.
  EXPECT_EQ(expand(dash, "/n/e", 1, SUBSTITUTE_FOR_PROGRAM, 128), "-RF.TXT");
  // A whole name without its directory is a piece like any other.
  std::strcpy(profile.whole_name_template, "ne");
  EXPECT_EQ(expand(dash, "rm"), "rm ./-rf.txt");
  EXPECT_EQ(expand(dash, "rm -- /"), "rm -- ./-rf.txt");
}

TEST_F(Substitutions, TheShellSeesEveryNameAsOneWordAndRunsNothingOfIt) {
  for (const char* name : {"a b;rm -rf ~", "$(touch x)", "it's here", "back`tick", "new\nline", "caf\xc3\xa9.txt",
                           "say \"hi\"", "tab\there", "glob*[q]?", "x#y&z|w>v"}) {
    SCOPED_TRACE(name);
    Handle entry = find_host(name);
    ASSERT_NE(entry, 0u);
    std::string command = expand(entry, "");  // "" alone expands nothing
    EXPECT_EQ(command, "");
    command = expand(entry, "/dpne");
    const std::string word = "[" + P + "/" + name + "]\n";
    EXPECT_EQ(shell_words(command), word);
    // Not "[" + std::string(name): a false -Wrestrict in GCC 12 -O3.
    EXPECT_EQ(shell_words(expand(entry, "/n/e /")), std::string(1, '[').append(name).append("]\n") + word);
  }
  EXPECT_FALSE(std::filesystem::exists(P + "/x"));
}

TEST_F(Substitutions, ADirectoryWithABlankIsQuotedAsPath) {
  Handle folder = find_host("doc dir");
  ASSERT_NE(folder, 0u);
  ASSERT_EQ(build_file_list(("C:\\" + dos_name(folder) + "\\*.TXT").c_str(), LIST_REPLACE), 0);
  Handle entry = find_dos("INNER.TXT");
  ASSERT_NE(entry, 0u);
  EXPECT_EQ(expand(entry, "echo /p"), "echo '/doc dir/'");
  EXPECT_EQ(expand(entry, "cat"), "cat '" + P + "/doc dir/inner.txt'");
  EXPECT_EQ(shell_words(expand(entry, "/dpn/e")), "[" + P + "/doc dir/inner.txt]\n");
}

TEST_F(Substitutions, TheHostRootGivesAnEmptyDriveAndTheWholePath) {
  std::string dos_dir;
  {
    ScopedEnv root_drive("KIVO_DRIVES", "C=/");
    dos_init();
    dos_dir = dos_path_from_host(P.c_str());
  }
  ASSERT_EQ(dos_dir.substr(0, 3), "C:\\");
  start(dos_dir + "\\*.*", 65536, "C=/");
  Handle entry = find_host("report.txt");
  ASSERT_NE(entry, 0u);
  EXPECT_EQ(expand(entry, "echo x/d"), "echo x");
  // The drive wrote nothing, yet an o after it is no leading o.
  EXPECT_EQ(expand(entry, "/do dir"), "o dir");
  EXPECT_EQ(expand(entry, "/o dir"), " dir");
  EXPECT_EQ(expand(entry, "echo /p"), "echo " + P + "/");
  EXPECT_EQ(expand(entry, "type"), "type " + P + "/report.txt");
}

// A directory that vanished after it was listed, on a drive whose root is
// the host's "/": the codes must not give "/" as its path, which would turn
// «rm /» into the removal of a file of that name in the root directory.  The
// path the list shows is given instead, which names nothing.
TEST_F(Substitutions, AVanishedDirectoryIsNeverTheRoot) {
  // Every directory on the way has a DOS name of its own: an alias (the
  // fixture's kivo-XXXXXX) may change while the test runs, as the tests
  // beside it add and remove its neighbours, and the path then names
  // nothing before the directory has gone.
  // One parent per user: another user's run may have left its own behind.
  const std::string own = "/tmp/KV" + std::to_string(getuid()) + "/P" + std::to_string(getpid());
  std::filesystem::create_directories(own + "/gone");
  std::FILE* f = std::fopen((own + "/gone/inner.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  struct Remove {
    std::string path;
    ~Remove() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } remove{own};
  std::string dos_dir;
  {
    ScopedEnv root_drive("KIVO_DRIVES", "C=/");
    dos_init();
    dos_dir = dos_path_from_host((own + "/gone").c_str());
  }
  ASSERT_EQ(dos_dir.substr(0, 3), "C:\\");
  start(dos_dir + "\\*.*", 65536, "C=/");
  Handle entry = find_dos("INNER.TXT");
  ASSERT_NE(entry, 0u);
  ASSERT_EQ(expand(entry, "rm"), "rm " + own + "/gone/inner.txt");
  std::filesystem::remove_all(own + "/gone");
  std::string shown = dos_dir.substr(2) + "\\";
  for (char& c : shown) c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // As the shell reads them: the path may need quotes (an alias's "~").
  EXPECT_EQ(shell_words(expand(entry, "rm")), "[rm]\n[" + shown + "inner.txt]\n");
  EXPECT_EQ(shell_words(expand(entry, "echo /p")), "[echo]\n[" + shown + "]\n");
}

TEST_F(Substitutions, CodesGiveDosNamesForTheProgram) {
  const Case cases[] = {
      {"report.txt", "/dp*.txt", "C:\\*.txt"}, {"report.txt", "", " C:\\REPORT.TXT"},
      {"report.txt", "/n.*", "REPORT.*"},      {"README", "", " C:\\README"},
      {".bashrc", "/n/e", "BASHRC"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.host_name) + " / " + c.text);
    Handle entry = find_host(c.host_name);
    ASSERT_NE(entry, 0u);
    int mode = c.text[0] == '\0' ? -1 : 1;
    EXPECT_EQ(expand(entry, c.text, mode, SUBSTITUTE_FOR_PROGRAM, 128), c.expected);
  }
  Handle alias = find_host("CMakeLists.txt");
  ASSERT_NE(alias, 0u);
  EXPECT_EQ(expand(alias, "", -1, SUBSTITUTE_FOR_PROGRAM, 128), " C:\\" + dos_name(alias));
  EXPECT_EQ(dos_name(alias), "CFYGVS~P.TXT");
  // Mode 1 never appends; mode 0 and -1 do unless a code was used.
  Handle report = find_host("report.txt");
  EXPECT_EQ(expand(report, "dir", 1, SUBSTITUTE_FOR_PROGRAM, 128), "dir");
  EXPECT_EQ(expand(report, "dir", -1, SUBSTITUTE_FOR_PROGRAM, 128), "dir C:\\REPORT.TXT");
  EXPECT_EQ(expand(report, "", 0, SUBSTITUTE_FOR_PROGRAM, 128), "");
  EXPECT_EQ(expand(report, "", 1, SUBSTITUTE_FOR_PROGRAM, 128), "");
}

TEST_F(Substitutions, TheWholeNameFollowsTheTemplate) {
  Handle report = find_host("report.txt");
  std::strcpy(profile.whole_name_template, "nexa");
  EXPECT_EQ(expand(report, "echo", 0, SUBSTITUTE_FOR_PROGRAM, 128), "echo REPORT.TXT");
  EXPECT_EQ(expand(report, "echo", 0), "echo report.txt");
  std::strcpy(profile.whole_name_template, "pn");
  EXPECT_EQ(expand(report, "echo /", 0, SUBSTITUTE_FOR_PROGRAM, 128), "echo \\REPORT");
}

TEST_F(Substitutions, AnExpansionThatDoesNotFitGivesNothing) {
  Handle report = find_host("report.txt");
  view.cursor_entry = level_stack.current_level->last_entry;
  const std::string whole = P + "/report.txt";
  // Exactly the room: 4,096 characters.
  std::string text(HOST_COMMAND_ROOM - whole.size() - 1, 'x');
  EXPECT_EQ(expand(report, text).size(), static_cast<size_t>(HOST_COMMAND_ROOM));
  EXPECT_EQ(entry_at(view.cursor_entry).message, 0);
  // One more and nothing at all is left to run; -34 goes on the cursor's line.
  EXPECT_EQ(expand(report, text + "x"), "");
  EXPECT_EQ(entry_at(view.cursor_entry).message, ERR_SUBSTITUTION_TOO_LONG);
  EXPECT_EQ(entry_at(report).message, 0);

  // A DOS command tail of 135: 134 characters leave no room for the name.
  set_entry_message(view.cursor_entry, 0);
  std::string long_text(134, 'y');
  EXPECT_EQ(expand(report, long_text, 0, SUBSTITUTE_FOR_PROGRAM, 135), "");
  EXPECT_EQ(entry_at(view.cursor_entry).message, ERR_SUBSTITUTION_TOO_LONG);
  set_entry_message(view.cursor_entry, 0);
  EXPECT_EQ(expand(report, long_text, 1, SUBSTITUTE_FOR_PROGRAM, 135), long_text);
  EXPECT_EQ(expand(report, std::string(130, 'z') + " /n", 0, SUBSTITUTE_FOR_PROGRAM, 135), "");
  EXPECT_EQ(entry_at(view.cursor_entry).message, ERR_SUBSTITUTION_TOO_LONG);
}

struct SynonymCase {
  const char* command;
  const char* result;
  const char* verb;
};

TEST_F(Substitutions, SynonymsReplaceTheFirstWordOnce) {
  const char* table[][2] = {{"ed", "EdLin"}, {"abcdefgh", "eight"}, {"a", "b"}, {"b", "c"}, {"ll", "ls -l"}};
  profile.synonym_count = 0;
  for (auto& row : table) {
    std::strcpy(profile.synonym_table[profile.synonym_count].word, row[0]);
    std::strcpy(profile.synonym_table[profile.synonym_count].replacement, row[1]);
    ++profile.synonym_count;
  }
  const SynonymCase cases[] = {
      {"ED memo.txt", "EdLin memo.txt", "EdLin"},
      {"  ed\tmemo.txt", "EdLin\tmemo.txt", "EdLin"},
      {"ed", "EdLin", "EdLin"},
      {"edit memo.txt", "edit memo.txt", "edit"},
      {"ABCDEFGH x", "eight x", "eight"},
      {"abcdefghi x", "abcdefghi x", "abcdefghi"},
      {"a x", "b x", "b"},
      {"LL /tmp", "ls -l /tmp", "ls -l"},
      {"  Type x", "  Type x", "type"},
      {"", "", ""},
  };
  for (const SynonymCase& c : cases) {
    SCOPED_TRACE(c.command);
    char buffer[64];
    std::strcpy(buffer, c.command);
    EXPECT_STREQ(apply_synonym(buffer, sizeof buffer), c.verb);
    EXPECT_STREQ(buffer, c.result);
  }
}

TEST_F(Substitutions, ASynonymThatDoesNotFitLeavesNothingToRun) {
  std::strcpy(profile.synonym_table[0].word, "ed");
  std::strcpy(profile.synonym_table[0].replacement, "edlin");
  profile.synonym_count = 1;
  char buffer[8] = "ed abc";  // "edlin abc" needs 10
  EXPECT_STREQ(apply_synonym(buffer, sizeof buffer), "");
  EXPECT_STREQ(buffer, "");
  EXPECT_EQ(entry_at(view.cursor_entry).message, ERR_SUBSTITUTION_TOO_LONG);
}

}  // namespace
}  // namespace kivo::test
