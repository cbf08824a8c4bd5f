// Text streams that follow DOS conventions on any host.
//
// Reading: CR LF becomes one newline, a CR that no LF follows stays in the
// text, and the first Ctrl-Z ends the file.  Writing: every newline goes out
// as CR LF.  Every call into the host's system interface lives in
// dos_text.cpp, so the rest of the program is the same on every host.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string_view>

// A file read in large blocks.  [next, end) holds the text not yet handed
// out; end never lies behind the first Ctrl-Z.
struct text_input {
    int fd = -1;
    const char* read_failure = "";   // message for a read that fails
    const char* next = nullptr;
    const char* end = nullptr;
    bool source_done = false;        // nothing more will come from fd
    std::array<char, 128 * 1024> block{};
};

// Output gathered in a buffer and written out when it is full or flushed.
// The first failed write is kept in error; what comes after it is dropped,
// so a caller checks once, after the last flush.
struct text_output {
    int fd;
    int error = 0;
    std::size_t used = 0;
    std::array<char, 64 * 1024> buffer{};
};

extern text_output standard_output;

// Opens path for reading.  On failure writes "open_failure: why" to standard
// error and ends the process with status 1.  A directory fails as it does on
// DOS, as a file that does not exist.
void open_text_input(text_input& in, const char* path,
                     const char* open_failure, const char* read_failure);

// Reads from memory instead of a file: for tests and the fuzzer.
void open_text_memory(text_input& in, std::string_view text);

// Reads the next line, newline included, but at most size - 1 characters of
// it (the rest comes as the next line), and stores it with a NUL behind it.
// Returns its length; 0 once the text is exhausted.  A read error writes
// "read_failure: why" to standard error and ends the process with status 1.
std::size_t read_text_line(text_input& in, char* line, std::size_t size);

// Advances a and b past the lines at their fronts that both hold byte for
// byte, as far as both have text in memory.  Whatever either would read from
// there on is unchanged: a line read depends on nothing but its bytes.
void skip_common_lines(text_input& a, text_input& b);

void put_text(text_output& out, std::string_view text);
void flush_text(text_output& out);

// Writes the pieces to standard error at once, unbuffered.  Write errors on
// standard error are ignored: there is nowhere left to report them.
void put_error_text(std::initializer_list<std::string_view> pieces);

// The host's description of an error number, "Unknown error" if it has none.
std::string_view describe_error(int error);

// Flushes standard output, so that nothing already written is lost, writes
// "what: why" and a newline to standard error and ends with status 1.
[[noreturn]] void fail(std::string_view what, int error);
