// Every message the program shows, by name.  The message table
// (screen/messages.cpp) holds NOTICE_COUNT notices, shown by their number,
// then one text per error code: code c (0 or negative) selects text
// message_index(c), so 0 (no message) shows as blanks and ERR_PROFILE_NOT_FOUND
// is the first error text.  An entry's line, the status line and a refused
// start all carry these codes; a command's exit status (0-255) shares the
// same field on an entry, which is why errors are negative.
#pragma once

namespace kivo {

// The notices, by their place in the table.
enum Notice : int {
  NOTICE_WORKING = 0,
  NOTICE_PAUSING = 1,
  NOTICE_HOLDING = 2,
  NOTICE_MORE = 3,
  NOTICE_END_OF_FILE = 4,
  NOTICE_BLANK = 5,
  NOTICE_COUNT = 6,
};

// The error codes, each named after its text.
enum MessageCode : int {
  NO_MESSAGE = 0,
  ERR_PROFILE_NOT_FOUND = -1,
  ERR_COMMAND_NOT_FOUND = -2,
  ERR_PROFILE_ERRORS = -3,
  ERR_INVALID_PATH = -4,
  ERR_ACCESS_DENIED = -5,
  ERR_INVALID_DRIVE = -6,
  ERR_NO_FILES_SELECTED = -7,
  ERR_NO_MEMORY = -8,
  ERR_UNEXPECTED_DOS_ERROR = -9,
  ERR_INVALID_ENVIRONMENT = -10,
  ERR_INVALID_FORMAT = -11,
  ERR_INVALID_NAME = -12,
  ERR_INVALID_EXTENSION = -13,
  ERR_UNKNOWN_COMMAND = -14,
  ERR_DRIVE_NOT_READY = -15,
  ERR_DISK_IO = -16,
  ERR_NOT_EXECUTED_ESC = -17,
  ERR_HELPFILE_NOT_FOUND = -18,
  ERR_GROUP_ALREADY_IN_LIST = -19,
  ERR_MAXIMUM_GROUPS = -20,
  ERR_LEVEL_NOT_ACTIVE = -21,
  ERR_MAXIMUM_LEVELS = -22,
  ERR_TARGET_INVALID = -23,
  ERR_NOT_FOUND = -24,
  ERR_LOGIC = -25,
  ERR_MINIMUM_MEMORY = -26,
  ERR_SCREEN_SIZE = -27,
  ERR_INVALID_DATE_CHANGE = -28,
  ERR_INVALID_TIME_CHANGE = -29,
  ERR_DESCRIPTION_OPEN = -30,
  ERR_DESCRIPTION_FIXED = -31,
  ERR_DESCRIPTION_WRITE = -32,
  ERR_SORT_MEMORY = -33,
  ERR_SUBSTITUTION_TOO_LONG = -34,
  ERR_INVALID_RENAME = -35,
  ERR_INVALID_ATTRIBUTE_CHANGE = -36,
  ERR_CANNOT_ALTER_DATE_TIME = -37,
  // The undo of the last Enter; each # in these texts is a number.
  UNDO_CONFIRM = -38,
  UNDO_NOTHING = -39,
  UNDO_DONE = -40,
  UNDO_DONE_COMMANDS = -41,
  UNDO_PARTLY = -42,
  UNDO_PARTLY_COMMANDS = -43,
  UNDO_MISMATCH = -44,
  UNDO_UNREADABLE = -45,
  UNDO_INCOMPLETE = -46,
  UNDO_NOT_STORED = -47,
  JOURNAL_NOT_WRITTEN = -48,
  UNDO_UNSAFE = -49,
  // The level editor (v); each # in these texts is a number.
  EDITOR_LINES_DELETED = -50,
  EDITOR_LINES_ADDED = -51,
  EDITOR_LINE_MOVED = -52,
  EDITOR_SAME_NAME = -53,
  EDITOR_NAME_REFUSED = -54,
  EDITOR_DESCRIPTION_REFUSED = -55,
  EDITOR_NOT_TEXT = -56,
  EDITOR_FAILED = -57,
  EDITOR_FIELD_FIXED = -58,
  EDITOR_FILE_FAILED = -59,
  EDITOR_CHANGES_PENDING = -60,
  EDITOR_SOME_LEFT_OUT = -61,
  // The undo of the last Enter, again.
  UNDO_CHANGED_SINCE = -62,
  UNDO_CHANGED_SINCE_LEFT = -63,
  UNDO_TORN = -64,
  UNDO_OTHER_KIVO = -65,
  UNDO_CHANGED_LINE = -66,
  // A listed directory that changed on disk while its level has pending edits.
  FOLLOW_DIRECTORY_CHANGED = -67,
  // The undo of the last Enter, once more.
  UNDO_ELSEWHERE = -68,
  UNDO_WAITS = -69,
  UNDO_EDITS_LEFT_LIST = -70,
  // A shell command whose process the system refused: it did not run.
  ERR_CANNOT_START = -71,
  // A paste held a line break: what followed it was not typed.
  PASTE_STOPPED = -72,
  LAST_MESSAGE_CODE = PASTE_STOPPED,
};

// The index rule: where code's text sits in the message table.
constexpr int message_index(int code) { return NOTICE_BLANK - code; }

// One text per notice and per code, no more: the table is checked against it.
constexpr int MESSAGE_COUNT = message_index(LAST_MESSAGE_CODE) + 1;

}  // namespace kivo
