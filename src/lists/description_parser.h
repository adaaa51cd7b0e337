// The DESCRIPT.ION format as bytes: a pure parser from the file's bytes to
// records, one per described file, with what it could not understand kept as
// records of their own.  Nothing here touches the disk, the list or the
// program's state, so the reader, the writer, the tests and the fuzz target
// all call the same code.
//
// A record is one line and the continuation lines after it (lines that start
// with a blank or a tab, as some programs continue a long description).  Its
// byte range is exact, so a record the user did not change can be written
// back byte for byte.  A line's form:
//   [blanks] name blank description [CR] LF
//   [blanks] "long name with blanks" blank description [CR] LF
// The name part runs to the first blank (a tab does not count); zero bytes
// count as blanks, as DOS programs pad with them.  A last line without a line
// feed is read like any other.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

// Why a record was not understood; such a record is kept as it is.
enum DescriptionLineError : uint8_t {
  LINE_OK = 0,
  LINE_EMPTY,           // nothing but blanks before the line end
  LINE_NO_BLANK,        // no blank after the name
  LINE_UNCLOSED_QUOTE,  // a quoted name without its closing quote
  LINE_NO_NAME,         // a quoted name that is empty
};

struct DescriptionLine {
  uint32_t start;       // first byte of the record
  uint32_t end;         // one past its last byte (continuation lines included)
  uint32_t name_start;  // the name as written, without its quotes
  uint32_t name_length;
  uint32_t text_start;   // the description on the first line, after the
  uint32_t text_length;  // separating blank, without the line end
  uint8_t error;         // LINE_OK, or why the record was not understood
  uint8_t quoted;        // the name was in double quotes
  uint8_t continued;     // continuation lines follow the first line
  uint8_t dos_form;      // the name fits 8 + 3: dos_name and dos_ext hold it
  char dos_name[8];      // upper-cased, zero-filled; "." and ".." keep their dots
  char dos_ext[3];
};

// The form a whole file is written in.  A byte-order mark, or any byte from
// 80h up with every byte part of well-formed UTF-8, makes it UTF-8; other
// bytes from 80h up make it code page 437; a file of ASCII alone (or none
// at all) is either, and takes the form its user's locale gives new files.
enum class DescriptionForm { ASCII, UTF8, CP437 };
DescriptionForm description_form(const uint8_t* data, size_t size);

// 3 when the bytes begin with a UTF-8 byte-order mark, else 0.
size_t description_bom_length(const uint8_t* data, size_t size);

// Parses the record that begins at pos (pos < size) and returns the position
// after it.
size_t parse_description_record(const uint8_t* data, size_t size, size_t pos, DescriptionLine* line);

// Every record of the file, in order, after any byte-order mark.  Sizes past
// 4 GiB are not DESCRIPT.ION files; only their first 4 GiB are parsed.
std::vector<DescriptionLine> parse_description_file(const uint8_t* data, size_t size);

// The extended form other file managers write: an 04h byte ends the text,
// and program data follows it (04h C2h marks a description of several
// lines, whose line breaks are written as a backslash and n).  Only the
// text shows, each such line break as a blank; the bytes stay as they are.
// Where the data starts in the line's text (text_length when it has none).
uint32_t description_data_start(const uint8_t* data, const DescriptionLine& line);
// The text as it shows: what comes before the data, with the line breaks
// of a description of several lines as blanks.
std::string description_shown_text(const uint8_t* data, const DescriptionLine& line);
// Where its shown text has the blanks that are line breaks, in bytes.
std::vector<uint32_t> description_line_breaks(const uint8_t* data, const DescriptionLine& line);
// An edit of a shown text whose line breaks show as blanks: new_shown in
// the written form, each blank that the edit kept from a line break of
// old_shown (in the unchanged text before and after the edit) written as
// a backslash and n again.  The blanks at the end of old_shown, which the
// field does not keep, come back too when the edit left the end as it was;
// new_shown then gets them.
std::string keep_line_breaks(std::string_view old_shown, const std::vector<uint32_t>& breaks,
                             std::string* new_shown);
// How many bytes of the line's text show as the first shown_bytes bytes of
// its shown text.
uint32_t description_raw_length(const uint8_t* data, const DescriptionLine& line, size_t shown_bytes);

// The description as the list shows it: the first 40 bytes of the shown
// text, zero bytes as blanks, the rest of out zero-filled.
void shown_description(const uint8_t* data, const DescriptionLine& line, char out[40]);

// A host name that no line can carry as it is (a control byte, DEL or a
// double quote in it) is written in double quotes with each such byte, and
// every backslash, as \xHH: a form that depends on the name alone, so that
// the line stays with its file whatever else comes and goes, and that other
// programs read as a name matching no file.
bool needs_escaped_name(std::string_view host_name);
// The escaped form, without its quotes.
std::string escape_host_name(std::string_view host_name);
// The host name that a written name stands for, when it is in the escaped
// form: at least one escape, every backslash followed by x and two hex
// digits, and a result that needs the form.  Anything else is a plain name
// (false), so that names written before the form existed read as they did.
bool unescape_host_name(std::string_view written, std::string* host_name);

}  // namespace kivo
