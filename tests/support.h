// Fixtures shared by the tests: scratch directories, files, and the program
// run as a process with its output captured byte for byte.
#pragma once

#include "text_stream.h"

#include <memory>
#include <ostream>
#include <string>
#include <vector>

// A fresh directory, removed with everything in it when the test ends.
struct scratch_dir {
    scratch_dir();
    ~scratch_dir();
    scratch_dir(const scratch_dir&) = delete;
    scratch_dir& operator=(const scratch_dir&) = delete;
    std::string file(const std::string& name, const std::string& bytes) const;
    std::string path;
};

std::string read_file(const std::string& path);

struct run_result {
    std::string out;
    std::string err;
    int status = -1;   // the exit status; -1 if it did not exit normally
    bool operator==(const run_result&) const = default;
};
void PrintTo(const run_result& r, std::ostream* os);

struct run_options {
    std::string dir = ".";          // working directory of the program
    std::string stdout_path;        // where standard output goes instead of a capture
    bool shared_stream = false;     // standard error into the same capture as output
    bool unprivileged = false;      // run as nobody when the test runs as root
};

run_result run_gorbelat(const std::vector<std::string>& args, const run_options& options = {});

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
// then seen by AddressSanitizer.
struct memory_input {
    memory_input(std::string_view text, std::size_t block_size, std::size_t step);
    memory_input(const memory_input&) = delete;
    memory_input& operator=(const memory_input&) = delete;
    std::string_view rest;
    std::size_t step;
    std::unique_ptr<char[]> block;
    text_input in;
};

// A listing from lines written as DOS writes them: CR LF after each.
std::string dos_lines(const std::vector<std::string>& lines);
