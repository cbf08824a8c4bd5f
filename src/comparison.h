// The walk over two sorted listings and the batch commands it writes.
#pragma once

#include "text_stream.h"
#include "listing_reader.h"

#include <string_view>

struct change_counts {
    unsigned long added = 0;
    unsigned long deleted = 0;
    unsigned long changed = 0;
};

// Walks olist and nlist, both sorted by entry key, until both are at their
// end.  Writes to out a COPY command to drive for every entry that was added
// or changed, and an ECHO command for every entry that has gone.
change_counts compare_listings(text_input& olist, text_input& nlist,
                               entry_line& old_line, entry_line& new_line,
                               std::string_view drive, text_output& out);

void print_copy(text_output& out, const entry_line& line, std::string_view drive);
void print_echo(text_output& out, const entry_line& line);
