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

// The key of a line: its first 12 characters, the columns behind its end
// read as blanks.
entry_key key_of(std::string_view characters);

// What can be wrong with a listing as a whole.
enum listing_fault : unsigned {
    listing_unsorted = 1,   // an entry that does not sort behind the one before it
    listing_odd_lines = 2,  // a line that no DIR writes
};

// A listing being read: its text, the keys of both listing files' own
// entries, and what the order check knows.
struct listing {
    text_input text;
    entry_key olist_entry;
    entry_key nlist_entry;
    entry_key last_key;            // of the last entry read; zero bytes before the first
    unsigned faults;               // listing_fault bits found so far
    entry_key unsorted_entry;      // the first entry out of order,
    entry_key unsorted_after;      // and the entry in front of it
};

void open_listing(listing& l, const text_input& text, const entry_key& olist_entry,
                  const entry_key& nlist_entry);

// Reads the next entry of l into line.  Returns false, and leaves line
// alone, once the listing has no entries left or a read has failed.
bool next_entry(listing& l, entry_line& line);

// Passes over the lines at the fronts of a and b that both hold alike, as
// far as both have them in memory, or up to and including the first that
// finds a fault in either: checked as next_entry checks them, they are
// equal entries or lines both pass over, and the walk writes nothing for
// them.
void skip_common_lines(listing& a, listing& b);
