#include "listing_reader.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

// upper: upper-cased already.
bool same_key_in_any_case(const char* key, const entry_key& upper) {
    for (std::size_t i = 0; i < key_size; ++i)
        if (ascii_upper(key[i]) != upper[i])
            return false;
    return true;
}

bool is_not_from_dir(std::size_t characters, bool lone_cr_behind) {
    return characters > longest_dir_line || lone_cr_behind;
}

bool sorts_behind_last(const listing& l, const entry_key& key) {
    return compare_keys(key, l.last_key) > 0;
}

void take_entry(listing& l, const entry_key& key, bool in_order) {
    if (!in_order && !(l.faults & listing_unsorted)) {
        l.faults |= listing_unsorted;
        l.unsorted_entry = key;
        l.unsorted_after = l.last_key;
    }
    l.last_key = key;
}

// The part of a line that an entry line keeps, so that the skip, which sees
// whole lines, and the reader tally the same text.
std::string_view kept_part(std::string_view characters) {
    return {characters.data(), std::min(characters.size(), entry_line_size - 1)};
}

// Counts a line for DIR's count: kept, the part of it an entry line keeps.
// True where it is an entry, which takes part in the comparison.
bool tally_line(dir_tally& tally, line_kind kind, std::string_view kept) {
    if (kind == line_kind::other) {
        tally_other_line(tally, kept);
        return false;
    }
    ++tally.listed;
    return kind == line_kind::entry;
}

// Called again at the end, it finds the same.
void check_whole(listing& l) {
    if (l.text.error != 0)
        return;
    l.missing = !l.any_line                       ? missing_part::every_line
                : l.cut_off                       ? missing_part::line_end
                : l.tally.listed < l.tally.counted ? missing_part::entries
                                                  : missing_part::none;
    if (l.missing != missing_part::none)
        l.faults |= listing_not_whole;
}

// ---- DIR's closing count ----

// The next word of rest, words being parted by blanks; empty at the end.
std::string_view next_word(std::string_view& rest) {
    std::size_t start = std::min(rest.find_first_not_of(' '), rest.size());
    rest.remove_prefix(start);
    std::size_t end = std::min(rest.find(' '), rest.size());
    std::string_view word(rest.data(), end);
    rest.remove_prefix(end);
    return word;
}

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

// Digits, which "," or "." may group.  No directory holds a hundred million
// entries: a larger number is held at that, so that no sum of the numbers
// on one line can overflow.
constexpr unsigned long count_limit = 100'000'000;

bool read_number(std::string_view word, unsigned long& value) {
    if (word.empty() || !is_digit(word.front()) || !is_digit(word.back()))
        return false;
    value = 0;
    for (char c : word) {
        if (is_digit(c))
            value = std::min(value * 10 + static_cast<unsigned long>(c - '0'), count_limit);
        else if (c != ',' && c != '.')
            return false;
    }
    return true;
}

// The words behind a count: "File(s)" (MS-DOS, DOSBox, DR-DOS), "file(s)"
// and "dir(s)" (FreeDOS, Windows 9x), "files and dirs" (4DOS).
bool is_count_word(std::string_view word) {
    for (std::string_view counted : {"file(s)", "dir(s)", "files", "file", "dirs", "dir"})
        if (same_letters(word, counted))
            return true;
    return false;
}

// "05-01-96", "16-03-1996", "1.2.96".
bool is_date(std::string_view word) {
    int parts = 1;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (is_digit(word[i]))
            continue;
        if ((word[i] != '-' && word[i] != '/' && word[i] != '.') || i == 0 || !is_digit(word[i - 1]))
            return false;
        ++parts;
    }
    return parts == 3 && is_digit(word.back());
}

bool begins_blank_key(std::string_view characters) {
    return characters.size() > key_size &&
           std::string_view(characters.data(), key_size).find_first_not_of(' ') == std::string_view::npos;
}

} // namespace

entry_key own_entry_key(std::string_view file_name) {
    entry_key key;
    key.fill(' ');
    if (file_name.find_first_of("/\\:") != std::string_view::npos)
        return key;
    std::size_t dot = std::min(file_name.find('.'), file_name.size());
    std::string_view base(file_name.data(), dot);
    std::copy_n(base.begin(), std::min<std::size_t>(base.size(), 8), key.begin());
    if (dot < file_name.size()) {
        std::string_view extension(file_name.data() + dot + 1, file_name.size() - dot - 1);
        std::copy_n(extension.begin(), std::min<std::size_t>(extension.size(), 3), key.begin() + 9);
    }
    std::transform(key.begin(), key.end(), key.begin(), ascii_upper);
    return key;
}

entry_key own_dotted_entry_key(std::string_view file_name) {
    // From the DIR layout's key, so that both cut the name alike.
    entry_key dir_key = own_entry_key(file_name);
    auto name_end = std::find(dir_key.begin(), dir_key.begin() + 8, ' ');
    auto extension_end = std::find(dir_key.begin() + 9, dir_key.end(), ' ');
    entry_key key;
    key.fill(' ');
    auto at = std::copy(dir_key.begin(), name_end, key.begin());
    if (extension_end != dir_key.begin() + 9) {
        *at++ = '.';
        std::copy(dir_key.begin() + 9, extension_end, at);
    }
    return key;
}

own_entries own_entries_of(std::string_view olist_name, std::string_view nlist_name) {
    own_entries own{{own_entry_key(olist_name), own_entry_key(nlist_name)},
                    {own_dotted_entry_key(olist_name), own_dotted_entry_key(nlist_name)},
                    {}};
    auto& special = own.special_first_bytes;
    for (unsigned byte = 0; byte <= ' '; ++byte)
        special[byte] = true;
    special['.'] = true;
    for (const entry_key& key : own.dir_layout)
        special[static_cast<unsigned char>(key[0])] = true;
    for (const entry_key& key : own.dotted) {
        special[static_cast<unsigned char>(key[0])] = true;
        if (key[0] >= 'A' && key[0] <= 'Z')
            special[static_cast<unsigned char>(key[0] - 'A' + 'a')] = true;
    }
    return own;
}

bool is_own_entry(const own_entries& own, const char* key) {
    for (const entry_key& own_key : own.dir_layout)
        if (std::memcmp(key, own_key.data(), key_size) == 0)
            return true;
    for (const entry_key& own_key : own.dotted)
        if (same_key_in_any_case(key, own_key))
            return true;
    return false;
}

entry_key key_of(std::string_view characters) {
    entry_key key;
    if (characters.size() >= key_size) {
        __builtin_memcpy(key.data(), characters.data(), key_size);
    } else {
        key.fill(' ');
        std::memcpy(key.data(), characters.data(), characters.size());
    }
    return key;
}

void tally_other_line(dir_tally& tally, std::string_view characters) {
    std::string_view rest = characters;
    std::string_view first = next_word(rest);
    std::string_view second = next_word(rest);
    unsigned long number;
    bool first_is_number = read_number(first, number);
    if (begins_blank_key(characters) && (first == "<DIR>" || first_is_number) && is_date(second)) {
        ++tally.listed;
        return;
    }
    // A count line begins with a number: the count itself, or 4DOS's bytes.
    if (!first_is_number)
        return;
    if (same_letters(second, "bytes") && next_word(rest) == "in")
        tally.counted_by_4dos = true;
    rest = characters;
    bool behind_number = false;
    for (std::string_view word = next_word(rest); !word.empty(); word = next_word(rest)) {
        if (behind_number && is_count_word(word))
            tally.counted += number;
        behind_number = read_number(word, number);
    }
}

namespace {

void start_listing(listing& l, const own_entries& own) {
    // Zero bytes sort in front of every entry, each of which begins with a
    // byte above the blank: the first entry is in order behind them.
    l.own = &own;
    l.last_key = {};
    l.faults = 0;
    l.any_line = false;
    l.cut_off = false;
    l.tally = {};
    l.missing = missing_part::none;
}

} // namespace

void open_listing(listing& l, byte_source source, char* block, std::size_t block_size, const own_entries& own) {
    assert(block_size >= entry_line_size);
    open_text_input(l.text, source, block, block_size);
    start_listing(l, own);
}

void open_listing(listing& l, std::string_view text, const own_entries& own) {
    open_text_memory(l.text, text);
    start_listing(l, own);
}

bool next_entry(listing& l, entry_line& line) {
    for (;;) {
        text_line read = read_text_line(l.text, line.text.data(), line.text.size());
        if (read.length == 0) {
            check_whole(l);
            return false;
        }
        l.any_line = true;
        // Any line without its line end is the last.
        l.cut_off = !read.has_line_end;
        if (is_not_from_dir(read.characters, read.lone_cr_behind))
            l.faults |= listing_lines_not_from_dir;
        line.length = read.length;
        std::string_view characters(line.text.data(), read.length);
        if (characters.back() == '\n')
            characters.remove_suffix(1);
        line.key = key_of(characters);
        if (tally_line(l.tally, kind_of_line(*l.own, characters, line.key.data()), characters)) {
            take_entry(l, line.key, sorts_behind_last(l, line.key));
            return true;
        }
    }
}

namespace {

// Where pass_over_ordinary_entries stopped: the first line it did not take,
// the key of the last entry it took, and how many it took.
struct ordinary_entries {
    const char* next;
    const char* last_key;
    unsigned long count;
};

// Passes over the lines from next on that are entries in order, of 13 to 79
// bytes in front of their LF, up to the first other line, or the first
// whose LF lies behind end.  Such lines are most lines of a pair of
// listings: this is the path that costs, kept to what they need, in a
// function of its own that the compiler gives registers enough for all it
// holds.  last_key: the key of the entry before, where it stands.
[[gnu::noinline]] ordinary_entries pass_over_ordinary_entries(const char* next, const char* end,
                                                              const bool* special_first_bytes, const char* last_key) {
    unsigned long count = 0;
    std::size_t length = 0;   // in front of the last line's LF
    for (;;) {
        auto rest = static_cast<std::size_t>(end - next);
        const char* lf;
        if (checks_line_ends && length >= 16 && length < rest && line_ends_at(next, length)) {
            lf = next + length;
        } else {
            lf = find_lf(next, rest);
            if (lf == nullptr)
                break;
        }
        auto first = static_cast<unsigned char>(*next);
        // With a CR in front of its LF or not, such a line has 12 to 79
        // characters: its key lies whole in it, and nothing of it is passed
        // over, where a lone CR would make it a line no DIR writes.
        if (static_cast<std::size_t>(lf - next) - (key_size + 1) >= entry_line_size - (key_size + 1) ||
            special_first_bytes[first] || compare_keys(next, last_key) <= 0)
            break;
        last_key = next;
        ++count;
        length = static_cast<std::size_t>(lf - next);
        next = lf + 1;
    }
    return {next, last_key, count};
}

} // namespace

void skip_common_lines(listing& a, listing& b) {
    // From here on both take the same entries, so one order check serves
    // both, on the last key kept here until the end.  A fault new to either
    // stops the skip behind the line that finds it, for the walk to note in
    // its place.
    assert(a.own == b.own && compare_keys(a.last_key, b.last_key) == 0);
    const unsigned known = a.faults & b.faults;
    const own_entries& own = *a.own;
    // The last entry's key, where it stands: in the text, which stays in
    // place until the skip ends, or in a key of its own.
    const char* last_key = a.last_key.data();
    // A line shorter than a key is read with blanks behind it, into the one
    // of two keys that does not hold the last entry's.
    std::array<entry_key, 2> short_keys;
    unsigned found = 0;
    dir_tally shared;
    common_text common = find_common_text(a.text, b.text);
    const char* next = common.front;
    const char* const end = common.front + common.alike;
    while ((found & ~known) == 0) {
        ordinary_entries passed = pass_over_ordinary_entries(next, end, own.special_first_bytes.data(), last_key);
        next = passed.next;
        last_key = passed.last_key;
        shared.listed += passed.count;
        // Every other line, by the rule that the reader follows.
        common.handed_out = static_cast<std::size_t>(next - common.front);
        common_line line;
        if (!next_common_line(common, entry_line_size, line))
            break;
        next = common.front + common.handed_out;
        if (is_not_from_dir(line.characters.size(), line.lone_cr_behind))
            found |= listing_lines_not_from_dir;
        const char* key = line.characters.data();
        if (line.characters.size() < key_size) {
            entry_key& padded = last_key == short_keys[0].data() ? short_keys[1] : short_keys[0];
            padded = key_of(line.characters);
            key = padded.data();
        }
        if (!tally_line(shared, kind_of_line(own, line.characters, key), kept_part(line.characters)))
            continue;
        if (compare_keys(key, last_key) <= 0) {
            found |= listing_unsorted;
            // Copied first: last_key may be a's own.
            entry_key unsorted;
            entry_key after;
            std::memcpy(unsorted.data(), key, key_size);
            std::memcpy(after.data(), last_key, key_size);
            for (listing* l : {&a, &b}) {
                l->last_key = after;
                take_entry(*l, unsorted, false);
            }
        }
        last_key = key;
    }
    common.handed_out = static_cast<std::size_t>(next - common.front);
    entry_key kept_last_key;
    std::memcpy(kept_last_key.data(), last_key, key_size);
    pass_over_common_lines(a.text, b.text, common);
    for (listing* l : {&a, &b}) {
        l->faults |= found & listing_lines_not_from_dir;
        l->last_key = kept_last_key;
        l->tally.listed += shared.listed;
        l->tally.counted += shared.counted;
        l->tally.counted_by_4dos |= shared.counted_by_4dos;
        l->any_line |= common.handed_out > 0;
    }
}
