#include "listing_reader.h"

#include <algorithm>
#include <cstring>

namespace {

// Headers, the closing count and empty lines begin with a blank or a
// control byte; bytes of 0x80 and above are letters of the code page.
bool is_entry(const listing& l, std::string_view characters, const entry_key& key) {
    if (characters.empty())
        return false;
    auto first = static_cast<unsigned char>(characters[0]);
    return first > ' ' && first != '.' && key != l.olist_entry && key != l.nlist_entry;
}

bool is_odd(std::size_t characters, bool lone_cr_behind) {
    return characters > longest_dir_line || lone_cr_behind;
}

void check_order(listing& l, const entry_key& key) {
    if (l.any_entry && std::memcmp(key.data(), l.last_key.data(), key_size) <= 0 &&
        !(l.faults & listing_unsorted)) {
        l.faults |= listing_unsorted;
        l.unsorted_entry = key;
        l.unsorted_after = l.last_key;
    }
    l.last_key = key;
    l.any_entry = true;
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
    key.fill(' ');
    std::copy_n(characters.begin(), std::min(characters.size(), key_size), key.begin());
    return key;
}

void open_listing(listing& l, const text_input& text, const entry_key& olist_entry,
                  const entry_key& nlist_entry) {
    l = {text, olist_entry, nlist_entry, {}, false, 0, {}, {}};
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
            check_order(l, line.key);
            return true;
        }
    }
}

void skip_common_lines(listing& a, listing& b) {
    common_line line;
    // Stops behind a line that finds a fault, which the walk then notes in
    // its place.
    const unsigned a_faults = a.faults;
    const unsigned b_faults = b.faults;
    while (a.faults == a_faults && b.faults == b_faults && skip_common_line(a.text, b.text, entry_line_size, line)) {
        if (is_odd(line.characters.size(), line.lone_cr_behind)) {
            a.faults |= listing_odd_lines;
            b.faults |= listing_odd_lines;
        }
        entry_key key = key_of(line.characters);
        // Both hold the entry, so both check its order.
        if (is_entry(a, line.characters, key)) {
            check_order(a, key);
            check_order(b, key);
        }
    }
}
