#include "text_stream.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

namespace {

constexpr char ctrl_z = '\x1a';

std::size_t unread(const text_input& in) {
    return static_cast<std::size_t>(in.end - in.next);
}

// Looks for a Ctrl-Z in front of upto among the bytes not yet checked.
// Where there is one, the text ends on it: true.
bool cut_at_ctrl_z(text_input& in, const char* upto) {
    if (upto <= in.checked)
        return false;
    auto* stop = static_cast<const char*>(std::memchr(in.checked, ctrl_z, static_cast<std::size_t>(upto - in.checked)));
    if (stop == nullptr) {
        in.checked = upto;
        return false;
    }
    in.end = in.checked = stop;
    in.source_done = true;
    return true;
}

// Moves the text not yet handed out to the front of the block and reads
// behind it until more than wanted bytes are there or the source ends.
void refill(text_input& in, std::size_t wanted) {
    std::size_t left = unread(in);
    std::size_t checked = static_cast<std::size_t>(in.checked - in.next);
    std::memmove(in.block, in.next, left);
    in.next = in.block;
    in.end = in.block + left;
    in.checked = in.block + checked;
    while (!in.source_done && left <= wanted) {
        std::size_t got = 0;
        in.error = in.source.read(in.source.state, in.block + left, in.block_size - left, got);
        in.source_done = in.error != 0 || got == 0;
        in.end += got;
        if (!in.checks_by_line)
            cut_at_ctrl_z(in, in.end);
        left = unread(in);
    }
}

// Scans a piece of a line as scan_line does, in bytes checked for a Ctrl-Z
// up to what it takes: one there ends the text, and the piece is scanned
// again as the last.
[[gnu::always_inline]] inline std::size_t scan_checked(text_input& in, std::size_t room, line_scan& scan) {
    // Its blocks were looked at as they arrived.
    if (!in.checks_by_line)
        return scan_line(in.next, unread(in), in.source_done, room, scan);
    line_scan before = scan;
    std::size_t taken = scan_line(in.next, unread(in), in.source_done, room, scan);
    if (cut_at_ctrl_z(in, in.next + taken)) {
        scan = before;
        taken = scan_line(in.next, unread(in), true, room, scan);
    }
    return taken;
}

void put_bytes(text_output& out, const char* data, std::size_t size) {
    while (size > 0) {
        if (out.used == out.buffer_size)
            flush_text(out);
        std::size_t n = std::min(size, out.buffer_size - out.used);
        std::memcpy(out.buffer + out.used, data, n);
        out.used += n;
        data += n;
        size -= n;
    }
}

} // namespace

void find_lone_cr(const char* raw, std::size_t characters, std::size_t kept, line_scan& scan) {
    std::size_t from = scan.characters < kept ? kept - scan.characters : 0;
    scan.lone_cr_behind = from < characters && std::memchr(raw + from, '\r', characters - from);
}

void open_text_input(text_input& in, byte_source source, char* block, std::size_t block_size) {
    in = {source, block, block, block, false, block, block_size, false, 0};
}

void open_text_memory(text_input& in, std::string_view text) {
    // No source: the text is all there, and the block is never needed.
    in = {{}, text.data(), text.data() + text.size(), text.data(), false, nullptr, 0, true, 0};
    cut_at_ctrl_z(in, in.end);
}

text_line read_text_line(text_input& in, char* line, std::size_t size) {
    assert(size > 0 && (in.block == nullptr || in.block_size >= size));
    const std::size_t room = size - 1;
    // The line's first room characters, and the LF behind a CR among them.
    if (unread(in) <= room && !in.source_done)
        refill(in, room);
    if (in.error != 0 || unread(in) == 0)
        return {0, 0, false, false};

    line_scan scan;
    std::size_t taken = scan_checked(in, room, scan);
    // A Ctrl-Z first of all ends the text.
    if (unread(in) == 0)
        return {0, 0, false, false};
    std::size_t length = std::min(scan.characters, room);
    std::memcpy(line, in.next, length);
    if (scan.ended && length < room)
        line[length++] = '\n';
    line[length] = '\0';
    in.next += taken;

    // The rest of a line too long to keep, however many blocks it fills.
    while (!scan.ended && !(in.source_done && unread(in) == 0)) {
        refill(in, unread(in));
        if (in.error != 0)
            return {0, 0, false, false};
        in.next += scan_checked(in, room, scan);
    }
    return {length, scan.characters, scan.lone_cr_behind, scan.ended};
}

common_text find_common_text(text_input& a, text_input& b) {
    if (a.error != 0 || b.error != 0)
        return {a.next, 0, 0};
    // All that a holds in memory is looked at for a Ctrl-Z at once; what b
    // holds alike needs no look, as each of its bytes is one of a's.
    a.checks_by_line = true;
    b.checks_by_line = true;
    cut_at_ctrl_z(a, a.end);
    // Compared in bulk: most lines of two listings of one directory are alike.
    const std::size_t n = std::min(unread(a), unread(b));
    std::size_t same = alike_bytes(a.next, b.next, n);
    b.checked = std::max(b.checked, b.next + same);
    return {a.next, same, 0};
}

void pass_over_common_lines(text_input& a, text_input& b, const common_text& common) {
    a.next += common.handed_out;
    b.next += common.handed_out;
}

void open_text_output(text_output& out, byte_sink sink, char* buffer, std::size_t buffer_size) {
    out = {sink, buffer, buffer_size, 0, 0};
}

void put_text(text_output& out, std::string_view text) {
    for (std::size_t nl; (nl = text.find('\n')) != std::string_view::npos;) {
        put_bytes(out, text.data(), nl);
        put_bytes(out, "\r\n", 2);
        text.remove_prefix(nl + 1);
    }
    put_bytes(out, text.data(), text.size());
}

void put_text_line(text_output& out, std::initializer_list<std::string_view> pieces) {
    std::size_t size = 2;
    for (std::string_view piece : pieces) {
        assert(piece.find('\n') == std::string_view::npos);
        size += piece.size();
    }
    // Most lines fit in the buffer as it stands: copied there at once.
    if (size > out.buffer_size - out.used) {
        for (std::string_view piece : pieces)
            put_bytes(out, piece.data(), piece.size());
        put_bytes(out, "\r\n", 2);
        return;
    }
    char* at = out.buffer + out.used;
    for (std::string_view piece : pieces)
        at = std::copy(piece.begin(), piece.end(), at);
    *at++ = '\r';
    *at = '\n';
    out.used += size;
}

void put_decimal(text_output& out, unsigned long number) {
    std::array<char, 24> digits;
    std::size_t at = digits.size();
    do {
        digits[--at] = static_cast<char>('0' + number % 10);
        number /= 10;
    } while (number != 0);
    put_bytes(out, digits.data() + at, digits.size() - at);
}

void flush_text(text_output& out) {
    if (out.error == 0 && out.used > 0)
        out.error = out.sink.write(out.sink.state, out.buffer, out.used);
    out.used = 0;
}
