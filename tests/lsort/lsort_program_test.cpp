// The lsort program as a user runs it: against `LC_ALL=C sort` on the lines
// as lsort reads them, into another file, in place and as a filter; its
// messages and status; what it leaves on disk after a failure and after a
// signal; what it keeps of the file it replaces, as root and as another
// user where the test runs as root.  The test and each run are bounded in
// file size (RLIMIT_FSIZE), each run in time too (alarm).  Where no real
// directory shows a case at will, lsort runs with stand-ins for open
// (lsort_shim.cpp) preloaded.

#include "process.h"
#include "reference_lines.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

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

// Runs program with arguments, standard input and output from and to the
// files named (or /dev/null), and TMPDIR as given (unset if empty).
struct launch {
    std::vector<std::string> arguments;
    std::string input = "/dev/null";
    std::string output = "/dev/null";
    std::string tmpdir;
    rlim_t open_files = 0;   // the most files open at once, if not 0
    // Variables set for the run; with the stand-ins for open preloaded
    // where shim is set.
    std::vector<std::pair<std::string, std::string>> variables = {};
    bool shim = false;
    mode_t mask = 022;
    rlim_t file_bytes = 0;   // the largest file written, if not 0
    bool append_output = false;
    bool output_closed = false;
    std::string directory;   // the working directory, if not empty
    // Run as this user, in these groups, if user is not 0.
    uid_t user = 0;
    std::vector<gid_t> groups = {};
    // Done in the child last, before lsort starts, if set.
    std::function<void()> before_start = {};
};

// The stand-ins for open, where every user may load them: the build tree
// may be closed to the second identity.  Copied once, removed at the end.
const std::string& shim_for_all() {
    static const std::string path = [] {
        std::string copy = "/tmp/lsort-shim-" + std::to_string(getpid()) + ".so";
        fs::copy_file(LSORT_SHIM_PATH, copy, fs::copy_options::overwrite_existing);
        fs::permissions(copy, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
        std::atexit([] { fs::remove("/tmp/lsort-shim-" + std::to_string(getpid()) + ".so"); });
        return copy;
    }();
    return path;
}

pid_t start(const launch& how, const fs::path& error_path) {
    const std::string shim = how.shim ? shim_for_all() : "";
    return start_program(how.arguments, [&] {
        int in = open(how.input.c_str(), O_RDONLY);
        int out = open(how.output.c_str(), O_WRONLY | O_CREAT | (how.append_output ? O_APPEND : O_TRUNC), 0666);
        int err = open(error_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (in < 0 || out < 0 || err < 0 || dup2(in, 0) < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            return false;
        if (how.output_closed)
            close(1);
        if (!how.directory.empty() && chdir(how.directory.c_str()) != 0)
            return false;
        if (how.open_files != 0) {
            rlimit files{how.open_files, how.open_files};
            setrlimit(RLIMIT_NOFILE, &files);
        }
        if (how.file_bytes != 0) {
            rlimit size{how.file_bytes, how.file_bytes};
            setrlimit(RLIMIT_FSIZE, &size);
        }
        umask(how.mask);
        for (const auto& [name, value] : how.variables)
            setenv(name.c_str(), value.c_str(), 1);
        if (how.shim) {
            setenv("LD_PRELOAD", shim.c_str(), 1);
            setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
        }
        if (how.user != 0 && (setgroups(how.groups.size(), how.groups.data()) != 0 ||
                              setgid(how.groups.empty() ? how.user : how.groups[0]) != 0 || setuid(how.user) != 0))
            return false;
        if (how.tmpdir.empty())
            unsetenv("TMPDIR");
        else
            setenv("TMPDIR", how.tmpdir.c_str(), 1);
        setenv("LC_ALL", "C", 1);
        if (how.before_start)
            how.before_start();
        return true;
    });
}

run_result finish(pid_t pid, const fs::path& error_path) {
    run_result result;
    result.status = finish_program(pid);
    result.err = read_file(error_path);
    EXPECT_NE(result.status, program_not_started) << "the program could not be started";
    return result;
}

bool appears(const fs::path& path);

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

    // What LC_ALL=C sort makes of the lines as lsort reads them, each
    // given an LF.  Written back with CR LF.
    std::string sorted_by_sort(const std::string& text) {
        std::string plain;
        for (const std::string& line : reference_lines(text))
            plain += line + "\n";
        write_file(dir / "plain", plain);
        run_result sorted = run({{"sort", (dir / "plain").string()}, "/dev/null", (dir / "by-sort").string()});
        EXPECT_EQ(sorted.status, 0) << sorted.err;
        return with_crlf(read_file(dir / "by-sort"));
    }

    // Runs lsort as how says, with change made while the first temporary
    // file it makes waits to be handed over (the stand-in for open widens
    // the window).
    run_result run_changing(launch how, const std::function<void()>& change) {
        how.arguments.insert(how.arguments.begin(), LSORT_PATH);
        how.shim = true;
        fs::remove(dir / "mark");
        how.variables.push_back({"LSORT_SHIM_WAIT_AT", "1"});
        how.variables.push_back({"LSORT_SHIM_MARK", (dir / "mark").string()});
        pid_t pid = start(how, dir / "stderr");
        EXPECT_TRUE(appears(dir / "mark")) << "the stand-in for open made no file";
        change();
        return finish(pid, dir / "stderr");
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
        EXPECT_EQ(into_file.status, 0) << into_file.err;
        EXPECT_EQ(into_file.err, "");
        EXPECT_TRUE(read_file(out) == expected) << "into another file";

        run_result filter = run({{}, in.string(), out.string(), tmp.string()});
        EXPECT_EQ(filter.status, 0) << filter.err;
        EXPECT_TRUE(read_file(out) == expected) << "as a filter";

        // Without TMPDIR, the runs go beside outfile.
        run_result in_place = run({{in.string(), in.string()}});
        EXPECT_EQ(in_place.status, 0) << in_place.err;
        EXPECT_TRUE(read_file(in) == expected) << "in place";
        EXPECT_EQ(left_behind({"in.lst", "out.lst"}), std::vector<std::string>{});
    }
}

TEST_F(LsortProgram, SortsAnyInputWithNineFilesOpenAtOnce) {
    // Five runs or more, all in one temporary file: beside standard input,
    // output and error, infile, outfile, its folder, its new version, the
    // runs' file and its folder while it is made.
    std::string text = big_listing(20 * 1024 * 1024);
    fs::path in = dir / "in.lst";
    fs::path out = dir / "out.lst";
    write_file(in, text);
    write_file(out, "old\r\n");
    launch how{{in.string(), out.string()}, "/dev/null", "/dev/null", tmp.string()};
    how.open_files = 9;
    run_result result = run(how);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(read_file(out) == sorted_by_sort(text));
    EXPECT_EQ(left_behind({"in.lst", "out.lst"}), std::vector<std::string>{});

    // One fewer: no file for the runs.
    write_file(out, "old\r\n");
    how.open_files = 8;
    result = run(how);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, with_crlf("lsort: Unable to write a temporary file in \"" + tmp.string() +
                                      "/\": Too many open files\n"));
    EXPECT_EQ(read_file(out), "old\r\n");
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
    EXPECT_EQ(result.status, 0) << result.err;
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
    EXPECT_EQ(result.status, 0) << result.err;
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
        {"an input that cannot be read", {"/proc/self/mem", "out.lst"}, "A\r\n", "",
         "lsort: Unable to read \"/proc/self/mem\": Input/output error\n"},
    };
    for (const failure_case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir / "in.lst", c.input_text);
        write_file(dir / "out.lst", old_outfile);
        chmod((dir / "out.lst").c_str(), c.read_only_outfile ? 0444 : 0644);
        launch how{c.arguments};
        how.tmpdir = c.tmpdir.empty() ? "" : (dir / c.tmpdir).string();
        // Relative names, as a user types them.
        how.directory = dir.string();
        run_result result = run(how);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, with_crlf(c.message));
        EXPECT_EQ(read_file(dir / "in.lst"), c.input_text);
        EXPECT_EQ(read_file(dir / "out.lst"), old_outfile);
        EXPECT_EQ(left_behind({"in.lst", "out.lst"}), std::vector<std::string>{});
    }

    // The filter's input named as such.
    write_file(dir / "in.lst", too_long);
    run_result filter = run({{}, (dir / "in.lst").string(), (dir / "out.lst").string()});
    EXPECT_EQ(filter.status, 1);
    EXPECT_EQ(filter.err, with_crlf("lsort: standard input has a line longer than 1024 characters\n"));
    EXPECT_EQ(read_file(dir / "out.lst"), "");
}

// The temporary files that process pid has open, by the paths they had.
std::vector<fs::path> open_temporaries(pid_t pid) {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        std::error_code error;
        std::string target = fs::read_symlink(entry.path(), error).string();
        if (target.find("/LS") != std::string::npos && target.find(".TMP") != std::string::npos)
            found.push_back(entry.path());
    }
    return found;
}

TEST_F(LsortProgram, RemovesItsTemporaryFilesWhenInterruptedAndShowsNoOneAPrivateFile) {
    for (int signal_number : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGXCPU, SIGXFSZ, SIGALRM, SIGVTALRM,
                              SIGPROF, SIGIO, SIGUSR1, SIGUSR2}) {
        SCOPED_TRACE(signal_number);
        // Input from a pipe that stays open: lsort waits for its end with a
        // run written and its new outfile made.
        fs::path fifo = dir / "in.fifo";
        fs::path out = dir / "out.lst";
        write_file(out, "old\r\n");
        chmod(out.c_str(), 0600);
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
        launch how{{LSORT_PATH, fifo.string(), out.string()}, "/dev/null", "/dev/null", tmp.string()};
        how.mask = 0;   // nothing kept from anyone but by the files' own modes
        pid_t pid = start(how, dir / "stderr");
        int writer = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(writer, 0);
        std::string text = big_listing();
        ASSERT_EQ(write(writer, text.data(), text.size()), static_cast<ssize_t>(text.size()));
        // The runs' file, open and already without a name, and the new
        // outfile.
        std::vector<fs::path> made;
        for (int wait = 0; wait < 600 && made.size() < 2; ++wait) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            made = open_temporaries(pid);
        }
        EXPECT_EQ(made.size(), 2u) << "no run and new outfile";
        EXPECT_TRUE(fs::is_empty(tmp)) << "a run with a name";
        EXPECT_EQ(left_behind({"in.fifo", "out.lst"}).size(), 1u) << "no new outfile";
        // The private outfile's new version, and the runs, are as private.
        for (const fs::path& file : made) {
            struct stat st;
            EXPECT_TRUE(stat(file.c_str(), &st) == 0 && (st.st_mode & 07777) == 0600) << file;
        }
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

namespace {

// Temporary files' names: LS, six hexadecimal digits, .TMP.
bool is_temporary_name(const std::string& name) {
    return name.size() == 12 && name.rfind("LS", 0) == 0 && name.substr(8) == ".TMP" &&
           name.find_first_not_of("0123456789ABCDEF", 2) == 8;
}

// Waits up to 30 s for a file at path.
bool appears(const fs::path& path) {
    for (int wait = 0; wait < 600; ++wait) {
        if (fs::exists(path))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

struct file_facts {
    uid_t owner;
    gid_t group;
    mode_t mode;
    ino_t inode;
    bool operator==(const file_facts&) const = default;
};

file_facts facts_of(const fs::path& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    return {st.st_uid, st.st_gid, static_cast<mode_t>(st.st_mode & 07777), st.st_ino};
}

} // namespace

TEST_F(LsortProgram, KeepsTheOwnerGroupAndModeAsCpPDoes) {
    // Another user, in one other group; the owner is a third user.
    constexpr uid_t other = 4321;
    constexpr uid_t owner = 1234;
    constexpr gid_t shared = 5678;
    constexpr gid_t foreign = 9999;
    const bool root = geteuid() == 0;
    struct keep_case {
        const char* what;
        uid_t runner;   // 0: the test's own user
        uid_t owner;    // 0: the test's own user
        gid_t group;    // 0: the test's own group
        mode_t mode;
        file_facts kept;   // inode not compared
    };
    const uid_t me = geteuid();
    const gid_t my_group = getegid();
    std::vector<keep_case> cases = {
        {"one's own file, set-ID bits and all", 0, 0, 0, 06750, {me, my_group, 06750, 0}},
    };
    if (root) {
        cases.insert(cases.end(), {
            {"a user's file, sorted by root", 0, owner, shared, 0640, {owner, shared, 0640, 0}},
            {"a set-user-ID file, sorted by root", 0, owner, shared, 06755, {owner, shared, 06755, 0}},
            // Written back into the file itself, which stays its owner's;
            // the system clears the set-ID bits on a write by another user.
            {"a group-writable file, by another user of the group", other, owner, shared, 0664,
             {owner, shared, 0664, 0}},
            {"set-ID bits, by another user of the group", other, owner, shared, 06776, {owner, shared, 0776, 0}},
            {"set-ID bits, by a user of neither", other, owner, foreign, 06666, {owner, foreign, 0666, 0}},
            // The system clears them as the new file is written, and lsort
            // gives them again.
            {"one's own set-ID file, by its owner", other, other, shared, 06750, {other, shared, 06750, 0}},
        });
    }
    fs::permissions(dir, fs::perms::all);
    write_file(dir / "in.lst", "B\r\nA\r\n");
    chmod((dir / "in.lst").c_str(), 0644);
    for (const keep_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path out = dir / "out.lst";
        write_file(out, "old\r\n");
        ASSERT_EQ(chown(out.c_str(), c.owner ? c.owner : me, c.group ? c.group : my_group), 0);
        ASSERT_EQ(chmod(out.c_str(), c.mode), 0);
        launch how{{(dir / "in.lst").string(), out.string()}};
        how.user = c.runner;
        if (c.runner != 0)
            how.groups = {c.runner, shared};
        run_result result = run(how);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(read_file(out), "A\r\nB\r\n");
        file_facts now = facts_of(out);
        now.inode = 0;
        EXPECT_EQ(now, c.kept);
        EXPECT_EQ(left_behind({"in.lst", "out.lst"}), std::vector<std::string>{});
        fs::remove(out);
    }

    // A file new to the directory gets what the user's mask leaves.
    launch how{{(dir / "in.lst").string(), (dir / "new.lst").string()}};
    how.mask = 027;
    EXPECT_EQ(run(how).status, 0);
    EXPECT_EQ(facts_of(dir / "new.lst").mode, 0640u);
}

TEST_F(LsortProgram, LeavesNoFileWhenASignalComesWhileOneIsMade) {
    // The creating call waits a second with its file made: the signal
    // comes before lsort hears of the file.  The first is the new outfile,
    // the second the first run.
    std::string text = big_listing();
    write_file(dir / "in.lst", text);
    for (int creation : {1, 2}) {
        SCOPED_TRACE(creation);
        write_file(dir / "out.lst", "old\r\n");
        fs::remove(dir / "mark");
        launch how{{LSORT_PATH, (dir / "in.lst").string(), (dir / "out.lst").string()}, "/dev/null", "/dev/null",
                   tmp.string()};
        how.shim = true;
        how.variables = {{"LSORT_SHIM_WAIT_AT", std::to_string(creation)},
                         {"LSORT_SHIM_MARK", (dir / "mark").string()}};
        pid_t pid = start(how, dir / "stderr");
        EXPECT_TRUE(appears(dir / "mark")) << "the stand-in for open made no file";
        kill(pid, SIGTERM);
        EXPECT_EQ(finish(pid, dir / "stderr").status, 128 + SIGTERM);
        EXPECT_EQ(read_file(dir / "out.lst"), "old\r\n");
        EXPECT_EQ(left_behind({"in.lst", "out.lst", "mark"}), std::vector<std::string>{});
    }

    // Runs past the largest file allowed: SIGXFSZ ends the sort, cleanly.
    launch how{{(dir / "in.lst").string(), (dir / "out.lst").string()}, "/dev/null", "/dev/null", tmp.string()};
    how.file_bytes = 1 << 20;
    EXPECT_EQ(run(how).status, 128 + SIGXFSZ);
    EXPECT_EQ(read_file(dir / "out.lst"), "old\r\n");
    EXPECT_EQ(left_behind({"in.lst", "out.lst", "mark"}), std::vector<std::string>{});
}

TEST_F(LsortProgram, WritesAFileWithOtherNamesBackIntoItself) {
    fs::path h1 = dir / "H1";
    fs::path h2 = dir / "H2";
    write_file(h1, "C\r\nB\r\nA\r\n");
    fs::create_hard_link(h1, h2);
    chmod(h1.c_str(), 0640);
    const file_facts before = facts_of(h1);
    run_result result = run({{h1.string(), h1.string()}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(h2), "A\r\nB\r\nC\r\n");
    EXPECT_EQ(facts_of(h1), before);
    EXPECT_EQ(facts_of(h2), before);
    EXPECT_EQ(left_behind({"H1", "H2"}), std::vector<std::string>{});

    // Where the writing back fails, the sorted lines stay in the
    // temporary file, which the message names.
    write_file(h1, "Z\r\nY\r\n");
    launch how{{h2.string(), h1.string()}};
    how.directory = dir.string();
    how.shim = true;
    how.variables = {{"LSORT_SHIM_FULL", h1.string()}};
    result = run(how);
    EXPECT_EQ(result.status, 1);
    std::vector<std::string> kept = left_behind({"H1", "H2"});
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(is_temporary_name(kept[0])) << kept[0];
    EXPECT_EQ(result.err, with_crlf("lsort: Unable to write \"" + h1.string() +
                                      "\": No space left on device; the sorted lines are kept in \"" +
                                      (dir / kept[0]).string() + "\"\n"));
    EXPECT_EQ(read_file(dir / kept[0]), "Y\r\nZ\r\n");
}

TEST_F(LsortProgram, CreatesWhatADanglingLinkNamesAsTheShellWould) {
    write_file(dir / "in.lst", "B\r\nA\r\n");
    fs::create_symlink("nowhere", dir / "DL");
    run_result result = run({{(dir / "in.lst").string(), (dir / "DL").string()}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(fs::is_symlink(dir / "DL"));
    EXPECT_EQ(read_file(dir / "nowhere"), "A\r\nB\r\n");
    EXPECT_EQ(facts_of(dir / "nowhere").mode, 0644u);
    EXPECT_EQ(left_behind({"in.lst", "DL", "nowhere"}), std::vector<std::string>{});

    // In a sticky directory that all may write, lsort follows no one
    // else's link, whatever fs.protected_symlinks says.
    if (geteuid() == 0) {
        fs::path sticky = dir / "sticky";
        fs::create_directory(sticky);
        chmod(sticky.c_str(), 01777);
        fs::create_symlink("target", sticky / "DL");
        ASSERT_EQ(lchown((sticky / "DL").c_str(), 1234, 1234), 0);
        result = run({{(dir / "in.lst").string(), (sticky / "DL").string()}});
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, with_crlf("lsort: Unable to write \"" + (sticky / "DL").string() +
                                          "\": Permission denied\n"));
        EXPECT_FALSE(fs::exists(sticky / "target"));
        EXPECT_EQ(std::distance(fs::directory_iterator(sticky), fs::directory_iterator()), 1);
    }
}

TEST_F(LsortProgram, WritesTheFileOpenAsStandardOutputThroughIt) {
    fs::path in = dir / "in.lst";
    fs::path group = dir / "group.txt";
    write_file(in, "B\r\nA\r\n");
    for (std::string name : {"/dev/stdout", "/dev/fd/1", "group.txt"}) {
        SCOPED_TRACE(name);
        // { echo header; lsort in.lst NAME; echo footer; } >group.txt
        write_file(group, "header\n");
        const ino_t inode = facts_of(group).inode;
        launch how{{in.string(), name == "group.txt" ? group.string() : name}, "/dev/null", group.string()};
        how.append_output = true;
        run_result result = run(how);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(read_file(group), "header\nA\r\nB\r\n");
        EXPECT_EQ(facts_of(group).inode, inode);
        EXPECT_EQ(left_behind({"in.lst", "group.txt"}), std::vector<std::string>{});
    }

    // Started with standard output closed, lsort does not take infile for it.
    launch how{{in.string(), "/dev/stdout"}};
    how.output_closed = true;
    run_result result = run(how);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(in), "B\r\nA\r\n");
}

TEST_F(LsortProgram, KeepsTheRunsForADeviceInTheDirectoryForTemporaryFiles) {
    // TMPDIR unset: the first file made, a run, goes to /tmp, not /dev.
    write_file(dir / "in.lst", big_listing(5 * 1024 * 1024));
    for (bool filter : {false, true}) {
        SCOPED_TRACE(filter ? "the filter" : "/dev/null");
        launch how{{}, (dir / "in.lst").string()};
        if (!filter)
            how.arguments = {(dir / "in.lst").string(), "/dev/null"};
        how.shim = true;
        how.variables = {{"LSORT_SHIM_WAIT_AT", "1"}, {"LSORT_SHIM_MARK", (dir / "mark").string()}};
        run_result result = run(how);
        EXPECT_EQ(result.status, 0) << result.err;
        std::string first = read_file(dir / "mark");
        EXPECT_EQ(first.substr(0, 5), "/tmp/");
        EXPECT_TRUE(is_temporary_name(first.substr(5))) << first;
        EXPECT_FALSE(fs::exists(first));
    }
}

TEST_F(LsortProgram, SaysSoWhereEveryTemporaryNameIsTaken) {
    std::string big = big_listing(5 * 1024 * 1024);
    struct taken_case {
        const char* what;
        std::string text;
        std::string outfile;
        std::string message;
        std::string tmpdir;
    };
    const taken_case cases[] = {
        {"the new outfile", "B\r\nA\r\n", (dir / "out.lst").string(),
         "lsort: Unable to write \"" + (dir / "out.lst").string() + "\": Every temporary file name tried is taken\n",
         tmp.string()},
        {"a run", big, "/dev/null",
         "lsort: Unable to write a temporary file in \"" + tmp.string() +
             "/\": Every temporary file name tried is taken\n",
         tmp.string()},
        {"a run, TMPDIR ending in a separator", big, "/dev/null",
         "lsort: Unable to write a temporary file in \"" + tmp.string() +
             "/\": Every temporary file name tried is taken\n",
         tmp.string() + "/"},
    };
    for (const taken_case& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir / "in.lst", c.text);
        launch how{{(dir / "in.lst").string(), c.outfile}, "/dev/null", "/dev/null", c.tmpdir};
        how.shim = true;
        how.variables = {{"LSORT_SHIM_TAKEN", "all"}};
        run_result result = run(how);
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, with_crlf(c.message));
        EXPECT_EQ(left_behind({"in.lst"}), std::vector<std::string>{});
    }
}

TEST_F(LsortProgram, AHundredSortsAtOnceInOneDirectoryAllFindNames) {
    // Each keeps two runs and a new outfile at once, all in one directory:
    // three hundred names.  In memory where the system has a place for it.
    char pattern[] = "/dev/shm/lsort-test-XXXXXX";
    fs::path shared = fs::exists("/dev/shm") && mkdtemp(pattern) ? fs::path(pattern) : dir / "shared";
    fs::create_directories(shared);
    std::string text = big_listing(4 * 1024 * 1024 + 512 * 1024);
    write_file(shared / "in.lst", text);
    std::vector<pid_t> sorts;
    for (int i = 0; i < 100; ++i)
        sorts.push_back(start({{LSORT_PATH, (shared / "in.lst").string(), (shared / std::to_string(i)).string()},
                               "/dev/null", "/dev/null", shared.string()},
                              dir / ("stderr" + std::to_string(i))));
    const std::string expected = sorted_by_sort(text);
    for (int i = 0; i < 100; ++i) {
        run_result result = finish(sorts[i], dir / ("stderr" + std::to_string(i)));
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_TRUE(read_file(shared / std::to_string(i)) == expected) << i;
        fs::remove(dir / ("stderr" + std::to_string(i)));
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 101);
    fs::remove_all(shared);
}

// A neighbour who may write the folder that outfile is in, or TMPDIR: each
// attack as another user would run it, the victim's lsort run as a second
// identity (a user ID with no account) where the test runs as root; the
// neighbour's steps taken by the test itself, in the window that the
// stand-in for open widens where the race needs it.
namespace {

constexpr uid_t victim = 2001;
constexpr uid_t neighbour = 2002;

// False, with a failure that says why, where the test cannot take two
// identities.
bool two_identities() {
    if (geteuid() == 0)
        return true;
    ADD_FAILURE() << "needs root, to run lsort as a second user (as CI does)";
    return false;
}

void own(const fs::path& path, uid_t user, mode_t mode) {
    ASSERT_EQ(lchown(path.c_str(), user, user), 0) << path;
    if (!fs::is_symlink(path)) {
        ASSERT_EQ(chmod(path.c_str(), mode), 0) << path;
    }
}

// A folder in dir that every user may write, without the sticky bit (a
// group project's, say), dir opened to all.
fs::path open_folder(const fs::path& dir, const std::string& name) {
    fs::permissions(dir, fs::perms::all);
    fs::path folder = dir / name;
    fs::create_directory(folder);
    chmod(folder.c_str(), 0777);
    return folder;
}

// Puts a link to target at path in one rename, as the neighbour does.
void swap_in_link(const fs::path& path, const fs::path& target) {
    fs::path link = path.parent_path() / ".swap";
    fs::remove(link);
    fs::create_symlink(target, link);
    fs::rename(link, path);
}

// Does step in a thread of its own until stopped.
struct neighbour_at_work {
    std::atomic<bool> stop{false};
    std::thread worker;
    explicit neighbour_at_work(std::function<void()> step)
        : worker([this, step] {
              while (!stop) {
                  step();
                  std::this_thread::sleep_for(std::chrono::microseconds(200));
              }
          }) {}
    ~neighbour_at_work() {
        stop = true;
        worker.join();
    }
};

} // namespace

TEST_F(LsortProgram, NoNeighbourCanSwapARunForAnotherFile) {
    if (!two_identities())
        return;
    // A group project folder, and a TMPDIR as open.
    const fs::path project = open_folder(dir, "project");
    const fs::path shared_tmp = open_folder(dir, "shared-tmp");
    fs::path secret = dir / "secret";
    write_file(secret, "SECRET\r\n");
    own(secret, victim, 0600);
    const std::string text = big_listing();
    const std::string expected = sorted_by_sort(text);
    for (const fs::path& runs_in : {fs::path(), shared_tmp}) {
        SCOPED_TRACE(runs_in.empty() ? "TMPDIR unset" : "a shared TMPDIR");
        fs::path list = project / "list";
        write_file(list, text);
        own(list, victim, 0644);
        fs::remove(dir / "mark");
        launch how{{list.string(), list.string()}, "/dev/null", "/dev/null", runs_in.string()};
        how.user = victim;
        // The first file made, the new outfile, is left alone: every other
        // temporary file gets a link to the secret in its place.
        how.shim = true;
        how.variables = {{"LSORT_SHIM_WAIT_AT", "1"}, {"LSORT_SHIM_MARK", (dir / "mark").string()}};
        run_result result;
        {
            neighbour_at_work swapper([&] {
                std::string first = read_file(dir / "mark");
                for (const fs::path& folder : {project, shared_tmp})
                    for (const auto& entry : fs::directory_iterator(folder)) {
                        std::string name = entry.path().filename().string();
                        if (is_temporary_name(name) && !entry.is_symlink() && entry.path() != first && !first.empty())
                            swap_in_link(entry.path(), secret);
                    }
            });
            result = run(how);
        }
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(read_file(list).find("SECRET"), std::string::npos) << "the secret went into the list";
        EXPECT_TRUE(read_file(list) == expected);
    }
}

TEST_F(LsortProgram, TakesOwnerAndModeOnceThroughTheFileItOpened) {
    if (!two_identities())
        return;
    const fs::path project = open_folder(dir, "project");
    struct bait_case {
        const char* what;
        uid_t runner;     // 0: root
        uid_t bait_owner;
        mode_t bait_mode;
    };
    const bait_case cases[] = {
        {"a private file, a bait readable by all", victim, neighbour, 0644},
        {"root's sort, a set-user-ID bait", 0, 0, 04755},
        {"root's sort, the neighbour's own file", 0, neighbour, 0666},
    };
    for (const bait_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path list = project / "list";
        fs::path bait = dir / "bait";
        fs::remove(list);
        write_file(list, "B\r\nA\r\n");
        own(list, c.runner ? c.runner : victim, 0600);
        write_file(bait, "bait\r\n");
        own(bait, c.bait_owner, c.bait_mode);
        const file_facts bait_before = facts_of(bait);
        launch how{{list.string(), list.string()}, "/dev/null", "/dev/null", tmp.string()};
        how.user = c.runner;
        // As soon as the new outfile is there, outfile's name is a link
        // to the bait.
        run_result result = run_changing(how, [&] { swap_in_link(list, bait); });
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, with_crlf("lsort: Unable to write \"" + list.string() +
                                          "\": It was moved or replaced while it was sorted\n"));
        EXPECT_TRUE(fs::is_symlink(list));
        EXPECT_EQ(read_file(bait), "bait\r\n");
        EXPECT_EQ(facts_of(bait), bait_before);
        EXPECT_EQ(std::distance(fs::directory_iterator(project), fs::directory_iterator()), 1);
        fs::remove(list);
    }
}

TEST_F(LsortProgram, WritesBackIntoTheFileItOpenedAtTheStart) {
    if (!two_identities())
        return;
    const fs::path project = open_folder(dir, "project");
    fs::path list = project / "list";
    fs::path other_name = project / "list2";
    fs::path outside = dir / "outside";
    write_file(list, "C\r\nB\r\nA\r\n");
    fs::create_hard_link(list, other_name);
    write_file(outside, "root's own\r\n");
    chmod(outside.c_str(), 0644);
    // Root's sort; once it has begun, the name is a link to a file
    // outside the folder.
    run_result result = run_changing({{list.string(), list.string()}, "/dev/null", "/dev/null", tmp.string()},
                                     [&] { swap_in_link(list, outside); });
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(outside), "root's own\r\n");
    EXPECT_EQ(read_file(other_name), "A\r\nB\r\nC\r\n");
}

TEST_F(LsortProgram, KeepsAccessControlListsAndExtendedAttributes) {
    // In the build tree: tmpfs may keep no user attributes.
    char pattern[] = LSORT_SCRATCH "/lsort-acl-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    fs::path folder = pattern;
    fs::path file = folder / "f";
    write_file(file, "B\r\nA\r\n");
    write_file(folder / "g", "B\r\nA\r\n");
    chmod(file.c_str(), 0640);
    chmod((folder / "g").c_str(), 0640);
    auto shell = [&](const std::string& command) {
        return std::system(("cd '" + folder.string() + "' && { " + command + "; } 2>/dev/null").c_str()) == 0;
    };
    auto acl_and_attributes = [&](const std::string& name = "f") {
        shell("{ getfacl -n " + name + "; getfattr -d -m - " + name + "; } >facts");
        return read_file(folder / "facts");
    };
    // f with an entry of its own, an attribute and one with no value; g
    // with neither; and a default entry for the folder, which a new file
    // there would take.
    ASSERT_TRUE(shell("setfacl -m u:4321:rw f && setfattr -n user.tag -v hello f && setfattr -n user.empty f && "
                      "setfacl -d -m u:5555:rwx ."))
        << "no access control lists or user attributes here (apt-get install -y acl attr, and a file system "
           "that keeps them)";
    const std::string before = acl_and_attributes();
    const std::string g_before = acl_and_attributes("g");
    EXPECT_NE(before.find("user.tag"), std::string::npos);
    EXPECT_NE(before.find("user.empty"), std::string::npos);
    for (const char* name : {"f", "g"}) {
        SCOPED_TRACE(name);
        run_result result = run({{(folder / name).string(), (folder / name).string()}});
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(read_file(folder / name), "A\r\nB\r\n");
    }
    EXPECT_EQ(acl_and_attributes(), before);
    EXPECT_EQ(acl_and_attributes("g"), g_before);
    fs::remove(folder / "g");

    // Where one cannot be given, nothing changes.
    write_file(file, "D\r\nC\r\n");
    launch how{{file.string(), file.string()}};
    how.shim = true;
    how.variables = {{"LSORT_SHIM_NO_ATTRIBUTES", "1"}};
    run_result result = run(how);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, with_crlf("lsort: Unable to write \"" + file.string() + "\": Operation not permitted\n"));
    EXPECT_EQ(read_file(file), "D\r\nC\r\n");
    EXPECT_EQ(acl_and_attributes(), before);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 2);   // f, facts
    fs::remove_all(folder);
}

TEST_F(LsortProgram, FindsANameWhereTheNeighbourMadeTenThousandAhead) {
    write_file(dir / "in.lst", "B\r\nA\r\n");
    launch how{{(dir / "in.lst").string(), (dir / "out.lst").string()}};
    // Every name that the process's ID and the clock foretell, for this
    // second and the next.
    how.before_start = [&] {
        const std::uint32_t first = static_cast<std::uint32_t>(getpid()) * 4096u +
                                    static_cast<std::uint32_t>(std::time(nullptr));
        for (std::uint32_t k = 0; k < 10003 + 1; ++k) {
            char name[32];
            std::snprintf(name, sizeof name, "/LS%06X.TMP", (first + k) % (1u << 24));
            close(open((dir.string() + name).c_str(), O_WRONLY | O_CREAT, 0600));
        }
    };
    run_result result = run(how);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(dir / "out.lst"), "A\r\nB\r\n");

    // Names that are taken, one after another, are each passed over.
    launch taken{{(dir / "in.lst").string(), (dir / "out2.lst").string()}};
    taken.shim = true;
    taken.variables = {{"LSORT_SHIM_TAKEN", "50"}};
    result = run(taken);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(dir / "out2.lst"), "A\r\nB\r\n");
}

TEST_F(LsortProgram, WritesBackWhereARenameWouldNotStand) {
    if (!two_identities())
        return;
    fs::permissions(dir, fs::perms::all);
    chmod(tmp.c_str(), 0777);
    write_file(dir / "in.lst", "B\r\nA\r\n");
    chmod((dir / "in.lst").c_str(), 0644);
    struct write_back_case {
        const char* what;
        mode_t folder_mode;
        uid_t file_owner;
        uid_t runner;
        bool mounted;
    };
    const write_back_case cases[] = {
        {"another user's file in a sticky folder that all may write", 01777, victim, neighbour, false},
        {"a file that all may write, in a folder its user may not", 0755, 0, neighbour, false},
        {"a file mounted on its name", 0755, 0, 0, true},
        {"one's own file, in a folder one may not write", 0755, neighbour, neighbour, false},
    };
    for (const write_back_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path folder = dir / "folder";
        fs::create_directory(folder);
        chmod(folder.c_str(), c.folder_mode);
        fs::path out = folder / "out.lst";
        write_file(out, "old\r\n");
        own(out, c.file_owner, 0666);
        fs::path mounted = dir / "mounted";
        if (c.mounted) {
            write_file(mounted, "old\r\n");
            ASSERT_EQ(std::system(("mount --bind '" + mounted.string() + "' '" + out.string() + "'").c_str()), 0);
        }
        launch how{{(dir / "in.lst").string(), out.string()}, "/dev/null", "/dev/null", tmp.string()};
        how.user = c.runner;
        run_result result = run(how);
        EXPECT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(read_file(out), "A\r\nB\r\n");
        EXPECT_EQ(facts_of(out).owner, c.file_owner);
        if (c.mounted) {
            EXPECT_EQ(std::system(("umount '" + out.string() + "'").c_str()), 0);
            EXPECT_EQ(read_file(mounted), "A\r\nB\r\n");
        }
        EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
        EXPECT_TRUE(fs::is_empty(tmp));
        fs::remove_all(folder);
    }

    // A file new to a folder its user may not write is no file to write
    // back into.
    fs::path folder = dir / "folder";
    fs::create_directory(folder);
    launch how{{(dir / "in.lst").string(), (folder / "new.lst").string()}, "/dev/null", "/dev/null", tmp.string()};
    how.user = neighbour;
    run_result result = run(how);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, with_crlf("lsort: Unable to write \"" + (folder / "new.lst").string() +
                                      "\": Permission denied\n"));
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(LsortProgram, TenSortsOfOneFileAtOnceLoseAndDoubleNoLine) {
    // Large enough that one reads it while another writes; hard-linked,
    // so that each writes back into the one file, and with one name, so
    // that each puts a new file in the place of the one the next waits for.
    const std::string text = big_listing(12 * 1024 * 1024);
    const std::string expected = sorted_by_sort(text);
    fs::path file = dir / "F";
    for (int round = 0; round < 4; ++round) {
        const bool linked = round % 2 == 0;
        SCOPED_TRACE(linked ? "hard-linked" : "one name");
        fs::remove(file);
        fs::remove(dir / "F2");
        write_file(file, text);
        if (linked)
            fs::create_hard_link(file, dir / "F2");
        std::vector<pid_t> sorts;
        // Started a little apart, so that some read while others write.
        for (int i = 0; i < 10; ++i) {
            sorts.push_back(start({{LSORT_PATH, file.string(), file.string()}, "/dev/null", "/dev/null", tmp.string()},
                                  dir / ("stderr" + std::to_string(i))));
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
        }
        for (int i = 0; i < 10; ++i) {
            run_result result = finish(sorts[i], dir / ("stderr" + std::to_string(i)));
            EXPECT_EQ(result.status, 0) << result.err;
            fs::remove(dir / ("stderr" + std::to_string(i)));
        }
        EXPECT_TRUE(read_file(file) == expected);
    }
}

TEST_F(LsortProgram, StopsAndChangesNothingWhereOutfileGoesDuringTheSort) {
    write_file(dir / "in.lst", "B\r\nA\r\n");
    struct gone_case {
        const char* what;
        std::function<void(const fs::path&)> change;
    };
    const gone_case cases[] = {
        {"removed", [](const fs::path& out) { fs::remove(out); }},
        {"a folder in its place",
         [](const fs::path& out) {
             fs::remove(out);
             fs::create_directory(out);
         }},
        {"another file in its place",
         [&](const fs::path& out) {
             write_file(dir / "other", "other\r\n");
             fs::rename(dir / "other", out);
         }},
    };
    // The new version's name taken by another file: the message names it,
    // and the file there is left alone.
    write_file(dir / "out.lst", "old\r\n");
    std::string taken;
    run_result taken_result = run_changing(
        {{(dir / "in.lst").string(), (dir / "out.lst").string()}, "/dev/null", "/dev/null", tmp.string()}, [&] {
            taken = read_file(dir / "mark");
            write_file(dir / "other", "other\r\n");
            fs::rename(dir / "other", taken);
        });
    EXPECT_EQ(taken_result.status, 1);
    EXPECT_EQ(taken_result.err, with_crlf("lsort: Unable to write \"" + (dir / "out.lst").string() + "\": its new version \"" +
                                          taken + "\" was replaced while it was sorted\n"));
    EXPECT_EQ(read_file(dir / "out.lst"), "old\r\n");
    EXPECT_EQ(read_file(taken), "other\r\n");
    fs::remove(taken);
    for (const gone_case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::path out = dir / "out.lst";
        write_file(out, "old\r\n");
        run_result result = run_changing(
            {{(dir / "in.lst").string(), out.string()}, "/dev/null", "/dev/null", tmp.string()},
            [&] { c.change(out); });
        EXPECT_EQ(result.status, 1);
        EXPECT_EQ(result.err, with_crlf("lsort: Unable to write \"" + out.string() +
                                          "\": It was moved or replaced while it was sorted\n"));
        EXPECT_EQ(left_behind({"in.lst", "out.lst", "mark"}), std::vector<std::string>{});
        fs::remove_all(out);
    }
}

TEST_F(LsortProgram, FinishesWritingBackBeforeASignalEndsIt) {
    // The writing back is slowed: the signal comes while it goes on.
    fs::path file = dir / "F";
    const std::string text = big_listing(1024 * 1024);
    write_file(file, text);
    fs::create_hard_link(file, dir / "F2");
    launch how{{LSORT_PATH, file.string(), file.string()}, "/dev/null", "/dev/null", tmp.string()};
    how.shim = true;
    how.variables = {{"LSORT_SHIM_SLOW", file.string()}, {"LSORT_SHIM_MARK", (dir / "mark").string()}};
    pid_t pid = start(how, dir / "stderr");
    EXPECT_TRUE(appears(dir / "mark"));
    kill(pid, SIGTERM);
    EXPECT_EQ(finish(pid, dir / "stderr").status, 128 + SIGTERM);
    EXPECT_TRUE(read_file(file) == sorted_by_sort(text));
    EXPECT_EQ(left_behind({"F", "F2", "mark"}), std::vector<std::string>{});
}

TEST_F(LsortProgram, EndsAtACtrlZFromAPipeThatStaysOpen) {
    fs::path fifo = dir / "in.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    pid_t pid = start({{LSORT_PATH, fifo.string(), (dir / "out.lst").string()}}, dir / "stderr");
    int writer = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "B\r\nA\r\n\x1a", 7), 7);
    run_result result = finish(pid, dir / "stderr");
    close(writer);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(dir / "out.lst"), "A\r\nB\r\n");
}

TEST_F(LsortProgram, SortsOnWhereTheCallerIgnoresAHangUp) {
    fs::path fifo = dir / "in.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    launch how{{LSORT_PATH, fifo.string(), (dir / "out.lst").string()}};
    how.before_start = [] { signal(SIGHUP, SIG_IGN); };
    pid_t pid = start(how, dir / "stderr");
    int writer = open(fifo.c_str(), O_WRONLY);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(write(writer, "B\r\n", 3), 3);
    kill(pid, SIGHUP);
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ASSERT_EQ(write(writer, "A\r\n", 3), 3);
    close(writer);
    run_result result = finish(pid, dir / "stderr");
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(dir / "out.lst"), "A\r\nB\r\n");
}

TEST_F(LsortProgram, SaysSoWhereOutfilesFolderLeavesNoRoomForATemporaryName) {
    write_file(dir / "in.lst", "B\r\nA\r\n");
    // A folder whose path, with its separator, is `length` bytes long.
    auto folder_of_length = [&](std::size_t length) {
        std::string path = dir.string();
        while (path.size() + 1 < length) {
            std::size_t part = std::min<std::size_t>(200, length - path.size() - 2);
            path += "/" + std::string(part, 'd');
        }
        fs::create_directories(path);
        return path + "/";
    };
    // Room for "LSxxxxxx.TMP" and its NUL behind the folder's path, and one
    // byte less.
    const std::size_t longest = 4096 - 13;
    const std::string fits = folder_of_length(longest);
    ASSERT_EQ(fits.size(), longest);
    run_result result = run({{(dir / "in.lst").string(), fits + "O"}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(read_file(fits + "O"), "A\r\nB\r\n");
    const std::string too_long = folder_of_length(longest + 1);
    ASSERT_EQ(too_long.size(), longest + 1);
    result = run({{(dir / "in.lst").string(), too_long + "O"}});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, with_crlf("lsort: \"" + too_long + "O\": path too long\n"));
    EXPECT_FALSE(fs::exists(too_long + "O"));

    // The same for TMPDIR, where the runs are made (given without its
    // separator, which lsort adds).
    std::string runs_fit = fits.substr(0, fits.size() - 1);
    write_file(dir / "in.lst", big_listing(5 * 1024 * 1024));
    result = run({{(dir / "in.lst").string(), "/dev/null"}, "/dev/null", "/dev/null", runs_fit});
    EXPECT_EQ(result.status, 0) << result.err;
    result = run({{(dir / "in.lst").string(), "/dev/null"}, "/dev/null", "/dev/null", too_long.substr(0, too_long.size() - 1)});
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.err, with_crlf("lsort: TMPDIR: path too long\n"));
}

TEST_F(LsortProgram, SortsInPlaceWhereTheDiskHoldsOneMoreCopy) {
    if (!two_identities())
        return;
    // A disk of 16 MiB with a file of 6 MiB on it, more than fits in
    // memory: its runs go to /tmp, and its new version fits beside it.
    fs::path disk = dir / "disk";
    fs::create_directory(disk);
    ASSERT_EQ(std::system(("mount -t tmpfs -o size=16m none '" + disk.string() + "'").c_str()), 0);
    const std::string text = big_listing(6 * 1024 * 1024);
    fs::path file = disk / "F";
    write_file(file, text);
    run_result result = run({{file.string(), file.string()}});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_TRUE(read_file(file) == sorted_by_sort(text));
    EXPECT_EQ(std::distance(fs::directory_iterator(disk), fs::directory_iterator()), 1);
    EXPECT_EQ(std::system(("umount '" + disk.string() + "'").c_str()), 0);
}
