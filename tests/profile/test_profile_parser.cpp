// The profile language, statement by statement, as a table of profiles and
// what each must leave in the tables: every example the language's notes
// give, the abbreviation rule of keywords and sub-keywords, and the error
// rule (a faulty statement stops at its fault, what came before it stays,
// later lines still count).  Also the line rules: carriage returns dropped,
// 139 characters kept, a NUL ending a line's text, the last line read even
// without its line feed, and blocks of any size giving the same result.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "core/message_codes.h"
#include "core/state.h"
#include "profile/profile_parser.h"
#include "profile/profile_statements.h"

namespace kivo {
namespace {

// Puts the global program state back to its built-in values first, so no case sees what an earlier
// one left there, then hands out a separate copy. The parser tests work on such copies and leave
// the global tables alone.
Profile defaults() {
  reset_program_state();
  Profile t;
  std::memcpy(&t, &profile, sizeof t);  // padding included, so that memcmp compares fairly
  return t;
}

// Index into function_key_table: the shift states lie one after another, 0 plain, 1 Shift, 2 Ctrl,
// 3 Alt, with KEYS_PER_STATE entries each. Key numbers count from 1 and the table from 0, hence
// the - 1: F1 alone is entry 0, F12 alone entry 11, and Shift-F3 is KEYS_PER_STATE + 2.
int key(int shift_state, int number) { return shift_state * KEYS_PER_STATE + number - 1; }
// Index into macro_table, which follows the rows of the keyboard and not the alphabet: q is 0, t
// is 4, z is 19 (after ten and nine letters), the digit 1 is 26 and 0, the last, is 35. Pass only
// lower-case letters and digits; for another character find() returns npos, which is no usable
// index.
int macro(char c) { return static_cast<int>(std::string("qwertyuiopasdfghjklzxcvbnm1234567890").find(c)); }

// One row of the tables below: a profile text, the error the parser must report for it, and a
// check of the resulting tables. The check gets the parsed tables as t and the untouched defaults
// as d, so a row can claim that something did not change without writing down the default value.
struct Case {
  const char* name;
  // A std::string and not a C string, because some rows hold NUL bytes inside the text; those rows
  // must give the length explicitly.
  std::string profile;
  int16_t error;
  // Called for each row without a test for emptiness, so it must be set: an empty std::function
  // would throw. Rows that only care about the error code pass a lambda with an empty body.
  std::function<void(const Profile& t, const Profile& d)> check;
};

// The fixture holds no state of its own; each row builds fresh tables in the test body, so rows
// can be added, moved or run alone.
class ProfileStatements : public ::testing::TestWithParam<Case> {};

// Runs one row: parse the text over a copy of the defaults, compare the error, then let the row
// inspect the tables. The whole profile goes to parse_profile in one call; feeding it in pieces is
// tested separately further down.
TEST_P(ProfileStatements, LeaveTheirTables) {
  const Case& c = GetParam();
  Profile d = defaults();
  Profile t = d;
  // A non-fatal expectation on purpose of the flow: the check below still runs when the error code
  // differs, so one failing run shows both the wrong code and what the tables hold.
  EXPECT_EQ(parse_profile(c.profile, t), c.error);
  c.check(t, d);
}

// Turns the row's name into the last part of the test's name. GoogleTest accepts only letters,
// digits and underscores there and wants names unique within one instantiation, which is why Alter
// and Char can both have a FurtherWordsAreIgnored.
std::string case_name(const ::testing::TestParamInfo<Case>& info) { return info.param.name; }

// ---- keywords and the abbreviation rule ----------------------------------
INSTANTIATE_TEST_SUITE_P(
    Keywords, ProfileStatements,
    ::testing::Values(
        Case{"A_IsAlter", "a name allow\n", 0,
             [](auto& t, auto&) { EXPECT_EQ(t.alter_mode[ALTER_NAME], ALTER_ALLOW); }},
        Case{"At_IsAttr", "at 1F\n", 0, [](auto& t, auto&) { EXPECT_EQ(t.colour_table[0], 0x1F); }},
        Case{"C_IsChar", "c !\n", 0, [](auto& t, auto&) { EXPECT_EQ(t.special_characters[0], '!'); }},
        Case{"D_IsDefine", "d f1 = [x]\n", 0,
             [](auto& t, auto&) { EXPECT_STREQ(t.function_key_table[0].label, "x"); }},
        Case{"E_IsExecute", "e /sd\n", 0, [](auto& t, auto&) { EXPECT_STREQ(t.startup_command, "/sd"); }},
        Case{"F_IsFiattr", "f 0\n", 0, [](auto& t, auto&) { EXPECT_EQ(t.search_attribute, 0x10); }},
        Case{"Fi_IsFiattr", "fi 1\n", 0, [](auto& t, auto&) { EXPECT_EQ(t.search_attribute, 0x30); }},
        Case{"Fil_IsFileid", "fil ne\n", 0, [](auto& t, auto&) { EXPECT_STREQ(t.whole_name_template, "ne"); }},
        Case{"M_IsMacro", "m a-q = x\n", 0, [](auto& t, auto&) { EXPECT_STREQ(t.macro_table[0].command, "x"); }},
        Case{"O_IsOption", "o chdir\n", 0, [](auto& t, auto&) { EXPECT_EQ(t.options.chdir, 1); }},
        Case{"S_IsSynonym", "s v less\n", 0, [](auto& t, auto&) { EXPECT_EQ(t.synonym_count, 1); }},
        Case{"KeywordsInAnyCase", "ALTER NAME ALLOW\nOPTION NOECHO\nAtTr 1f\n", 0,
             [](auto& t, auto&) {
               // Three statements, one for each kind of word: the keyword and its sub-words in
               // capitals, a negated option in capitals, and a mixed-case keyword with a
               // lower-case hex digit.
               EXPECT_EQ(t.alter_mode[ALTER_NAME], ALTER_ALLOW);
               EXPECT_EQ(t.options.echo, 0);
               EXPECT_EQ(t.colour_table[0], 0x1F);
             }},
        Case{"AWordLongerThanItsKeywordIsNoKeyword", "alterx name allow\nattrs 1F\n", ERR_PROFILE_ERRORS,
             [](auto& t, auto& d) {
               // An abbreviation may be shorter than its keyword but never longer. Were "alterx"
               // cut to "alter", the name field would become ALTER_ALLOW, and "attrs" would put
               // 0x1F in the first colour; both must still equal the defaults.
               EXPECT_EQ(t.alter_mode[ALTER_NAME], d.alter_mode[ALTER_NAME]);
               EXPECT_EQ(t.colour_table[0], d.colour_table[0]);
             }},
        Case{"AnUnknownWordIsAnError", "colour 1F\n", ERR_PROFILE_ERRORS,
             [](auto& t, auto& d) { EXPECT_EQ(std::memcmp(&t, &d, sizeof t), 0); }},
        Case{"CommentsAndEmptyLinesDoNothing", "* alter name allow\n   *option noecho\n\n \t \n", 0,
             [](auto& t, auto& d) { EXPECT_EQ(std::memcmp(&t, &d, sizeof t), 0); }},
        Case{"LeadingBlanksAndTabsAreSkipped", " \t option\tnoecho \t pause\n", 0,
             [](auto& t, auto&) {
               // Blanks and tabs count alike, before the keyword and between words, in runs of any
               // mixture. Two options are checked because the second is reached only if the mixed
               // run in front of it is taken as one separator.
               EXPECT_EQ(t.options.echo, 0);
               EXPECT_EQ(t.options.pause, 1);
             }}),
    case_name);

// ---- the error rule -------------------------------------------------------
INSTANTIATE_TEST_SUITE_P(
    ErrorRule, ProfileStatements,
    ::testing::Values(Case{"ABadWordKeepsTheWordsBeforeIt", "attr 1F zz 4E\n", ERR_PROFILE_ERRORS,
                           [](auto& t, auto& d) {
                             // 1F is stored before zz is looked at, so it stays. Entry 1 is where
                             // zz would have gone, and entry 2 is where 4E would land if the
                             // parser skipped the bad word and went on; both keep their defaults
                             // because the statement ends at the fault.
                             EXPECT_EQ(t.colour_table[0], 0x1F);
                             EXPECT_EQ(t.colour_table[1], d.colour_table[1]);
                             EXPECT_EQ(t.colour_table[2], d.colour_table[2]);
                           }},
                      Case{"ABadOptionStopsTheLine", "option noecho zz pause\n", ERR_PROFILE_ERRORS,
                           [](auto& t, auto&) {
                             // noecho has already taken effect when zz is met. pause is 0 by
                             // default, so finding 0 here shows that the word after the fault was
                             // not applied.
                             EXPECT_EQ(t.options.echo, 0);
                             EXPECT_EQ(t.options.pause, 0);
                           }},
                      Case{"ABadCharacterKeepsTheOnesBefore", "char ! ab ~\n", ERR_PROFILE_ERRORS,
                           [](auto& t, auto&) { EXPECT_EQ(std::string(t.special_characters, 3), "!#_"); }},
                      Case{"LinesAfterAFaultStillCount", "option chdir\nbogus\noption pause\n", ERR_PROFILE_ERRORS,
                           [](auto& t, auto&) {
                             // The fault ends only its own line. The options on either side of
                             // "bogus" are both set, while the error is still reported at the end,
                             // although the last line was good.
                             EXPECT_EQ(t.options.chdir, 1);
                             EXPECT_EQ(t.options.pause, 1);
                           }},
                      Case{"TheErrorStaysAfterGoodLines", "bogus\noption pause\n", ERR_PROFILE_ERRORS,
                           [](auto& t, auto&) { EXPECT_EQ(t.options.pause, 1); }}),
    case_name);

// ---- alter ---------------------------------------------------------------
INSTANTIATE_TEST_SUITE_P(
    Alter, ProfileStatements,
    ::testing::Values(
        Case{"DIsDate", "alter d prompt\n", 0,
             [](auto& t, auto&) { EXPECT_EQ(t.alter_mode[ALTER_DATE], ALTER_PROMPT); }},
        Case{"DeIsDescription", "alter de nochange\n", 0,
             [](auto& t, auto&) { EXPECT_EQ(t.alter_mode[ALTER_DESCRIPTION], ALTER_NOCHANGE); }},
        Case{"EveryFieldAndMode", "alter n allow\nalter e prompt\nalter a nochange\nalter t allow\nalter date b\n",
             0,
             [](auto& t, auto&) {
               // Single letters suffice for these fields, and b is enough for the beep mode. The
               // lines use four different modes, so a field stored in the wrong entry is likely to
               // show up as a wrong mode. The description field needs two letters, since d alone
               // means date, and has its own row above.
               EXPECT_EQ(t.alter_mode[ALTER_NAME], ALTER_ALLOW);
               EXPECT_EQ(t.alter_mode[ALTER_EXT], ALTER_PROMPT);
               EXPECT_EQ(t.alter_mode[ALTER_ATTRIBUTE], ALTER_NOCHANGE);
               EXPECT_EQ(t.alter_mode[ALTER_TIME], ALTER_ALLOW);
               EXPECT_EQ(t.alter_mode[ALTER_DATE], ALTER_BEEP);
             }},
        Case{"FurtherWordsAreIgnored", "alter name allow whatever\n", 0,
             [](auto& t, auto&) { EXPECT_EQ(t.alter_mode[ALTER_NAME], ALTER_ALLOW); }},
        Case{"NoModeIsAnError", "alter name\n", ERR_PROFILE_ERRORS,
             [](auto& t, auto& d) { EXPECT_EQ(t.alter_mode[ALTER_NAME], d.alter_mode[ALTER_NAME]); }},
        Case{"NoFieldIsAnError", "alter\n", ERR_PROFILE_ERRORS, [](auto&, auto&) {}},
        Case{"AnUnknownFieldIsAnError", "alter size allow\n", ERR_PROFILE_ERRORS, [](auto&, auto&) {}},
        Case{"AnUnknownModeIsAnError", "alter name always\n", ERR_PROFILE_ERRORS,
             [](auto& t, auto& d) { EXPECT_EQ(t.alter_mode[ALTER_NAME], d.alter_mode[ALTER_NAME]); }}),
    case_name);

// ---- attr ----------------------------------------------------------------
INSTANTIATE_TEST_SUITE_P(
    Attr, ProfileStatements,
    ::testing::Values(Case{"StarKeepsAnAttribute", "attr 1f * 4E\n", 0,
                           [](auto& t, auto& d) {
                             // The position of a word chooses its entry, and a star uses up a
                             // position without writing: 1f goes to entry 0, the star passes over
                             // entry 1, and 4E goes to entry 2. Entry 3 has no word and so keeps
                             // its default too.
                             EXPECT_EQ(t.colour_table[0], 0x1F);
                             EXPECT_EQ(t.colour_table[1], d.colour_table[1]);
                             EXPECT_EQ(t.colour_table[2], 0x4E);
                             EXPECT_EQ(t.colour_table[3], d.colour_table[3]);
                           }},
                      Case{"OnlyTheLastTwoDigitsCount", "attr 123 fff\n", 0,
                           [](auto& t, auto&) {
                             // Longer hex words are no error; the leading digits fall away. 123
                             // leaves 0x23 and fff leaves 0xFF.
                             EXPECT_EQ(t.colour_table[0], 0x23);
                             EXPECT_EQ(t.colour_table[1], 0xFF);
                           }},
                      Case{"AllThirteenAndNoMore", "attr 0 1 2 3 4 5 6 7 8 9 a b c zz\n", 0,
                           [](auto& t, auto&) {
                             // The thirteen words 0 to c give each entry its own index as value,
                             // so a shift by one place would show. The fourteenth word, zz, is not
                             // hex, yet the row expects no error: words after the last entry are
                             // not examined at all.
                             for (int i = 0; i < COLOUR_COUNT; ++i) EXPECT_EQ(t.colour_table[i], i);
                           }},
                      Case{"NoWordsChangeNothing", "attr   \n", 0,
                           [](auto& t, auto& d) {
                             // All of the words are optional here, so a bare attr is valid. This
                             // differs from alter, where a missing field or mode is an error.
                             EXPECT_EQ(std::memcmp(t.colour_table, d.colour_table, COLOUR_COUNT), 0);
                           }},
                      Case{"ANonHexWordIsAnError", "attr 1g\n", ERR_PROFILE_ERRORS,
                           [](auto& t, auto& d) { EXPECT_EQ(t.colour_table[0], d.colour_table[0]); }}),
    case_name);

// ---- char ----------------------------------------------------------------
INSTANTIATE_TEST_SUITE_P(
    Char, ProfileStatements,
    ::testing::Values(Case{"StarKeepsACharacter", "char ! * ~\n", 0,
                           [](auto& t, auto&) { EXPECT_EQ(std::string(t.special_characters, 3), "!#~"); }},
                      Case{"MissingWordsKeepTheirCharacters", "char +\n", 0,
                           [](auto& t, auto&) { EXPECT_EQ(std::string(t.special_characters, 3), "+#_"); }},
                      Case{"FurtherWordsAreIgnored", "char ! @ $ whatever\n", 0,
                           [](auto& t, auto&) { EXPECT_EQ(std::string(t.special_characters, 3), "!@$"); }},
                      Case{"TwoCharactersAreAnError", "char ab\n", ERR_PROFILE_ERRORS,
                           [](auto& t, auto&) { EXPECT_EQ(std::string(t.special_characters, 3), "/#_"); }},
                      Case{"EqualsIsAnError", "char =\n", ERR_PROFILE_ERRORS, [](auto&, auto&) {}},
                      Case{"QuestionMarkIsAnError", "char ?\n", ERR_PROFILE_ERRORS, [](auto&, auto&) {}},
                      Case{"ALetterIsAnError", "char a\n", ERR_PROFILE_ERRORS, [](auto&, auto&) {}},
                      Case{"ADigitIsAnError", "char 1\n", ERR_PROFILE_ERRORS, [](auto&, auto&) {}},
                      Case{"AByteOutsideAsciiIsAnError", "char \x82\n", ERR_PROFILE_ERRORS,
                           [](auto& t, auto&) { EXPECT_EQ(t.special_characters[0], '/'); }}),
    case_name);

// ---- define --------------------------------------------------------------
INSTANTIATE_TEST_SUITE_P(
    Define, ProfileStatements,
    ::testing::Values(
        Case{"LabelAndCommand", "define f1 = [Edit] edit /\n", 0,
             [](auto& t, auto&) {
               // The brackets are not part of the label, and the blank after the closing one is
               // not part of the command. The slash is kept as written; nothing is replaced while
               // the profile is being read.
               EXPECT_STREQ(t.function_key_table[key(0, 1)].label, "Edit");
               EXPECT_STREQ(t.function_key_table[key(0, 1)].command, "edit /");
             }},
        Case{"EqualsMustStandAlone", "define f1=x\n", ERR_PROFILE_ERRORS,
             [](auto& t, auto&) { EXPECT_STREQ(t.function_key_table[key(0, 1)].label, ""); }},
        Case{"ALabelWithoutCommand", "define a-f12 = [x]\n", 0,
             [](auto& t, auto&) {
               // Alt with F12 is the highest key a profile can name, index 3 * KEYS_PER_STATE +
               // 11, so this row also covers the upper end of the table. A label alone is a
               // complete definition and leaves the command empty.
               EXPECT_STREQ(t.function_key_table[key(3, 12)].label, "x");
               EXPECT_STREQ(t.function_key_table[key(3, 12)].command, "");
             }},
        Case{"F13IsAnError", "define f13 = [x] y\n", ERR_PROFILE_ERRORS,
             [](auto& t, auto& d) { EXPECT_EQ(std::memcmp(&t, &d, sizeof t), 0); }},
        Case{"F0IsAnError", "define f0 = [x] y\n", ERR_PROFILE_ERRORS, [](auto&, auto&) {}},
        Case{"NoNumberIsAnError", "define f = [x] y\n", ERR_PROFILE_ERRORS, [](auto&, auto&) {}},
        Case{"TrailingLettersAreAnError", "define f1x = [x] y\n", ERR_PROFILE_ERRORS, [](auto&, auto&) {}},
        Case{"AnUnknownShiftIsAnError", "define x-f1 = [x] y\n", ERR_PROFILE_ERRORS, [](auto&, auto&) {}},
        Case{"LeadingZerosAreDigitsToo", "define f012 = [x] y\n", 0,
             [](auto& t, auto&) { EXPECT_STREQ(t.function_key_table[key(0, 12)].label, "x"); }},
        Case{"ShiftCtrlAltInAnyCase", "define S-F3 = [S] s\ndefine c-f10 = [C] c\ndefine A-f1 = [A] a\n", 0,
             [](auto& t, auto&) {
               // Each line uses a different prefix and a different number, so a prefix mapped to
               // the wrong state or a number off by one lands in another entry and fails. The
               // three reach KEYS_PER_STATE + 2, 2 * KEYS_PER_STATE + 9 and 3 * KEYS_PER_STATE.
               EXPECT_STREQ(t.function_key_table[key(1, 3)].label, "S");
               EXPECT_STREQ(t.function_key_table[key(2, 10)].command, "c");
               EXPECT_STREQ(t.function_key_table[key(3, 1)].command, "a");
             }},
        Case{"LabelsHoldBlanksAndAreCutTo12", "define f2 = [A long label here]   x y \n", 0,
             [](auto& t, auto&) {
               // Of the 17 characters between the brackets the first 12 stay, "A long label", and
               // the cut is no error. Blanks in front of the command are skipped, but the one at
               // its end is kept.
               EXPECT_STREQ(t.function_key_table[key(0, 2)].label, "A long label");
               EXPECT_STREQ(t.function_key_table[key(0, 2)].command, "x y ");
             }},
        Case{"TheCommandMayFollowTheBracketAtOnce", "define f2 = [V]less /\n", 0,
             [](auto& t, auto&) { EXPECT_STREQ(t.function_key_table[key(0, 2)].command, "less /"); }},
        Case{"NothingAfterEqualsClearsTheKey", "define f4 = [x] y\ndefine f4 =\n", 0,
             [](auto& t, auto&) {
               // The first line fills the key so that the second has something to clear; on a key
               // empty by default this row would prove nothing. An empty right-hand side is a
               // valid statement, hence error 0.
               EXPECT_STREQ(t.function_key_table[key(0, 4)].label, "");
               EXPECT_STREQ(t.function_key_table[key(0, 4)].command, "");
             }},
        Case{"NoBracketIsAnErrorAndLeavesTheKeyCleared", "define f4 = [x] y\ndefine f4 = y\n", ERR_PROFILE_ERRORS,
             [](auto& t, auto&) {
               // The old definition is gone although the new one is faulty: the key is cleared
               // before the text after the equals sign is judged. This is unlike execute, where a
               // rejected statement keeps the earlier command, so the order of clearing and
               // checking matters here.
               EXPECT_STREQ(t.function_key_table[key(0, 4)].label, "");
               EXPECT_STREQ(t.function_key_table[key(0, 4)].command, "");
             }},
        Case{"AnUnclosedBracketIsAnError", "define f4 = [x] y\ndefine f4 = [x y\n", ERR_PROFILE_ERRORS,
             [](auto& t, auto&) { EXPECT_STREQ(t.function_key_table[key(0, 4)].label, ""); }},
        Case{"TheLineBoundCutsTheCommand", "define f1 = [L] " + std::string(200, 'x') + "\n", 0,
             [](auto& t, auto&) {
               // "define f1 = [L] " takes 16 of the 139 characters a line may keep, which leaves
               // 123 for the command. The other 77 of the 200 are dropped without an error.
               EXPECT_EQ(std::string(t.function_key_table[key(0, 1)].command), std::string(139 - 16, 'x'));
             }}),
    case_name);

// ---- execute -------------------------------------------------------------
INSTANTIATE_TEST_SUITE_P(
    Execute, ProfileStatements,
    ::testing::Values(Case{"TheStartUpCommand", "execute /sd\n", 0,
                           [](auto& t, auto&) {
                             // The text and the flag are checked separately, because the flag is
                             // what tells that a command was given at all.
                             EXPECT_STREQ(t.startup_command, "/sd");
                             EXPECT_EQ(t.startup_command_given, 1);
                           }},
                      Case{"TheSecondReplacesTheFirstWhole", "execute ls -l /dp\nexecute /t\n", 0,
                           [](auto& t, auto&) { EXPECT_STREQ(t.startup_command, "/t"); }},
                      Case{"122CharactersFit", "execute " + std::string(122, 'c') + "\n", 0,
                           [](auto& t, auto&) {
                             // The longest command accepted. With "execute " in front the line has
                             // 130 characters, below the line bound of 139, so the limit tested
                             // here is that of the command itself.
                             EXPECT_EQ(std::string(t.startup_command), std::string(122, 'c'));
                           }},
                      Case{"123AreAnErrorAndKeepTheEarlierCommand",
                           "execute /t\nexecute " + std::string(123, 'c') + "\n", ERR_PROFILE_ERRORS,
                           [](auto& t, auto&) {
                             // One character more is refused, not cut, and the refusal comes
                             // before anything is written: the command of the first line survives
                             // whole and the flag stays set. The line has only 131 characters, so
                             // the line bound plays no part.
                             EXPECT_STREQ(t.startup_command, "/t");
                             EXPECT_EQ(t.startup_command_given, 1);
                           }},
                      Case{"TooLongAloneGivesNoCommand", "execute " + std::string(123, 'c') + "\n",
                           ERR_PROFILE_ERRORS, [](auto& t, auto&) { EXPECT_EQ(t.startup_command_given, 0); }}),
    case_name);

// ---- fiattr --------------------------------------------------------------
INSTANTIATE_TEST_SUITE_P(Fiattr, ProfileStatements,
                         ::testing::Values(Case{"AllFour", "fiattr 1 1 1 1\n", 0,
                                                [](auto& t, auto&) { EXPECT_EQ(t.search_attribute, 0x37); }},
                                           Case{"ArchiveOff", "fiattr 0\n", 0,
                                                [](auto& t, auto&) { EXPECT_EQ(t.search_attribute, 0x10); }},
                                           Case{"ArchiveAndReadOnly", "fiattr 1 0 0 1\n", 0,
                                                [](auto& t, auto&) { EXPECT_EQ(t.search_attribute, 0x31); }},
                                           Case{"StarAndFirstCharacters", "fiattr * 0x 10\n", 0,
                                                [](auto& t, auto&) { EXPECT_EQ(t.search_attribute, 0x32); }},
                                           Case{"NoWordsLeaveOnlyDirectories", "fiattr\n", 0,
                                                [](auto& t, auto&) { EXPECT_EQ(t.search_attribute, 0x10); }},
                                           Case{"ABadWordLeavesTheMaskUnchanged", "fiattr 0\nfiattr 1 1 y\n",
                                                ERR_PROFILE_ERRORS,
                                                [](auto& t, auto&) { EXPECT_EQ(t.search_attribute, 0x10); }}),
                         case_name);

// ---- fileid --------------------------------------------------------------
INSTANTIATE_TEST_SUITE_P(
    Fileid, ProfileStatements,
    ::testing::Values(Case{"NameAndExtension", "fileid ne\n", 0,
                           [](auto& t, auto&) { EXPECT_STREQ(t.whole_name_template, "ne"); }},
                      Case{"LowerCased", "fileid DPXA\n", 0,
                           [](auto& t, auto&) { EXPECT_STREQ(t.whole_name_template, "dpxa"); }},
                      Case{"AForeignLetterIsAnError", "fileid dpq\n", ERR_PROFILE_ERRORS,
                           [](auto& t, auto&) { EXPECT_STREQ(t.whole_name_template, "dpne"); }},
                      Case{"FiveLettersAreAnError", "fileid dpnen\n", ERR_PROFILE_ERRORS,
                           [](auto& t, auto&) { EXPECT_STREQ(t.whole_name_template, "dpne"); }},
                      Case{"NoWordChangesNothing", "fileid\n", 0,
                           [](auto& t, auto&) { EXPECT_STREQ(t.whole_name_template, "dpne"); }}),
    case_name);

// ---- macro ---------------------------------------------------------------
INSTANTIATE_TEST_SUITE_P(
    Macro, ProfileStatements,
    ::testing::Values(Case{"AltZ", "macro a-z = /t\n", 0,
                           [](auto& t, auto&) { EXPECT_STREQ(t.macro_table[macro('z')].command, "/t"); }},
                      Case{"NothingAfterEqualsClears", "macro a-1 = x\nmacro a-1 =\n", 0,
                           [](auto& t, auto&) { EXPECT_STREQ(t.macro_table[macro('1')].command, ""); }},
                      Case{"FirstAndLastKeys", "macro A-Q = q\nmacro a-0 =   zero  \n", 0,
                           [](auto& t, auto&) {
                             // The two ends of the table: Q is entry 0 and the digit 0 is entry
                             // 35. The capital A-Q shows that case does not matter in the key's
                             // name. Blanks after the equals sign are skipped, while those at the
                             // end stay in the command.
                             EXPECT_STREQ(t.macro_table[0].command, "q");
                             EXPECT_STREQ(t.macro_table[35].command, "zero  ");
                           }},
                      Case{"FurtherCharactersOfTheKeyAreIgnored", "macro a-tx = /t\n", 0,
                           [](auto& t, auto&) { EXPECT_STREQ(t.macro_table[macro('t')].command, "/t"); }},
                      Case{"OnlyAlt", "macro c-t = /t\n", ERR_PROFILE_ERRORS,
                           [](auto& t, auto& d) {
                             // Compares the whole table and not just the entry for t, so a macro
                             // stored under some other key would be noticed as well.
                             EXPECT_EQ(std::memcmp(t.macro_table, d.macro_table, sizeof t.macro_table), 0);
                           }},
                      Case{"NoKeyCharacter", "macro a- = /t\n", ERR_PROFILE_ERRORS, [](auto&, auto&) {}},
                      Case{"NotALetterOrDigit", "macro a-! = /t\n", ERR_PROFILE_ERRORS, [](auto&, auto&) {}},
                      Case{"NoEquals", "macro a-t /t\n", ERR_PROFILE_ERRORS,
                           [](auto& t, auto&) { EXPECT_STREQ(t.macro_table[macro('t')].command, ""); }}),
    case_name);

// ---- option --------------------------------------------------------------
INSTANTIATE_TEST_SUITE_P(
    Option, ProfileStatements,
    ::testing::Values(
        Case{"NoechoAndPause", "opt noecho pause\n", 0,
             [](auto& t, auto&) {
               // An option is switched off by "no" in front of its name, and several may stand on
               // one line. noecho and pause go opposite ways here, so both a cleared and a set
               // flag are seen.
               EXPECT_EQ(t.options.echo, 0);
               EXPECT_EQ(t.options.pause, 1);
             }},
        Case{"NoIsAnError", "option no\n", ERR_PROFILE_ERRORS,
             [](auto& t, auto& d) { EXPECT_EQ(std::memcmp(&t.options, &d.options, sizeof t.options), 0); }},
        Case{"ZzStopsBeforeChdir", "option zz chdir\n", ERR_PROFILE_ERRORS,
             [](auto& t, auto&) { EXPECT_EQ(t.options.chdir, 0); }},
        Case{"ShortWordsTakeTheFirstMatch", "option noecho nosound noxms nopause\noption e em s sh x x_\n", 0,
             [](auto& t, auto&) {
               // The first line turns echo, sound and xms off, so a 1 afterwards shows that e, s
               // and x chose them. Where several names begin alike the first match wins: s means
               // sound, and show_attr needs sh; x means xms, and x_dscr needs x_; e means echo,
               // and ems needs em.
               EXPECT_EQ(t.options.echo, 1);
               EXPECT_EQ(t.options.ems, 1);
               EXPECT_EQ(t.options.sound, 1);
               EXPECT_EQ(t.options.show_attr, 1);
               EXPECT_EQ(t.options.xms, 1);
               EXPECT_EQ(t.options.x_dscr, 1);
             }},
        Case{"NoeNosNox", "option noe nos nox\n", 0,
             [](auto& t, auto&) {
               // After "no" the rest is abbreviated by the same rule, so noe, nos and nox turn off
               // echo, sound and xms. show_attr must still be 1: the s in nos may not reach the
               // later name that begins with the same letter.
               EXPECT_EQ(t.options.echo, 0);
               EXPECT_EQ(t.options.sound, 0);
               EXPECT_EQ(t.options.xms, 0);
               EXPECT_EQ(t.options.show_attr, 1);
             }},
        Case{"EveryOptionOn",
             "option chdir echo pause hold retrace sound ems xms fms show_attr show_dscr x_dscr\n", 0,
             [](auto& t, auto&) {
               const Options& o = t.options;
               // retrace is left out of this list because its value for "on" differs from the
               // others and is checked by itself below.
               for (uint8_t f : {o.chdir, o.echo, o.pause, o.hold, o.sound, o.ems, o.xms, o.fms, o.show_attr,
                                 o.show_dscr, o.x_dscr})
                 EXPECT_EQ(f, 1);
               // Switched on, retrace holds 0xFF and not 1. Code that compares this field with 1
               // would take it for off.
               EXPECT_EQ(o.retrace, 0xFF);
             }},
        Case{"EveryOptionOff",
             "option chdir pause show_dscr\noption nochdir noecho nopause nohold nosound noems noxms nofms "
             "noshow_attr noshow_dscr nox_dscr\n",
             0,
             [](auto& t, auto&) {
               // The row's first line sets chdir, pause and show_dscr before the second clears
               // them; chdir and pause are 0 by default, so without it their zeros would prove
               // nothing. retrace is absent on purpose of its rule: noretrace is accepted but
               // leaves it as it is, which the next row checks.
               const Options& o = t.options;
               for (uint8_t f : {o.chdir, o.echo, o.pause, o.hold, o.sound, o.ems, o.xms, o.fms, o.show_attr,
                                 o.show_dscr, o.x_dscr})
                 EXPECT_EQ(f, 0);
             }},
        Case{"NoretraceIsAcceptedAndChangesNothing", "option retrace noretrace\n", 0,
             [](auto& t, auto&) { EXPECT_EQ(t.options.retrace, 0xFF); }},
        Case{"ALongUnknownWordIsAnError", "option pause nonsense hold\n", ERR_PROFILE_ERRORS,
             [](auto& t, auto&) { EXPECT_EQ(t.options.pause, 1); }}),
    case_name);

// ---- synonym -------------------------------------------------------------
std::string synonyms(int count) {
  // Builds as many synonym lines as asked, numbered from 0: "synonym w0 R0", "synonym w1 R1" and
  // so on. Since the number equals the table index, the 25th line must end up as w24 in entry 24.
  // A count of 0 gives an empty profile.
  std::string text;
  for (int i = 0; i < count; ++i) text += "synonym w" + std::to_string(i) + " R" + std::to_string(i) + "\n";
  return text;
}

// Each statement takes the next free entry, whatever its words are, until the 25 entries are used
// up. The rows cover the shape of one entry, the counting, and both sides of that limit.
INSTANTIATE_TEST_SUITE_P(Synonym, ProfileStatements,
                         ::testing::Values(Case{"WordLowerReplacementAsWritten", "synonym DIR DIR2\n", 0,
                                                [](auto& t, auto&) {
                                                  // A fatal check, so the entry is not read when the
                                                  // count is already wrong. It leaves only this
                                                  // lambda, which is allowed because the lambda
                                                  // returns nothing. The word is stored in lower case
                                                  // and the replacement keeps its capitals.
                                                  ASSERT_EQ(t.synonym_count, 1);
                                                  EXPECT_STREQ(t.synonym_table[0].word, "dir");
                                                  EXPECT_STREQ(t.synonym_table[0].replacement, "DIR2");
                                                }},
                                           Case{"BothCutTo8", "synonym abcdefghij ABCDEFGHIJ\n", 0,
                                                [](auto& t, auto&) {
                                                  // Both words have ten letters and lose the last two
                                                  // without an error. Lower-casing applies only to the
                                                  // first, as the replacement shows.
                                                  EXPECT_STREQ(t.synonym_table[0].word, "abcdefgh");
                                                  EXPECT_STREQ(t.synonym_table[0].replacement, "ABCDEFGH");
                                                }},
                                           Case{"EmptyStatementsCountToo", "synonym\nsynonym x\nsynonym v less\n",
                                                0,
                                                [](auto& t, auto&) {
                                                  // A bare synonym takes entry 0 with both texts
                                                  // empty, "synonym x" takes entry 1 with an empty
                                                  // replacement, and so v lands in entry 2. Incomplete
                                                  // statements are no error, but they do use up room
                                                  // in the table.
                                                  ASSERT_EQ(t.synonym_count, 3);
                                                  EXPECT_STREQ(t.synonym_table[0].word, "");
                                                  EXPECT_STREQ(t.synonym_table[1].replacement, "");
                                                  EXPECT_STREQ(t.synonym_table[2].replacement, "less");
                                                }},
                                           Case{"TwentyFiveFit", synonyms(25), 0,
                                                [](auto& t, auto&) { EXPECT_EQ(t.synonym_count, 25); }},
                                           Case{"TheTwentySixthIsAnError", synonyms(26), ERR_PROFILE_ERRORS,
                                                [](auto& t, auto&) {
                                                  // The extra line is w25. It must neither raise the
                                                  // count past the table nor overwrite the last entry,
                                                  // which still holds w24.
                                                  EXPECT_EQ(t.synonym_count, 25);
                                                  EXPECT_STREQ(t.synonym_table[24].word, "w24");
                                                }}),
                         case_name);

// ---- lines ---------------------------------------------------------------
INSTANTIATE_TEST_SUITE_P(
    Lines, ProfileStatements,
    ::testing::Values(Case{"TheLastLineCountsWithoutLineFeed", "option chdir\noption noecho", 0,
                           [](auto& t, auto&) { EXPECT_EQ(t.options.echo, 0); }},
                      Case{"CarriageReturnsAreDroppedAnywhere", "op\rtion\r noecho\r\n\r\r\n", 0,
                           [](auto& t, auto&) { EXPECT_EQ(t.options.echo, 0); }},
                      Case{"WordsPast139CharactersAreCut",
                           "option" + std::string(133, ' ') + "noecho\noption pause\n", 0,
                           [](auto& t, auto&) {
                             // "option" and 133 blanks fill exactly 139 characters, so noecho
                             // starts at the 140th and is lost. What remains is an option
                             // statement without words, which is no error. The cut part is thrown
                             // away up to the line feed and not read as a line of its own, so the
                             // next line works normally.
                             EXPECT_EQ(t.options.echo, 1);
                             EXPECT_EQ(t.options.pause, 1);
                           }},
                      Case{"AHundredThousandByteLine",
                           "define f1 = [L] " + std::string(100000, 'x') + "\noption noecho\n", 0,
                           [](auto& t, auto&) {
                             // The same 139 - 16 = 123 characters remain as for a line of moderate
                             // length, so the bound does not depend on how much follows. The check
                             // on echo shows that the parser finds the next line again after the
                             // long one.
                             EXPECT_EQ(std::strlen(t.function_key_table[0].command), 139u - 16u);
                             EXPECT_EQ(t.options.echo, 0);
                           }},
                      Case{"ANulEndsTheLinesText", std::string("option noecho\0 pause\noption hold\n", 33), 0,
                           [](auto& t, auto&) {
                             // pause stands between the NUL and the line feed and must not be
                             // applied. The text is built with its length, 33 bytes, because a
                             // string made from the bare literal would itself end at the NUL and
                             // the parser would never see the rest.
                             EXPECT_EQ(t.options.echo, 0);
                             EXPECT_EQ(t.options.pause, 0);
                           }},
                      Case{"ANulFirstMakesAnEmptyLine", std::string("\0bogus\n", 7), 0,
                           [](auto& t, auto& d) { EXPECT_EQ(std::memcmp(&t, &d, sizeof t), 0); }}),
    case_name);

// The parser must carry an unfinished line, and whatever it knows about it, from one feed to the
// next. Parsing in one piece gives the reference, and each block size must then lead to the same
// error and the same tables.
TEST(ProfileParser, BlocksOfAnySizeGiveTheSameTables) {
  // Holds something for most states a split may interrupt: carriage returns, a comment, a bad
  // line, and a last line without its line feed. The local name hides the global profile inside
  // this test; defaults() still works on the global one.
  const std::string profile =
      "* a profile\r\nalter name allow\r\nattr 1F * 4E\ndefine f2 = [View] less /\nmacro a-t = /t\n"
      "bogus line\nsynonym v less\nexecute /sd\noption noecho pause";
  Profile whole = defaults();
  int16_t whole_error = parse_profile(profile, whole);
  // Makes sure the reference really contains the error, so that the comparison in the loop is not
  // just 0 against 0.
  EXPECT_EQ(whole_error, ERR_PROFILE_ERRORS);
  // Blocks of 1 separate each character from the next, including each carriage return from its
  // line feed. The other sizes cut at different places, and 64 takes in several short lines at
  // once.
  for (size_t block : {1u, 2u, 7u, 64u}) {
    // Fresh tables for each size: what an earlier round had set, or the synonyms it had counted,
    // would otherwise add up. They also have to begin with the same bytes as the reference for
    // memcmp to be meaningful.
    Profile split = defaults();
    ProfileParser parser(split);
    // The last block is usually shorter, so its length is the smaller of the block size and what
    // is left. The loop runs only while at is below the size, so the subtraction cannot wrap
    // around.
    for (size_t at = 0; at < profile.size(); at += block)
      parser.feed(profile.data() + at, std::min(block, profile.size() - at));
    // Needed because the text ends without a line feed: only this call tells the parser that
    // "option noecho pause" is complete. Without it the last line would be missing from the split
    // tables.
    parser.finish();
    EXPECT_EQ(parser.error(), whole_error) << block;
    EXPECT_EQ(std::memcmp(&split, &whole, sizeof whole), 0) << block;
  }
}

// Checks rules that must hold for any input and not particular values, since nobody can say
// beforehand which of these bytes happen to form a valid statement.
TEST(ProfileParser, BinaryBytesNeverBreakTheTables) {
  // A fixed pseudo-random stream: whatever it sets, every text stays
  // terminated and every mode known.
  std::string bytes;
  // A fixed seed gives the same bytes on each run and machine, so a failure can be repeated.
  uint32_t state = 12345;
  for (int i = 0; i < 200000; ++i) {
    // A linear congruential step; the unsigned 32-bit arithmetic wraps around, which is well
    // defined and part of the method.
    state = state * 1103515245u + 12345u;
    // Takes the top eight bits, because the low bits of such a generator repeat after a short
    // period. The first state is 3554416254, which gives the byte 0xD3.
    bytes += static_cast<char>(state >> 24);
  }
  Profile t = defaults();
  EXPECT_EQ(parse_profile(bytes, t), ERR_PROFILE_ERRORS);
  // Looks at each key, not only at those a statement could have reached on purpose, so a stray
  // write into a neighbouring entry has a chance to show.
  for (const KeyDefinition& k : t.function_key_table) {
    // memchr stops at the end of the array. strlen would run on past it in exactly the case this
    // line is there to detect.
    EXPECT_NE(std::memchr(k.label, 0, sizeof k.label), nullptr);
    EXPECT_NE(std::memchr(k.command, 0, sizeof k.command), nullptr);
  }
  // The modes are unsigned, so the upper bound alone is enough to keep them in range.
  for (uint16_t mode : t.alter_mode) EXPECT_LE(mode, ALTER_BEEP);
  // A count above the table size would let a reader of the synonyms run past the end of the table.
  EXPECT_LE(t.synonym_count, SYNONYM_COUNT);
  // Bit 0x10 stands for directories and is part of the mask whatever fiattr says: no words leave
  // 0x10 alone, and four ones give 0x37. Losing it would mean that a statement wrote the mask
  // without that fixed part.
  EXPECT_NE(t.search_attribute & 0x10, 0);
}

}  // namespace
}  // namespace kivo
