// kivo's entry on the host: the host-only options, the terminal checks, then
// the program itself on the terminal back end.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "profile/data_directory.h"
#include "console/terminal_backend.h"
#include "console/terminal_charset.h"
#include "startup/startup.h"

namespace {

// The version, then the copyright and the licence, as LICENSE gives them.
constexpr const char* VERSION_TEXT =
    "kivo 1.10\n"
    "Copyright (c) 2026 The kivo developers\n"
    "License MIT: <https://opensource.org/license/mit>\n"
    "This is free software: you are free to change and redistribute it.\n"
    "There is NO WARRANTY, to the extent permitted by law.\n";

constexpr const char* HELP_TEXT =
    "Usage: kivo [-q] [-u] [-pPROFILE] [-hHELPFILE] [FILESPEC]\n"
    "\n"
    "A full-screen, keyboard-driven file-list manager.\n"
    "\n"
    "  FILESPEC    files to list: a host path (/home/alice, ./src/*.c) or a\n"
    "              DOS-style specification, quoted for the shell ('C:\\DOC\\*.TXT');\n"
    "              default *.* of the current directory\n"
    "  -q          start without the version screen\n"
    "  -u          UTF-8 output even when the locale's codeset is not UTF-8\n"
    "  -pPROFILE   read PROFILE instead of kivo.pro\n"
    "  -hHELPFILE  read HELPFILE instead of kivo.hlp\n"
    "  --help      show this text and exit\n"
    "  --version   show the version and exit\n"
    "\n"
    "In kivo: arrows move, Tab goes to the next field, type a command\n"
    "(less /) and press Enter to apply; /h shows the help, /q leaves.\n"
    "\n"
    "Environment: KIVO_DRIVES maps drive letters to host directories\n"
    "(D=/mnt/usb;E=/srv/data; C: is / by default), KIVO_MEMORY sets the\n"
    "list memory in KiB (default 262144).\n"
    "\n"
    "Exit status: 0 normally; 1 when standard input or output is not a\n"
    "terminal or TERM is unset, empty or dumb; 2 when the first list cannot\n"
    "be built; 229 when the screen is refused; 230 with too little memory.\n"
    "\n";

// Why kivo cannot drive the terminal that TERM names, or nullptr when it
// can.  An editor's shell buffer or a serial console says "dumb" (or
// nothing): escape sequences would land there as text.
const char* unusable_terminal(const char* term) {
  if (term == nullptr) return "kivo: TERM is not set: kivo needs a full-screen terminal\n";
  if (term[0] == '\0') return "kivo: TERM is empty: kivo needs a full-screen terminal\n";
  if (std::strcmp(term, "dumb") == 0) return "kivo: TERM is dumb: kivo needs a full-screen terminal\n";
  return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::fputs(HELP_TEXT, stdout);
      // Where the files are looked for, ending with the data directories
      // this binary searches: the configured one, and the one beside it
      // when that differs (for a packager, or a user who moved it, to see).
      const std::string& beside = kivo::data_directory_beside_program();
      std::printf(
          "Files: kivo.pro and kivo.hlp are looked for in the current directory,\n"
          "in $KIVO, along $PATH, in ~/.config/kivo/");
      if (beside.empty())
        std::printf(" and last in %s/.\n", kivo::data_directory().c_str());
      else
        std::printf(", in %s/\nand last in %s/ (beside this program).\n", kivo::data_directory().c_str(),
                    beside.c_str());
      std::printf("\nMore: man kivo, and /h inside kivo.\n");
      return 0;
    }
    if (std::strcmp(argv[i], "--version") == 0) {
      std::fputs(VERSION_TEXT, stdout);
      return 0;
    }
  }
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    std::fputs("kivo: standard input and output must be a terminal\n", stderr);
    return 1;
  }
  if (const char* refusal = unusable_terminal(std::getenv("TERM"))) {
    std::fputs(refusal, stderr);
    return 1;
  }
  // UTF-8 when the locale says the terminal takes it (or -u asks for it,
  // which start-up applies with the other switches); 7 bits otherwise.
  const kivo::GlyphEncoder glyphs =
      kivo::locale_is_utf8() ? kivo::GlyphEncoder() : kivo::seven_bit_encoder_for(std::getenv("TERM"));
  kivo::TerminalBackend terminal(STDIN_FILENO, STDOUT_FILENO, glyphs);
  if (!terminal.start()) {
    std::fputs("kivo: cannot set up the terminal\n", stderr);
    return 1;
  }
  return kivo::kivo_main(argc, argv, terminal);
}
