// Text streams that follow DOS conventions on any host.
//
// Reading: CR LF becomes one newline, a CR that no LF follows stays in the
// text, and the first Ctrl-Z ends the text.  Writing: every newline goes out
// as CR LF.  The bytes come from a source and go to a sink that the caller
// supplies, into storage that the caller hands over: nothing here calls the
// system.
#pragma once

#include <cstddef>
#include <string_view>

// Where an input's bytes come from.  read puts at most room bytes at into
// and returns how many it put there: 0 once the source has no more.  A
// source that fails reports the failure itself and does not return.
struct byte_source {
    std::size_t (*read)(void* state, char* into, std::size_t room);
    void* state;
};

// Text read through a block.  [next, end) holds the text not yet handed
// out; end never lies behind the first Ctrl-Z.
struct text_input {
    byte_source source;
    char* block;
    std::size_t block_size;
    const char* next;
    const char* end;
    bool source_done;        // nothing more will come from source
    std::size_t consumed;    // bytes handed out or skipped since the start
};

// Reads from source through block.  read_text_line needs the block to hold
// a whole line and its CR LF: block_size at least that line size.
void open_text_input(text_input& in, byte_source source, char* block, std::size_t block_size);

// Reads text that lies whole in memory, in place.
void open_text_memory(text_input& in, std::string_view text);

// Reads the next line, newline included, but at most size - 1 characters of
// it (the rest comes as the next line), and stores it with a NUL behind it.
// Returns its length; 0 once the text is exhausted.
std::size_t read_text_line(text_input& in, char* line, std::size_t size);

// What skip_common_lines knows of two inputs between its calls: from where
// each had consumed, the next `alike` bytes of both are the same and hold no
// newline.  Starts all zero.
struct common_text {
    std::size_t a_consumed;
    std::size_t b_consumed;
    std::size_t alike;
};

// Advances a and b past the lines at their fronts that both hold byte for
// byte, as far as both have text in memory, as read_text_line cuts them
// with this size.  Whatever either would read from there on is unchanged
// (see text_stream.cpp).
void skip_common_lines(text_input& a, text_input& b, common_text& known, std::size_t size);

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
void flush_text(text_output& out);
