// Reading the help file into topic records.  Any bytes are taken: a line is
// cut to 139 characters as it arrives, every record is bounds-checked
// against the lent block before it is written, and nothing is read beyond
// what a line or a record holds.
#include "help/help_file.h"

#include <cstring>

#include "core/char_class.h"
#include "core/message_codes.h"

namespace kivo {

namespace {

// The blank set: NUL, TAB, LF, CR and space.
bool is_help_blank(uint8_t c) { return c == 0 || c == '\t' || c == '\n' || c == '\r' || c == ' '; }

// The next word of text[0, n) from *at on, upper case and cut to 8, into
// name (zero-padded).  Returns false when only blanks are left.
bool next_word(const uint8_t* text, size_t n, size_t* at, char* name) {
  size_t i = *at;
  while (i < n && is_help_blank(text[i])) ++i;
  if (i == n) {
    *at = i;
    return false;
  }
  std::memset(name, 0, HELP_NAME_LENGTH);
  int kept = 0;
  for (; i < n && !is_help_blank(text[i]); ++i) {
    if (kept < HELP_NAME_LENGTH) name[kept++] = static_cast<char>(ascii_upper(text[i]));
  }
  *at = i;
  return true;
}

const HelpMoreRelated& more_at(const HelpFile& file, Handle h) {
  return *reinterpret_cast<const HelpMoreRelated*>(file.record(h));
}

}  // namespace

const HelpTopic* HelpFile::topic(uint32_t number) const {
  const Handle h = topic_handle(number);
  return h == 0 ? nullptr : reinterpret_cast<const HelpTopic*>(record(h));
}

Handle HelpFile::topic_handle(uint32_t number) const {
  if (number >= topic_count) return 0;
  Handle h = base;
  for (uint32_t i = 0; i < number && h != 0; ++i) h = reinterpret_cast<const HelpTopic*>(record(h))->next;
  return h;
}

uint32_t HelpFile::name_records(Handle topic) const {
  const auto& t = *reinterpret_cast<const HelpTopic*>(record(topic));
  uint32_t records = 1;
  if (t.related[HELP_RELATED_SLOTS - 1][0] == 0) return records;
  Handle h = topic + HELP_PARA;
  for (;;) {
    ++records;
    if (more_at(*this, h).related[HELP_MORE_RELATED_SLOTS - 1][0] == 0) return records;
    h += HELP_PARA;
  }
}

const char* HelpFile::related(Handle topic, uint32_t i) const {
  const auto& t = *reinterpret_cast<const HelpTopic*>(record(topic));
  if (i < HELP_RELATED_SLOTS) return t.related[i][0] != 0 ? t.related[i] : nullptr;
  if (t.related[HELP_RELATED_SLOTS - 1][0] == 0) return nullptr;
  uint32_t rest = i - HELP_RELATED_SLOTS;
  Handle h = topic + HELP_PARA;
  while (rest >= static_cast<uint32_t>(HELP_MORE_RELATED_SLOTS)) {
    // Another continuation exists only behind a full one.
    if (more_at(*this, h).related[HELP_MORE_RELATED_SLOTS - 1][0] == 0) return nullptr;
    h += HELP_PARA;
    rest -= HELP_MORE_RELATED_SLOTS;
  }
  const char* name = more_at(*this, h).related[rest];
  return name[0] != 0 ? name : nullptr;
}

uint32_t HelpFile::related_count(Handle topic) const {
  uint32_t n = 0;
  while (related(topic, n) != nullptr) ++n;
  return n;
}

const HelpLine& HelpFile::line(Handle topic, uint32_t i) const {
  const Handle h = topic + HELP_PARA * (name_records(topic) + i);
  return *reinterpret_cast<const HelpLine*>(record(h));
}

int HelpFile::find_topic(const char* name) const {
  Handle h = topic_count > 0 ? base : 0;
  for (uint32_t number = 0; h != 0 && number < topic_count; ++number) {
    const auto& t = *reinterpret_cast<const HelpTopic*>(record(h));
    if (std::memcmp(t.name, name, HELP_NAME_LENGTH) == 0) return static_cast<int>(number);
    h = t.next;
  }
  return -1;
}

int HelpReader::feed(const uint8_t* bytes, size_t n) {
  for (size_t i = 0; i < n && status_ == 0; ++i) {
    const uint8_t c = bytes[i];
    if (c == '\r') continue;  // CR LF and CR alike: carriage returns are dropped
    if (c == '\n') {
      take_line();
      length_ = 0;
      line_started_ = false;
      continue;
    }
    line_started_ = true;
    if (length_ < sizeof line_) line_[length_++] = c;
  }
  return status_;
}

int HelpReader::finish() {
  // A last line without a line feed is a line like any other: editors often
  // leave the last one off, and its text would be lost without a word.
  if (line_started_ && status_ == 0) take_line();
  length_ = 0;
  line_started_ = false;
  return status_;
}

void HelpReader::take_line() {
  size_t first = 0;
  while (first < length_ && is_help_blank(line_[first])) ++first;
  if (first == length_ && !text_open_) return;
  if (first + 1 < length_ && line_[first] == '.' && is_ascii_letter(line_[first + 1])) {
    const uint8_t letter = ascii_lower(line_[first + 1]);
    // Inside a text block only .x counts; before the first topic only .t.
    if ((!text_open_ || letter == 'x') && (topic_open_ || letter == 't')) {
      const uint8_t* rest = line_ + first + 2;
      const size_t rest_length = length_ - first - 2;
      if (letter == 'x') {
        if (text_open_) {
          text_open_ = false;
          topic_open_ = false;
        } else {
          text_open_ = true;
        }
      } else if (letter == 't') {
        start_topic(rest, rest_length);
      } else if (letter == 'r') {
        add_related(rest, rest_length);
      }
      return;
    }
  }
  if (text_open_) add_text_line();
}

Handle HelpReader::take_record() {
  if (file_.used >= file_.capacity) {
    status_ = ERR_NO_MEMORY;
    return 0;
  }
  const Handle h = file_.base + file_.used * HELP_PARA;
  std::memset(file_.record(h), 0, HELP_RECORD_SIZE);
  ++file_.used;
  return h;
}

void HelpReader::start_topic(const uint8_t* rest, size_t n) {
  const Handle h = take_record();
  if (h == 0) return;
  auto& topic = *reinterpret_cast<HelpTopic*>(file_.record(h));
  if (topic_ != 0) reinterpret_cast<HelpTopic*>(file_.record(topic_))->next = h;
  ++file_.topic_count;
  size_t at = 0;
  next_word(rest, n, &at, topic.name);  // a missing word leaves the name empty
  topic_ = h;
  topic_open_ = true;
  text_open_ = false;
  related_count_ = 0;
  more_related_ = 0;
}

void HelpReader::add_related(const uint8_t* rest, size_t n) {
  auto& topic = *reinterpret_cast<HelpTopic*>(file_.record(topic_));
  size_t at = 0;
  char name[HELP_NAME_LENGTH];
  while (status_ == 0 && next_word(rest, n, &at, name)) {
    char* slot;
    bool fills_record;
    if (related_count_ < static_cast<uint32_t>(HELP_RELATED_SLOTS)) {
      slot = topic.related[related_count_];
      fills_record = related_count_ == HELP_RELATED_SLOTS - 1;
    } else {
      const uint32_t k = (related_count_ - HELP_RELATED_SLOTS) % HELP_MORE_RELATED_SLOTS;
      slot = reinterpret_cast<HelpMoreRelated*>(file_.record(more_related_))->related[k];
      fills_record = k == HELP_MORE_RELATED_SLOTS - 1;
    }
    std::memcpy(slot, name, HELP_NAME_LENGTH);
    if (fills_record) {
      // A full record is always followed by its continuation, so that the
      // list ends at an empty slot.  Without room the name is not kept.
      const Handle more = take_record();
      if (more == 0) {
        std::memset(slot, 0, HELP_NAME_LENGTH);
        return;
      }
      more_related_ = more;
    }
    ++related_count_;
  }
}

void HelpReader::add_text_line() {
  const Handle h = take_record();
  if (h == 0) return;
  auto& line = *reinterpret_cast<HelpLine*>(file_.record(h));
  std::memcpy(line.text, line_, length_ < sizeof line.text ? length_ : sizeof line.text);
  ++reinterpret_cast<HelpTopic*>(file_.record(topic_))->line_count;
}

int read_help_text(const uint8_t* bytes, size_t n, HelpFile& file) {
  HelpReader reader(file);
  const int status = reader.feed(bytes, n);
  if (status != 0) return status;
  return reader.finish();
}

}  // namespace kivo
