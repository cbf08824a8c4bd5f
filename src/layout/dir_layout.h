// How the DIRs of DOS lay out a listing, the one place that reads its
// columns: where an entry's key lies and what file it names, which lines
// are DIR's own words, which entry is a directory, and the entries of the
// listing files themselves.
//
// Two layouts: DIR's own (MS-DOS, FreeDOS, DR-DOS, Windows 9x, DOSBox, 4DOS's
// DIR /J), with the name in columns 0 to 7, a blank, and the extension in 9
// to 11; and 4DOS's, "name.ext" from column 0, blanks behind, in lower
// case unless SETDOS /U1.  Both keep the key in columns 0 to 11, so a line's
// key is the same in either, and which layout an entry is in shows in its
// key alone.  A new layout goes here, and into the tests' model of the
// rules (tests/support/reference.cpp), which must learn it on its own.
#pragma once

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr std::size_t key_size = 12;

// Columns 0 to 11 of an entry line: name field, blank, extension field.
using entry_key = std::array<char, key_size>;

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

// The first four bytes of text as load reads them, at compile time.
consteval std::uint32_t front_word(std::string_view text) {
    std::uint32_t word = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        const std::uint32_t byte = static_cast<unsigned char>(text[i]);
        word |= std::endian::native == std::endian::little ? byte << (8 * i) : byte << (8 * (3 - i));
    }
    return word;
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

// The key of a line: its first 12 characters, the columns behind its end
// read as blanks.  characters: the line without its line end.
entry_key key_of(std::string_view characters);

// Whether a line that begins in column 0 is one of DIR's own words rather
// than an entry: DOSBox's "Directory of C:\WORK\." and FreeCOM's "Directory
// of C:\WORK\SUB" under /S, FreeCOM's "Total files listed:", DR-DOS's
// "System files exist", and "File not found", or DOSBox's "File
// D:\NOPE\*.* not found.", where a DIR writes it into the listing.  No DOS
// name can stand in their columns: each has a blank inside its first 8 or a
// letter in column 8.  Every other line of DIR's own words begins with a
// blank.  characters: the line without its line end.
bool is_dir_words(std::string_view characters);

// The bytes that may begin one of DIR's own words in column 0.
constexpr std::string_view dir_words_first_bytes = "DFST";
// And the first four bytes of each: a line that begins otherwise is none
// of them.
constexpr std::array<std::string_view, 4> dir_words_fronts = {"Dire", "File", "Syst", "Tota"};
static_assert([] {
    for (std::size_t i = 0; i < dir_words_fronts.size(); ++i)
        if (dir_words_fronts[i].size() != 4 || dir_words_fronts[i][0] != dir_words_first_bytes[i])
            return false;
    return dir_words_fronts.size() == dir_words_first_bytes.size();
}());

// Whether an entry is a directory's: the first word behind its key is
// <DIR>, where DIR shows a file's size, in every layout.
bool is_directory_entry(std::string_view characters);

// What an entry's key says of its file: the name and the extension, and
// the extension as a command writes it.
struct name_parts {
    std::string_view name;
    std::string_view extension;
    std::string_view written_extension;
    // a to z are only how the listing shows names, in a case DOS's lookup
    // does not see: 4DOS's.
    bool display_case;
    char column_8;   // not a blank where the name is longer than DOS allows
};

// The parts of key, which must outlive them.  shown_by_4dos: the listing's
// count is 4DOS's, so that its letters a to z are only how it shows names,
// in DIR's layout too (DIR /J).
name_parts parts_of(const entry_key& key, bool shown_by_4dos);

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
    std::array<entry_key, 2> dir_layout;   // matched as they stand, or in any case in 4DOS's DIR /J
    std::array<entry_key, 2> dotted;       // upper-cased: matched whatever the case
    // The bytes that begin a line that may be no ordinary entry: a blank or
    // a control byte (headers, DIR's count, empty lines), the dot (the "."
    // and ".." entries), the first byte of DIR's own words in column 0,
    // and the first byte of any of the keys above, in both cases.  A line
    // that begins with another byte is an entry, and so is most of those
    // that begin with one of the letters (front_begins_ordinary_entry).
    std::array<bool, 256> special_first_bytes;
    // The first four bytes of each key above, each with its 0x20 bit set,
    // which makes a letter's two cases one: a line whose first four
    // bytes, so changed, are none of these is no listing file's own entry
    // in any case.
    std::array<std::uint32_t, 4> folded_fronts;
};

own_entries own_entries_of(std::string_view olist_name, std::string_view nlist_name);

// Whether key (12 bytes) is that of a listing file's own entry.
// shown_by_4dos: as for parts_of.
bool is_own_entry(const own_entries& own, const char* key, bool shown_by_4dos);

// Whether a line that begins with this byte is surely an entry, and no
// listing file's own: what lets the walk's common path take it as one.
inline bool begins_ordinary_entry(const own_entries& own, char first) {
    return !own.special_first_bytes[static_cast<unsigned char>(first)];
}

// Whether a line of 12 characters or more that begins with a letter that
// begins_ordinary_entry leaves out is an entry all the same, and no listing
// file's own: its first four bytes are those of none of DIR's own words,
// nor of a listing file's own entry in any case.  Most entries that begin
// with those letters are told so by their first four bytes.
inline bool front_begins_ordinary_entry(const own_entries& own, const char* line) {
    using key_detail::front_word;
    if (static_cast<unsigned char>(line[0]) <= ' ' || line[0] == '.')
        return false;
    const auto front = key_detail::load<std::uint32_t>(line);
    const std::uint32_t folded = front | 0x20202020;
    const auto& own_fronts = own.folded_fronts;
    // Written out, as the compiler keeps a loop over them.
    static_assert(dir_words_fronts.size() == 4 && std::tuple_size_v<decltype(own_entries::folded_fronts)> == 4);
    return front != front_word(dir_words_fronts[0]) && front != front_word(dir_words_fronts[1]) &&
           front != front_word(dir_words_fronts[2]) && front != front_word(dir_words_fronts[3]) &&
           folded != own_fronts[0] && folded != own_fronts[1] && folded != own_fronts[2] && folded != own_fronts[3];
}
