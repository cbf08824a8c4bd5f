// The DOS text layer: reading as DOS text mode does, writing CR LF lines.

#include "dos_text.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>
#include <thread>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drains a text_input opened on memory, a file or a pipe through read_all_lines, and compares the
// lines with written-out ones or with what dos_text_mode_lines gives for the same bytes. The
// writing tests compare the bytes that arrive and the error that is kept; the last test ends a
// child process by an open that fails. Reads use 80 bytes, 79 characters and a closing NUL, so a
// longer line comes back in pieces.
constexpr std::size_t line_size = 80;

std::vector<std::string> read_all_lines(text_input& in) {
    std::vector<std::string> lines;
    char line[line_size];
    // A length of 0 means the end, since an empty line still counts its newline. Lines are built
    // from the length, so a NUL byte inside one survives.
    while (std::size_t n = read_text_line(in, line, sizeof line)) {
        EXPECT_EQ(line[n], '\0');
        lines.emplace_back(line, n);
    }
    // Once at the end, it stays there.
    EXPECT_EQ(read_text_line(in, line, sizeof line), 0u);
    return lines;
}

std::vector<std::string> read_memory(std::string_view text) {
    text_input in;
    open_text_memory(in, text);
    return read_all_lines(in);
}

// Lines of all lengths around the 79-character limit, with stray CRs and
// LFs: enough of them to cross several read blocks at every offset.
std::string awkward_text() {
    // The seed is fixed, so a failing run can be repeated with the same bytes.
    std::mt19937 random(20261221);
    std::string text;
    while (text.size() < 600 * 1024) {
        // Lengths run from 0 to 89, so some lines pass the 79 characters one read can return.
        std::size_t length = random() % 90;
        for (std::size_t i = 0; i < length; ++i) {
            auto pick = random() % 40;
            text += pick == 0 ? '\r' : pick == 1 ? '\n' : static_cast<char>('A' + pick % 26);
        }
        text += random() % 8 == 0 ? "\n" : "\r\n";
    }
    return text;
}

} // namespace

TEST(DosTextReading, FollowsTextModeConventions) {
    struct example {
        const char* what;
        std::string raw;
        std::vector<std::string> lines;
    };
    const example examples[] = {
        {"CR LF becomes a newline", "ONE\r\nTWO\r\n", {"ONE\n", "TWO\n"}},
        {"a bare LF ends a line too", "ONE\nTWO\n", {"ONE\n", "TWO\n"}},
        {"a lone CR stays in the line", "A\rB\r\n", {"A\rB\n"}},
        {"CR CR LF keeps the first CR", "A\r\r\n", {"A\r\n"}},
        {"a CR at the very end stays", "LAST\r", {"LAST\r"}},
        {"a last line without newline is read", "ONE\r\nLAST", {"ONE\n", "LAST"}},
        {"Ctrl-Z ends the file", "ONE\r\n\x1aTWO\r\n", {"ONE\n"}},
        {"Ctrl-Z inside a line", "ON\x1a" "E\r\n", {"ON"}},
        {"Ctrl-Z between CR and LF", "ONE\r\x1a\n", {"ONE\r"}},
        {"empty lines", "\r\n\r\n", {"\n", "\n"}},
        {"an empty file", "", {}},
        {"only Ctrl-Z", "\x1a", {}},
        {"a long line is split at 79 characters",
         std::string(100, 'X') + "\r\n", {std::string(79, 'X'), std::string(21, 'X') + "\n"}},
        {"78 characters and CR LF fill the line exactly",
         std::string(78, 'X') + "\r\n", {std::string(78, 'X') + "\n"}},
        {"79 characters leave the newline for the next line",
         std::string(79, 'X') + "\r\n", {std::string(79, 'X'), "\n"}},
        {"a NUL byte is an ordinary character", std::string("A\0B\r\n", 5), {std::string("A\0B\n", 4)}},
    };
    for (const example& e : examples)
        EXPECT_EQ(read_memory(e.raw), e.lines) << e.what;
}

TEST(DosTextReading, FileReadInBlocksMatchesTextMode) {
    scratch_dir dir;
    std::string raw = awkward_text();
    // What stands behind Ctrl-Z must not come back, so the expected lines are made from raw alone.
    // The literal is split because B and E are hex digits and would join the escape.
    std::string path = dir.file("listing", raw + "\x1a" "BEHIND\r\n");

    static text_input in;
    open_text_input(in, path.c_str(), "open", "read");
    EXPECT_EQ(read_all_lines(in), dos_text_mode_lines(raw));
}

TEST(DosTextReading, PipeDeliveringFewBytesAtATimeMatchesTextMode) {
    scratch_dir dir;
    std::string fifo = dir.path + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string raw = awkward_text().substr(0, 20000);
    // Opening a FIFO waits for its other end to be opened, so writer and reader need a thread
    // each.
    std::thread writer([&] {
        int fd = open(fifo.c_str(), O_WRONLY);
        // 20000 bytes in sevens make 2857 full writes and a last one of a single byte.
        for (std::size_t at = 0; at < raw.size(); at += 7)
            if (write(fd, raw.data() + at, std::min<std::size_t>(7, raw.size() - at)) < 0)
                break;
        // Closing the writing end gives the reader its end of file; without it read_all_lines
        // would keep waiting.
        close(fd);
    });
    static text_input in;
    open_text_input(in, fifo.c_str(), "open", "read");
    std::vector<std::string> lines = read_all_lines(in);
    writer.join();
    EXPECT_EQ(lines, dos_text_mode_lines(raw));
}

TEST(DosTextWriting, EveryNewlineGoesOutAsCrLf) {
    captured_output capture;
    put_text(capture.out, "COPY A.TXT A:\nECHO B\n\n");
    put_text(capture.out, "no newline, ");
    put_text(capture.out, "then one\n");
    EXPECT_EQ(capture.text(), "COPY A.TXT A:\r\nECHO B\r\n\r\nno newline, then one\r\n");
}

TEST(DosTextWriting, OutputLargerThanTheBufferArrivesWholeAndInOrder) {
    captured_output capture;
    std::string expected;
    // With their CR LF the lines come to 448890 bytes: 18 for each, plus 88890 digits.
    for (int i = 0; i < 20000; ++i) {
        std::string line = "COPY FILE" + std::to_string(i) + ".TXT A:";
        put_text(capture.out, line + "\n");
        expected += line + "\r\n";
    }
    EXPECT_EQ(capture.text(), expected);
    EXPECT_EQ(capture.out.error, 0);
}

TEST(DosTextWriting, AFullDeviceIsKeptAsTheFirstError) {
    text_output out{open("/dev/full", O_WRONLY)};
    ASSERT_GE(out.fd, 0);
    put_text(out, std::string(100000, 'X'));
    flush_text(out);
    // Looked at after the flush, as text still in the buffer meets the full device only then.
    EXPECT_EQ(out.error, ENOSPC);
    close(out.fd);
}

TEST(DosTextErrors, DescriptionsAreTheHostsOrUnknownError) {
    EXPECT_EQ(describe_error(ENOENT), "No such file or directory");
    EXPECT_EQ(describe_error(EACCES), "Permission denied");
    EXPECT_EQ(describe_error(EMFILE), "Too many open files");
    EXPECT_EQ(describe_error(123456), "Unknown error");
}

rlimit handles_before;

void open_with_no_free_handle() {
    // Given back at exit: a sanitizer's runtime needs handles of its own then.
    getrlimit(RLIMIT_NOFILE, &handles_before);
    std::atexit([] { setrlimit(RLIMIT_NOFILE, &handles_before); });
    // Only the soft limit drops to 0: new handles fail with EMFILE while open ones, standard error
    // among them, go on working. The hard limit stays, so the exit handler may raise the soft one
    // again.
    rlimit none{0, handles_before.rlim_max};
    setrlimit(RLIMIT_NOFILE, &none);
    static text_input in;
    // /dev/null exists, so the open fails for want of a handle and not of a file.
    open_text_input(in, "/dev/null", "gorbelat: Unable to open \"old\" directory file", "read");
}

TEST(DosTextErrors, NoFreeHandleEndsTheRunWithTheHostsReason) {
    // The statement runs in a child process, which keeps the lowered limit away from the other
    // tests.
    EXPECT_EXIT(open_with_no_free_handle(), testing::ExitedWithCode(1),
                "^gorbelat: Unable to open \"old\" directory file: Too many open files\r\n$");
}
