#include "text_stream.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char ctrl_z = '\x1a';

std::size_t unread(const text_input& in) {
    return static_cast<std::size_t>(in.end - in.next);
}

// Keeps only the text in front of the first Ctrl-Z among the n bytes that
// have just arrived at end; reports whether there was one.
bool cut_at_ctrl_z(text_input& in, std::size_t n) {
    auto* stop = static_cast<const char*>(std::memchr(in.end, ctrl_z, n));
    in.end = stop ? stop : in.end + n;
    return stop != nullptr;
}

// Moves the text not yet handed out to the front of the block and reads
// behind it until more than wanted bytes are there or the source ends.
void refill(text_input& in, std::size_t wanted) {
    std::size_t left = unread(in);
    std::memmove(in.block, in.next, left);
    in.next = in.block;
    in.end = in.block + left;
    while (!in.source_done && left <= wanted) {
        std::size_t n = in.source.read(in.source.state, in.block + left, in.block_size - left);
        in.source_done = n == 0 || cut_at_ctrl_z(in, n);
        left = unread(in);
    }
}

void advance(text_input& in, std::size_t n) {
    in.next += n;
    in.consumed += n;
}

// Where the text in [from, to) ends its last line: behind its last newline,
// or 0 if it holds none.  Lines are mostly short, so the newline is looked
// for backwards over one line's room first; only a long line makes it
// search the rest, forwards and in bulk.
std::size_t behind_last_newline(const char* text, std::size_t from, std::size_t to, std::size_t room) {
    const std::size_t near = to - std::min(to - from, room + 1);
    for (std::size_t at = to; at > near; --at)
        if (text[at - 1] == '\n')
            return at;
    std::size_t behind = 0;
    for (std::size_t at = from; at < near;) {
        auto* nl = static_cast<const char*>(std::memchr(text + at, '\n', near - at));
        if (!nl)
            break;
        behind = at = static_cast<std::size_t>(nl - text) + 1;
    }
    return behind;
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

void open_text_input(text_input& in, byte_source source, char* block, std::size_t block_size) {
    in = {source, block, block_size, block, block, false, 0};
}

void open_text_memory(text_input& in, std::string_view text) {
    // Nothing is ever read into the block: the text is all there.
    char* text_start = const_cast<char*>(text.data());
    in = {{}, text_start, text.size(), text_start, text_start, true, 0};
    cut_at_ctrl_z(in, text.size());
}

std::size_t read_text_line(text_input& in, char* line, std::size_t size) {
    const std::size_t room = size - 1;
    // A line of room characters may end in CR LF: one raw byte more.
    if (unread(in) <= room && !in.source_done)
        refill(in, room);
    std::size_t window = std::min(unread(in), room + 1);
    if (window == 0)
        return 0;

    const char* start = in.next;
    auto* nl = static_cast<const char*>(std::memchr(start, '\n', window));
    std::size_t length;
    if (nl && nl > start && nl[-1] == '\r') {
        length = static_cast<std::size_t>(nl - start);
        std::memcpy(line, start, length - 1);
        line[length - 1] = '\n';
        advance(in, length + 1);
    } else {
        length = nl && static_cast<std::size_t>(nl - start) < room
                     ? static_cast<std::size_t>(nl - start) + 1
                     : std::min(window, room);
        std::memcpy(line, start, length);
        advance(in, length);
    }
    line[length] = '\0';
    return length;
}

// Why skipping changes nothing that is read: where a line ends depends only
// on its own bytes up to there, and on at most one byte behind its room
// (to see a CR LF).  So from two fronts that hold the same bytes, both
// inputs read the same lines for as long as those bytes decide them, and
// resume at the same place behind them.  That holds up to and including a
// newline, which always ends a line (a long line is cut in front of it or
// at it, never across it); and behind the last newline, for every piece of
// size - 1 bytes that is cut from a long line while the byte behind the
// piece is still among the bytes alike.
//
// The bytes compared last time and found alike, but not skipped, are not
// compared again: both inputs have since consumed the same number of bytes
// from their fronts (or the knowledge is dropped), so the rest of that
// stretch is still alike and still has no newline.  Each byte is compared
// and searched once, however long its line.
void skip_common_lines(text_input& a, text_input& b, common_text& known, std::size_t size) {
    std::size_t a_moved = a.consumed - known.a_consumed;
    std::size_t b_moved = b.consumed - known.b_consumed;
    const std::size_t alike = a_moved == b_moved && a_moved <= known.alike ? known.alike - a_moved : 0;

    const std::size_t n = std::min(unread(a), unread(b));
    constexpr std::size_t chunk = 64;
    std::size_t same = alike;
    while (same + chunk <= n && std::memcmp(a.next + same, b.next + same, chunk) == 0)
        same += chunk;
    while (same < n && a.next[same] == b.next[same])
        ++same;

    // Behind the last newline among the bytes alike; then the whole pieces
    // of a long line that the bytes alike decide.
    const std::size_t room = size - 1;
    std::size_t skipped = behind_last_newline(a.next, alike, same, room);
    if (same - skipped > room)
        skipped += (same - skipped - 1) / room * room;
    advance(a, skipped);
    advance(b, skipped);
    known = {a.consumed, b.consumed, same - skipped};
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

void flush_text(text_output& out) {
    if (out.error == 0 && out.used > 0)
        out.error = out.sink.write(out.sink.state, out.buffer, out.used);
    out.used = 0;
}
