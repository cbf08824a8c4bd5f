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

// The longest path lsort builds, and host_follow_links writes: on DOS any
// argument of the command tail, a separator and a temporary file's name.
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

// Makes a new file at path for writing, failing with host_file_exists
// where one is there already.  A file for the owner alone is for no one
// else to read (where the host has owners).
host_error host_create_new(const char* path, bool owner_only, host_file& file);

// Opens an existing file, or a device, for writing, as it is.
host_error host_open_for_writing(const char* path, host_file& file);

// Opens the file at path for writing from its start, emptied, or makes it
// (readable and writable by all, less what the user's mask takes), as a
// shell's redirection does: through the links in path, by the system's
// rules for them.
host_error host_open_for_rewriting(const char* path, host_file& file);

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

// Gives new_file, made to take the place of the file at old_path and not
// yet written, what the host keeps of a file: its owner and group where
// this process may give them, then its permissions, less set-user-ID
// where the owner could not be kept and set-group-ID where the group
// could not.  Given again once new_file is written, as a write by any
// user but the superuser clears the set-ID bits.
host_error host_keep_permissions(const char* old_path, host_file new_file);

// The path of the file that path names, links followed, in into (of
// host_path_size bytes); false where there is nothing to follow, or no file.
bool host_follow_links(const char* path, char* into);

// The value of host_temporary_variable, up to size - 1 bytes of it, in
// into, NUL-ended; returns its length, 0 where it is unset or empty.
std::size_t host_temporary_directory(char* into, std::size_t size);

// A number of this process's own, as far as the host can tell processes
// apart: on POSIX its process ID and the time; on DOS, which runs one
// program at a time, the clock's ticks.
std::uint32_t host_process_number();

// From now on, an interruption (POSIX: SIGHUP, SIGINT, SIGQUIT, SIGPIPE,
// SIGTERM, SIGXCPU, SIGXFSZ; DOS: Ctrl-C or Ctrl-Break) calls
// cleanup(state) and ends the program.  (On DOS every program answers a
// critical error "Fail" from its start, so that the call fails and the
// caller cleans up.)  cleanup must
// use nothing but host_close, host_rename and host_remove.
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
