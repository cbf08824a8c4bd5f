#include "listing_reader.h"

#include <algorithm>
#include <cstring>

namespace {

// Most keys differ in their first byte, which is looked at first.
bool same_key(const entry_key& a, const entry_key& b) {
    return a[0] == b[0] && std::memcmp(a.data(), b.data(), key_size) == 0;
}

// Headers, the closing count and empty lines begin with a blank or a
// control byte; bytes of 0x80 and above are letters of the code page.
inline bool is_entry(const listing& l, std::string_view characters, const entry_key& key) {
    if (characters.empty())
        return false;
    auto first = static_cast<unsigned char>(characters[0]);
    return first > ' ' && first != '.' && !same_key(key, l.olist_entry) && !same_key(key, l.nlist_entry);
}

bool is_odd(std::size_t characters, bool lone_cr_behind) {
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

entry_key key_of(std::string_view characters) {
    entry_key key;
    if (characters.size() >= key_size) {
        std::memcpy(key.data(), characters.data(), key_size);
    } else {
        key.fill(' ');
        std::memcpy(key.data(), characters.data(), characters.size());
    }
    return key;
}

void open_listing(listing& l, const text_input& text, const entry_key& olist_entry,
                  const entry_key& nlist_entry) {
    // Zero bytes sort in front of every entry, each of which begins with a
    // byte above the blank: the first entry is in order behind them.
    l = {text, olist_entry, nlist_entry, {}, 0, {}, {}};
}

bool next_entry(listing& l, entry_line& line) {
    for (;;) {
        text_line read = read_text_line(l.text, line.text.data(), line.text.size());
        if (read.length == 0)
            return false;
        if (is_odd(read.characters, read.lone_cr_behind))
            l.faults |= listing_odd_lines;
        line.length = read.length;
        std::string_view characters(line.text.data(), read.length);
        if (characters.back() == '\n')
            characters.remove_suffix(1);
        line.key = key_of(characters);
        if (is_entry(l, characters, line.key)) {
            take_entry(l, line.key, sorts_behind_last(l, line.key));
            return true;
        }
    }
}

void skip_common_lines(listing& a, listing& b) {
    // The walk skips only where both have just taken entries of one key, or
    // none yet: from there on both take the same entries, so one order
    // check serves both, on the last key kept here until the end.  A fault
    // new to either stops the skip behind the line that finds it, for the
    // walk to note in its place.
    const unsigned known = a.faults & b.faults;
    entry_key last_key = a.last_key;
    unsigned found = 0;
    common_text common = find_common_text(a.text, b.text);
    common_line line;
    while ((found & ~known) == 0 && next_common_line(common, entry_line_size, line)) {
        if (is_odd(line.characters.size(), line.lone_cr_behind))
            found |= listing_odd_lines;
        entry_key key = key_of(line.characters);
        if (!is_entry(a, line.characters, key))
            continue;
        if (compare_keys(key, last_key) <= 0) {
            found |= listing_unsorted;
            for (listing* l : {&a, &b}) {
                l->last_key = last_key;
                take_entry(*l, key, false);
            }
        }
        last_key = key;
    }
    pass_over_common_lines(a.text, b.text, common);
    for (listing* l : {&a, &b}) {
        l->faults |= found & listing_odd_lines;
        l->last_key = last_key;
    }
}
