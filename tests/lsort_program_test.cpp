// The lsort program as a user runs it: against `LC_ALL=C sort` on the lines
// as lsort reads them, into another file, in place and as a filter; its
// messages and status; what it leaves on disk after a failure and after a
// signal.  The test and each run are bounded in file size (RLIMIT_FSIZE),
// each run in time too (alarm).

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

constexpr rlim_t most_file_bytes = 64 << 20;

// Set before any test runs, and inherited by every run.
[[maybe_unused]] const bool test_bounded = [] {
    rlimit size{most_file_bytes, most_file_bytes};
    return setrlimit(RLIMIT_FSIZE, &size) == 0;
}();

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Messages end in CR LF, as all of lsort's text does.
std::string with_crlf(const std::string& text) {
    std::string crlf;
    for (char c : text)
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return crlf;
}

struct run_result {
    int status;   // the exit status, or 128 + the signal that ended it
    std::string error;
};

// Runs program with arguments, standard input and output from and to the
// files named (or /dev/null), and TMPDIR as given (unset if empty).
struct launch {
    std::vector<std::string> arguments;
    std::string input = "/dev/null";
    std::string output = "/dev/null";
    std::string tmpdir;
    rlim_t open_files = 0;   // the most files open at once, if not 0
};

pid_t start(const launch& how, const fs::path& error_path) {
    pid_t pid = fork();
    if (pid == 0) {
        alarm(60);
        int in = open(how.input.c_str(), O_RDONLY);
        int out = open(how.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        int err = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (in < 0 || out < 0 || err < 0)
            _exit(125);
        dup2(in, 0);
        dup2(out, 1);
        dup2(err, 2);
        // Nothing else open, whatever the test was handed, so that
        // open_files counts the program's own.
        for (int fd = 3; fd < 1024; ++fd)
            close(fd);
        if (how.open_files != 0) {
            rlimit files{how.open_files, how.open_files};
            setrlimit(RLIMIT_NOFILE, &files);
        }
        if (how.tmpdir.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", how.tmpdir.c_str(), 1);
        setenv("LC_ALL", "C", 1);
        std::vector<char*> argv;
        for (const std::string& a : how.arguments)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        _exit(126);
    }
    return pid;
}

run_result finish(pid_t pid, const fs::path& error_path) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status), read_file(error_path)};
}

class LsortProgram : public testing::Test {
protected:
    fs::path dir;
    fs::path tmp;

    void SetUp() override {
        char pattern[] = "/tmp/lsort-test-XXXXXX";
        dir = mkdtemp(pattern);
        tmp = dir / "tmp";
        fs::create_directory(tmp);
    }
    void TearDown() override {
        fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
        fs::remove_all(dir);
    }

    run_result run(launch how) {
        if (how.arguments.empty() || how.arguments[0] != "sort")
            how.arguments.insert(how.arguments.begin(), LSORT_PATH);
        return finish(start(how, dir / "stderr"), dir / "stderr");
    }

    // What LC_ALL=C sort makes of the lines as lsort reads them: nothing
    // from the first Ctrl-Z on, the CR of each CR LF removed; a last line
    // without a line end counts.  Written back with CR LF.
    std::string sorted_by_sort(const std::string& text) {
        std::string lines = text.substr(0, text.find('\x1a'));
        std::string plain;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (!(lines[i] == '\r' && i + 1 < lines.size() && lines[i + 1] == '\n'))
                plain += lines[i];
        if (!plain.empty() && plain.back() != '\n')
            plain += '\n';
        write_file(dir / "plain", plain);
        run_result sorted = run({{"sort", (dir / "plain").string()}, "/dev/null", (dir / "by-sort").string()});
        EXPECT_EQ(sorted.status, 0) << sorted.error;
        return with_crlf(read_file(dir / "by-sort"));
    }

    // Names in dir and tmp other than those the test made.
    std::vector<std::string> left_behind(std::initializer_list<std::string> made) {
        std::vector<std::string> names;
        for (const fs::path& d : {dir, tmp})
            for (const auto& entry : fs::directory_iterator(d)) {
                std::string name = entry.path().filename().string();
                if (name != "tmp" && name != "stderr" && name != "plain" && name != "by-sort" &&
                    std::find(made.begin(), made.end(), name) == made.end())
                    names.push_back(name);
            }
        return names;
    }
};

// Listing lines in random order, enough of them that the sort keeps runs in
// temporary files.
std::string big_listing(std::size_t size = 9 * 1024 * 1024) {
    std::mt19937 random(1994);
    std::string text;
    while (text.size() < size) {
        std::string name(8, ' ');
        for (char& c : name)
            c = static_cast<char>('A' + random() % 26);
        text += name + " TXT " + std::to_string(random() % 1000000) + "  01-01-94  12:00a\r\n";
    }
    return text;
}

TEST_F(LsortProgram, SortsAsSortDoesIntoAFileInPlaceAndAsAFilter) {
    struct sort_case {
        const char* what;
        std::string text;
    };
    const sort_case cases[] = {
        {"a listing as DIR writes it", " Volume in drive C is WORK\r\n Directory of  C:\\WORK\r\n\r\n"
                                       ".            <DIR>     01-01-94  12:00a\r\n"
                                       "REPORT   DOC      1234 01-01-94  12:00a\r\n"
                                       "BUDGET   WKS       512 01-01-94  12:00a\r\n"
                                       "        3 file(s)      1746 bytes\r\n\x1a"},
        {"tabs, which sort on the raw file would put behind a CR", "A\tB\r\nA\r\nA B\r\n"},
        {"LF alone, lone CRs, high bytes, no last line end", "b\na\rc\n\xff\r\n\x80x\r\n\x7f\nlast"},
        {"text behind a Ctrl-Z", "B\r\nA\r\n\x1aZ\r\nY\r\n"},
        {"nothing", ""},
        {"a line of 1024 characters", std::string(1024, 'L') + "\r\n" + std::string(1023, 'L') + "M\r\nA\r\n"},
        {"more than fits in memory", big_listing()},
    };
    for (const sort_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path in = dir / "in.lst";
        fs::path out = dir / "out.lst";
        write_file(in, c.text);
        std::string expected = sorted_by_sort(c.text);

        run_result into_file = run({{in.string(), out.string()}, "/dev/null", "/dev/null", tmp.string()});
        EXPECT_EQ(into_file.status, 0) << into_file.error;
        EXPECT_EQ(into_file.error, "");
        EXPECT_TRUE(read_file(out) == expected) << "into another file";

        run_result filter = run({{}, in.string(), out.string(), tmp.string()});
        EXPECT_EQ(filter.status, 0) << filter.error;
        EXPECT_TRUE(read_file(out) == expected) << "as a filter";

        // Without TMPDIR, the runs go beside outfile.
        run_result in_place = run({{in.string(), in.string()}});
        EXPECT_EQ(in_place.status, 0) << in_place.error;
        EXPECT_TRUE(read_file(in) == expected) << "in place";
        EXPECT_EQ(left_behind({"in.lst", "out.lst"}), std::vector<std::string>{});
    }
}

TEST_F(LsortProgram, MergesFewerRunsAtOnceWhereNoMoreFilesMayBeOpen) {
    // Five runs or more; with standard input, output and error, infile and
    // the new outfile open, room for three runs at once, then two.
    std::string text = big_listing(20 * 1024 * 1024);
    fs::path in = dir / "in.lst";
    fs::path out = dir / "out.lst";
    write_file(in, text);
    launch how{{in.string(), out.string()}, "/dev/null", "/dev/null", tmp.string()};
    how.open_files = 8;
    run_result result = run(how);
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_TRUE(read_file(out) == sorted_by_sort(text));
    EXPECT_EQ(left_behind({"in.lst", "out.lst"}), std::vector<std::string>{});

    // Room for one run at a time: no merge can be made.
    how.open_files = 6;
    result = run(how);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.error, with_crlf("lsort: Unable to read a temporary file in \"" + tmp.string() +
                                      "/\": Too many open files\n"));
    EXPECT_EQ(left_behind({"in.lst", "out.lst"}), std::vector<std::string>{});
}

TEST_F(LsortProgram, KeepsTheOldFilesPermissionsAndFollowsALink) {
    fs::path in = dir / "in.lst";
    fs::path target = dir / "target.lst";
    fs::path link = dir / "link.lst";
    write_file(in, "B\r\nA\r\n");
    write_file(target, "old\r\n");
    chmod(target.c_str(), 0640);
    fs::create_symlink("target.lst", link);
    run_result result = run({{in.string(), link.string()}});
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(target), "A\r\nB\r\n");
    struct stat st;
    ASSERT_EQ(stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(LsortProgram, WritesADeviceAsItIs) {
    fs::path in = dir / "in.lst";
    write_file(in, "B\r\nA\r\n");
    run_result result = run({{in.string(), "/dev/null"}});
    EXPECT_EQ(result.status, 0) << result.error;
    EXPECT_EQ(left_behind({"in.lst"}), std::vector<std::string>{});
}

TEST_F(LsortProgram, FailsSayingWhyAndLeavesEveryFileAsItWas) {
    const std::string old_outfile = "old\r\n";
    const std::string too_long = "A\r\n" + std::string(1025, 'L') + "\r\nB\r\n";
    struct failure_case {
        const char* what;
        std::vector<std::string> arguments;   // in.lst, out.lst, dir/... as they are
        std::string input_text;
        std::string tmpdir;                   // relative to dir, "" for none
        std::string message;
        bool read_only_outfile = false;
    };
    const failure_case cases[] = {
        {"one argument", {"in.lst"}, "A\r\n", "", "lsort usage:  lsort infile outfile\n       lsort <infile >outfile\n"},
        {"three arguments", {"in.lst", "out.lst", "x"}, "A\r\n", "",
         "lsort usage:  lsort infile outfile\n       lsort <infile >outfile\n"},
        {"no infile", {"gone.lst", "out.lst"}, "A\r\n", "",
         "lsort: Unable to read \"gone.lst\": No such file or directory\n"},
        {"a line too long", {"in.lst", "out.lst"}, too_long, "",
         "lsort: \"in.lst\" has a line longer than 1024 characters\n"},
        {"a line too long, in a big input", {"in.lst", "out.lst"}, big_listing() + too_long, "tmp",
         "lsort: \"in.lst\" has a line longer than 1024 characters\n"},
        {"a read-only outfile", {"in.lst", "out.lst"}, "A\r\n", "", "lsort: Unable to write \"out.lst\": Permission denied\n",
         true},
        {"an outfile that is a directory", {"in.lst", "tmp"}, "A\r\n", "",
         "lsort: Unable to write \"tmp\": Permission denied\n"},
        {"an outfile in no directory", {"in.lst", "nodir/out.lst"}, "A\r\n", "",
         "lsort: Unable to write \"nodir/out.lst\": No such file or directory\n"},
        {"TMPDIR naming no directory", {"in.lst", "out.lst"}, "A\r\n", "in.lst",
         "lsort: TMPDIR \"" + (dir / "in.lst").string() + "\" names no directory\n"},
        {"a full disk", {"in.lst", "/dev/full"}, "A\r\n", "",
         "lsort: Unable to write output: No space left on device\n"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir / "in.lst", c.input_text);
        write_file(dir / "out.lst", old_outfile);
        chmod((dir / "out.lst").c_str(), c.read_only_outfile ? 0444 : 0644);
        launch how{c.arguments};
        how.tmpdir = c.tmpdir.empty() ? "" : (dir / c.tmpdir).string();
        // Relative names, as a user types them.
        pid_t pid = fork();
        if (pid == 0) {
            if (chdir(dir.c_str()) != 0)
                _exit(125);
            how.arguments.insert(how.arguments.begin(), LSORT_PATH);
            pid_t inner = start(how, dir / "stderr");
            _exit(finish(inner, dir / "stderr").status);
        }
        run_result result = finish(pid, dir / "stderr");
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.error, with_crlf(c.message));
        EXPECT_EQ(read_file(dir / "in.lst"), c.input_text);
        EXPECT_EQ(read_file(dir / "out.lst"), old_outfile);
        EXPECT_EQ(left_behind({"in.lst", "out.lst"}), std::vector<std::string>{});
    }

    // The filter's input named as such.
    write_file(dir / "in.lst", too_long);
    run_result filter = run({{}, (dir / "in.lst").string(), (dir / "out.lst").string()});
    EXPECT_EQ(filter.status, 1);
    EXPECT_EQ(filter.error, with_crlf("lsort: standard input has a line longer than 1024 characters\n"));
    EXPECT_EQ(read_file(dir / "out.lst"), "");
}

TEST_F(LsortProgram, RemovesItsTemporaryFilesWhenInterrupted) {
    for (int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
        SCOPED_TRACE(signal_number);
        // Input from a pipe that stays open: lsort waits for its end with a
        // run written and its new outfile made.
        fs::path fifo = dir / "in.fifo";
        fs::path out = dir / "out.lst";
        write_file(out, "old\r\n");
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        pid_t pid = start({{LSORT_PATH, fifo.string(), out.string()}, "/dev/null", "/dev/null", tmp.string()},
                          dir / "stderr");
        int writer = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        std::string text = big_listing();
        ASSERT_EQ(write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        bool run_written = false;
        for (int wait = 0; wait < 600 && !run_written; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            run_written = !fs::is_empty(tmp);
        }
        EXPECT_TRUE(run_written) << "no run in TMPDIR";
        EXPECT_GE(left_behind({"in.fifo", "out.lst"}).size(), 2u) << "no run and new outfile";
        kill(pid, signal_number);
        run_result result = finish(pid, dir / "stderr");
        close(writer);
        EXPECT_EQ(result.status, 128 + signal_number);
        EXPECT_EQ(read_file(out), "old\r\n");
        fs::remove(fifo);
        EXPECT_EQ(left_behind({"out.lst"}), std::vector<std::string>{});
    }
}

} // namespace
