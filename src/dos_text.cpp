/*
 * Turns DOS text into lines that end in a bare LF, and LF back into CR LF on output, over POSIX
 * file descriptors. An input hands out the bytes between next and end; read_text_line refills the
 * block when too few are left, until source_done says that nothing follows. Text in memory takes
 * the same path with source_done set from the start. Output gathers in a buffer that goes out when
 * it is full or flushed, and the first write error stays in the stream.
 */
#include "dos_text.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

text_output standard_output{STDOUT_FILENO, 0, 0, {}};

namespace {

constexpr char ctrl_z = '\x1a';

// Keeps only the text in front of the first Ctrl-Z among the n bytes that
// have just arrived at end; reports whether there was one.
bool cut_at_ctrl_z(text_input& in, std::size_t n) {
    // Only the new bytes are searched, as those before end have been through here already.
    auto* stop = static_cast<const char*>(std::memchr(in.end, ctrl_z, n));
    in.end = stop ? stop : in.end + n;
    return stop != nullptr;
}

// Moves the text not yet handed out to the front of the block and reads
// behind it until more than wanted bytes are there or the file ends.
void refill(text_input& in, std::size_t wanted) {
    std::size_t left = static_cast<std::size_t>(in.end - in.next);
    std::memmove(in.block.data(), in.next, left);
    in.next = in.block.data();
    in.end = in.next + left;
    // A read may bring less than asked for, as from a pipe, hence the loop. The block must be
    // larger than wanted: with no room left, read would return 0 and pass for the end of the file.
    while (!in.source_done && left <= wanted) {
        char* into = in.block.data() + left;
        ssize_t n = read(in.fd, into, in.block.size() - left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(in.read_failure, errno);
        }
        in.source_done = n == 0 || cut_at_ctrl_z(in, static_cast<std::size_t>(n));
        left = static_cast<std::size_t>(in.end - in.next);
    }
}

void write_all(int fd, const char* data, std::size_t size, int* error) {
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes counts as an error too, or the loop might never end.
        if (n <= 0) {
            if (error)
                *error = n < 0 ? errno : EIO;
            return;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void put_bytes(text_output& out, const char* data, std::size_t size) {
    while (size > 0) {
        // A full buffer waits until another byte comes. flush_text empties it even after an error,
        // so this loop always moves on.
        if (out.used == out.buffer.size())
            flush_text(out);
        std::size_t n = std::min(size, out.buffer.size() - out.used);
        std::memcpy(out.buffer.data() + out.used, data, n);
        out.used += n;
        data += n;
        size -= n;
    }
}

} // namespace

void open_text_input(text_input& in, const char* path,
                     const char* open_failure, const char* read_failure) {
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        fail(open_failure, errno);
    struct stat st;
    // Opening a directory for reading succeeds on POSIX, so it is turned away here, reported as a
    // file that does not exist.
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode))
        fail(open_failure, ENOENT);
    in.fd = fd;
    in.read_failure = read_failure;
    in.next = in.end = in.block.data();
    in.source_done = false;
}

// The text is not copied and must outlive the input. With source_done set, nothing tries to read
// from descriptor -1.
void open_text_memory(text_input& in, std::string_view text) {
    in.fd = -1;
    in.next = in.end = text.data();
    in.source_done = true;
    cut_at_ctrl_z(in, text.size());
}

// Returns the length with the LF, or 0 at the end. A line too long for the buffer comes in pieces,
// those before the last without an LF. size must be at least 2, as no room for a character would
// look like the end.
std::size_t read_text_line(text_input& in, char* line, std::size_t size) {
    const std::size_t room = size - 1;
    // A line of room characters may end in CR LF: one raw byte more.
    if (static_cast<std::size_t>(in.end - in.next) <= room && !in.source_done)
        refill(in, room);
    std::size_t window = std::min(static_cast<std::size_t>(in.end - in.next), room + 1);
    if (window == 0)
        return 0;

    const char* start = in.next;
    auto* nl = static_cast<const char*>(std::memchr(start, '\n', window));
    std::size_t length;
    // With size 5, "ABC", CR and LF are five raw bytes but become "ABC" and LF, which fit in front
    // of the NUL.
    if (nl && nl > start && nl[-1] == '\r') {
        length = static_cast<std::size_t>(nl - start);
        std::memcpy(line, start, length - 1);
        line[length - 1] = '\n';
        in.next = nl + 1;
    } else {
        // An LF just past the room stays for the next call: with size 5, "ABCD" is returned first
        // and a lone LF after it.
        length = nl && static_cast<std::size_t>(nl - start) < room
                     ? static_cast<std::size_t>(nl - start) + 1
                     : std::min(window, room);
        std::memcpy(line, start, length);
        in.next = start + length;
    }
    line[length] = '\0';
    return length;
}

// Compares only what both inputs have buffered and reads nothing itself. Both should stand at the
// start of a line.
void skip_common_lines(text_input& a, text_input& b) {
    const std::size_t n = static_cast<std::size_t>(std::min(a.end - a.next, b.end - b.next));
    constexpr std::size_t chunk = 64;
    std::size_t same = 0;
    while (same + chunk <= n && std::memcmp(a.next + same, b.next + same, chunk) == 0)
        same += chunk;
    while (same < n && a.next[same] == b.next[same])
        ++same;
    if (same == 0)
        return;
    // Goes back to the last line end in common, so that neither input stops inside a line:
    // "AA\nBB\n" and "AA\nBC\n" share 4 bytes, but only 3 are skipped.
    auto* nl = static_cast<const char*>(memrchr(a.next, '\n', same));
    if (nl) {
        std::size_t skipped = static_cast<std::size_t>(nl - a.next) + 1;
        a.next += skipped;
        b.next += skipped;
    }
}

// Callers pass a bare LF; a CR in front of it would go out as a second one.
void put_text(text_output& out, std::string_view text) {
    for (std::size_t nl; (nl = text.find('\n')) != std::string_view::npos;) {
        put_bytes(out, text.data(), nl);
        put_bytes(out, "\r\n", 2);
        text.remove_prefix(nl + 1);
    }
    put_bytes(out, text.data(), text.size());
}

void flush_text(text_output& out) {
    // After an error, later text is dropped and the first error number kept.
    if (out.error == 0)
        write_all(out.fd, out.buffer.data(), out.used, &out.error);
    out.used = 0;
}

void put_error_text(std::initializer_list<std::string_view> pieces) {
    // Gathered first, so that a message goes out whole, in one write.
    std::array<char, 1024> message;
    std::size_t used = 0;
    for (std::string_view piece : pieces)
        for (char c : piece) {
            // Leaves room for two bytes, as an LF takes a CR with it.
            if (used + 2 > message.size()) {
                write_all(STDERR_FILENO, message.data(), used, nullptr);
                used = 0;
            }
            if (c == '\n')
                message[used++] = '\r';
            message[used++] = c;
        }
    write_all(STDERR_FILENO, message.data(), used, nullptr);
}

std::string_view describe_error(int error) {
    const char* description = strerrordesc_np(error);
    return description ? description : "Unknown error";
}

// Does not return. Flushing first puts the output written so far ahead of the message; error is a
// copy, so the flush cannot change it through errno.
void fail(std::string_view what, int error) {
    flush_text(standard_output);
    put_error_text({what, ": ", describe_error(error), "\n"});
    std::exit(1);
}
