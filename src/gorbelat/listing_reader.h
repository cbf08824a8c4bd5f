// The entries of a sorted DOS directory listing, one at a time.
//
// A listing is DIR's output sorted: besides one line for each file it holds
// header lines, a closing count, empty lines, the "." and ".." entries and
// often the entries of the listing files themselves.  The reader passes
// over all of these, hands out the rest, and checks as it goes that the
// listing is one that can be compared.
#pragma once

#include "text_stream.h"

#include <algorithm>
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

// The bytes at `bytes` as a word, read by a copy of a fixed size, which
// every compiler makes a single load, also where memcpy is no builtin.
template <typename word>
word load(const char* bytes) {
    word w;
    __builtin_memcpy(&w, bytes, sizeof w);
    return w;
}

template <typename word>
word big_endian(const char* bytes) {
    word w = load<word>(bytes);
    if constexpr (std::endian::native == std::endian::little) {
        if constexpr (sizeof w == 8)
            w = __builtin_bswap64(w);
        else
            w = __builtin_bswap32(w);
    }
    return w;
}

} // namespace key_detail

// Orders the keys at a and b as their bytes are ordered as unsigned values,
// byte by byte: negative, zero or positive, as memcmp, without a call.
// With 64-bit registers, compared as a word of their first 8 bytes and one
// of the last 4, each with its first byte the most significant, which
// orders them alike.  With 32-bit ones (the DOS build: a 386 has no byte
// swap), word by word for equality, and in the first word that differs, by
// its first byte that differs.
[[gnu::always_inline]] inline int compare_keys(const char* a, const char* b) {
    using key_detail::big_endian;
    using key_detail::load;
    if constexpr (sizeof(void*) >= 8) {
        auto a_high = big_endian<std::uint64_t>(a);
        auto b_high = big_endian<std::uint64_t>(b);
        if (a_high != b_high)
            return a_high < b_high ? -1 : 1;
        auto a_low = big_endian<std::uint32_t>(a + 8);
        auto b_low = big_endian<std::uint32_t>(b + 8);
        return a_low < b_low ? -1 : a_low > b_low;
    } else {
        auto x = load<std::uint32_t>(a);
        auto y = load<std::uint32_t>(b);
        if (x == y) {
            x = load<std::uint32_t>(a + 4);
            y = load<std::uint32_t>(b + 4);
            if (x == y) {
                x = load<std::uint32_t>(a + 8);
                y = load<std::uint32_t>(b + 8);
                if (x == y)
                    return 0;
            }
        }
        if constexpr (std::endian::native == std::endian::little) {
            // The lowest bit that differs lies in the first byte that does.
            int shift = __builtin_ctz(x ^ y) & ~7;
            return static_cast<int>((x >> shift) & 0xff) - static_cast<int>((y >> shift) & 0xff);
        } else {
            return x < y ? -1 : 1;
        }
    }
}

inline int compare_keys(const entry_key& a, const entry_key& b) {
    return compare_keys(a.data(), b.data());
}

constexpr char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether a and b hold the same letters, a to z and A to Z alike.
inline bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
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
    // The bytes that begin a line that may be no file's entry: a blank or a
    // control byte (headers, DIR's count, empty lines), the dot (the "."
    // and ".." entries), and the first byte of any of the keys above, in
    // every case that is matched.  A line that begins with another byte is
    // an entry.
    std::array<bool, 256> special_first_bytes;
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

// Whether key (12 bytes) is that of a listing file's own entry.
bool is_own_entry(const own_entries& own, const char* key);

// characters: the line without its line end, key: its 12 columns, as
// key_of(characters) gives them.  Inline: the skip asks it of most lines of
// a pair of listings.
inline line_kind kind_of_line(const own_entries& own, std::string_view characters, const char* key) {
    // Headers, the closing count and empty lines begin with a blank or a
    // control byte; bytes of 0x80 and above are letters of the code page.
    auto first = static_cast<unsigned char>(characters.empty() ? '\0' : characters[0]);
    if (first <= ' ')
        return line_kind::other;
    if (first == '.' || (own.special_first_bytes[first] && is_own_entry(own, key)))
        return line_kind::passed_over;
    return line_kind::entry;
}

// What tells whether a listing holds every entry that DIR wrote into it.
struct dir_tally {
    unsigned long listed = 0;    // lines that are entries of DIR's, "." and ".." among them
    unsigned long counted = 0;   // DIR's closing count, summed over its count lines
    // The count is 4DOS's ("3,814,391 bytes in 52 files and 4 dirs"):
    // 4DOS wrote the listing, and its letters a to z are only how 4DOS
    // shows names, a name without a dot too.  A count line begins with a
    // blank, so a listing sorted in byte order has it in front of every
    // entry.
    bool counted_by_4dos = false;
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
    listing_lines_not_from_dir = 2,  // a line that no DIR writes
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
    missing_part missing;          // what was found lacking there
};

// Opens the listing read from source through block, of block_size bytes,
// at least entry_line_size of them.  own must outlive the listing.
void open_listing(listing& l, byte_source source, char* block, std::size_t block_size, const own_entries& own);
// Opens the listing whose text lies whole in memory.
void open_listing(listing& l, std::string_view text, const own_entries& own);

// Reads the next entry of l into line.  Returns false, and leaves line
// alone, once the listing has no entries left or a read has failed.  At the
// listing's end it checks that the listing is whole.
bool next_entry(listing& l, entry_line& line);

// Passes over the lines at the fronts of a and b that both hold alike, as
// far as both have them in memory, or up to and including the first that
// finds a fault new to either: checked as next_entry checks them, they are
// equal entries or lines both pass over, and the walk writes nothing for
// them.  Precondition: a and b share their own entries and have just taken
// entries of one key, or none yet (their last keys are equal), so that one
// order check serves both.
void skip_common_lines(listing& a, listing& b);
