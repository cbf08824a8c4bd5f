// What DOS sets down for a program, in terms that any host compiles and
// tests: how its command tail divides into arguments, and the words for the
// error codes that INT 21h returns.  host_dos.cpp builds on these; the host
// build compiles them too, so that its tests reach them.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// Error codes that INT 21h returns with the carry flag set, and the one
// that a short write stands for.
inline constexpr int dos_file_not_found = 0x02;
inline constexpr int dos_path_not_found = 0x03;
inline constexpr int dos_too_many_open_files = 0x04;
inline constexpr int dos_access_denied = 0x05;
// DOS 4's extended error "disk full".  A write to a full disk does not fail
// with it: it writes fewer bytes than asked, and the host layer names that so.
inline constexpr int dos_disk_full = 0x27;
// A critical error, which the program answers "Fail" (host_dos_start.S):
// the call then fails with the device's error, 0x13 to 0x1F, or with 0x53.
inline constexpr int dos_write_protected = 0x13;
inline constexpr int dos_drive_not_ready = 0x15;
inline constexpr int dos_general_failure = 0x1F;
inline constexpr int dos_failed_on_critical_error = 0x53;

// The command tail lies at PSP:0x81, its length at PSP:0x80: at most 127
// bytes, up to the end of the PSP.  COMMAND.COM leaves at most 126 and a CR.
inline constexpr std::size_t command_tail_room = 127;

// The arguments of a command tail, as main takes them: values[0] is the
// program's name (empty: DOS does not give it in the tail), values[count] a
// null pointer.  Every argument is at least one byte with a separator behind
// it, so a full tail holds at most 64.
struct command_arguments {
    std::array<char*, 1 + (command_tail_room + 1) / 2 + 1> values;
    std::array<char, command_tail_room + 1> text;
    int count;
};

// Divides a command tail into arguments: blanks and tabs separate them, and
// nothing quotes (COMMAND.COM has already taken the redirections out).
// Bytes past command_tail_room are dropped, as DOS has no room for them.
void split_command_tail(std::string_view tail, command_arguments& arguments);

// The words for a DOS error code: "No such file or directory", "Too many
// open files", "Permission denied" and "No space left on device", and for a
// critical error "Read-only file system" (a write-protected disk), "No
// medium found" (a drive not ready: a floppy drive with no disk) or
// "Input/output error" (a disk that cannot be read or written), as the
// other hosts say them; "Unknown error" for every other code.
std::string_view dos_error_text(int error);

// The table of how DOS upper-cases the bytes 80h to FFh of a file name,
// as INT 21h AX=6504h points at it: a 16-bit size, low byte first, then
// the entries.  A table of any size but 128 is none DOS gives for file
// names: false, and into is left as it was.
bool read_dos_upper_case_table(const unsigned char* answer, std::array<unsigned char, 128>& into);
