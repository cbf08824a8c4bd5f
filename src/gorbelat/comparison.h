// The walk over two sorted listings.
#pragma once

#include "batch.h"
#include "listing_reader.h"

#include <cstddef>

struct change_counts {
    unsigned long added = 0;
    unsigned long deleted = 0;
    unsigned long changed = 0;
    unsigned long left_out = 0;   // entries that got no command
    unsigned long folders = 0;    // added or changed directories, noted and not counted above
};

// Walks olist and nlist, both sorted by entry key, until both are at their
// end or a read of either fails.  Writes to out a COPY command for every
// entry that was added or changed and an ECHO command for every entry that
// has gone, and counts every one of them and those left out; an added or
// changed directory gets a note instead of its COPY, and is counted apart.
// Notes each listing's faults as they are found.
//
// A directory's note is true of a plain listing alone: in a tree its own
// header makes the folder and its files follow.  A tree's top folder lists
// its directories before a second header shows that it is a tree, so their
// notes wait until the new listing has ended as a plain one: the first
// held_folder_names by name, the rest in one note that counts them.  A read
// that fails leaves them unwritten, as it leaves unknown what the listing is.
constexpr std::size_t held_folder_names = 32;

change_counts compare_listings(listing& olist, listing& nlist, batch& out);

// The exit status of a comparison that ran to its end: 3 where a listing
// is out of order, holds lines no DIR writes, is not whole or lists a tree
// not sorted folder by folder, as the batch file may then hold commands it
// should not and lack some it should; 2 where it lacks entries that the
// notes name; else 0.  1 where drive took no folder that a command needed.
int status_of(const listing& olist, const listing& nlist, const change_counts& counts, const batch& out);
