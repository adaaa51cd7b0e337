// Test helper: a help file's text read into records held by the test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "help/help_file.h"

namespace kivo::test {

// Reads a help text into records on construction and gives topics back as plain strings and
// vectors that tests can compare. The file object works inside the vector's memory, so the vector
// is declared first and must not be resized. Check status and topic_count before asking for a
// topic, since the accessors do not test for a missing one.
struct ReadHelp {
  std::vector<HelpTopic> records;  // typed storage keeps the records aligned
  HelpFile file;
  int status = 0;

  // With capacity 0 one record is still allocated, so the pointer is real while the file is told
  // it has no room.
  explicit ReadHelp(const std::string& text, uint32_t capacity = 4096) : records(capacity == 0 ? 1 : capacity) {
    file = HelpFile(reinterpret_cast<uint8_t*>(records.data()), 1, capacity);
    status = read_help_text(reinterpret_cast<const uint8_t*>(text.data()), text.size(), file);
  }
  // A copy's file would still point into the source's records.
  ReadHelp(const ReadHelp&) = delete;
  ReadHelp& operator=(const ReadHelp&) = delete;

  std::string name(uint32_t topic) const { return trimmed(file.topic(topic)->name); }
  std::vector<std::string> related(uint32_t topic) const {
    std::vector<std::string> names;
    const Handle h = file.topic_handle(topic);
    for (uint32_t i = 0; file.related(h, i) != nullptr; ++i) names.push_back(trimmed(file.related(h, i)));
    return names;
  }
  std::vector<std::string> lines(uint32_t topic) const {
    std::vector<std::string> text;
    const Handle h = file.topic_handle(topic);
    for (uint32_t i = 0; i < file.topic(topic)->line_count; ++i) {
      const char* t = file.line(h, i).text;
      std::string s(t, HELP_TEXT_WIDTH);
      // Only NULs at the end go; one inside the text stays.
      s.erase(s.find_last_not_of('\0') == std::string::npos ? 0 : s.find_last_not_of('\0') + 1);
      text.push_back(s);
    }
    return text;
  }
  // An 8-byte name up to its zero padding.
  static std::string trimmed(const char* name) {
    std::string s(name, HELP_NAME_LENGTH);
    const size_t end = s.find('\0');
    return end == std::string::npos ? s : s.substr(0, end);
  }
};

}  // namespace kivo::test
