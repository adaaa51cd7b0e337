// The ten statements of the profile, found through one keyword table in the
// order that decides abbreviations (alter before attr, fiattr before
// fileid).  Each handler reads the rest of its line and stops at its first
// fault; whatever it stored before stays, as the user would expect of the
// words that came before.
#include "profile/profile_statements.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "core/char_class.h"
#include "core/message_codes.h"
#include "profile/profile_words.h"

namespace kivo {
namespace {

using Handler = int16_t (*)(ProfileWords&, Profile&);

constexpr size_t LABEL_LENGTH = sizeof(KeyDefinition::label) - 1;
constexpr size_t KEY_COMMAND_LENGTH = sizeof(KeyDefinition::command) - 1;
constexpr size_t MACRO_COMMAND_LENGTH = sizeof(MacroDefinition::command) - 1;
constexpr size_t SYNONYM_WORD_LENGTH = sizeof(SynonymEntry::word) - 1;

// Copies text, cut to the room, into a terminated buffer of room + 1 bytes.
void store_text(char* buffer, size_t room, std::string_view text) {
  size_t n = std::min(text.size(), room);
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

// alter field mode
int16_t statement_alter(ProfileWords& words, Profile& t) {
  static constexpr std::string_view FIELDS[] = {"name", "ext", "attribute", "date", "time", "description"};
  static constexpr std::string_view MODES[] = {"nochange", "allow", "prompt", "beep"};
  int field = match_keyword(lower_word(words.next()), FIELDS);
  if (field < 0) return ERR_PROFILE_ERRORS;
  int mode = match_keyword(lower_word(words.next()), MODES);
  if (mode < 0) return ERR_PROFILE_ERRORS;
  t.alter_mode[field] = static_cast<uint16_t>(mode);
  return 0;
}

// attr value...: hex bytes for the colour attributes in order, "*" keeps one.
int16_t statement_attr(ProfileWords& words, Profile& t) {
  for (uint8_t& colour : t.colour_table) {
    std::string_view word = words.next();
    if (word.empty()) break;
    if (word == "*") continue;
    uint8_t value = 0;
    for (char c : word) {
      int digit = hex_digit_value(static_cast<uint8_t>(c));
      if (digit < 0) return ERR_PROFILE_ERRORS;
      value = static_cast<uint8_t>(value * 16 + digit);
    }
    colour = value;
  }
  return 0;
}

// char c1 [c2 [c3]]: the command character, separator and cursor mark.
int16_t statement_char(ProfileWords& words, Profile& t) {
  for (char& special : t.special_characters) {
    std::string_view word = words.next();
    if (word.empty()) break;
    if (word == "*") continue;
    // One printable punctuation character; "=" and "?" begin commands of
    // their own.
    char c = word[0];
    bool punctuation =
        c > ' ' && c < 0x7F && !(c >= '0' && c <= '9') && !(c >= 'a' && c <= 'z') && !(c >= 'A' && c <= 'Z');
    if (word.size() != 1 || !punctuation || c == '=' || c == '?') return ERR_PROFILE_ERRORS;
    special = c;
  }
  return 0;
}

// The record number of a define key word: f1..f12, s-f, c-f, a-f; -1 if none.
int key_record(const std::string& key) {
  static constexpr struct {
    std::string_view prefix;
    int base;
  } STATES[] = {{"f", 0}, {"s-f", 12}, {"c-f", 24}, {"a-f", 36}};
  for (const auto& state : STATES) {
    if (key.compare(0, state.prefix.size(), state.prefix) != 0) continue;
    std::string_view digits = std::string_view(key).substr(state.prefix.size());
    if (digits.empty()) return -1;
    int number = 0;
    for (char c : digits) {
      if (c < '0' || c > '9') return -1;
      number = std::min(number * 10 + (c - '0'), 100);  // any larger number is as wrong
    }
    if (number < 1 || number > KEYS_PER_STATE) return -1;
    return state.base + number - 1;
  }
  return -1;
}

// define key = [label] text
int16_t statement_define(ProfileWords& words, Profile& t) {
  int record = key_record(lower_word(words.next()));
  if (record < 0 || words.next() != "=") return ERR_PROFILE_ERRORS;
  KeyDefinition& key = t.function_key_table[record];
  std::memset(&key, 0, sizeof key);
  std::string_view text = words.rest();
  if (text.empty()) return 0;
  size_t close = text.find(']', 1);
  if (text[0] != '[' || close == std::string_view::npos) return ERR_PROFILE_ERRORS;
  store_text(key.label, LABEL_LENGTH, text.substr(1, close - 1));
  ProfileWords after(text.substr(close + 1));
  store_text(key.command, KEY_COMMAND_LENGTH, after.rest());
  return 0;
}

// execute text: the start-up command; a later one replaces it whole.
int16_t statement_execute(ProfileWords& words, Profile& t) {
  std::string_view text = words.rest();
  if (text.size() > STARTUP_COMMAND_LENGTH) return ERR_PROFILE_ERRORS;
  store_text(t.startup_command, STARTUP_COMMAND_LENGTH, text);
  t.startup_command_given = true;
  return 0;
}

// fiattr a s h r: which files the directory searches take in.
int16_t statement_fiattr(ProfileWords& words, Profile& t) {
  static constexpr uint16_t BITS[] = {0x20, 0x04, 0x02, 0x01};
  uint16_t mask = 0;
  for (uint16_t bit : BITS) {
    std::string_view word = words.next();
    if (word.empty()) break;
    if (word[0] == '1' || word[0] == '*') {
      mask |= bit;
    } else if (word[0] != '0') {
      return ERR_PROFILE_ERRORS;
    }
  }
  t.search_attribute = mask | 0x10;
  return 0;
}

// fileid letters: the whole-name template.
int16_t statement_fileid(ProfileWords& words, Profile& t) {
  std::string letters = lower_word(words.next());
  if (letters.empty()) return 0;
  if (letters.size() > WHOLE_NAME_TEMPLATE_LENGTH || letters.find_first_not_of("depxna") != std::string::npos)
    return ERR_PROFILE_ERRORS;
  store_text(t.whole_name_template, WHOLE_NAME_TEMPLATE_LENGTH, letters);
  return 0;
}

// macro a-c = text
int16_t statement_macro(ProfileWords& words, Profile& t) {
  static constexpr std::string_view KEY_ORDER = "qwertyuiopasdfghjklzxcvbnm1234567890";
  std::string key = lower_word(words.next());
  if (key.size() < 3 || key[0] != 'a' || key[1] != '-') return ERR_PROFILE_ERRORS;
  size_t index = KEY_ORDER.find(key[2]);
  if (index == std::string_view::npos || words.next() != "=") return ERR_PROFILE_ERRORS;
  MacroDefinition& macro = t.macro_table[index];
  std::memset(&macro, 0, sizeof macro);
  store_text(macro.command, MACRO_COMMAND_LENGTH, words.rest());
  return 0;
}

// The option words.  The retrace flag is a byte of 0 or FFh, set by its own
// word; noretrace is accepted and changes nothing: the adapter detection may
// have needed the flag.
struct OptionWord {
  std::string_view on;
  std::string_view off;
  bool Options::*flag;  // none for retrace
};

constexpr OptionWord OPTIONS[] = {
    {"chdir", "nochdir", &Options::chdir},
    {"echo", "noecho", &Options::echo},
    {"pause", "nopause", &Options::pause},
    {"hold", "nohold", &Options::hold},
    {"retrace", "noretrace", nullptr},
    {"sound", "nosound", &Options::sound},
    {"ems", "noems", &Options::ems},
    {"xms", "noxms", &Options::xms},
    {"fms", "nofms", &Options::fms},
    {"show_attr", "noshow_attr", &Options::show_attr},
    {"show_dscr", "noshow_dscr", &Options::show_dscr},
    {"x_dscr", "nox_dscr", &Options::x_dscr},
    {"longnames", "nolongnames", &Options::longnames},
    {"follow", "nofollow", &Options::follow},
};

// option word...: each word switches one option on, or with "no" off.
int16_t statement_option(ProfileWords& words, Profile& t) {
  for (std::string word = lower_word(words.next()); !word.empty(); word = lower_word(words.next())) {
    const OptionWord* on = std::find_if(std::begin(OPTIONS), std::end(OPTIONS),
                                        [&](const OptionWord& o) { return abbreviates(word, o.on); });
    if (on != std::end(OPTIONS)) {
      if (on->flag != nullptr) {
        t.options.*on->flag = true;
      } else {
        t.options.retrace = 0xFF;
      }
      continue;
    }
    if (word.size() <= 2) return ERR_PROFILE_ERRORS;
    const OptionWord* off = std::find_if(std::begin(OPTIONS), std::end(OPTIONS),
                                         [&](const OptionWord& o) { return abbreviates(word, o.off); });
    if (off == std::end(OPTIONS)) return ERR_PROFILE_ERRORS;
    if (off->flag != nullptr) t.options.*off->flag = false;
  }
  return 0;
}

// synonym word [replacement]
int16_t statement_synonym(ProfileWords& words, Profile& t) {
  if (t.synonym_count >= SYNONYM_COUNT) return ERR_PROFILE_ERRORS;
  SynonymEntry& entry = t.synonym_table[t.synonym_count++];
  std::memset(&entry, 0, sizeof entry);
  store_text(entry.word, SYNONYM_WORD_LENGTH, lower_word(words.next()));
  store_text(entry.replacement, SYNONYM_WORD_LENGTH, words.next());
  return 0;
}

// In the order that decides abbreviations.
constexpr struct {
  std::string_view keyword;
  Handler handler;
} STATEMENTS[] = {
    {"alter", statement_alter},     {"attr", statement_attr},       {"char", statement_char},
    {"define", statement_define},   {"execute", statement_execute}, {"fiattr", statement_fiattr},
    {"fileid", statement_fileid},   {"macro", statement_macro},     {"option", statement_option},
    {"synonym", statement_synonym},
};

}  // namespace

std::vector<std::string_view> profile_statement_keywords() {
  std::vector<std::string_view> keywords;
  for (const auto& statement : STATEMENTS) keywords.push_back(statement.keyword);
  return keywords;
}

std::vector<std::string_view> profile_option_words() {
  std::vector<std::string_view> words;
  for (const OptionWord& option : OPTIONS) words.push_back(option.on);
  return words;
}

int16_t apply_profile_line(std::string_view line, Profile& tables) {
  // A NUL ends the line's text, as it ends any string of the program.
  line = line.substr(0, line.find('\0'));
  ProfileWords words(line);
  std::string_view first = words.next();
  if (first.empty() || first[0] == '*') return 0;
  std::string keyword = lower_word(first);
  for (const auto& statement : STATEMENTS)
    if (abbreviates(keyword, statement.keyword)) return statement.handler(words, tables);
  return ERR_PROFILE_ERRORS;
}

}  // namespace kivo
