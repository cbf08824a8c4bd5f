// What gorbelat needs of the system it runs on, and nothing more: open a
// file for reading, read it, write, tell a terminal from a file, and say
// what an error was.  Each host has one implementation of it:
// host_posix.cpp, host_dos.cpp.
#pragma once

#include <cstddef>
#include <string_view>

// An open file, as the host names it.
using host_file = int;

// An error, as the host numbers it; 0 is none.
using host_error = int;

inline constexpr host_file host_standard_input = 0;
inline constexpr host_file host_standard_output = 1;
inline constexpr host_file host_standard_error = 2;

// The size of each listing's read block and of the output buffer.  A DOS
// program has one 64 KiB segment for code, data and stack together.
#if defined(GORBELAT_HOST_DOS)
inline constexpr std::size_t host_read_block_size = 8 * 1024;
inline constexpr std::size_t host_output_buffer_size = 4 * 1024;
#else
inline constexpr std::size_t host_read_block_size = 128 * 1024;
inline constexpr std::size_t host_output_buffer_size = 64 * 1024;
#endif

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

// Words for an error: "No such file or directory", "Permission denied",
// "Too many open files" and "No space left on device", the same on every
// host; the host's own words for the rest.
std::string_view host_error_text(host_error error);
