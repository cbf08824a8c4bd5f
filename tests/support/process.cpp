#include "process.h"

#include <algorithm>
#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <linux/close_range.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// No test writes a file of more than a few MiB, nor runs a program for more
// than a moment.  Far beyond that, a fault that makes a program loop is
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

// The test process itself, for the files its tests write: set before any
// test starts.
[[maybe_unused]] const bool test_process_bounded = (limit_file_size(), true);

} // namespace

pid_t start_program(const std::vector<std::string>& argv, const std::function<bool()>& prepare) {
    pid_t pid = fork();
    if (pid != 0)
        return pid;
    limit_file_size();
    signal(SIGALRM, SIG_DFL);
    alarm(most_run_seconds);
    rlimit no_core{0, 0};
    setrlimit(RLIMIT_CORE, &no_core);
    const std::string& path = argv.at(0);
    bool on_path = path.find('/') == std::string::npos;
    int program = on_path ? -1 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if ((!on_path && program < 0) || !prepare())
        _exit(program_not_started);
    // Whatever prepare opened is on 0, 1 and 2 by now; the rest, the
    // program's own descriptor too, closes as the program starts.
    close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    std::vector<char*> arguments;
    for (const std::string& a : argv)
        arguments.push_back(const_cast<char*>(a.c_str()));
    arguments.push_back(nullptr);
    if (on_path)
        execvp(arguments[0], arguments.data());
    else
        fexecve(program, arguments.data(), environ);
    _exit(program_not_started);
}

int finish_program(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return program_not_started;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}
