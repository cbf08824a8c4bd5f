// The entries of a sorted DOS directory listing, one at a time.
//
// A listing is DIR's output sorted: besides one line for each file it holds
// header lines, a closing count, empty lines, the "." and ".." entries and
// often the entries of the listing files themselves.  The reader passes
// over all of these, hands out the rest, and checks as it goes that the
// listing is one that can be compared.
#pragma once

#include "dir_count.h"
#include "dir_layout.h"
#include "dir_tree.h"
#include "text_stream.h"

#include <array>
#include <cstddef>
#include <string_view>

// An entry line holds the first 79 characters of a line, its newline among
// them if it fits, and a NUL.
constexpr std::size_t entry_line_size = 80;
// What the reader keeps of a line's characters, its line end not counted.
constexpr std::size_t kept_characters = entry_line_size - 1;

// No DIR writes a longer line, nor a lone CR in what an entry line leaves out.
constexpr std::size_t longest_dir_line = 1024;

struct entry_line {
    std::array<char, entry_line_size> text;
    std::size_t length;   // of text, its newline included where kept
    entry_key key;
    // No entry but the start of a folder below a tree's top, in front of
    // its entries: its key is zero bytes, and its text is no entry's.
    bool folder_start;
};

// The characters an entry line holds of its line, without its newline.
inline std::string_view kept_characters_of(const entry_line& line) {
    std::string_view kept(line.text.data(), line.length);
    if (!kept.empty() && kept.back() == '\n')
        kept.remove_suffix(1);
    return kept;
}

// What a line of a listing is to the reader.
enum class line_kind {
    entry,         // a file's entry, which takes part in the comparison
    passed_over,   // an entry DIR counts that takes no part: ".", "..", a listing file's own
    other,         // a header, DIR's words, DIR's count, an empty line, an entry with no short name
    tree_mark,     // a folder's header, or the line that begins the totals of a tree (dir_tree.h)
};

// One line as the reader and the skip both see it.
struct classified_line {
    line_kind kind;
    entry_key key;
    bool from_dir;   // a DIR may have written it
};

// The one step for a line, for next_entry and the skip alike.  kept: the
// first kept_characters of the line at most, its line end not among them;
// characters: how many the whole line has; lone_cr_behind: a CR that ends
// no line stands behind the kept ones.  shown_by_4dos: the count read so
// far is 4DOS's (dir_tally).  Inline: the skip asks it of every line that
// its common path does not take.
inline classified_line classify_line(const own_entries& own, bool shown_by_4dos, std::string_view kept,
                                     std::size_t characters, bool lone_cr_behind) {
    classified_line line{line_kind::entry, key_of(kept), characters <= longest_dir_line && !lone_cr_behind};
    // Headers, the closing count and empty lines begin with a blank or a
    // control byte; bytes of 0x80 and above are letters of the code page.
    const char first = kept.empty() ? '\0' : kept[0];
    if (begins_ordinary_entry(own, first))
        return line;
    if (static_cast<unsigned char>(first) <= ' ' || is_dir_words(kept)) {
        std::string_view path;
        line.kind = is_folder_header(kept, path) || is_totals_line(kept) ? line_kind::tree_mark : line_kind::other;
    }
    else if (first == '.' || is_own_entry(own, line.key.data(), shown_by_4dos))
        line.kind = line_kind::passed_over;
    return line;
}

// Whether the skip's common path may take a line as an ordinary entry,
// which classify_line takes for an entry a DIR may have written: its first
// byte begins one, or its first four bytes where the first is a letter of
// DIR's words or of the listings' own entries, and it has 12 to 79
// characters, bytes_to_lf being 13 to 79 with a CR in front of its LF or
// not, so that its key lies whole in it and nothing of it is passed over,
// where a lone CR would make it a line no DIR writes.  That it sorts behind
// the entry before is the caller's check.
static_assert(kept_characters > key_size, "an entry line keeps a whole key and more");
inline bool is_ordinary_line(const own_entries& own, const char* line, std::size_t bytes_to_lf) {
    // One compare for both bounds: below key_size + 1 the difference wraps.
    // The closer look pays where names begin with any letter (bench/run's
    // pair of 1M entries: 52 instructions a line where 66 without it;
    // bench/dos-ticks: GORBELAT.COM 38 ticks where 56), and costs nothing
    // where none begins so, as long as the compiler is told that most
    // lines do not need it: else it lays the loop out with one jump more
    // for every line.
    return bytes_to_lf - (key_size + 1) < kept_characters - key_size &&
           (__builtin_expect(begins_ordinary_entry(own, line[0]), 1) || front_begins_ordinary_entry(own, line));
}

// What can be wrong with a listing as a whole.
enum listing_fault : unsigned {
    listing_unsorted = 1,   // an entry that does not sort behind the one before it
    listing_lines_not_from_dir = 2,  // a line that no DIR writes
    listing_not_whole = 4,  // no line at all, cut off, or short of DIR's count
    // several folders, not in the order of a sort folder by folder
    listing_not_by_folder = 8,
};

// What a listing that is not whole lacks.
enum class missing_part {
    none,
    every_line,   // it holds no line at all
    line_end,     // its last line has none: the listing is cut off
    entries,      // it holds fewer entries than DIR counted
};

// What a listing of a tree tells as it is read.  A listing with one folder
// header or none is a plain listing, read as one folder, the top; at each
// further header a folder below the top begins.  A tree sorted folder by
// folder (lsort -t) lists the top first, each folder whole behind its
// header, the folders in the order of their paths, and the totals last.
struct folder_state {
    unsigned long headers;   // folder headers read
    std::array<char, longest_folder_path> top;   // the first header's path
    std::size_t top_length;
    // The folder being read: its path below the top, and its order key.
    std::array<char, longest_folder_path> path;
    std::size_t path_length;
    std::array<char, folder_order_key_size> order;
    std::size_t order_length;
    bool folder_has_lines;      // a line of the folder, behind its header, has been read
    // The tally at the folder's start, so that its count is its own.
    unsigned long listed_at;
    unsigned long counted_at;
    bool in_totals;             // behind a line that begins totals, up to the next header
    bool totals_for_top;        // and those totals are the whole tree's
    bool have_totals;           // such totals were read
    unsigned long totals_counted;
    bool outside_folders;       // in front of the first header, or in totals
    bool entry_outside;         // an entry was read there
};

inline std::string_view folder_path_of(const folder_state& tree) {
    return {tree.path.data(), tree.path_length};
}

// The tree's top as its first header shows it ("C:\WORK", "c:\work", "C:").
inline std::string_view top_path_of(const folder_state& tree) {
    return {tree.top.data(), tree.top_length};
}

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
    dir_tally shortfall;           // where entries are missing: how many listed of how many counted
    folder_state tree;
};

int compare_other_folders(const folder_state& x, const folder_state& y);

// Orders the folders that a and b are reading by their paths below each
// listing's top: negative, zero or positive.  Inline: the walk asks it of
// every entry, which in a plain listing is the top's.
inline int compare_folders(const listing& a, const listing& b) {
    // The top's key is one byte, below the first of every other.
    if (a.tree.order_length == 1 && b.tree.order_length == 1)
        return 0;
    return compare_other_folders(a.tree, b.tree);
}

// Opens the listing read from source through block, of block_size bytes,
// at least entry_line_size of them.  own must outlive the listing.
void open_listing(listing& l, byte_source source, char* block, std::size_t block_size, const own_entries& own);
// Opens the listing whose text lies whole in memory.
void open_listing(listing& l, std::string_view text, const own_entries& own);

// Reads the next entry of l into line, or the start of a folder below a
// tree's top.  Returns false, and leaves line alone, once the listing has
// no entries left or a read has failed.  At the listing's end it checks
// that the listing is whole.
bool next_entry(listing& l, entry_line& line);

// Passes over the lines at the fronts of a and b that both hold alike, as
// far as both have them in memory, or up to and including the first that
// finds a fault new to either, and short of a folder's header or totals,
// and of every line behind a tree's totals: checked as next_entry checks them, they are
// equal entries or lines both pass over, and the walk writes nothing for
// them.  Precondition: a and b share their own entries and have just taken
// entries of one key, or none yet (their last keys are equal), so that one
// order check serves both.
void skip_common_lines(listing& a, listing& b);
