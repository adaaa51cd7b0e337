// Shared inside src/dos only: the pieces the DOS services are built from
// (error mapping, the 8.3 view, directory tables, path resolution, entry
// metadata, the drive map).  Nothing outside src/dos includes this.
#pragma once

#include <fcntl.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <sys/types.h>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct statfs;

struct __fat_dirent;  // NOLINT(bugprone-reserved-identifier): the kernel's name for VFAT_IOCTL_READDIR_BOTH's
                      // record

namespace kivo::dos {

// ---- errors.cpp ----------------------------------------------------------
// Sets last_dos_error and returns the code.
uint16_t fail(uint16_t code);
uint16_t ok();
// errno after a host call -> DOS error.  missing is the code for ENOENT
// (2 for a file, 3 for a directory on the way).
uint16_t error_from_errno(int err, uint16_t missing = 2);

// ---- names83.cpp ---------------------------------------------------------
// An 8.3 name in directory-entry form: 8 + 3 characters, blank-padded.
using FcbName = char[11];

bool is_dos_name_char(uint8_t c);
// Whether a host name is a DOS name as it stands: a stem of 1-8 and an
// optional extension of 1-3 valid characters.
bool is_dos_name(std::string_view name);
// The name a host name shows as before any collision: its own, upper-cased,
// when it is a DOS name; a dot file's name without its leading dots when that
// is one; else the first alias.  Returns true when the entry is hidden by
// its leading dot.
bool base_dos_name(std::string_view host, FcbName out);
// The alias for attempt n.  Attempt 0 is the short name a Samba server with
// its default mangling gives the name ("CMakeLists.txt" is "CFYGVS~P.TXT");
// later attempts rehash in the same form, for names that collide.
void alias_dos_name(std::string_view host, uint32_t attempt, FcbName out);
// Whether a file server gives the name an alias at all: not for a name it
// takes as 8.3 as it stands (which may hold blanks' neighbours such as '`',
// or be ".git"), but for a device name such as CON.TXT.
bool server_gives_alias(std::string_view host);
// The alias form of earlier releases ("CMAKE~K7.TXT"), still recognised in
// description files, and base_dos_name as it was with it.
void earlier_alias_dos_name(std::string_view host, uint32_t attempt, FcbName out);
bool earlier_base_dos_name(std::string_view host, FcbName out);
// "NAME.EXT" (no dot without extension) into a 13-byte buffer.
void fcb_to_text(const FcbName fcb, char* out);
// A DOS path component (upper-cased) into directory-entry form; false when it
// is not a valid 8.3 name (wildcards count as invalid here).
bool text_to_fcb(std::string_view text, FcbName out);
// A search pattern into directory-entry form with '?' for wildcards:
// "*" fills the rest of its part, no dot means no extension.
bool pattern_to_fcb(std::string_view text, FcbName out);
bool fcb_matches(const FcbName pattern, const FcbName name);
// The host name for a DOS name that no entry has yet: lower case.
std::string host_name_for(const FcbName fcb);

// ---- short_names.cpp --------------------------------------------------------
// Where a directory's short names come from: kivo's own rules (None), the
// store's own (Ntfs, Fat), or a server that kivo cannot ask (Unknowable: an
// SMB mount, whose server may give names other than kivo's).
enum class ShortNameSource : uint8_t { None, Ntfs, Fat, Unknowable };
ShortNameSource short_name_source(int dirfd);
// A test's stand-in for the store of every directory read from now on
// (null: the host's again), for stores this machine cannot mount; and for
// the FAT driver's VFAT_IOCTL_READDIR_BOTH (null: the kernel's).
void force_short_name_source(const ShortNameSource* source);
void set_fat_readdir(int (*readdir)(int fd, struct __fat_dirent* entries));
struct ShortName {
  char fcb[11];
};
using ShortNameMap = std::unordered_map<std::string, ShortName>;
// FAT: the short name of every entry that has a long name, by long name;
// false when the driver would not give them all.
bool read_fat_short_names(int dirfd, ShortNameMap* out);
// NTFS: the short name of the file at path: 1 when it has one (in out), 0
// when it has none, -1 when it cannot be read.
int read_ntfs_short_name(const char* path, FcbName out);

// ---- dir_table*.cpp ------------------------------------------------------
// A directory's names are kept as records, one after the other in host byte
// order ("." and ".." first): a state byte, how many bytes the name shares
// with the name before it, how many follow, and those bytes.  Sorted names
// share long starts (a camera's IMG_20240101_...), so that a record holds
// little more than what sets its name apart.  Every RESTART_EVERY-th record
// shares nothing, so that any name is made again from at most that many
// records; a table read for the long-name view keeps every name whole,
// since the list refers to those bytes (dos_search_host_names).  The state
// byte holds ENTRY_GONE and the alias code: 0 for the name base_dos_name
// gives, n in 1..125 for alias attempt n - 1, LONG_ATTEMPT when the attempt
// is kept in long_attempts, STORE_NAME for the store's own short name, kept
// in store_names.  A DOS name is computed from the host name when needed,
// so a table costs little more than its names.
constexpr uint32_t NO_RECORD = 0xFFFFFFFFu;
constexpr uint8_t ENTRY_GONE = 0x80;  // removed since the read
constexpr uint8_t ALIAS_CODE = 0x7F;
constexpr uint8_t LONG_ATTEMPT = 0x7F;
constexpr uint8_t STORE_NAME = 0x7E;  // the store's own short name, in store_names
constexpr size_t RECORD_HEADER = 3;
constexpr uint32_t RESTART_EVERY = 16;

// Room for one host name made again from the records.
struct NameRoom {
  char bytes[255];
};

// What a search reports of one entry; metadata is read when a search comes
// to the run of entries that holds it.
struct SearchEntry {
  uint32_t record;
  char dos_name[11];
  uint8_t attribute;
  bool vanished;  // its metadata could not be read: gone from the host
  uint16_t time;
  uint16_t date;
  uint64_t size;
};

// The names of the temporary files a rewrite of a whole file makes.
constexpr char REPLACEMENT_PREFIX[] = ".kivo-new-";

uint64_t next_table_serial();
// Tables read from now on keep every name whole (the long-name view), or
// share the starts of names.
void keep_whole_names(bool whole);
bool keeping_whole_names();

struct DirTable {
  std::string host_path;  // no trailing slash, except "/"
  uint32_t id = 0;
  bool is_root = false;
  int64_t mtime_ns = 0;    // the directory's own modification time when read
  int64_t read_at_ns = 0;  // when it was read
  std::vector<uint8_t> records;
  // The records at each RESTART_EVERY-th place, which share nothing (and
  // lead the way to an entry by its number); whole_names: every record
  // shares nothing.
  std::vector<uint32_t> restarts;
  bool whole_names = false;
  size_t name_bytes = 0;  // the names' bytes, all told
  // Set once per table made: names made again are remembered per thread
  // for the next record, and a table at the same address is another table.
  const uint64_t serial = next_table_serial();
  uint32_t count = 0;  // records
  // Open addressing by DOS name: entry + 1 (in table order), with a tag of
  // the name's hash in the bits above index_entry_bits.
  std::vector<uint32_t> index;
  uint32_t index_entry_bits = 32;
  std::unordered_map<uint32_t, uint32_t> long_attempts;  // by record
  std::unordered_map<uint32_t, ShortName> store_names;   // by record
  // The store's short names may be others than kivo's, and kivo cannot ask
  // for them (an SMB mount), or could not read them all.
  bool short_names_unknowable = false;
  // The other short names of the entries (other_names.cpp), indexed when a
  // description line first asks: by the alias a file server gives, for the
  // entries whose DOS name is another, and by the alias earlier releases
  // gave.  Slots hold entry + 1; an entry's record is in starts, its
  // earlier alias attempt in earlier_codes (0 for its base name, n for
  // attempt n - 1, 255 for one kept in earlier_long).
  struct OtherNames {
    bool built = false;
    std::vector<uint32_t> starts;
    std::vector<uint32_t> server_slots;
    std::vector<uint32_t> earlier_slots;
    std::vector<uint8_t> earlier_codes;
    std::unordered_map<uint32_t, uint32_t> earlier_long;
  };
  OtherNames other_names;
  // An upper-case host name that is a DOS name as written took an alias,
  // because an entry earlier in host order (a dot file, an alias) holds its
  // name: that DOS name then does not stand for the file of that host name.
  bool own_name_taken = false;
  // Names this program created here since the read: the name a re-read
  // would give them, so that a change does not cost a whole re-read.
  struct Added {
    char dos_name[11];
    std::string host_name;
  };
  std::vector<Added> added;
  // The run of entries a search is in, with their metadata: entries
  // [run_first, run_first + run.size()), whose records start at run_offset.
  uint32_t run_first = 0;
  uint32_t run_offset = 0;
  uint32_t run_end_offset = 0;
  std::vector<SearchEntry> run;
  // added by DOS name (its 11 bytes), so that a run of renames stays linear.
  std::unordered_map<std::string, uint32_t> added_index;
  // The one-operation scope in which the table was last found current.
  uint64_t checked_in = 0;
  // Changed by this program in a batch: the directory's new time is taken
  // at the next look-up or when the batch ends, whichever comes first.
  bool refresh_pending = false;
  // Temporary files of rewrites (names with REPLACEMENT_PREFIX), which are
  // not entries of the directory.
  std::vector<std::string> replacement_files;
  // The DOS names the read gave, 11 bytes by entry, kept for the first
  // search, which would otherwise work every alias out again (a camera's
  // names are all aliases); let go when a search has run to its end.  A
  // names-only walk knows the entry of the record it is at only while it
  // goes on from where the last one stopped (walk_record).
  std::unique_ptr<char[]> read_dos_names;
  uint32_t walk_record = 0;
  uint32_t walk_entry = 0;

  // The host name of a record: its own bytes when it is kept whole, else
  // made again in room (which must outlive the view).
  std::string_view host_name(uint32_t record, NameRoom& room) const {
    const uint8_t* r = records.data() + record;
    if (r[1] == 0) return std::string_view(reinterpret_cast<const char*>(r) + RECORD_HEADER, r[2]);
    return front_coded_name(record, room);
  }
  // The record holds its name whole: its length byte, then its bytes.
  bool whole(uint32_t record) const { return records[record + 1] == 0; }
  uint32_t next_record(uint32_t record) const { return record + RECORD_HEADER + records[record + 2]; }
  bool gone(uint32_t record) const { return (records[record] & ENTRY_GONE) != 0; }
  void mark_gone(uint32_t record) { records[record] |= ENTRY_GONE; }
  void dos_name(uint32_t record, FcbName out) const;
  void dos_name_of(uint32_t record, std::string_view host_name, FcbName out) const;
  // The record of entry number n, its host name made in room.
  uint32_t entry_record(uint32_t n, NameRoom& room, std::string_view* name) const;
  // The record with this DOS name (NO_RECORD when none or removed).
  uint32_t find(const FcbName dos_name) const;
  const Added* find_added(const FcbName dos_name) const;
  // Entry number n (in reading order) with its metadata; null past the end.
  const SearchEntry* search_entry(uint32_t n);
  // The search is over: its run's metadata is let go.
  void end_search();
  size_t bytes() const;
  std::string_view front_coded_name(uint32_t record, NameRoom& room) const;
  // The record that another short name stands for (see other_names), or
  // NO_RECORD: the alias a file server gives, the alias of earlier releases.
  uint32_t find_server_alias(const FcbName name);
  uint32_t find_earlier_alias(const FcbName name);
};
using TablePtr = std::shared_ptr<DirTable>;

// Reads the directory afresh (and caches it).  is_root: a drive's root, which
// has no "." and "..".  On failure returns null with *error set.
TablePtr read_directory(const std::string& host_path, bool is_root, uint16_t* error);
// The cached table while the directory is unchanged, else a fresh read.
TablePtr directory_table(const std::string& host_path, bool is_root, uint16_t* error);
// One operation (a rename) that looks a directory up several times within
// microseconds: while it lasts, a table found current once is not checked
// against the directory's time again.  Scopes do not nest.
class OneOperation {
 public:
  OneOperation();
  ~OneOperation();
  OneOperation(const OneOperation&) = delete;
  OneOperation& operator=(const OneOperation&) = delete;
};
// The table a search walks: the cached one while it is sure to hold the
// directory's names as they are now (a huge directory that a lookup has
// just read is not read again for the search that follows), else a fresh
// read.  The metadata is read afresh by each search either way.
TablePtr search_table(const std::string& host_path, bool is_root, uint16_t* error);
// After a name was not found in a cached table: a fresh read when the table
// may have missed a change made in the same clock tick, else null.
TablePtr recheck_directory(const TablePtr& table, uint16_t* error);
// Holds a table for Find Next.
void hold_for_search(const TablePtr& table);
// A table still held by a search or the cache, by id; null when gone.
TablePtr table_by_id(uint32_t id);
// A search has ended: its table need not be held for it any more.
void release_search_table(uint32_t id);
// Forget the cached table of a directory.
void invalidate_directory(const std::string& host_path);
// Keep the cached table of a directory in step with a change made here.
// Each takes the directory's new time, so that the change does not read as
// one made behind the table's back; a removal that a note_added in the same
// directory follows at once (a rename) may leave that to it.
// free_in: the id of the table that the caller has just found dos_name free
// in (no record, nothing added), with no change since but the removal of
// another name: that table is not asked again.  record: the dos_name's
// record in the table of id table_id, when the caller has just found it.
void note_added(const std::string& host_dir, const FcbName dos_name, const std::string& host_name,
                uint32_t free_in = 0);
void note_removed(const std::string& host_dir, const FcbName dos_name, bool refresh = true, uint32_t table_id = 0,
                  uint32_t record = NO_RECORD);
void clear_directory_cache();
// Bytes held by the cached tables, and their entries (for measurements).
size_t cached_table_bytes(size_t* entries);

struct EntryInfo {
  uint8_t attribute;
  uint16_t time;
  uint16_t date;
  uint64_t size;
};
// ---- stores.cpp -----------------------------------------------------------
// Where a directory's files keep their DOS attributes: Plain in the mode and
// user.DOSATTRIB; the others in the store's own word (NTFS, FAT and exFAT
// through the kernel, an SMB mount), and never in user.DOSATTRIB.
enum class Store : uint8_t { Unknown = 0, Plain, Ntfs, Fat, Smb };
// The host calls the store code makes; a test may put its own in place.
struct StoreCalls {
  int (*statfs)(const char* path, struct statfs* out);
  int (*fstatfs)(int fd, struct statfs* out);
  ssize_t (*getxattr)(const char* path, const char* name, void* value, size_t size);  // links followed
  ssize_t (*fgetxattr)(int fd, const char* name, void* value, size_t size);
  int (*setxattr)(const char* path, const char* name, const void* value, size_t size);
  int (*ioctl_get)(int fd, uint32_t* attributes);  // FAT_IOCTL_GET_ATTRIBUTES
  int (*ioctl_set)(int fd, uint32_t attributes);   // FAT_IOCTL_SET_ATTRIBUTES
};
extern const StoreCalls* store_calls;
#ifdef KIVO_TEST_SEAMS  // test builds only (CMakeLists.txt)
// A test's own calls; null: the host's own calls again.
void set_store_calls(const StoreCalls* calls);
#endif
// The store of an open directory (dirfd >= 0) or of the directory at dir_path.
Store store_of_directory(int dirfd, const char* dir_path);
// The store of the directory that holds path.
Store store_of_parent(const char* path);
// The store's attribute word of the file at path (links followed); -1 when
// it cannot be read.
long read_store_attributes(Store store, const char* path);
// Writes the word; false (errno set) when the store refused it.
bool write_store_attributes(Store store, const char* path, uint32_t word);

// ---- attributes.cpp / dates.cpp -------------------------------------------
// What the readers of one directory learn together: its store, found once,
// and the device whose file system answered that it keeps no extended
// attributes (plus one; 0 none), so that its other files are not asked.
struct XattrShortcut {
  std::atomic<uint64_t> unsupported_device{0};
  std::atomic<Store> store{Store::Unknown};
};
// Metadata of name inside the open directory dirfd.  is_dot_name: the host
// name begins with a dot.  full_path: the path form of the same entry, for a
// kernel that cannot read an attribute relative to a directory.  shortcut,
// when given, is shared by the readers of one directory.  Returns false when
// the entry has vanished.
bool read_entry_info(int dirfd, const char* name, const char* full_path, bool is_dot_name, EntryInfo* info,
                     XattrShortcut* shortcut = nullptr);
// The same for a record of table t, whose directory dirfd holds open (-1:
// not open, so nothing is read); false when the entry has vanished.
bool read_record_info(const DirTable& t, int dirfd, uint32_t record, EntryInfo* info, XattrShortcut* shortcut);
// Local time of a host time, exactly as localtime_r gives it, without
// taking the C library's time-zone lock on each call; false when the time
// has no local form.
struct LocalTime {
  int64_t year;
  int month;  // 1-12
  int day;
  int hour;
  int minute;
  int second;
};
bool local_time(int64_t seconds, LocalTime* out);
// FAT date and time words from a host time, clamped to 1980-2107.
void fat_date_time(int64_t seconds, uint16_t* date, uint16_t* time);
// True when the words name a day that exists (no 31 February) and a time of
// day; the host would roll anything else over into the next month or day.
bool fat_date_exists(uint16_t date, uint16_t time);
// Host time from FAT words (local time, seconds 0).
int64_t host_time_from_fat(uint16_t date, uint16_t time);

// ---- dosattrib.cpp --------------------------------------------------------
// The extended attribute that keeps DOS attributes where the store has no
// word of its own, as file servers name it, and room for any value a server
// writes (its full form is under 100 bytes; the old version 2 adds a name).
constexpr const char* DOSATTRIB_NAME = "user.DOSATTRIB";
constexpr size_t DOSATTRIB_ROOM = 512;
// Where a full user.DOSATTRIB value keeps its parts.
struct DosAttribForm {
  uint16_t version;      // 1-5
  size_t text_length;    // the hex text, without its NUL
  size_t body_offset;    // the version's structure
  size_t attrib_offset;  // its 32-bit attribute word
};
// True when value is the full form (text, NUL, version 1-5 and its
// structure); form says where its parts lie.
bool dosattrib_full_form(const uint8_t* value, size_t length, DosAttribForm* form);
// The attribute word: a full form's word (the server's reading), else the
// hex text up to its NUL; -1 when neither can be read.
long dosattrib_decode(const uint8_t* value, size_t length);
// The value that stores attributes: a full old value keeps its form and
// every byte of its structure but the attribute word; anything else gives
// the compatible form, "0x" and hex digits and a NUL.
std::vector<uint8_t> dosattrib_encode(const uint8_t* old_value, size_t old_length, uint32_t attributes);

// ---- drives.cpp ----------------------------------------------------------
constexpr int DRIVE_COUNT = 26;
// Host root of drive (0 = A:), "" when unmapped.
const std::string& drive_root(int drive);
int current_drive();
// The drive's current directory in DOS form ("" or "DOS\\BIN").
const std::string& drive_directory(int drive);
void set_drive_directory(int drive, const std::string& dos_dir);

// ---- path_resolve.cpp ----------------------------------------------------
constexpr size_t DOS_PATH_LIMIT = 127;      // an ASCIZ path of 128 bytes
constexpr size_t DOS_DIRECTORY_LIMIT = 63;  // Get Current Directory's 64 bytes

struct Resolved {
  int drive = 0;
  std::string host_dir;  // host directory holding the final component
  std::string dos_dir;   // that directory in DOS form, "" for the root
  bool dir_is_root = false;
  std::string last;  // final component as given (upper-cased), "" if none
  // Filled when the final component names an existing entry:
  bool found = false;
  std::string host_name;  // its host name ("" for the root or "."/"..")
  std::string host_path;  // full host path of the final component
  uint8_t attribute = 0;
  // Where the final component was found in a table's records: the table's
  // id and the record (else 0 and NO_RECORD).
  uint32_t table_id = 0;
  uint32_t record = NO_RECORD;
  // Within a batch: a descriptor of host_dir (the batch's, not to be
  // closed), for changes made relative to it; else AT_FDCWD.
  int dir_fd = AT_FDCWD;
};

// Splits "X:\DIR\NAME" and resolves the directory part; the final component
// is looked up when want_last is set.  "." and ".." as final components
// resolve to directories.  Returns a DOS error (0 on success: the directory
// exists; found says whether the final component does).
// recheck_miss: a final component not found in a table read within the
// directory's last clock tick is looked for again in a fresh read.  A caller
// whose miss is checked by the host anyway (a rename that never replaces)
// passes false, so that a run of renames does not re-read the directory
// each time.
// table_only: the final component is taken as found when its directory's
// table holds it, and the host is not asked: its attribute is left 0, for
// a caller that asks the host only where it must.
uint16_t resolve_path(const char* dos_path, bool want_last, Resolved* out, bool recheck_miss = true,
                      bool table_only = false);
// A batch of this program's own changes begins or ends: within it, a
// directory resolve_path has walked to is taken again without the walk
// while its host path still leads to that same directory; when the path no
// longer does, the look-up fails with DOS_PATH_NOT_FOUND.
void begin_batch_walks();
void end_batch_walks();
// Resolves a whole path that must name a directory: host path and DOS form.
uint16_t resolve_directory(const char* dos_path, int* drive, std::string* host, std::string* dos_form);
// The host path of drive + DOS directory form, through the tables.
uint16_t host_of_dos_directory(int drive, const std::string& dos_dir, std::string* host);
// A canonical absolute host path under a drive's root: the drive and the DOS
// names of its components.
bool dos_form_of_host(const std::string& host, int* drive, std::vector<std::string>* parts);
// Joins a host directory and a name.
std::string host_join(const std::string& dir, std::string_view name);
// The directory of a host path: "." for a bare name, "/" for one in the root
// (host_paths.cpp).
std::string parent_of(const std::string& path);

// ---- files.cpp -----------------------------------------------------------
// A host descriptor taken on as a DOS handle (the handle then owns it).
uint16_t adopt_host_fd(int fd, uint16_t* handle);
// The host descriptor of a handle, -1 when it is not open.
int host_fd_of(uint16_t handle);
// Forgets a handle without closing its descriptor.
void forget_handle(uint16_t handle);
// What a file about to be made must pass, whether it is made in place or
// through a replacement: its path resolves, its last part is an 8.3 name
// (not "." or ".."), and the attributes asked for are a file's.  Fills r
// and fcb; returns the DOS error (last_dos_error untouched).
uint16_t resolve_new_file(const char* path, uint16_t attributes, Resolved* r, FcbName fcb);

// ---- case_rename.cpp -----------------------------------------------------
// A rename inside one directory that a no-replace rename refused with
// EEXIST (from and to: names in dir_fd, or whole paths).  On a store that
// compares names without case the name may be taken by the file itself,
// spelt otherwise: then the name's case is changed.  0 when done, EEXIST
// when the name is another file's, else the errno of what failed.
int change_name_case(int dir_fd, const char* from, const char* to);
// Its last resort, for a store that takes the plain rename as one that
// changes nothing: from to a free name of its own in dir, then to to, never
// replacing a file (back under from when to is taken).  0 or an errno.
int rename_through_free_name(int dir, const char* from, const char* to);

// ---- replace_file.cpp ----------------------------------------------------
// Who made a rewrite's temporary file, as its name says:
//   REPLACEMENT_PREFIX MMMMMMMM-BBBBBBBB-PID-XXXXXX
// (a hash of the machine's name, of its boot, the process, mkstemp's six).
struct ReplacementMaker {
  uint32_t machine;
  uint32_t boot;
  long pid;
};
// False for any other name, the old form without a maker among them.
bool parse_replacement_name(std::string_view name, ReplacementMaker* out);
// How many of count bytes written to handle may reach the disk: count, or
// fewer for the write a test has chosen to fail.
size_t replacement_write_allowance(uint16_t handle, size_t count);
void reset_replacements();

// ---- thread_pool.cpp -----------------------------------------------------
// Runs body(begin, end) over [0, count) in chunks on the pool (the caller
// works too) and returns when all are done.
void parallel_for(size_t count, size_t chunk, void (*body)(void* context, size_t begin, size_t end),
                  void* context);

}  // namespace kivo::dos
