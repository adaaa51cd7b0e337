// The command line: the tokeniser of the command tail, the h, p, q and u
// switches, how each argument is read (switch, host path, DOS file
// specification), and the rebuilding of a tail from an argument vector the
// host shell has already split.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "startup/cmdline.h"

namespace kivo {
namespace {

struct TailCase {
  const char* tail;
  std::vector<std::string> arguments;  // arg_list[1..]
};

class TokeniserTest : public ::testing::TestWithParam<TailCase> {};

TEST_P(TokeniserTest, SplitsTheTail) {
  reset_cmdline_state();
  tokenise_command_tail(GetParam().tail);
  std::vector<std::string> got(invocation.arg_list + 1, invocation.arg_list + invocation.arg_count);
  EXPECT_EQ(got, GetParam().arguments);
}

INSTANTIATE_TEST_SUITE_P(
    Tails, TokeniserTest,
    ::testing::Values(TailCase{"", {}}, TailCase{"   ", {}},
                      TailCase{"-q -pother.pro c:\\dos\\*.com extra",
                               {"-q", "-pother.pro", "c:\\dos\\*.com", "extra"}},
                      TailCase{"\"-p x.pro\"", {"-p x.pro"}}, TailCase{"'it is' two", {"it is", "two"}},
                      TailCase{"a b c d e f", {"a", "b", "c", "d"}},  // the fifth and later are never seen
                      TailCase{"a\tb c", {"a\tb", "c"}},              // only the space separates
                      TailCase{"\"open ended", {"open ended"}},       // a quote runs to the end
                      TailCase{"x\"y z", {"x\"y", "z"}},              // a quote inside a word is a character
                      TailCase{"  lead  and  trail  ", {"lead", "and", "trail"}}));

struct SwitchCase {
  std::vector<std::string> arguments;
  int quiet;
  const char* profile;
  const char* help;
};

class SwitchTest : public ::testing::TestWithParam<SwitchCase> {};

TEST_P(SwitchTest, SetsNamesAndQuietStart) {
  reset_cmdline_state();
  for (const std::string& a : GetParam().arguments) process_switches(a);
  EXPECT_EQ(invocation.quiet_start, GetParam().quiet);
  EXPECT_STREQ(session.profile_file_name, GetParam().profile);
  EXPECT_STREQ(session.help_file_name, GetParam().help);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, SwitchTest,
    ::testing::Values(SwitchCase{{}, 0, "kivo.pro", "kivo.hlp"},
                      SwitchCase{{"-qpmy.pro"}, 1, "my.pro", "kivo.hlp"},
                      SwitchCase{{"-hq"}, 0, "kivo.pro", "q"},  // q is the help file's name, not a switch
                      SwitchCase{{"/Q"}, 1, "kivo.pro", "kivo.hlp"},
                      SwitchCase{{"-q", "-Q", "/qq"}, 4, "kivo.pro", "kivo.hlp"},
                      SwitchCase{{"-p x.pro"}, 0, " x.pro", "kivo.hlp"},  // the blank belongs to the name
                      SwitchCase{{"-p"}, 0, "", "kivo.hlp"},              // an empty name is allowed
                      SwitchCase{{"-xyz"}, 0, "kivo.pro", "kivo.hlp"},    // unknown letters are ignored
                      SwitchCase{{"README.TXT"}, 0, "kivo.pro", "kivo.hlp"}));

TEST(Utf8Switch, IsALetterLikeQ) {
  struct Case {
    std::vector<std::string> arguments;
    bool forced;
  };
  const Case cases[] = {
      {{}, false},
      {{"-u"}, true},
      {{"/U"}, true},
      {{"-qu"}, true},
      {{"-pu"}, false},  // u is the profile's name
      {{"-hmy.hlp", "-u"}, true},
      {{"-hu"}, false},
      {{"u.txt"}, false},  // not a switch argument
  };
  for (const Case& c : cases) {
    reset_cmdline_state();
    for (const std::string& a : c.arguments) process_switches(a);
    EXPECT_EQ(invocation.utf8_output_forced, c.forced) << (c.arguments.empty() ? "(none)" : c.arguments[0]);
  }
  process_switches("-u");
  reset_cmdline_state();
  EXPECT_FALSE(invocation.utf8_output_forced);
}

struct KindCase {
  const char* argument;
  bool names_host_entry;
  ArgumentKind kind;
};

TEST(ArgumentKinds, HostPathsWinOverSwitchesOnlyWhereTheyCanBeNothingElse) {
  const KindCase cases[] = {
      // Switches in both forms, with names after p and h.
      {"-q", false, ArgumentKind::SWITCH},
      {"/q", false, ArgumentKind::SWITCH},
      {"-pmy.pro", false, ArgumentKind::SWITCH},
      {"/pmy.pro", false, ArgumentKind::SWITCH},
      {"/Hq", false, ArgumentKind::SWITCH},
      {"-p/etc/kivo.pro", false, ArgumentKind::SWITCH},  // a - never starts a path here
      {"-", false, ArgumentKind::SWITCH},
      {"/", false, ArgumentKind::SWITCH},
      // A leading / and another /: a path, whether it exists or not.
      {"/no/such/dir", false, ArgumentKind::HOST_PATH},
      {"/no/such/*.txt", false, ArgumentKind::HOST_PATH},
      {"/home/me/", false, ArgumentKind::HOST_PATH},
      {"//", false, ArgumentKind::HOST_PATH},
      // One leading / only: a path when it names something, else switches.
      {"/home", true, ArgumentKind::HOST_PATH},
      {"/home", false, ArgumentKind::SWITCH},
      // Relative host paths name something; DOS specifications have no /.
      {"./src/*.c", true, ArgumentKind::HOST_PATH},
      {"docs/plan.txt", true, ArgumentKind::HOST_PATH},
      {"docs/gone.txt", false, ArgumentKind::FILE_SPECIFICATION},
      {"C:\\DOC\\*.TXT", false, ArgumentKind::FILE_SPECIFICATION},
      {"*.*", true, ArgumentKind::FILE_SPECIFICATION},  // no / at all: never a host path
  };
  for (const KindCase& c : cases) {
    EXPECT_EQ(classify_argument(c.argument, c.names_host_entry), c.kind)
        << c.argument << (c.names_host_entry ? " (exists)" : " (does not exist)");
  }
}

TEST(CommandTail, RoundTripsHostArgumentsThroughTheTokeniser) {
  const std::vector<std::vector<std::string>> vectors = {
      {"-q", "*.TXT"}, {"-p x.pro"}, {"name with \"quotes\" and blanks"}, {"it's here"}, {"", "b"},
  };
  for (const auto& args : vectors) {
    std::vector<const char*> argv = {"kivo"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    reset_cmdline_state();
    tokenise_command_tail(command_tail_from_argv(static_cast<int>(argv.size()), argv.data()));
    std::vector<std::string> got(invocation.arg_list + 1, invocation.arg_list + invocation.arg_count);
    EXPECT_EQ(got, args);
  }
}

}  // namespace
}  // namespace kivo
