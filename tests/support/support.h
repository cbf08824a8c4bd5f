// Fixtures shared by the tests: scratch directories, files, and the program
// run as a process with its output captured byte for byte.
#pragma once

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
    int status = -1;   // the exit status, or 128 + the signal that ended it
    bool operator==(const run_result&) const = default;
};
void PrintTo(const run_result& r, std::ostream* os);

struct run_options {
    std::string dir = ".";          // working directory of the program
    std::string stdout_path;        // where standard output goes instead of a capture
    bool shared_stream = false;     // standard error into the same capture as output
    bool unprivileged = false;      // run as nobody when the test runs as root
    bool terminal_output = false;   // standard output a terminal, whose text is kept in out
};

run_result run_gorbelat(const std::vector<std::string>& args, const run_options& options = {});
