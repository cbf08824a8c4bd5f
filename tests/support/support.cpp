/*
 * Gives tests temporary directories and runs the program at GORBELAT_PATH, handing back its output
 * and status. run_gorbelat picks where the two streams go, starts the program with a callback that
 * connects them, waits in finish_program, then reads the terminal or the capture files. Those
 * files lie in a scratch_dir local to the call, so they must be read before it returns.
 */
#include "support.h"
#include "process.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

scratch_dir::scratch_dir() {
    // mkdtemp writes the chosen name over the X's, so it needs a writable string, and pattern then
    // holds the real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "gorbelat-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
    // Readable to all: some tests run the program as another user.
    std::filesystem::permissions(path, std::filesystem::perms::all);
}

scratch_dir::~scratch_dir() {
    // Given an error code, remove_all does not throw a filesystem_error out of the destructor when
    // a removal fails.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string scratch_dir::file(const std::string& name, const std::string& bytes) const {
    std::string full = path + "/" + name;
    // The unnamed stream ends with this statement, which flushes and closes the file before its
    // path is returned.
    std::ofstream(full, std::ios::binary) << bytes;
    return full;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

namespace {

// A terminal for standard output: the controlling side, and the name of the
// side the program writes to, which passes bytes as they are.
int open_terminal(std::string& program_side) {
    int terminal = posix_openpt(O_RDWR | O_NOCTTY);
    if (terminal < 0 || grantpt(terminal) != 0 || unlockpt(terminal) != 0)
        throw std::runtime_error("no terminal to test with");
    program_side = ptsname(terminal);
    int side = open(program_side.c_str(), O_RDWR | O_NOCTTY);
    termios modes{};
    tcgetattr(side, &modes);
    modes.c_oflag &= ~static_cast<tcflag_t>(OPOST);
    tcsetattr(side, TCSANOW, &modes);
    close(side);
    return terminal;
}

std::string read_terminal(int terminal) {
    std::string text;
    char block[4096];
    // Ends in an error once the program's side is closed and all is read.
    for (ssize_t n; (n = read(terminal, block, sizeof block)) > 0;)
        text.append(block, static_cast<std::size_t>(n));
    close(terminal);
    return text;
}

} // namespace

run_result run_gorbelat(const std::vector<std::string>& args, const run_options& options) {
    scratch_dir capture;
    std::string out_path = options.stdout_path.empty() ? capture.path + "/out" : options.stdout_path;
    std::string err_path = options.shared_stream ? out_path : capture.path + "/err";
    int terminal = options.terminal_output ? open_terminal(out_path) : -1;

    std::vector<std::string> argv{GORBELAT_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    // The order matters: files are opened before chdir, so a relative stdout_path counts from the
    // test's directory, and before setuid, so with the test's own rights. setgid precedes setuid
    // because a process that has given up root may no longer change its group.
    pid_t pid = start_program(argv, [&] {
        int out = options.terminal_output ? open(out_path.c_str(), O_WRONLY | O_NOCTTY)
                                          : open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        // One shared descriptor means one file offset; with the file opened twice, each stream
        // would write over the other's bytes.
        int err = options.shared_stream ? out : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        return out >= 0 && err >= 0 && dup2(out, 1) >= 0 && dup2(err, 2) >= 0 &&
               chdir(options.dir.c_str()) == 0 &&
               !(options.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0));
    });
    run_result result;
    result.status = finish_program(pid);
    if (result.status == program_not_started)
        ADD_FAILURE() << "the program could not be started";
    if (options.terminal_output)
        result.out = read_terminal(terminal);
    else if (options.stdout_path.empty())
        result.out = read_file(out_path);
    if (!options.shared_stream)
        result.err = read_file(err_path);
    return result;
}

void PrintTo(const run_result& r, std::ostream* os) {
    // A runaway program's output shown in part: its start tells enough.
    auto start = [](const std::string& text) {
        constexpr std::size_t shown = 2000;
        // A text of 5000 bytes shows its first 2000 and then its size; one of up to 2000 shows
        // whole.
        return testing::PrintToString(text.substr(0, shown)) +
               (text.size() > shown ? " ... (" + std::to_string(text.size()) + " bytes)" : "");
    };
    *os << "{out " << start(r.out) << ", err " << start(r.err) << ", status " << r.status << "}";
}
