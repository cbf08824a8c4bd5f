// The program's own streams on its host: the listings as files to read,
// standard output, and the messages on standard error, each failure among
// them reported in the program's words.
#pragma once

#include "host.h"
#include "text_stream.h"

#include <cstddef>
#include <initializer_list>
#include <string_view>

// The batch file.  Its buffer is handed over by start_standard_output.
extern text_output standard_output;

// Where messages go: written out at once, a message in one piece.
extern text_output standard_error;

void start_standard_output(char* buffer, std::size_t buffer_size);

// A listing as a source of bytes: a failed read ends the run with
// "read_failure: why".
struct listing_file {
    host_file file;
    const char* read_failure;
};

// Opens the listing at path for reading through block.  If it cannot be
// opened, ends the run with "open_failure: why".
void open_listing(text_input& in, listing_file& file, const char* path, const char* open_failure,
                  const char* read_failure, char* block, std::size_t block_size);

// Writes the pieces to standard error as one message; each newline goes
// out as CR LF.  A failed write to standard error is ignored: there is
// nowhere left to report it.
void put_message(std::initializer_list<std::string_view> pieces);

// Flushes standard output, so that the commands written so far are kept,
// writes "what: why" and a newline to standard error and ends with status 1.
[[noreturn]] void fail(std::string_view what, host_error error);

// "gorbelat:  A added, D deleted, C changed", with no newline.
void put_summary(unsigned long added, unsigned long deleted, unsigned long changed);
