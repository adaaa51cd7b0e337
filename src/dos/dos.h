// The DOS file, directory and drive services, standing on the host file
// system.  Drives are host directories (KIVO_DRIVES; C: is / by default);
// each host name is seen through its 8.3 view; attributes come from the
// permissions and user.DOSATTRIB; dates from the local modification time.
//
// Every call sets last_dos_error to the DOS error number (0 after success)
// and also returns it, so callers may test either.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace kivo {

struct SharedNames;  // core/host_names.h

// DOS error numbers that callers test.
constexpr uint16_t DOS_OK = 0;
constexpr uint16_t DOS_INVALID_FUNCTION = 1;
constexpr uint16_t DOS_FILE_NOT_FOUND = 2;
constexpr uint16_t DOS_PATH_NOT_FOUND = 3;
constexpr uint16_t DOS_TOO_MANY_OPEN_FILES = 4;
constexpr uint16_t DOS_ACCESS_DENIED = 5;
constexpr uint16_t DOS_INVALID_HANDLE = 6;
constexpr uint16_t DOS_INSUFFICIENT_MEMORY = 8;
constexpr uint16_t DOS_INVALID_DATA = 13;
constexpr uint16_t DOS_INVALID_DRIVE = 15;
constexpr uint16_t DOS_NOT_SAME_DEVICE = 17;
constexpr uint16_t DOS_NO_MORE_FILES = 18;
constexpr uint16_t DOS_WRITE_PROTECT = 19;
constexpr uint16_t DOS_NOT_READY = 21;
constexpr uint16_t DOS_GENERAL_FAILURE = 31;
constexpr uint16_t DOS_FILE_EXISTS = 80;

// The find buffer in the standard DOS layout; the first 21 bytes are the
// search's own state.  The host's own facts follow the DOS part: the whole
// size (size itself stops at FFFFFFFFh) and the entry's host name; for a
// search that reports names alone, which table and record the match is, so
// that its metadata can be read later.
struct __attribute__((packed)) FindBuffer {
  uint8_t reserved[21];
  uint8_t attribute;
  uint16_t time;
  uint16_t date;
  uint32_t size;
  char name[13];
  uint64_t whole_size;
  uint8_t host_name_length;
  char host_name[255];
  uint8_t names_only;  // attribute, date, time and sizes not read (all 0)
  uint32_t host_table;
  uint32_t host_record;
  // Where the search's names (dos_search_host_names) hold the found name
  // whole, or NO_HOST_NAME_AT when they hold it only in part.
  uint32_t host_name_at;
};
constexpr uint32_t NO_HOST_NAME_AT = 0xFFFFFFFFu;
static_assert(offsetof(FindBuffer, attribute) == 0x15, "DOS find buffer layout");
static_assert(offsetof(FindBuffer, time) == 0x16, "DOS find buffer layout");
static_assert(offsetof(FindBuffer, date) == 0x18, "DOS find buffer layout");
static_assert(offsetof(FindBuffer, size) == 0x1A, "DOS find buffer layout");
static_assert(offsetof(FindBuffer, name) == 0x1E, "DOS find buffer layout");

// Reads KIVO_DRIVES and the working directory: the drive map, the current
// drive and each drive's current directory.  Called once at start-up (and by
// tests after changing the environment).
void dos_init();

// Drives are numbered 0 = A:, 1 = B:, 2 = C: ...
uint8_t dos_get_current_drive();
// Returns the number of drive letters (26); an unmapped drive is not selected.
uint8_t dos_select_disk(uint8_t drive);
// drive: 0 = current, 1 = A:, ...  Writes the directory without drive and
// without leading backslash ("" for the root, "DOS\\BIN"), at most 64 bytes.
uint16_t dos_get_current_directory(uint8_t drive, char* buffer);
uint16_t dos_change_directory(const char* path);

uint16_t dos_get_file_attributes(const char* path, uint16_t* attributes);
uint16_t dos_set_file_attributes(const char* path, uint16_t attributes);

// The disk transfer area used by Find First and Find Next.
FindBuffer* dos_get_dta();
void dos_set_dta(FindBuffer* buffer);
uint16_t dos_find_first(const char* spec, uint16_t attribute_mask);
uint16_t dos_find_next();
// Directories read from now on keep every host name whole, so that the
// long-name view can share them (dos_search_host_names); else names share
// their starts with the names before them, which takes less memory.
void dos_keep_whole_names(bool whole);
// The host names the search in buffer walks, which the long-name view
// shares rather than copies (core/host_names.h); false when there are none.
bool dos_search_host_names(const FindBuffer& search, SharedNames* out);
// Find First that reports names alone, for a directory of at least
// min_entries entries searched with a mask admitting hidden, system and
// directory entries (which then excludes nothing): the metadata is left to an
// EntryMetadataReader, so that the names of a million files are had at the
// cost of reading the directory.  Otherwise, and in buffer->names_only, it is
// dos_find_first.
uint16_t dos_find_first_names(const char* spec, uint16_t attribute_mask, uint32_t min_entries);

// What a names-only search left out, for one entry.
struct EntryMetadata {
  uint64_t whole_size;  // 0 for a directory
  uint16_t date;
  uint16_t time;
  uint8_t attribute;
};

// Reads the metadata of the entries a names-only search reported, from any
// number of threads at once; made on the program's thread while the search
// runs (from its find buffer).  It keeps the directory open and its table
// held until destroyed.
class EntryMetadataReader {
 public:
  explicit EntryMetadataReader(const FindBuffer& search);
  ~EntryMetadataReader();
  EntryMetadataReader(const EntryMetadataReader&) = delete;
  EntryMetadataReader& operator=(const EntryMetadataReader&) = delete;

  bool valid() const;
  // How many entries the directory had when read (the most a search reports).
  uint32_t entries() const;
  // False when the entry has vanished.
  bool read(uint32_t host_record, EntryMetadata* out) const;
  // On the program's thread: the entry vanished, and its name is free.
  void forget(uint32_t host_record);

 private:
  struct Directory;
  std::unique_ptr<Directory> directory_;
};

// File handles.  Open modes: 0 read, 1 write, 2 read and write.
uint16_t dos_open(const char* path, uint8_t mode, uint16_t* handle);
// Opens a host path (absolute, or relative to the working directory) for
// reading, for files that live outside every drive (the user's configuration
// and the data directory).  Only regular files open.
uint16_t dos_open_host_read(const char* host_path, uint16_t* handle);
// Whether the open file is the user's to trust with commands: owned by the
// user or by root, and writable by nobody else (the owner's group only when
// that is the user's own group).
bool dos_file_is_trusted(uint16_t handle);
uint16_t dos_create(const char* path, uint16_t attributes, uint16_t* handle);
// Creates a new file with a unique name in the directory path (which ends
// with a backslash); the full name is appended to path (at least 13 bytes of
// room must follow it).
uint16_t dos_create_unique(char* path, uint16_t attributes, uint16_t* handle);
uint16_t dos_read(uint16_t handle, void* buffer, uint16_t count, uint16_t* done);
uint16_t dos_write(uint16_t handle, const void* buffer, uint16_t count, uint16_t* done);
uint16_t dos_close(uint16_t handle);
uint16_t dos_delete(const char* path);
// Never replaces an existing file.  final_name (13 bytes), when given,
// receives the DOS name the file has afterwards: the new name, or, when the
// host kept a long stem or extension of an aliased name, the alias a re-read
// gives that host name.  old_host_name, when given, receives the host name
// the file had (set only on success).
// A batch of this program's own changes with nothing else run between
// them (the walk that applies a list's edits): each change's new directory
// time is taken once, when the directory is next looked up or at the end.
// Anything that may change directories behind the program's back (a
// command) must come after dos_end_batch.
void dos_begin_batch();
void dos_end_batch();
uint16_t dos_rename(const char* old_path, const char* new_path, char* final_name = nullptr,
                    std::string* old_host_name = nullptr);
// The long-name view's rename: the file of old_path takes the host name
// new_host_name in its own directory, never over another file.  A name that
// is empty, "." or "..", holds '/' or NUL, or passes 255 bytes is refused
// with DOS_ACCESS_DENIED before the host is asked.  final_name receives the
// file's DOS name afterwards, old_host_name the host name it had.
uint16_t dos_rename_to_host_name(const char* old_path, std::string_view new_host_name, char* final_name = nullptr,
                                 std::string* old_host_name = nullptr);
// Whether a host name may be given to a file of a directory (as above).
bool valid_host_name(std::string_view name);
// Sets the modification time (the access time stays), seconds 0.  A date
// that does not exist (31 February) is refused with DOS_INVALID_DATA rather
// than rolled over into the next month; one the store did not keep, though
// it said it did, with DOS_ACCESS_DENIED.
uint16_t dos_set_file_date_time(uint16_t handle, uint16_t date, uint16_t time);
// The file's modification time as FAT words.
uint16_t dos_get_file_date_time(uint16_t handle, uint16_t* date, uint16_t* time);

// A whole file replaced safely: the new contents go to a temporary file in
// the same directory, and only a complete, flushed file takes the old one's
// place (by rename), so a failure at any point leaves the old file as it was.
// Create the replacement, write it with dos_write (a short count is the
// caller's to notice, as on a full DOS disk), then commit or abandon it.
// attributes are the new file's (hidden and archive for DESCRIPT.ION).
uint16_t dos_create_replacement(const char* path, uint16_t attributes, uint16_t* handle);
// Flushes and closes the replacement and renames it over the old file.  On
// failure the temporary file is removed and the old file is untouched.
uint16_t dos_commit_replacement(uint16_t handle);
// Closes and removes the replacement; the old file is untouched.
void dos_abandon_replacement(uint16_t handle);
#ifdef KIVO_TEST_SEAMS  // test builds only (CMakeLists.txt)
// Test seams.  The nth write (1-based, counted from this call) into any
// replacement writes only part of its bytes and reports the shorter count
// without an error, as DOS does on a full disk; 0 disarms it.
void dos_fail_replacement_write(uint32_t nth);
// While set, committing a replacement fails at the rename.
void dos_fail_replacement_rename(bool fail);
#endif

// The names of a directory's entries as the host knows them, for files that
// other programs describe by their host names.  dos_directory is a drive and
// path ending with a backslash ("C:\DOC\").
struct DosHostName {
  char dos_name[13];     // "NAME.EXT", or "NAME" without an extension
  uint32_t host_offset;  // into DosDirectoryNames::host_names
  uint32_t host_length;
};
struct DosDirectoryNames {
  std::vector<DosHostName> entries;
  std::vector<char> host_names;
};
uint16_t dos_directory_names(const char* dos_directory, DosDirectoryNames* out);
// The file of the directory that another of its short names ("NAME.EXT")
// stands for, for lines other programs (or earlier releases) wrote under
// it: 1 when it is the alias a file server gives a file whose DOS name here
// is another (its own name, a dot file's name, a rehash, the store's short
// name), else 2 when it is the alias a file had in earlier releases; its
// host name in *host_name.  0 when no file has that name.
int dos_other_short_name(const char* dos_directory, std::string_view dos_text, std::string* host_name);
// True when the directory's files may have short names kivo cannot know:
// on an SMB mount (the server gives them), or on a store whose own short
// names could not all be read.  A line under such a name is then kept.
bool dos_directory_short_names_unknowable(const char* dos_directory);
// True when a file of the directory whose host name is an upper-case 8.3
// name has another DOS name, because an entry before it in host order (a
// dot file, an alias) holds that name: a name as written then has to be
// looked up among the host names before the DOS names.  False when the
// directory cannot be read.
bool dos_directory_own_name_taken(const char* dos_directory);

// Host-side answers for the parts that talk to the host itself (running
// commands): the host path of a DOS path, or "" when it cannot be resolved.
std::string dos_host_path(const char* dos_path);
// True when two DOS directories ("C:\\DOC\\") are the same host directory
// (device and inode, links followed), whatever paths lead to them; false
// when either cannot be resolved.
bool dos_same_directory(const char* dos_directory, const char* other);
// A command-line argument that is a host path (it holds a '/' and names an
// existing file or directory, or a pattern in an existing directory) in its
// DOS form ("C:\\HOME\\ALICE\\*.TXT"); "" for any other argument.
std::string dos_path_from_host(const char* argument);
// The host root of a drive letter ("/" for C: by default), or "" when unmapped.
std::string dos_drive_root(char letter);

}  // namespace kivo
