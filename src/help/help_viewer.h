// The help viewer: the topic menu and the topic texts of the help file.
// show_help reads the file into records in the arena's free space, then
// alternates between the menu and the topic view until the user leaves.
#pragma once

#include "core/arena.h"
#include "help/help_file.h"

namespace kivo {

// The h built-in.  Errors go on entry's line.  Returns 0.
int show_help(const char* text, Handle entry);
// The grid of topic names with `selection` highlighted first.  Returns the
// chosen topic's number, or -1 to leave help.
int help_menu(const HelpFile& help, int selection);
// Topic number's text and its related topics.  Returns the number of a
// related topic to show next, or -1 to go back to the menu.
int view_help_topic(const HelpFile& help, int number);
// The menu, the topics chosen and followed from it, the menu again with the
// last choice highlighted, until the user leaves help.
void run_help_screens(const HelpFile& help);

}  // namespace kivo
