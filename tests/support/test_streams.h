// Text streams over memory for the tests and the fuzz target: a sink that
// keeps every byte in a string, and a source that hands out text a few bytes
// at a time.  Nothing here depends on GoogleTest.
#pragma once

#include "text_stream.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

// A sink that appends to the std::string at state.
byte_sink string_sink(std::string& written);

// A sink that keeps every byte in written, and fails with error, keeping
// nothing of that write, once written would hold more than fail_after.
struct limited_sink {
    std::string written;
    std::size_t fail_after;
    int error;
    byte_sink sink();
};

// A text_output whose every byte is kept in written, through a buffer of
// buffer_size bytes.
struct captured_output {
    explicit captured_output(std::size_t buffer_size = 100);
    captured_output(const captured_output&) = delete;
    captured_output& operator=(const captured_output&) = delete;
    std::string text();   // flushes, then everything written so far
    std::string written;
    std::vector<char> buffer;
    text_output out;
};

// A text_input reading text from memory step bytes at a time, through a
// block of block_size bytes allocated on its own: reading past its end is
// then seen by AddressSanitizer.  After fail_after bytes, the next read
// fails with read_error.
struct memory_input {
    memory_input(std::string_view text, std::size_t block_size, std::size_t step,
                 std::size_t fail_after = std::string_view::npos, int read_error = 0);
    memory_input(const memory_input&) = delete;
    memory_input& operator=(const memory_input&) = delete;
    // Its source and block, for a reader that opens its own input.
    byte_source source();
    std::string_view rest;
    std::size_t block_size;
    std::size_t step;
    std::size_t fail_after;
    int read_error;
    std::unique_ptr<char[]> block;
    text_input in;
};

// A listing from lines written as DOS writes them: CR LF after each.
std::string dos_lines(const std::vector<std::string>& lines);

// What a walk writes: the commands and the notes each apart, and both as
// one stream shows them, in the order they were written.
struct batch_capture {
    batch_capture();
    batch_capture(const batch_capture&) = delete;
    batch_capture& operator=(const batch_capture&) = delete;
    void flush();
    struct tee {
        std::string* own;
        std::string* shared;
    };
    std::string commands;
    std::string notes;
    std::string interleaved;
    tee commands_tee{&commands, &interleaved};
    tee notes_tee{&notes, &interleaved};
    char commands_buffer[100];
    char notes_buffer[256];
    text_output commands_out;
    text_output notes_out;
};
