// gorbelat's rules done the plain way, for the tests and the fuzz target to
// hold the real program against: whole texts in memory, plain strings, one
// rule after the other, nothing shared with the program's own code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct reference_counts {
    unsigned long added = 0, deleted = 0, changed = 0, left_out = 0;
    unsigned long folders = 0;   // added or changed directories, noted instead of copied
};

struct reference_run {
    std::string out;          // the batch file, CR LF lines, as standard output receives it
    std::string notes;        // everything on standard error before the summary (CR LF lines)
    std::string interleaved;  // commands and notes in the order they are written, as one stream shows them
    reference_counts counts;
    int status = 0;           // 0, 2 or 3
};

// A whole run on two listing texts. olist_name/nlist_name: the listing
// files' names as given on the command line.
reference_run reference_gorbelat(std::string_view olist, std::string_view nlist,
                                 std::string_view drive = "A:",
                                 std::string_view olist_name = "old.lst", std::string_view nlist_name = "new.lst");
