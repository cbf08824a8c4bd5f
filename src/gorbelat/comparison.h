// The walk over two sorted listings.
#pragma once

#include "batch.h"
#include "listing_reader.h"

struct change_counts {
    unsigned long added = 0;
    unsigned long deleted = 0;
    unsigned long changed = 0;
    unsigned long left_out = 0;   // entries that got no command
};

// Walks olist and nlist, both sorted by entry key, until both are at their
// end or a read of either fails.  Writes to out a COPY command for every
// entry that was added or changed and an ECHO command for every entry that
// has gone, and counts every one of them and those left out; notes each
// listing's faults as they are found.
change_counts compare_listings(listing& olist, listing& nlist, batch& out);
