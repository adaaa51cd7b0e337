// The DESCRIPT.ION parser: bytes to records, errors as values (see the header
// for the format).  Pure: no disk, no list, no program state.
#include "lists/description_parser.h"

#include "core/char_class.h"

#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "core/utf8_text.h"

namespace kivo {

namespace {

constexpr size_t NAME_LIMIT = 8;
constexpr size_t EXT_LIMIT = 3;
constexpr size_t SHOWN_LIMIT = 40;
constexpr size_t PARSE_LIMIT = 0xFFFFFFFFu;

// DOS programs pad with zero bytes; the format counts them as blanks.
bool is_space(uint8_t c) { return c == ' ' || c == 0; }
// Blanks skipped at the start of a line.
bool is_leading_blank(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == 0; }
// A line that starts with one of these continues the record before it.
bool starts_continuation(uint8_t c) { return c == ' ' || c == '\t' || c == 0; }

// One past the line feed ending the line at pos (or size), and the end of
// its text: before the line feed and a carriage return just before it.
size_t line_end(const uint8_t* data, size_t size, size_t pos, size_t* text_end) {
  const void* lf = std::memchr(data + pos, '\n', size - pos);
  size_t end = lf != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(lf) - data) : size;
  *text_end = end;
  if (end > pos && data[end - 1] == '\r') --*text_end;
  return lf != nullptr ? end + 1 : end;
}

// The 8.3 form of a name part: a name beginning with "." (the entries "."
// and "..") is never split; any other splits at its first dot.  Case is
// folded here; whether the characters are valid in a DOS name does not
// matter, since such a name simply matches no entry.
void fill_dos_form(const uint8_t* name, size_t length, DescriptionLine* line) {
  size_t stem = length;
  if (length > 0 && name[0] != '.') {
    const void* dot = std::memchr(name, '.', length);
    if (dot != nullptr) stem = static_cast<size_t>(static_cast<const uint8_t*>(dot) - name);
  }
  size_t ext = stem < length ? length - stem - 1 : 0;
  if (stem == 0 || stem > NAME_LIMIT || ext > EXT_LIMIT) return;
  // Control bytes are never part of a DOS name (and a zero would end it).
  for (size_t i = 0; i < length; ++i)
    if (name[i] < 0x20) return;
  for (size_t i = 0; i < stem; ++i) line->dos_name[i] = static_cast<char>(ascii_upper(name[i]));
  for (size_t i = 0; i < ext; ++i) line->dos_ext[i] = static_cast<char>(ascii_upper(name[stem + 1 + i]));
  line->dos_form = 1;
}

// The first line of a record: its name and description, or why not.
void parse_first_line(const uint8_t* data, size_t pos, size_t text_end, DescriptionLine* line) {
  while (pos < text_end && is_leading_blank(data[pos])) ++pos;
  if (pos == text_end) {
    line->error = LINE_EMPTY;
    return;
  }
  size_t name_start = pos;
  size_t name_end = 0;
  size_t after_name = 0;
  if (data[pos] == '"') {
    name_start = pos + 1;
    const void* quote = std::memchr(data + name_start, '"', text_end - name_start);
    if (quote == nullptr) {
      line->error = LINE_UNCLOSED_QUOTE;
      return;
    }
    name_end = static_cast<size_t>(static_cast<const uint8_t*>(quote) - data);
    after_name = name_end + 1;
    if (name_end == name_start) {
      line->error = LINE_NO_NAME;
      return;
    }
    if (after_name == text_end || !is_space(data[after_name])) {
      line->error = LINE_NO_BLANK;
      return;
    }
    line->quoted = 1;
  } else {
    name_end = pos;
    while (name_end < text_end && !is_space(data[name_end])) ++name_end;
    if (name_end == text_end) {
      line->error = LINE_NO_BLANK;
      return;
    }
    after_name = name_end;
  }
  line->name_start = static_cast<uint32_t>(name_start);
  line->name_length = static_cast<uint32_t>(name_end - name_start);
  line->text_start = static_cast<uint32_t>(after_name + 1);
  line->text_length = static_cast<uint32_t>(text_end - (after_name + 1));
  fill_dos_form(data + name_start, name_end - name_start, line);
}

}  // namespace

DescriptionForm description_form(const uint8_t* data, size_t size) {
  if (description_bom_length(data, size) != 0) return DescriptionForm::UTF8;
  bool ascii = true;
  for (size_t i = 0; i < size && ascii; ++i) ascii = data[i] < 0x80;
  if (ascii) return DescriptionForm::ASCII;
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  return utf8_valid(bytes) ? DescriptionForm::UTF8 : DescriptionForm::CP437;
}

size_t description_bom_length(const uint8_t* data, size_t size) {
  return (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF) ? 3 : 0;
}

size_t parse_description_record(const uint8_t* data, size_t size, size_t pos, DescriptionLine* line) {
  std::memset(line, 0, sizeof *line);
  line->start = static_cast<uint32_t>(pos);
  size_t text_end = 0;
  size_t next = line_end(data, size, pos, &text_end);
  parse_first_line(data, pos, text_end, line);
  // An empty line has nothing to continue.
  if (line->error != LINE_EMPTY) {
    while (next < size && starts_continuation(data[next])) {
      next = line_end(data, size, next, &text_end);
      line->continued = 1;
    }
  }
  line->end = static_cast<uint32_t>(next);
  return next;
}

std::vector<DescriptionLine> parse_description_file(const uint8_t* data, size_t size) {
  if (size > PARSE_LIMIT) size = PARSE_LIMIT;
  std::vector<DescriptionLine> lines;
  DescriptionLine line;
  for (size_t pos = description_bom_length(data, size); pos < size;) {
    pos = parse_description_record(data, size, pos, &line);
    lines.push_back(line);
  }
  return lines;
}

bool needs_escaped_name(std::string_view host_name) {
  for (char c : host_name) {
    auto b = static_cast<uint8_t>(c);
    if (b < 0x20 || b == 0x7F || c == '"') return true;
  }
  return false;
}

std::string escape_host_name(std::string_view host_name) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(host_name.size() + 8);
  for (char c : host_name) {
    auto b = static_cast<uint8_t>(c);
    if (b < 0x20 || b == 0x7F || c == '"' || c == '\\') {
      out += "\\x";
      out += HEX[b >> 4];
      out += HEX[b & 15];
    } else {
      out += c;
    }
  }
  return out;
}

bool unescape_host_name(std::string_view written, std::string* host_name) {
  auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
  };
  std::string out;
  bool escaped = false;
  for (size_t i = 0; i < written.size(); ++i) {
    if (written[i] != '\\') {
      out += written[i];
      continue;
    }
    if (i + 3 >= written.size() || written[i + 1] != 'x') return false;
    int high = hex(written[i + 2]);
    int low = hex(written[i + 3]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
    escaped = true;
    i += 3;
  }
  if (!escaped || !needs_escaped_name(out)) return false;
  *host_name = std::move(out);
  return true;
}

namespace {

constexpr uint8_t DATA_MARK = 0x04;
constexpr uint8_t SEVERAL_LINES_MARK = 0xC2;

// Whether the data says the text holds line breaks.
bool several_lines(const uint8_t* data, const DescriptionLine& line, uint32_t data_start) {
  return data_start + 1 < line.text_length && data[line.text_start + data_start + 1] == SEVERAL_LINES_MARK;
}

bool line_break_at(const uint8_t* text, uint32_t at, uint32_t end) {
  return at + 1 < end && text[at] == '\\' && text[at + 1] == 'n';
}

}  // namespace

uint32_t description_data_start(const uint8_t* data, const DescriptionLine& line) {
  if (line.error != LINE_OK) return 0;
  const void* mark = std::memchr(data + line.text_start, DATA_MARK, line.text_length);
  return mark == nullptr ? line.text_length
                         : static_cast<uint32_t>(static_cast<const uint8_t*>(mark) - (data + line.text_start));
}

std::string description_shown_text(const uint8_t* data, const DescriptionLine& line) {
  const uint32_t end = description_data_start(data, line);
  const uint8_t* text = data + line.text_start;
  std::string out;
  if (line.error != LINE_OK) return out;
  if (!several_lines(data, line, end)) return std::string(reinterpret_cast<const char*>(text), end);
  out.reserve(end);
  for (uint32_t i = 0; i < end; ++i) {
    if (line_break_at(text, i, end)) {
      out += ' ';
      ++i;
    } else {
      out += static_cast<char>(text[i]);
    }
  }
  return out;
}

std::vector<uint32_t> description_line_breaks(const uint8_t* data, const DescriptionLine& line) {
  std::vector<uint32_t> out;
  const uint32_t end = description_data_start(data, line);
  if (line.error != LINE_OK || !several_lines(data, line, end)) return out;
  const uint8_t* text = data + line.text_start;
  uint32_t shown = 0;
  for (uint32_t i = 0; i < end; ++i, ++shown) {
    if (!line_break_at(text, i, end)) continue;
    out.push_back(shown);
    ++i;
  }
  return out;
}

std::string keep_line_breaks(std::string_view old_shown, const std::vector<uint32_t>& breaks,
                             std::string* new_shown) {
  if (breaks.empty()) return *new_shown;
  // The field keeps no blanks at its end: the edit is measured against
  // the old text without them.
  std::string_view old_text = old_shown;
  while (!old_text.empty() && old_text.back() == ' ') old_text.remove_suffix(1);
  const std::string_view typed = *new_shown;
  // What the edit left as it was: the same bytes before it and after it.
  // A blank typed in the middle is the user's own, never a line break.
  size_t before = 0;
  const size_t shorter = std::min(old_text.size(), typed.size());
  while (before < shorter && old_text[before] == typed[before]) ++before;
  size_t after = 0;
  while (after < shorter - before && old_text[old_text.size() - 1 - after] == typed[typed.size() - 1 - after])
    ++after;
  const bool end_kept = after > 0 || typed == old_text;
  if (end_kept) new_shown->append(old_shown.substr(old_text.size()));
  std::vector<bool> is_break(new_shown->size(), false);
  for (uint32_t at : breaks) {
    if (at >= old_shown.size()) continue;
    if (at < before) {
      is_break[at] = true;
    } else if (at >= old_text.size() - after && at < old_text.size()) {
      is_break[at - old_text.size() + typed.size()] = true;
    } else if (at >= old_text.size() && end_kept) {
      is_break[at - old_text.size() + typed.size()] = true;
    }
  }
  std::string out;
  out.reserve(new_shown->size() + breaks.size());
  for (size_t i = 0; i < new_shown->size(); ++i) {
    if (is_break[i] && (*new_shown)[i] == ' ') {
      out += "\\n";
    } else {
      out += (*new_shown)[i];
    }
  }
  return out;
}

uint32_t description_raw_length(const uint8_t* data, const DescriptionLine& line, size_t shown_bytes) {
  const uint32_t end = description_data_start(data, line);
  const bool breaks = several_lines(data, line, end);
  const uint8_t* text = data + line.text_start;
  uint32_t raw = 0;
  for (size_t shown = 0; shown < shown_bytes && raw < end; ++shown)
    raw += breaks && line_break_at(text, raw, end) ? 2 : 1;
  return raw;
}

void shown_description(const uint8_t* data, const DescriptionLine& line, char out[40]) {
  std::memset(out, 0, SHOWN_LIMIT);
  if (line.error != LINE_OK) return;
  const std::string text = description_shown_text(data, line);
  size_t n = text.size() < SHOWN_LIMIT ? text.size() : SHOWN_LIMIT;
  for (size_t i = 0; i < n; ++i) {
    uint8_t c = static_cast<uint8_t>(text[i]);
    out[i] = static_cast<char>(c == 0 ? ' ' : c);
  }
}

}  // namespace kivo
