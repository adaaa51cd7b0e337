// Fuzzes the help file reader: any bytes, fed in blocks of a size the input
// chooses, into a record block of a size the input chooses (small ones hit
// the "records full" stop).  Every topic, related name and text line of the
// result is then walked, as the menu and the topic view walk them, so that
// a record read past its block shows up under AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/message_codes.h"
#include "help/help_file.h"

using namespace kivo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t block = 1 + data[0] % 64 * 17;  // 1 .. 1072 bytes per read
  const uint32_t capacity = data[1] < 8 ? data[1] : 600;
  data += 2;
  size -= 2;

  // Exactly the records asked for, so that any write past them is caught.
  std::vector<HelpTopic> records(capacity == 0 ? 1 : capacity);
  HelpFile help(reinterpret_cast<uint8_t*>(records.data()), 1, capacity);
  HelpReader reader(help);
  int status = 0;
  for (size_t at = 0; at < size && status == 0; at += block) {
    status = reader.feed(data + at, size - at < block ? size - at : block);
  }
  if (status == 0) status = reader.finish();
  if (status != 0 && status != ERR_NO_MEMORY) __builtin_trap();
  if (help.used > help.capacity) __builtin_trap();

  uint64_t seen = 0;
  for (uint32_t number = 0; number < help.topic_count; ++number) {
    const Handle h = help.topic_handle(number);
    if (h == 0) __builtin_trap();
    const HelpTopic& topic = *help.topic(number);
    seen += help.name_records(h) + topic.line_count;
    const uint32_t related = help.related_count(h);
    for (uint32_t i = 0; i < related; ++i) {
      const char* name = help.related(h, i);
      if (name == nullptr || name[0] == 0) __builtin_trap();
      help.find_topic(name);
    }
    for (uint32_t i = 0; i < topic.line_count; ++i) {
      volatile char first = help.line(h, i).text[0];
      (void)first;
    }
    if (help.find_topic(topic.name) > static_cast<int>(number)) __builtin_trap();
  }
  // Every record taken belongs to exactly one topic.
  if (seen != help.used) __builtin_trap();
  return 0;
}
