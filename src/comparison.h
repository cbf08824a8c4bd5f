// The walk over two sorted listings and the batch commands it writes.
#pragma once

#include "text_stream.h"
#include "listing_reader.h"

#include <string_view>

struct change_counts {
    unsigned long added = 0;
    unsigned long deleted = 0;
    unsigned long changed = 0;
    unsigned long left_out = 0;   // entries that got no command
};

// Walks olist and nlist, both sorted by entry key, until both are at their
// end.  Writes to out a COPY command to drive for every entry that was added
// or changed, and an ECHO command for every entry that has gone; counts
// every one of them, and those left out.
change_counts compare_listings(text_input& olist, text_input& nlist,
                               entry_line& old_line, entry_line& new_line,
                               std::string_view drive, text_output& out);

// Write the COPY command for an entry, or the ECHO command.  An entry whose
// name a command line cannot carry as it stands gets none: a line on
// standard error names it instead, and the call returns false.
bool print_copy(text_output& out, const entry_line& line, std::string_view drive);
bool print_echo(text_output& out, const entry_line& line);
