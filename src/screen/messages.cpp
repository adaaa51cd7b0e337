#include "screen/messages.h"

namespace kivo {

namespace {

// Texts exactly as the program shows them, blanks included ("Minumum" is
// spelt so on purpose).
constexpr const char* MESSAGES[MESSAGE_COUNT] = {
    "Working ...",
    "Pausing ...",
    "Holding ...",
    " More ...    ",
    " End of file ",
    "           ",
    "Profile Not Found",
    "Command Not Found",
    "Error(s) In Profile",
    "Invalid Path Or Path Not Found",
    "Access Denied",
    "Invalid Drive",
    "No File(s) Selected",
    "Insufficient Internal Memory",
    "Unexpected DOS Error",
    "Invalid Environment",
    "Invalid Format",
    "Invalid Name",
    "Invalid Extension",
    "Unknown KIVO Command",
    "Drive Not Ready",
    "Disk I/O Error",
    "Not Executed Due To ESC",
    "Helpfile Not Found",
    "Group Already In File List",
    "Maximum Groups In File List",
    "Level Not Active Or Invalid",
    "Maximum Levels Active",
    "Target Missing Or Invalid",
    "Not Found",
    "KIVO Logic Error",
    "Minumum of 64K free required for this program",
    "Screen width must be in [80 - 132] and length [25 - 60]",
    "Invalid date change",
    "Invalid time change",
    "Cannot open DESCRIPT.ION file",
    "Description field cannot be altered",
    "Error writing DESCRIPT.ION file",
    "Insufficient memory to build sort table",
    "Substitution list is too long",
    "Invalid rename attempt",
    "Invalid attribute change attempt",
    "Cannot alter Date/Time",
};

}  // namespace

const char* message_text(int number) {
  // Every code the program forms lies in range; an out-of-range number would
  // be a logic error, shown as such rather than read past the table.
  if (number < 0 || number >= MESSAGE_COUNT) return MESSAGES[30];
  return MESSAGES[number];
}

}  // namespace kivo
