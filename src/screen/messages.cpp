/*
 * Keeps the program's fixed texts in one constant table and hands them out by position. A notice's
 * number is its position, while a message code is first turned into one by message_index, so a
 * lookup is a plain index with no search. That works only while the rows stand in exactly that
 * order, which two build-time checks enforce. Texts with # marks go through message_with_numbers,
 * which builds a new string and leaves the table untouched.
 */
#include "screen/messages.h"

#include <iterator>
#include <string>

namespace kivo {

namespace {

// Each text beside the number or code that selects it.
struct MessageText {
  // Read only by the build-time check; at run time a row is found by its position alone.
  int key;  // a Notice or a MessageCode
  // Each # stands for a number, filled in from left to right; message_text returns the text with
  // its marks still in it.
  const char* text;
};

// Texts exactly as the program shows them, blanks included ("Minumum" is
// spelt so on purpose).
constexpr MessageText MESSAGES[] = {
    {NOTICE_WORKING, "Working ..."},
    {NOTICE_PAUSING, "Pausing ..."},
    {NOTICE_HOLDING, "Holding ..."},
    {NOTICE_MORE, " More ...    "},
    {NOTICE_END_OF_FILE, " End of file "},
    {NOTICE_BLANK, "           "},
    {ERR_PROFILE_NOT_FOUND, "Profile Not Found"},
    {ERR_COMMAND_NOT_FOUND, "Command Not Found"},
    {ERR_PROFILE_ERRORS, "Error(s) In Profile"},
    {ERR_INVALID_PATH, "Invalid Path Or Path Not Found"},
    {ERR_ACCESS_DENIED, "Access Denied"},
    {ERR_INVALID_DRIVE, "Invalid Drive"},
    {ERR_NO_FILES_SELECTED, "No File(s) Selected"},
    {ERR_NO_MEMORY, "Insufficient Internal Memory"},
    {ERR_UNEXPECTED_DOS_ERROR, "Unexpected DOS Error"},
    {ERR_INVALID_ENVIRONMENT, "Invalid Environment"},
    {ERR_INVALID_FORMAT, "Invalid Format"},
    {ERR_INVALID_NAME, "Invalid Name"},
    {ERR_INVALID_EXTENSION, "Invalid Extension"},
    {ERR_UNKNOWN_COMMAND, "Unknown KIVO Command"},
    {ERR_DRIVE_NOT_READY, "Drive Not Ready"},
    {ERR_DISK_IO, "Disk I/O Error"},
    {ERR_NOT_EXECUTED_ESC, "Not Executed Due To ESC"},
    {ERR_HELPFILE_NOT_FOUND, "Helpfile Not Found"},
    {ERR_GROUP_ALREADY_IN_LIST, "Group Already In File List"},
    {ERR_MAXIMUM_GROUPS, "Maximum Groups In File List"},
    {ERR_LEVEL_NOT_ACTIVE, "Level Not Active Or Invalid"},
    {ERR_MAXIMUM_LEVELS, "Maximum Levels Active"},
    {ERR_TARGET_INVALID, "Target Missing Or Invalid"},
    {ERR_NOT_FOUND, "Not Found"},
    {ERR_LOGIC, "KIVO Logic Error"},
    {ERR_MINIMUM_MEMORY, "Minumum of 64K free required for this program"},
    {ERR_SCREEN_SIZE, "Screen width must be in [80 - 132] and length [25 - 60]"},
    {ERR_INVALID_DATE_CHANGE, "Invalid date change"},
    {ERR_INVALID_TIME_CHANGE, "Invalid time change"},
    {ERR_DESCRIPTION_OPEN, "Cannot open DESCRIPT.ION file"},
    {ERR_DESCRIPTION_FIXED, "Description field cannot be altered"},
    {ERR_DESCRIPTION_WRITE, "Error writing DESCRIPT.ION file"},
    {ERR_SORT_MEMORY, "Insufficient memory to build sort table"},
    {ERR_SUBSTITUTION_TOO_LONG, "Substitution list is too long"},
    {ERR_INVALID_RENAME, "Invalid rename attempt"},
    {ERR_INVALID_ATTRIBUTE_CHANGE, "Invalid attribute change attempt"},
    {ERR_CANNOT_ALTER_DATE_TIME, "Cannot alter Date/Time"},
    {UNDO_CONFIRM, "Undo # change(s) of the last Enter ? [ Yes or No ]"},
    {UNDO_NOTHING, "Nothing to undo"},
    {UNDO_DONE, "Undone: # change(s)"},
    {UNDO_DONE_COMMANDS, "Undone: # change(s); # command(s) were not"},
    {UNDO_PARTLY, "Undone: # change(s); # left as they were, see their lines"},
    {UNDO_PARTLY_COMMANDS, "Undone: # change(s); # left; # command(s) not undone"},
    {UNDO_MISMATCH, "Undo refused: the files are not those of the last Enter"},
    {UNDO_UNREADABLE, "Undo refused: its journal cannot be read"},
    {UNDO_INCOMPLETE, "Undone: # change(s), # left; the journal of that Enter is incomplete"},
    {UNDO_NOT_STORED, "Undone: # change(s); its journal cannot be updated, so no more can be undone"},
    {JOURNAL_NOT_WRITTEN, "The undo journal cannot be written: /u cannot undo all of this Enter"},
    {UNDO_UNSAFE, "Undo refused: its journal or its directory is not the user's own private one"},
    {EDITOR_LINES_DELETED, "Editor: lines deleted; nothing changed"},
    {EDITOR_LINES_ADDED, "Editor: lines added; nothing changed"},
    {EDITOR_LINE_MOVED, "Editor: line # moved, copied or taken; nothing changed"},
    {EDITOR_SAME_NAME, "Editor: lines # and # give one name; nothing changed"},
    {EDITOR_NAME_REFUSED, "Editor: line #, invalid name; nothing changed"},
    {EDITOR_DESCRIPTION_REFUSED, "Editor: line #, invalid description; nothing changed"},
    {EDITOR_NOT_TEXT, "Editor: line #, control character; nothing changed"},
    {EDITOR_FAILED, "Editor ended with status #; nothing changed"},
    {EDITOR_FIELD_FIXED, "Editor: line #, field cannot be altered; nothing changed"},
    {EDITOR_FILE_FAILED, "Editor's file cannot be written or read; nothing changed"},
    {EDITOR_CHANGES_PENDING, "Editor: # name(s), # description(s) pending"},
    {EDITOR_SOME_LEFT_OUT, "Editor: # name(s), # descr. pending; # file(s) left out"},
    {UNDO_CHANGED_SINCE, "Undone: # of # changes; # changed since"},
    {UNDO_CHANGED_SINCE_LEFT, "Undone: # of # changes; # changed since, # left"},
    {UNDO_TORN, "Undone: # of # changes; last change unreadable"},
    {UNDO_OTHER_KIVO, "Nothing to undo: last Enter by kivo #, still running"},
    {UNDO_CHANGED_LINE, "Left: changed since the Enter"},
    {FOLLOW_DIRECTORY_CHANGED, "Directory changed on disk: read once nothing is pending"},
    {UNDO_ELSEWHERE, "Nothing to undo here: the last Enter was elsewhere"},
    {UNDO_WAITS, "Waits for the next Enter: this one was an undo"},
    {UNDO_EDITS_LEFT_LIST, "Undone: # of # changes; # file(s) with edits left the list"},
    {ERR_CANNOT_START, "Command not started: too many processes"},
    {PASTE_STOPPED, "Paste stopped at a line break"},
};

// One text per notice and per code, each where its number or code finds it:
// a code added without its text, or a text out of place, stops the build.
constexpr bool every_text_in_place() {
  int i = 0;
  for (const MessageText& m : MESSAGES) {
    // The first NOTICE_COUNT rows must have their own position as key; for later rows
    // message_index must give the position. Two rows with the same key cannot both pass, since one
    // key gives one place while i differs.
    const int place = i < NOTICE_COUNT ? m.key : message_index(m.key);
    // A row written with a key but no text still compiles, with a null pointer;
    // message_with_numbers would then read through it.
    if (place != i || m.text == nullptr) return false;
    ++i;
  }
  return true;
}
// Checked apart from the order, because the walk sees only the rows that are there: with the last
// row missing it would still succeed, and message_text, which tests against MESSAGE_COUNT, would
// read past the table.
static_assert(std::size(MESSAGES) == MESSAGE_COUNT, "one text per notice and per message code");
// The compiler runs the walk, so it costs nothing at run time; message_index has to stay constexpr
// for this.
static_assert(every_text_in_place(), "a message text is not where its code finds it");

}  // namespace

// UNDO_DONE_COMMANDS with {3, 1} gives "Undone: 3 change(s); 1 command(s) were not". The numbers
// must come in the order of the marks; surplus ones are ignored.
std::string message_with_numbers(int code, std::initializer_list<uint64_t> numbers) {
  std::string out;
  auto next = numbers.begin();
  for (const char* p = error_text(code); *p != '\0'; ++p) {
    if (*p == '#' && next != numbers.end()) {
      out += std::to_string(*next++);
    } else {
      out += *p;
    }
  }
  return out;
}

// Takes a table position, not a message code; error_text does the conversion for codes.
const char* message_text(int number) {
  // Every code the program forms lies in range; an out-of-range number would
  // be a logic error, shown as such rather than read past the table.
  if (number < 0 || number >= MESSAGE_COUNT) return MESSAGES[message_index(ERR_LOGIC)].text;
  // The pointer is to a string literal: it stays valid for the whole run, and the caller must not
  // free it.
  return MESSAGES[number].text;
}

}  // namespace kivo
