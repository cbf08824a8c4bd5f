// What gorbelat and lsort need of the system they run on, and nothing
// more: open a file for reading, read it, write, tell a terminal from a
// file, and say what an error was; for lsort, make, rename and remove files,
// look at a path, find the directory for temporary files, and clean up when
// interrupted.  Each host has one implementation of it: host_posix.cpp,
// host_dos.cpp.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#if !defined(GORBELAT_HOST_DOS)
#include <cerrno>
#endif

// An open file, as the host names it.
using host_file = int;

// An error, as the host numbers it; 0 is none.
using host_error = int;

inline constexpr host_file host_standard_input = 0;
inline constexpr host_file host_standard_output = 1;
inline constexpr host_file host_standard_error = 2;

// The longest path lsort builds: on DOS any argument of the command tail, a
// separator and a temporary file's name.
#if defined(GORBELAT_HOST_DOS)
inline constexpr std::size_t host_path_size = 144;
#else
inline constexpr std::size_t host_path_size = 4096;
#endif

// The errors a caller tells apart: a name already taken, no more files open
// at once, access denied.
#if defined(GORBELAT_HOST_DOS)
inline constexpr host_error host_file_exists = 0x50;
inline constexpr host_error host_too_many_open_files = 0x04;
inline constexpr host_error host_permission_denied = 0x05;
#else
inline constexpr host_error host_file_exists = EEXIST;
inline constexpr host_error host_too_many_open_files = EMFILE;
inline constexpr host_error host_permission_denied = EACCES;
#endif

// How paths are made: the separator put between a directory and a name,
// every character that ends a directory's part of a path, the variable
// naming the directory for temporary files and the directory taken where
// it is unset ("" for the current one).  DOS's rename will not replace a
// file, and DOS has no links.
#if defined(GORBELAT_HOST_DOS)
inline constexpr char host_path_separator = '\\';
inline constexpr std::string_view host_directory_ends = "\\/:";
inline constexpr std::string_view host_temporary_variable = "TEMP";
inline constexpr std::string_view host_default_temporary_directory = "";
inline constexpr bool host_rename_replaces = false;
inline constexpr bool host_has_links = false;
#else
inline constexpr char host_path_separator = '/';
inline constexpr std::string_view host_directory_ends = "/";
inline constexpr std::string_view host_temporary_variable = "TMPDIR";
inline constexpr std::string_view host_default_temporary_directory = "/tmp";
inline constexpr bool host_rename_replaces = true;
inline constexpr bool host_has_links = true;
#endif

// Opens each of standard input, output and error that the program was
// started without on the null device, so that no file opened later takes
// its number.  Called first.
void host_open_standard_files();

// Opens the file at path for reading.  A directory fails as a file that does
// not exist does, since DOS cannot open a directory at all.
host_error host_open_for_reading(const char* path, host_file& file);

// Reads at most room bytes of file into into, and sets got to how many
// arrived: 0 at the end of the file.
host_error host_read(host_file file, char* into, std::size_t room, std::size_t& got);

// Writes all size bytes, or fails.  A device that takes only part of them and
// no more (a full disk) fails as one with no space left.
host_error host_write(host_file file, const char* data, std::size_t size);

// Whether file is a terminal (on DOS: the console), where a person reads
// what is written rather than a batch file that will be run.
bool host_is_terminal(host_file file);

// Opens an existing file, or a device, for writing, as it is.
host_error host_open_for_writing(const char* path, host_file& file);

host_error host_close(host_file file);

// Renames a file; it replaces a file at to where host_rename_replaces.
host_error host_rename(const char* from, const char* to);

host_error host_remove(const char* path);

// A dangling link is a link that names a file not there.
enum class host_path_kind { missing, regular, directory, device, dangling_link };

// What path names, links followed.  A device is anything that is not a
// regular file or a directory.  DOS tells a device from a file only once it
// is open: there the file is opened for reading and closed again, which
// needs a free handle, and changes nothing.
struct host_path_facts {
    host_path_kind kind;
    bool read_only;         // a regular file that may not be written
    bool more_names;        // a regular file with other names (hard links)
    bool standard_output;   // the very file open as standard output
};
host_error host_look_at(const char* path, host_path_facts& facts);

// The value of host_temporary_variable, up to size - 1 bytes of it, in
// into, NUL-ended; returns its length, 0 where it is unset or empty.
std::size_t host_temporary_directory(char* into, std::size_t size);

// From now on, an interruption (POSIX: SIGHUP, SIGINT, SIGQUIT, SIGPIPE,
// SIGTERM, SIGXCPU, SIGXFSZ, SIGALRM, SIGVTALRM, SIGPROF, SIGIO, SIGUSR1,
// SIGUSR2, each unless ignored when the program started; DOS: Ctrl-C or
// Ctrl-Break) calls cleanup(state) and ends the program.  (On DOS every
// program answers a critical error "Fail" from its start, so that the call
// fails and the caller cleans up.)  cleanup must use nothing but
// host_close, host_rename, host_remove and their _in forms.
void host_on_interruption(void (*cleanup)(void* state), void* state);

// Between these two, an interruption waits, and is acted on once released:
// a file made, or removed, and what the cleanup knows of it change as one.
// Not nested.
void host_hold_interruptions();
void host_release_interruptions();

// Whether error, from making a file in a directory that is there, may mean
// that the directory has no room for another: a full root directory on DOS
// refuses a new file as access denied (DOSBox: as not found).
bool host_may_mean_full_directory(host_error error);

// How DOS upper-cases the bytes 80h to FFh of a file name before it looks
// the name up: entry c - 80h is what c becomes.  Only DOS says, in the
// table it gives for file names (INT 21h AX=6504h): false where it gives
// none, and on every other host, and table is left as it was.
bool host_file_name_upper_case(std::array<unsigned char, 128>& table);

// Words for an error: "No such file or directory", "Permission denied",
// "Too many open files" and "No space left on device", the same on every
// host; the host's own words for the rest.
std::string_view host_error_text(host_error error);

// ---- lsort's files: a folder held while files are made, named and checked
// in it, reads and writes at a place in a file, and the outfile looked at
// once. ----

// A folder: on POSIX a descriptor of it, so that no rename of the folder or
// of a folder above it changes which one is meant; on DOS, one user and no
// links, its path (a separator at its end, or "" for the current one),
// which must outlive it.  Where host_removes_open_files, a file made and
// opened is removed at once and lives on through its descriptor alone.
#if defined(GORBELAT_HOST_DOS)
using host_folder = const char*;
inline constexpr bool host_removes_open_files = false;
#else
using host_folder = int;
inline constexpr bool host_removes_open_files = true;
#endif

host_error host_open_folder(const char* path, host_folder& folder);
void host_close_folder(host_folder folder);

// Makes a new file name in folder, for reading and writing, failing with
// host_file_exists where the name is taken; readable by its owner alone
// where owner_only, else by all that the user's mask leaves.
host_error host_create_in(host_folder folder, const char* name, bool owner_only, host_file& file);
host_error host_remove_in(host_folder folder, const char* name);
// Renames from to to in folder, replacing a file at to where
// host_rename_replaces.
host_error host_rename_in(host_folder folder, const char* from, const char* to);

// Reads or writes at offset, as host_read and host_write do.
host_error host_read_at(host_file file, std::uint64_t offset, char* into, std::size_t room, std::size_t& got);
host_error host_write_at(host_file file, std::uint64_t offset, const char* data, std::size_t size);
// Cuts file to its first size bytes.
host_error host_truncate(host_file file, std::uint64_t size);

// A number no other process can foretell, where the host has one (the
// kernel's random bytes); on DOS, one user, the clock's ticks and a count.
std::uint32_t host_unforeseen_number();

// The file that lsort writes, as it is found once, at the start.  A link
// given as path is followed there, once; in a sticky folder that all may
// write, one whose owner is neither this user nor the folder's is refused
// (host_permission_denied), as Linux's fs.protected_symlinks refuses it.
// Where it is a regular file that may be written, it is opened for writing
// as it is, without being emptied, and locked against other lsorts of it
// (the lock held until the program ends); a device is opened for writing.
struct host_outfile {
    host_path_kind kind;     // missing, regular or device; never a link
    bool more_names;         // a regular file with other names (hard links)
    bool standard_output;    // the very file open as standard output
    host_file file;          // regular (POSIX) and device: open for writing
    host_folder folder;      // regular and missing: the folder it is in
    char folder_path[host_path_size];   // the folder's path, a separator at its end or ""
    char name[host_path_size];          // its name in folder
    std::uint64_t device;    // regular: which file it is (POSIX)
    std::uint64_t inode;
    std::uint32_t owner;     // regular: its owner, group and mode (POSIX)
    std::uint32_t group;
    std::uint32_t mode;
};
// A directory, and a regular file that no one may write, fail as
// host_permission_denied.
host_error host_take_outfile(const char* path, host_outfile& out);
void host_release_outfile(host_outfile& out);

// Gives new_file, made to take old's place and not yet written, old's owner
// and group where this process may; sets kept to whether it has both now.
host_error host_give_owner(const host_outfile& old, host_file new_file, bool& kept);
// Gives new_file, which has old's owner and group, old's extended
// attributes and access control list, then its mode; given again once
// new_file is written, as a write by any user but the superuser clears the
// set-ID bits.
host_error host_give_attributes(const host_outfile& old, host_file new_file);
host_error host_give_mode(const host_outfile& old, host_file new_file);

// Whether name in folder still names file: 0 where it does, else the
// error that says it does not (host_file_changed where another file has the
// name).  With file -1, whether the name names nothing.
inline constexpr host_error host_file_changed = -2;
host_error host_still_names(host_folder folder, const char* name, host_file file);

// Copies file's extended attributes (its access control list among them)
// onto new_file, and takes from new_file each it has that file has not;
// 0 where the host keeps none.  Where one cannot be given, fails.
host_error host_copy_attributes(host_file file, host_file new_file);
