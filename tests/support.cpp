#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// No test writes a file of more than a few MiB, nor runs the program for more
// than a moment.  Far beyond that, a fault that makes the program loop is
// stopped (SIGXFSZ, SIGALRM) and fails its test, instead of filling the disk.
constexpr rlim_t most_file_bytes = rlim_t{64} << 20;
constexpr unsigned most_run_seconds = 60;

void limit_file_size() {
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur > most_file_bytes) {
        limit.rlim_cur = std::min(most_file_bytes, limit.rlim_max);
        setrlimit(RLIMIT_FSIZE, &limit);
    }
}

// The test process itself, for the walks the tests run in it: set before
// any test starts.
[[maybe_unused]] const bool test_process_bounded = (limit_file_size(), true);

} // namespace

scratch_dir::scratch_dir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "gorbelat-test-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path = pattern;
    // Readable to all: some tests run the program as another user.
    std::filesystem::permissions(path, std::filesystem::perms::all);
}

scratch_dir::~scratch_dir() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

std::string scratch_dir::file(const std::string& name, const std::string& bytes) const {
    std::string full = path + "/" + name;
    std::ofstream(full, std::ios::binary) << bytes;
    return full;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    return all.str();
}

run_result run_gorbelat(const std::vector<std::string>& args, const run_options& options) {
    scratch_dir capture;
    std::string out_path = options.stdout_path.empty() ? capture.path + "/out" : options.stdout_path;
    std::string err_path = options.shared_stream ? out_path : capture.path + "/err";

    pid_t pid = fork();
    if (pid == 0) {
        limit_file_size();
        signal(SIGALRM, SIG_DFL);
        alarm(most_run_seconds);
        int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        int err = options.shared_stream ? out : open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 || chdir(options.dir.c_str()) != 0)
            _exit(127);
        close_range(3, ~0U, 0);
        // Opened first, so that another user can run it even where the build
        // tree is closed to that user.
        int program = open(GORBELAT_PATH, O_RDONLY | O_CLOEXEC);
        if (program < 0)
            _exit(127);
        if (options.unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            _exit(127);
        std::vector<char*> argv{const_cast<char*>(GORBELAT_PATH)};
        for (const std::string& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        fexecve(program, argv.data(), environ);
        _exit(127);
    }
    int wstatus = 0;
    waitpid(pid, &wstatus, 0);
    run_result result;
    result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
    if (result.status == 127)
        ADD_FAILURE() << "the program could not be started";
    if (options.stdout_path.empty())
        result.out = read_file(out_path);
    if (!options.shared_stream)
        result.err = read_file(err_path);
    return result;
}

void PrintTo(const run_result& r, std::ostream* os) {
    // A runaway program's output shown in part: its start tells enough.
    auto start = [](const std::string& text) {
        constexpr std::size_t shown = 2000;
        return testing::PrintToString(text.substr(0, shown)) +
               (text.size() > shown ? " ... (" + std::to_string(text.size()) + " bytes)" : "");
    };
    *os << "{out " << start(r.out) << ", err " << start(r.err) << ", status " << r.status << "}";
}

namespace {

int write_to_string(void* state, const char* data, std::size_t size) {
    auto& written = *static_cast<std::string*>(state);
    // A walk in the test process that writes without end stops here, as a
    // file would stop at the size limit.
    if (written.size() + size > most_file_bytes) {
        std::fputs("captured_output: more output than any test writes\n", stderr);
        std::abort();
    }
    written.append(data, size);
    return 0;
}

std::size_t read_from_memory(void* state, char* into, std::size_t room) {
    auto& input = *static_cast<memory_input*>(state);
    std::size_t n = std::min({room, input.step, input.rest.size()});
    std::copy_n(input.rest.begin(), n, into);
    input.rest.remove_prefix(n);
    return n;
}

} // namespace

captured_output::captured_output(std::size_t buffer_size) : buffer(buffer_size) {
    open_text_output(out, {write_to_string, &written}, buffer.data(), buffer.size());
}

std::string captured_output::text() {
    flush_text(out);
    return written;
}

memory_input::memory_input(std::string_view text, std::size_t block_size, std::size_t step_size)
    : rest(text), step(step_size), block(new char[block_size]) {
    open_text_input(in, {read_from_memory, this}, block.get(), block_size);
}

std::string dos_lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    return text;
}
