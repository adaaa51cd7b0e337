// Fuzz target for the DESCRIPT.ION parser: any bytes must parse without a
// fault into records that tile the file exactly (so that a record can be
// written back byte for byte), with every name and text inside its record.
// A file found to be UTF-8 gives each description's first 40 characters back
// whole from its entry's field and kept text.  The text an extended-form
// line shows maps back onto its bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "core/records.h"
#include "core/utf8_text.h"
#include "lists/description_parser.h"
#include "lists/description_text.h"

using namespace kivo;

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<DescriptionLine> lines = parse_description_file(data, size);
  size_t pos = description_bom_length(data, size);
  const DescriptionForm form = description_form(data, size);
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  if (form == DescriptionForm::UTF8 && pos == 0) check(utf8_valid(all));
  if (form == DescriptionForm::CP437) check(!utf8_valid(all));
  for (const DescriptionLine& line : lines) {
    check(line.start == pos && line.end > line.start && line.end <= size);
    if (line.error == LINE_OK) {
      check(line.name_length > 0);
      check(line.name_start >= line.start && line.name_start + line.name_length <= line.end);
      check(line.text_start > line.name_start && line.text_start + line.text_length <= line.end);
      // The separator is a blank (or a zero byte) just before the text.
      uint8_t separator = data[line.text_start - 1];
      check(separator == ' ' || separator == 0);
      if (!line.quoted) check(std::memchr(data + line.name_start, ' ', line.name_length) == nullptr);
      if (line.dos_form) check(line.dos_name[0] != 0);
      // An escaped name reads back to a host name that escapes to a form
      // that reads back to it again.
      std::string host;
      std::string_view written(reinterpret_cast<const char*>(data) + line.name_start, line.name_length);
      if (unescape_host_name(written, &host)) {
        check(needs_escaped_name(host));
        std::string again;
        check(unescape_host_name(escape_host_name(host), &again) && again == host);
      }
    } else {
      check(line.dos_form == 0);
    }
    // Only the record's own last line may lack a line feed, and only at the end.
    const void* lf = std::memchr(data + line.start, '\n', line.end - line.start);
    check(lf != nullptr || line.end == size);
    if (form == DescriptionForm::UTF8 && line.error == LINE_OK) {
      std::string_view text = all.substr(line.text_start, line.text_length);
      FileEntry entry{};
      set_utf8_description(1, entry, text);
      std::string expected;
      for (const std::string& c : description_characters_of(text)) expected += c;
      while (!expected.empty() && expected.back() == ' ') expected.pop_back();
      check(utf8_description(1, entry) == expected);
    }
    // The extended form: the shown text holds no 04h and ends where the
    // data starts; every prefix of it comes from a prefix of the text that
    // does not pass the data.
    const std::string text = description_shown_text(data, line);
    const uint32_t data_start = description_data_start(data, line);
    check(text.find('\x04') == std::string::npos);
    check(data_start <= line.text_length && text.size() <= data_start);
    check(line.error != LINE_OK || data_start == line.text_length || data[line.text_start + data_start] == 0x04);
    check(description_raw_length(data, line, text.size()) == data_start);
    for (size_t n = 0; n <= text.size(); n += 1 + n / 4) {
      const uint32_t raw = description_raw_length(data, line, n);
      check(raw <= data_start && raw >= n && raw <= 2 * n);
    }
    char shown[40];
    shown_description(data, line, shown);
    for (size_t i = 0; i < sizeof shown; ++i) check(i >= text.size() || shown[i] != 0);
    pos = line.end;
  }
  check(pos == size || (lines.empty() && pos <= size));
  return 0;
}
