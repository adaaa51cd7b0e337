// The key lists a user reads (the help file's and the manual page's) against
// the key table the program runs: a key added to, dropped from or moved in
// the table without its list following fails here, and so does a list that
// promises a key the table does not have.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "console/keys.h"
#include "core/edit_state.h"
#include "edit/key_table.h"
#include "help_text.h"
#include "shipped_help.h"
#include "profile/data_directory.h"

namespace kivo::test {
namespace {

// The names the lists give the table's keys.
const std::map<std::string, uint16_t> KEY_NAMES = {
    {"Up", KEY_UP},
    {"Down", KEY_DOWN},
    {"Left", KEY_LEFT},
    {"Right", KEY_RIGHT},
    {"PgUp", KEY_PGUP},
    {"PgDn", KEY_PGDN},
    {"Ctrl-PgUp", KEY_CTRL_PGUP},
    {"Ctrl-PgDn", KEY_CTRL_PGDN},
    {"Ctrl-Home", KEY_CTRL_HOME},
    {"Ctrl-Enter", KEY_CTRL_ENTER},
    {"Ctrl-Tab", KEY_CTRL_TAB},
    {"Home", KEY_HOME},
    {"Ins", KEY_INS},
    {"Tab", KEY_TAB},
    {"Shift-Tab", KEY_SHIFT_TAB},
    {"Enter", KEY_ENTER},
    {"Esc", KEY_ESC},
    {"F3", KEY_F3},
    {"Alt-Esc", KEY_ALT_ESC},
    {"Alt-=", KEY_ALT_EQUALS},
};

std::string name_of(uint16_t key) {
  for (const auto& [name, code] : KEY_NAMES) {
    if (code == key) return name;
  }
  return "";
}

bool passed_on(const KeyRow& row) { return row.step == ListStep::PASSED_ON; }

// Every row's key has a name here, so that the checks below see it.
TEST(KeyLists, EveryKeyOfTheTableHasAName) {
  for (size_t i = 0; i < KEY_TABLE_SIZE; ++i) {
    EXPECT_FALSE(name_of(KEY_TABLE[i].key).empty()) << "row " << i << ", key " << std::hex << KEY_TABLE[i].key;
  }
}

class HelpKeyLists : public ShippedHelpFile {
 protected:
  std::vector<std::string> topic(const char* name) const {
    for (uint32_t t = 0; t < help.file.topic_count; ++t) {
      if (help.name(t) == name) return help.lines(t);
    }
    ADD_FAILURE() << "no topic " << name;
    return {};
  }

  // The key names of a topic's two-column list ("  PgUp, PgDn        one
  // screen"): a line indented by two, its names up to a gap of two.
  // Command lines (/12) and continued text are not keys.
  std::vector<std::string> listed_keys(const char* name) const {
    std::vector<std::string> keys;
    for (const std::string& line : topic(name)) {
      if (line.size() < 3 || line.compare(0, 2, "  ") != 0 || line[2] == ' ' || line[2] == '/') continue;
      const size_t gap = line.find("  ", 2);
      if (gap == std::string::npos) continue;
      std::istringstream names(line.substr(2, gap - 2));
      for (std::string key; std::getline(names, key, ',');) {
        key.erase(0, key.find_first_not_of(' '));
        keys.push_back(key);
      }
    }
    return keys;
  }
};

// The moves topic lists the keys every field passes on, and only those;
// what is not a move (Ins) is in the editing keys' list.
TEST_F(HelpKeyLists, TheListedMovesAreTheKeysEveryFieldPassesOn) {
  const std::vector<std::string> moves = listed_keys("MOVES");
  ASSERT_FALSE(moves.empty());
  for (const std::string& name : moves) {
    ASSERT_TRUE(KEY_NAMES.count(name)) << "the moves topic lists " << name << ", which the table does not name";
    EXPECT_NE(find_list_key(KEY_NAMES.at(name), ListStep::PASSED_ON, FIELD_COMMAND), nullptr)
        << "the moves topic lists " << name << ", which no field passes on";
  }
  std::set<std::string> listed(moves.begin(), moves.end());
  for (const std::string& name : listed_keys("EDITING")) listed.insert(name);
  for (size_t i = 0; i < KEY_TABLE_SIZE; ++i) {
    if (!passed_on(KEY_TABLE[i])) continue;
    EXPECT_TRUE(listed.count(name_of(KEY_TABLE[i].key))) << name_of(KEY_TABLE[i].key) << " is in no key list";
  }
}

// Every key the help menu or the topic view acts on is named where the
// help tells how to use it.
TEST_F(HelpKeyLists, TheHelpTopicNamesEveryKeyOfTheHelpScreens) {
  std::string text;
  for (const std::string& line : topic("HELP")) text += " " + line + " ";
  for (size_t i = 0; i < KEY_TABLE_SIZE; ++i) {
    const KeyRow& row = KEY_TABLE[i];
    if (row.menu == HelpAction::NONE && row.topic == HelpAction::NONE) continue;
    const std::string name = name_of(row.key);
    bool named = false;
    for (size_t at = text.find(name); at != std::string::npos && !named; at = text.find(name, at + 1)) {
      named = !std::isalnum(static_cast<unsigned char>(text[at - 1])) &&
              !std::isalnum(static_cast<unsigned char>(text[at + name.size()]));
    }
    EXPECT_TRUE(named) << name << " is not named in the HELP topic";
  }
}

// The manual page's KEYS section names every key a field takes from the
// table (its leading keys and what it passes on).
TEST(ManualPageKeys, NameEveryKeyAFieldTakesFromTheTable) {
  const std::string page = read_data_file("kivo.1");
  ASSERT_FALSE(page.empty()) << "kivo.1 not found in " << data_directory();
  const size_t start = page.find("\n.SH KEYS\n");
  ASSERT_NE(start, std::string::npos);
  const size_t end = page.find("\n.SH ", start + 1);
  std::istringstream section(page.substr(start, end - start));
  // Bold names: every word of a .B line, the odd words of a .BR line
  // (the others are the roman ", " between them).
  std::set<std::string> named;
  for (std::string line; std::getline(section, line);) {
    const bool alternating = line.rfind(".BR ", 0) == 0;
    if (!alternating && line.rfind(".B ", 0) != 0) continue;
    std::vector<std::string> words;
    std::istringstream in(line.substr(line.find(' ') + 1));
    for (std::string word; in >> std::ws && in.peek() != EOF;) {
      if (in.peek() == '"') {
        in.get();
        std::getline(in, word, '"');
      } else {
        in >> word;
      }
      words.push_back(word);
    }
    for (size_t i = 0; i < words.size(); i += alternating ? 2 : 1) {
      std::string word = words[i];
      for (size_t at = word.find("\\-"); at != std::string::npos; at = word.find("\\-")) word.replace(at, 2, "-");
      named.insert(word);
    }
  }
  ASSERT_TRUE(named.count("Enter")) << "the KEYS section was not read";
  for (size_t i = 0; i < KEY_TABLE_SIZE; ++i) {
    const KeyRow& row = KEY_TABLE[i];
    if (row.step != ListStep::PASSED_ON && row.step != ListStep::LEADING) continue;
    EXPECT_TRUE(named.count(name_of(row.key))) << name_of(row.key) << " is not in the manual page's KEYS";
  }
}

}  // namespace
}  // namespace kivo::test
