// DIR's closing count of what it listed, which tells whether a listing
// holds every entry that DIR wrote into it.
#pragma once

#include <string_view>

struct dir_tally {
    unsigned long listed = 0;    // lines that are entries of DIR's, "." and ".." among them
    unsigned long counted = 0;   // DIR's closing count, summed over its count lines
    // The count is 4DOS's ("3,814,391 bytes in 52 files and 4 dirs"):
    // 4DOS wrote the listing, and its letters a to z are only how 4DOS
    // shows names, a name without a dot too, and in DIR /J's layout.  A
    // count line begins with a blank, so a listing sorted in byte order has
    // it in front of every entry.
    bool counted_by_4dos = false;
};

// Counts a line that begins with a blank or a control byte: DIR's count of
// files and directories, in any of the forms that DIRs write ("56
// File(s)", "4 dir(s)", "53 files and 5 dirs"), or an entry that has a long
// name and no short one (Windows 9x: columns 0 to 11 blank, then <DIR> or a
// size, and a date).  characters: at most the first 79 of the line, its
// line end not among them.
void tally_other_line(dir_tally& tally, std::string_view characters);
