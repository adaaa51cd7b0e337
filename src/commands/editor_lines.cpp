// The level editor's file.  Names are taken byte for byte (a long name may
// begin or end with blanks); only a description loses its trailing blanks,
// as its field pads with them.
#include "commands/editor_lines.h"

#include "core/utf8_text.h"

namespace kivo {

bool editor_line_safe(std::string_view text) {
  if (!utf8_valid(text)) return false;
  while (!text.empty()) {
    char32_t c = 0;
    const int n = utf8_decode(text, c);
    if (n <= 0) return false;
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

std::string editor_file_text(const std::vector<EditorLine>& lines) {
  std::string text;
  for (const EditorLine& line : lines) {
    text += line.name;
    if (!line.description.empty()) {
      text += '\t';
      text += line.description;
    }
    text += '\n';
  }
  return text;
}

namespace {

EditorLine split_line(std::string_view line) {
  EditorLine out;
  const size_t tab = line.find('\t');
  if (tab == std::string_view::npos) {
    out.name = std::string(line);
    return out;
  }
  out.name = std::string(line.substr(0, tab));
  std::string_view description = line.substr(tab + 1);
  while (!description.empty() && description.back() == ' ') description.remove_suffix(1);
  out.description = std::string(description);
  return out;
}

// The line without its tab separator holds nothing a safe line could not.
bool line_is_text(std::string_view line) {
  const size_t tab = line.find('\t');
  if (tab == std::string_view::npos) return editor_line_safe(line);
  return editor_line_safe(line.substr(0, tab)) && editor_line_safe(line.substr(tab + 1));
}

}  // namespace

EditorFile read_editor_file(std::string_view text, size_t expected) {
  EditorFile file;
  std::vector<std::string_view> raw;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    raw.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  if (raw.size() < expected) {
    file.fault = EditorFileFault::FEWER_LINES;
    return file;
  }
  if (raw.size() > expected) {
    file.fault = EditorFileFault::MORE_LINES;
    return file;
  }
  for (size_t i = 0; i < raw.size(); ++i) {
    if (!line_is_text(raw[i])) {
      file.fault = EditorFileFault::NOT_TEXT;
      file.line = i + 1;
      file.lines.clear();
      return file;
    }
    file.lines.push_back(split_line(raw[i]));
  }
  return file;
}

}  // namespace kivo
