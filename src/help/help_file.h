// The help file's format and the records it is read into: a pure reader
// from the file's bytes to topic records, so that tests and the fuzzer can
// call it without a screen or a disk.
//
// The file is read as lines.  ".t name" starts a topic, ".r name ..." adds
// related topic names, and a pair of ".x" lines encloses the topic's text.
// Records are 6 paragraphs (96 bytes) each, laid one after the other in a
// block of memory that the caller lends (the arena's free space): a topic's
// record, then its related-name continuations (only when it names more than
// ten), then its text lines.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/arena.h"

namespace kivo {

constexpr uint32_t HELP_PARA = 6;
constexpr uint32_t HELP_RECORD_SIZE = HELP_PARA * PARAGRAPH;
constexpr int HELP_NAME_LENGTH = 8;
constexpr int HELP_RELATED_SLOTS = 10;
// Related names in each continuation record.
constexpr int HELP_MORE_RELATED_SLOTS = HELP_RECORD_SIZE / HELP_NAME_LENGTH;
constexpr int HELP_TEXT_WIDTH = 80;
// Characters of a file line that are kept; the rest of the line is dropped.
constexpr int HELP_LINE_KEPT = 139;

struct HelpTopic {
  char name[HELP_NAME_LENGTH];                         // upper case, zero-padded, no terminator at 8
  Handle next;                                         // the next topic's record, 0 for the last
  uint32_t line_count;                                 // HelpLine records after this topic's names
  char related[HELP_RELATED_SLOTS][HELP_NAME_LENGTH];  // an empty slot ends the list
};
static_assert(sizeof(HelpTopic) == HELP_RECORD_SIZE, "a help topic record is 6 paragraphs");

// Related names past the topic's ten.  A continuation follows a record whose
// slots are all full, so the list always ends at an empty slot.
struct HelpMoreRelated {
  char related[HELP_MORE_RELATED_SLOTS][HELP_NAME_LENGTH];
};
static_assert(sizeof(HelpMoreRelated) == HELP_RECORD_SIZE, "a related-name continuation is 6 paragraphs");

struct HelpLine {
  char text[HELP_TEXT_WIDTH];  // zero-padded
  uint8_t unused[HELP_RECORD_SIZE - HELP_TEXT_WIDTH];
};
static_assert(sizeof(HelpLine) == HELP_RECORD_SIZE, "a help line record is 6 paragraphs");

// The records of one reading.  Record k lies at memory + k * 96 and is named
// by handle base + 6k, so that in the arena the handles are its own.
struct HelpFile {
  uint8_t* memory = nullptr;
  Handle base = 0;
  uint32_t capacity = 0;  // records that fit
  uint32_t used = 0;      // records taken
  uint32_t topic_count = 0;

  HelpFile() = default;
  HelpFile(uint8_t* memory_, Handle base_, uint32_t capacity_)
      : memory(memory_), base(base_), capacity(capacity_) {}

  // The topic of that number (0 first, in file order), or nullptr.
  const HelpTopic* topic(uint32_t number) const;
  // The handle of a topic's record.
  Handle topic_handle(uint32_t number) const;
  // Related name i of a topic (8 bytes, zero-padded), or nullptr past its
  // last one.
  const char* related(Handle topic, uint32_t i) const;
  uint32_t related_count(Handle topic) const;
  // Text line i of a topic, i below its line_count.
  const HelpLine& line(Handle topic, uint32_t i) const;
  // The number of the first topic whose name equals the 8 bytes given, or -1.
  int find_topic(const char* name) const;

  uint8_t* record(Handle h) const { return memory + static_cast<size_t>(h - base) * PARAGRAPH; }
  // Records between a topic's record and its first text line.
  uint32_t name_records(Handle topic) const;
};

// Splits bytes into lines and lines into records, as the file arrives in
// blocks.  Records are zero-filled when taken.  Once a record does not fit,
// reading stops: every later call does nothing and reports ERR_NO_MEMORY.
class HelpReader {
 public:
  explicit HelpReader(HelpFile& file) : file_(file) {}
  // Takes the next bytes of the file.  Returns 0, or ERR_NO_MEMORY once the
  // records are full (the topic or line that did not fit is not stored).
  int feed(const uint8_t* bytes, size_t n);
  // The end of the file: a last line without a line feed counts too.
  int finish();

 private:
  void take_line();
  void start_topic(const uint8_t* rest, size_t n);
  void add_related(const uint8_t* rest, size_t n);
  void add_text_line();
  // The next record, zero-filled; 0 (and reading stops) when it does not fit.
  Handle take_record();

  HelpFile& file_;
  uint8_t line_[HELP_LINE_KEPT] = {};
  size_t length_ = 0;
  bool line_started_ = false;
  bool text_open_ = false;
  bool topic_open_ = false;
  Handle topic_ = 0;
  uint32_t related_count_ = 0;
  Handle more_related_ = 0;  // the continuation being filled
  int status_ = 0;
};

// The whole file at once.  Returns 0, or ERR_NO_MEMORY when the records ran
// out.
int read_help_text(const uint8_t* bytes, size_t n, HelpFile& file);

}  // namespace kivo
