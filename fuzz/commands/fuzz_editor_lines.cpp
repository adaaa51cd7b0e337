// The level editor's file as an editor may leave it: any bytes, for a list
// of the first byte's count of lines.  Whatever the bytes, a file read
// without a fault has exactly that many lines, each of them safe text, and
// writing them out and reading them again gives the same lines.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "commands/editor_lines.h"

namespace {

void check(bool ok) {
  if (!ok) abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace kivo;
  if (size == 0) return 0;
  const size_t expected = data[0];
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  const EditorFile file = read_editor_file(text, expected);
  if (file.fault != EditorFileFault::NONE) {
    check(file.fault != EditorFileFault::NOT_TEXT || (file.line >= 1 && file.line <= expected));
    return 0;
  }
  check(file.lines.size() == expected);
  for (const EditorLine& line : file.lines) {
    check(editor_line_safe(line.name) && editor_line_safe(line.description));
    check(line.description.empty() || line.description.back() != ' ');
  }
  const EditorFile again = read_editor_file(editor_file_text(file.lines), expected);
  check(again.fault == EditorFileFault::NONE);
  for (size_t i = 0; i < expected; ++i) {
    // A name alone with an empty description writes no tab: the same line.
    check(again.lines[i].name == file.lines[i].name);
    check(again.lines[i].description == file.lines[i].description);
  }
  return 0;
}
