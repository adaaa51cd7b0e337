// The help file kivo ships: it reads without a fault, every line fits the
// 80 columns of a topic and is plain ASCII (the viewer shows code page 437
// bytes), every related name leads to a topic and every topic can be reached
// from INTRO, and some topic mentions each built-in command of the table,
// each profile statement and option word, each message of the message table
// and each of the host settings a user meets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "commands/builtin_table.h"
#include "core/arena.h"
#include "help_text.h"
#include "shipped_help.h"
#include "profile/data_directory.h"
#include "profile/profile_statements.h"
#include "screen/messages.h"
#include "support/fixture.h"

namespace kivo::test {
namespace {

class ShippedHelp : public ShippedHelpFile {
 protected:
  void SetUp() override {
    ShippedHelpFile::SetUp();
    ASSERT_GT(help.file.topic_count, 20u);
  }

  // Topics whose text holds the phrase.
  std::vector<std::string> mentioning(const std::string& phrase) const {
    std::vector<std::string> topics;
    for (uint32_t t = 0; t < help.file.topic_count; ++t) {
      for (const std::string& line : help.lines(t)) {
        if (line.find(phrase) != std::string::npos) {
          topics.push_back(help.name(t));
          break;
        }
      }
    }
    return topics;
  }
  // Whether a topic holds the word on its own (not inside a longer word).
  bool mentions_word(const std::string& word) const {
    auto is_word_char = [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; };
    for (uint32_t t = 0; t < help.file.topic_count; ++t) {
      for (const std::string& line : help.lines(t)) {
        for (size_t at = line.find(word); at != std::string::npos; at = line.find(word, at + 1)) {
          const bool starts = at == 0 || !is_word_char(line[at - 1]) || !is_word_char(word[0]);
          const size_t end = at + word.size();
          const bool ends = end == line.size() || !is_word_char(line[end]) || !is_word_char(word.back());
          if (starts && ends) return true;
        }
      }
    }
    return false;
  }
};

TEST_F(ShippedHelp, LinesFitAndArePlainText) {
  std::istringstream in(bytes);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    EXPECT_LE(line.size(), static_cast<size_t>(HELP_TEXT_WIDTH)) << "line " << number << " is cut on screen";
    for (char c : line) {
      EXPECT_TRUE(c >= 0x20 && c < 0x7F) << "line " << number << " holds byte " << int(static_cast<uint8_t>(c));
    }
  }
  EXPECT_EQ(bytes.back(), '\n');
}

TEST_F(ShippedHelp, NamesAreDistinctAndEveryRelatedNameLeadsToATopic) {
  std::set<std::string> names;
  for (uint32_t t = 0; t < help.file.topic_count; ++t) {
    EXPECT_FALSE(help.name(t).empty()) << "topic " << t;
    EXPECT_TRUE(names.insert(help.name(t)).second) << help.name(t) << " twice";
    EXPECT_GT(help.file.topic(t)->line_count, 0u) << help.name(t) << " has no text";
    const Handle h = help.file.topic_handle(t);
    EXPECT_LE(help.file.related_count(h), 9u) << help.name(t) << ": the related row shows nine at a time";
    for (uint32_t i = 0; help.file.related(h, i) != nullptr; ++i) {
      EXPECT_GE(help.file.find_topic(help.file.related(h, i)), 0)
          << help.name(t) << " names " << ReadHelp::trimmed(help.file.related(h, i));
    }
  }
}

TEST_F(ShippedHelp, EveryTopicIsReachableFromIntro) {
  ASSERT_EQ(help.name(0), "INTRO");
  std::vector<bool> seen(help.file.topic_count, false);
  std::vector<uint32_t> todo = {0};
  seen[0] = true;
  while (!todo.empty()) {
    const Handle h = help.file.topic_handle(todo.back());
    todo.pop_back();
    for (uint32_t i = 0; help.file.related(h, i) != nullptr; ++i) {
      const int next = help.file.find_topic(help.file.related(h, i));
      if (next >= 0 && !seen[next]) {
        seen[next] = true;
        todo.push_back(static_cast<uint32_t>(next));
      }
    }
  }
  for (uint32_t t = 0; t < help.file.topic_count; ++t) EXPECT_TRUE(seen[t]) << help.name(t);
}

TEST_F(ShippedHelp, EveryBuiltinCommandIsExplained) {
  for (const BuiltinCommand& row : builtin_command_table) {
    EXPECT_TRUE(mentions_word(std::string("/") + row.name)) << "/" << row.name;
  }
}

// The profile's statements and option words, from the parser's own tables,
// so that a statement or option added there must be explained here too.
// The sample profile, which the help points to, uses only those words.
TEST_F(ShippedHelp, EveryProfileStatementAndOptionIsExplained) {
  const std::vector<std::string_view> statements = profile_statement_keywords();
  const std::vector<std::string_view> option_words = profile_option_words();
  ASSERT_EQ(statements.size(), 10u);
  ASSERT_EQ(option_words.size(), 14u);
  for (std::string_view s : statements) EXPECT_TRUE(mentions_word(std::string(s))) << s;
  for (std::string_view o : option_words) EXPECT_TRUE(mentions_word(std::string(o))) << o;

  const std::string sample = read_data_file("kivo.pro");
  ASSERT_FALSE(sample.empty());
  std::istringstream in(sample);
  std::string line;
  int statements_seen = 0;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string keyword;
    if (!(words >> keyword) || keyword[0] == '*') continue;
    ++statements_seen;
    EXPECT_NE(std::find(statements.begin(), statements.end(), keyword), statements.end())
        << "the sample profile uses " << keyword << " unabbreviated";
    if (keyword != "option") continue;
    for (std::string word; words >> word;) {
      if (word.rfind("no", 0) == 0 &&
          std::find(option_words.begin(), option_words.end(), word) == option_words.end()) {
        word = word.substr(2);
      }
      EXPECT_NE(std::find(option_words.begin(), option_words.end(), word), option_words.end()) << word;
    }
  }
  EXPECT_GT(statements_seen, 0);
}

// A new user sees the sample profile's key labels before writing a profile:
// the help names each key with its label, as the bottom rows show it.
TEST_F(ShippedHelp, TheSampleProfilesKeysAreNamed) {
  std::istringstream in(read_data_file("kivo.pro"));
  int keys = 0;
  for (std::string line; std::getline(in, line);) {
    std::istringstream words(line);
    std::string keyword, key, equals, label;
    if (!(words >> keyword >> key >> equals) || keyword != "define" || equals != "=") continue;
    const size_t open = line.find('['), close = line.find(']');
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos) << line;
    label = line.substr(open + 1, close - open - 1);
    std::string name = key;
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name.rfind("S-", 0) == 0) name = "Shift-" + name.substr(2);
    EXPECT_FALSE(mentioning(name + " " + label).empty()) << name << " " << label;
    ++keys;
  }
  EXPECT_GT(keys, 0);
}

TEST_F(ShippedHelp, EveryMessageIsExplained) {
  // 0 to 4 are screen texts, shown here without their padding blanks;
  // 5 is eleven blanks that clear a corner and says nothing.
  for (int number = 0; number < MESSAGE_COUNT; ++number) {
    if (number == 5) continue;
    std::string text = message_text(number);
    text.erase(0, text.find_first_not_of(' '));
    text.erase(text.find_last_not_of(' ') + 1);
    EXPECT_FALSE(mentioning(text).empty()) << "message " << number << ": \"" << text << "\"";
  }
}

TEST_F(ShippedHelp, TheLinuxSettingsAreExplained) {
  for (const char* word : {"KIVO_DRIVES", "KIVO_MEMORY", "user.DOSATTRIB", "XDG_CONFIG_HOME", "KIVO", "PATH",
                           "COMSPEC", "SHELL", "TERM", "DESCRIPT.ION", "kivo.pro", "kivo.hlp"}) {
    EXPECT_TRUE(mentions_word(word)) << word;
  }
  for (const char* phrase : {"single quotes", "alias", "Exit status", "man kivo", "Tab", "Enter", "/q"}) {
    EXPECT_FALSE(mentioning(phrase).empty()) << phrase;
  }
}

TEST_F(ShippedHelp, TheDefaultListMemoryIsTheProgramsOwn) {
  uint32_t kib = 0;
  {
    ScopedEnv unset("KIVO_MEMORY", "");
    ASSERT_EQ(create_arena(), 0);
    kib = arena.arena_paragraphs / (1024 / PARAGRAPH);
    release_arena();
  }
  EXPECT_FALSE(mentioning("(default " + std::to_string(kib) + ")").empty()) << kib << " KiB";
  EXPECT_FALSE(mentioning(std::to_string(kib / 1024) + " MiB by default").empty()) << kib << " KiB";
}

}  // namespace
}  // namespace kivo::test
