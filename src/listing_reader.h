// The entries of a sorted DOS directory listing, one at a time.
//
// A listing is DIR's output piped through SORT: besides one line for each
// file it holds header lines, a closing count, empty lines, the "." and ".."
// entries and often the entries of the listing files themselves.  The reader
// passes over all of these and hands out the rest.
#pragma once

#include "text_stream.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <string_view>

constexpr std::size_t entry_line_size = 80;
constexpr std::size_t key_size = 12;

// Columns 0 to 11 of an entry line: name field, blank, extension field.
using entry_key = std::array<char, key_size>;

// One line of a listing: at most 79 characters, newline included, then a NUL.
struct entry_line {
    std::array<char, entry_line_size> text;
    std::size_t length;
};

// The keys of the two listing files' own names, whose entries are passed
// over in both listings.  Filled once, before the first entry is read.
extern entry_key olist_key;
extern entry_key nlist_key;

// Fills key from a listing file's name as DIR would show that file: the part
// in front of the first dot from column 0, the rest from column 9, in upper
// case.  A name with a drive or a path ("/" or ":") gives a key of blanks,
// which matches no entry.
void make_name_key(entry_key& key, std::string_view file_name);

// Reads the next entry of listing into line.  Returns false, and leaves line
// alone, once the listing has no entries left; every later call does the same.
bool next_entry(text_input& listing, entry_line& line);

// The key of an entry line.  Columns at or behind the end of the line's text
// (its newline, or where it stops) read as blanks, so a short line never
// shows bytes of one read earlier.
inline entry_key key_of(const entry_line& line) {
    entry_key key;
    std::size_t text_length = line.length;
    if (text_length > 0 && line.text[text_length - 1] == '\n')
        --text_length;
    if (text_length >= key_size) {
        std::copy_n(line.text.begin(), key_size, key.begin());
    } else {
        key.fill(' ');
        std::copy_n(line.text.begin(), text_length, key.begin());
    }
    return key;
}
