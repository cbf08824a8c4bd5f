// The entries of a sorted DOS directory listing, one at a time.
//
// A listing is DIR's output sorted: besides one line for each file it holds
// header lines, a closing count, empty lines, the "." and ".." entries and
// often the entries of the listing files themselves.  The reader passes
// over all of these, hands out the rest, and checks as it goes that the
// listing is one that can be compared.
#pragma once

#include "text_stream.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// An entry line holds the first 79 characters of a line, its newline among
// them if it fits, and a NUL.
constexpr std::size_t entry_line_size = 80;
constexpr std::size_t key_size = 12;

// No DIR writes a longer line, nor a lone CR in what an entry line leaves out.
constexpr std::size_t longest_dir_line = 1024;

// Columns 0 to 11 of an entry line: name field, blank, extension field.
using entry_key = std::array<char, key_size>;

struct entry_line {
    std::array<char, entry_line_size> text;
    std::size_t length;
    entry_key key;
};

namespace key_detail {

template <typename word>
word big_endian(const char* bytes) {
    word w;
    std::memcpy(&w, bytes, sizeof w);
    if constexpr (std::endian::native == std::endian::little) {
        if constexpr (sizeof w == 8)
            w = __builtin_bswap64(w);
        else
            w = __builtin_bswap32(w);
    }
    return w;
}

} // namespace key_detail

// Orders keys as their bytes are ordered as unsigned values, byte by byte:
// negative, zero or positive, as memcmp.  With 64-bit registers, compared
// as a word of their first 8 bytes and one of the last 4, each with its
// first byte the most significant, which orders them alike and costs less.
inline int compare_keys(const entry_key& a, const entry_key& b) {
    if constexpr (sizeof(void*) < 8)
        return std::memcmp(a.data(), b.data(), key_size);
    using key_detail::big_endian;
    auto a_high = big_endian<std::uint64_t>(a.data());
    auto b_high = big_endian<std::uint64_t>(b.data());
    if (a_high != b_high)
        return a_high < b_high ? -1 : 1;
    auto a_low = big_endian<std::uint32_t>(a.data() + 8);
    auto b_low = big_endian<std::uint32_t>(b.data() + 8);
    return a_low < b_low ? -1 : a_low > b_low;
}

constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// The key of an entry that a listing file has as DIR shows it, from the name
// it was given by: DOS cuts the part in front of the first dot to 8
// characters and the part behind it to 3, and upper-cases them.  A name with
// a drive or a path ("/", "\" or ":") gives 12 blanks, which match no entry.
entry_key own_entry_key(std::string_view file_name);

// The same entry as 4DOS shows it, name, dot and extension in columns 0 to
// 11 ("OLD.LST"), upper-cased; 4DOS may show it in either case.
entry_key own_dotted_entry_key(std::string_view file_name);

// The keys of both listing files' own entries, in both layouts, kept once
// for both listings.
struct own_entries {
    std::array<entry_key, 2> dir_layout;
    std::array<entry_key, 2> dotted;   // upper-cased: matched whatever the case
};

own_entries own_entries_of(std::string_view olist_name, std::string_view nlist_name);

// The key of a line: its first 12 characters, the columns behind its end
// read as blanks.
entry_key key_of(std::string_view characters);

// What a line of a listing is to the reader.
enum class line_kind {
    entry,         // a file's entry, which takes part in the comparison
    passed_over,   // an entry DIR counts that takes no part: ".", "..", a listing file's own
    other,         // a header, DIR's count, an empty line, an entry with no short name
};

// characters: the line without its line end, key: key_of(characters).
line_kind kind_of_line(const own_entries& own, std::string_view characters, const entry_key& key);

// What tells whether a listing holds every entry that DIR wrote into it.
struct dir_tally {
    unsigned long listed = 0;    // lines that are entries of DIR's, "." and ".." among them
    unsigned long counted = 0;   // DIR's closing count, summed over its count lines
};

// Counts a line of kind other: DIR's count of files and directories, in any
// of the forms that DIRs write ("56 File(s)", "4 dir(s)", "53 files and 5
// dirs"), or an entry that has a long name and no short one (Windows 9x:
// columns 0 to 11 blank, then <DIR> or a size, and a date).  characters: at
// most the first entry_line_size - 1 of the line.
void tally_other_line(dir_tally& tally, std::string_view characters);

// What can be wrong with a listing as a whole.
enum listing_fault : unsigned {
    listing_unsorted = 1,   // an entry that does not sort behind the one before it
    listing_odd_lines = 2,  // a line that no DIR writes
    listing_not_whole = 4,  // no line at all, cut off, or short of DIR's count
};

// What a listing that is not whole lacks.
enum class missing_part {
    none,
    every_line,   // it holds no line at all
    line_end,     // its last line has none: the listing is cut off
    entries,      // it holds fewer entries than DIR counted
};

// A listing being read: its text, the keys of both listing files' own
// entries, what the order check knows, and what tells whether it is whole.
struct listing {
    text_input text;
    const own_entries* own;
    entry_key last_key;            // of the last entry read; zero bytes before the first
    unsigned faults;               // listing_fault bits found so far
    entry_key unsorted_entry;      // the first entry out of order,
    entry_key unsorted_after;      // and the entry in front of it
    bool any_line;                 // a line has been read
    bool cut_off;                  // the last line has no line end
    dir_tally tally;
    bool at_end;                   // its end has been read and checked
    missing_part missing;          // what was found lacking there
};

// own must outlive the listing.
void open_listing(listing& l, const text_input& text, const own_entries& own);

// Reads the next entry of l into line.  Returns false, and leaves line
// alone, once the listing has no entries left or a read has failed.  At the
// listing's end it checks that the listing is whole.
bool next_entry(listing& l, entry_line& line);

void skip_common_lines(listing& a, listing& b);
