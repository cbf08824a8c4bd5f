// Text streams that follow DOS conventions on any host.
//
// Reading: CR LF becomes one newline, a CR that no LF follows stays in the
// text, and the first Ctrl-Z ends the text.  Writing: every newline goes out
// as CR LF.  The bytes come from a source and go to a sink that the caller
// supplies, into storage that the caller hands over: nothing here calls the
// system.  A failure of either is kept in the stream for the caller to
// report: nothing here ends the process.
#pragma once

#include "byte_scans.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string_view>

// Where an input's bytes come from.  read puts at most room bytes at into
// and sets got to how many it put there: 0 once the source has no more.
// It returns the error that stopped it, or 0.
struct byte_source {
    int (*read)(void* state, char* into, std::size_t room, std::size_t& got);
    void* state;
};

// Text read through a block.  [next, end) holds the bytes read and not yet
// handed out, of which [next, checked) hold no Ctrl-Z.  A block is looked
// at for one as it arrives, in one scan, the cheapest; but two inputs that
// find_common_text compares look only at the lines they hand out alone:
// find_common_text looks at the first's bytes in memory at once, and the
// second's alike need no look.  Once a Ctrl-Z is found, end and checked
// stand on it, and nothing more is read.
struct text_input {
    byte_source source;
    const char* next;
    const char* end;
    const char* checked;      // next <= checked <= end
    bool checks_by_line;      // looks for a Ctrl-Z only in the lines it hands out
    char* block;              // null for text read in place
    std::size_t block_size;
    bool source_done;         // nothing more will come from source
    int error;                // the read that failed, or 0
};

// Reads from source through block.
void open_text_input(text_input& in, byte_source source, char* block, std::size_t block_size);

// Reads text that lies whole in memory, in place.
void open_text_memory(text_input& in, std::string_view text);

// What is known of a line, as its end is looked for.
struct line_scan {
    std::size_t characters = 0;     // so far, its line end not counted
    bool ended = false;             // its LF has been found
    bool lone_cr_behind = false;    // a CR that ends no line, behind the first `kept` characters
};

// Looks for a lone CR among the characters of a piece of a line that lie
// behind the first `kept` characters of the line.
void find_lone_cr(const char* raw, std::size_t characters, std::size_t kept, line_scan& scan);

// The one rule for where a line ends, for the reader and the skip alike
// (inline, as the skip runs it for most lines of a pair of listings),
// and for a line that may lie in pieces: scans raw bytes at the front of a
// line's rest, of which scan tells what came before, and returns how many
// of them belong to the line: up to and including its LF, or all of them
// if none is there.  A CR as the last of them is left for the next piece,
// which tells whether an LF follows it, unless `last` says that no byte
// follows.  `kept` is the number of characters a reader keeps of a line.
inline std::size_t scan_line(const char* raw, std::size_t size, bool last, std::size_t kept, line_scan& scan) {
    const char* lf = find_lf(raw, size);
    std::size_t taken;
    std::size_t characters;
    if (lf) {
        taken = static_cast<std::size_t>(lf - raw) + 1;
        // The CR of its CR LF lies in this piece, as a CR that ends a
        // piece is held back for the next.
        characters = taken - 1 - (lf > raw && lf[-1] == '\r' ? 1 : 0);
    } else {
        // A CR at the end is held back, so that a CR LF is never seen in
        // two pieces.
        taken = size - (size > 0 && raw[size - 1] == '\r' && !last ? 1 : 0);
        characters = taken;
    }
    if (scan.characters + characters > kept && !scan.lone_cr_behind)
        find_lone_cr(raw, characters, kept, scan);
    scan.characters += characters;
    scan.ended = lf != nullptr;
    return taken;
}

// A line as read_text_line hands it out.
struct text_line {
    std::size_t stored;            // characters stored, a newline among them; 0 at the end of the text
    std::size_t line_characters;   // of the whole line, its line end not counted
    bool lone_cr_behind;       // see line_scan
    bool has_line_end;         // false only for a last line that the text cuts off
};

// Reads the next line and stores its first size - 1 characters, newline
// included if it fits, then a NUL; the rest of the line, up to and
// including its newline, is passed over.  Nothing is handed out once a read
// of the source has failed.  Precondition: line holds size bytes, and an
// input read through a block has one of at least size bytes, which holds
// the size - 1 characters and the byte behind them that tells whether a CR
// among them ends the line (a smaller one would take a full block for the
// end of the text).
text_line read_text_line(text_input& in, char* line, std::size_t size);

// The text that two inputs hold alike, byte for byte, at their fronts, as
// far as both have it in memory; handed out line by line, as long as each
// line's LF lies within it.  Reading any such line with read_text_line
// would hand out the same text from either input, since where a line ends
// and what is kept of it depend on its bytes up to its LF alone.
struct common_text {
    const char* front;
    std::size_t alike;      // bytes alike from front on
    std::size_t handed_out; // bytes of the lines handed out so far
};

// Looks for a Ctrl-Z in a alone, as b holds the same bytes; from now on
// both check the lines they hand out alone.
common_text find_common_text(text_input& a, text_input& b);

// A line of common text.
struct common_line {
    std::string_view characters;   // its line end not included
    bool lone_cr_behind;           // as read_text_line's, for lines cut to size - 1
};

// Hands out the next line of common whose LF lies within it; false if none.
inline bool next_common_line(common_text& common, std::size_t size, common_line& line) {
    line_scan scan;
    const char* start = common.front + common.handed_out;
    // With `last` false, a CR at the end of the text alike is no line's end.
    std::size_t taken = scan_line(start, common.alike - common.handed_out, false, size - 1, scan);
    if (!scan.ended)
        return false;
    line = {{start, scan.characters}, scan.lone_cr_behind};
    common.handed_out += taken;
    return true;
}


// Passes over the lines of common handed out, in both inputs.
void pass_over_common_lines(text_input& a, text_input& b, const common_text& common);

// Where an output's bytes go.  write takes all size bytes, or returns the
// error that stopped it (0 for none).
struct byte_sink {
    int (*write)(void* state, const char* data, std::size_t size);
    void* state;
};

// Output gathered in a buffer and handed to the sink when it is full or
// flushed.  The first failed write is kept in error; what comes after it is
// dropped, so a caller checks once, after the last flush.
struct text_output {
    byte_sink sink;
    char* buffer;
    std::size_t buffer_size;
    std::size_t used;
    int error;
};

void open_text_output(text_output& out, byte_sink sink, char* buffer, std::size_t buffer_size);
void put_text(text_output& out, std::string_view text);
// Writes the pieces, none of which holds a newline, and a line end: the
// scan for newlines that put_text makes is left out.
void put_text_line(text_output& out, std::initializer_list<std::string_view> pieces);
void put_decimal(text_output& out, unsigned long number);
void flush_text(text_output& out);
