#include "listing_reader.h"

#include <algorithm>

entry_key olist_key;
entry_key nlist_key;

void make_name_key(entry_key& key, std::string_view file_name) {
    key.fill(' ');
    if (file_name.find_first_of("/:") == std::string_view::npos) {
        std::size_t dot = file_name.find('.');
        std::string_view base = file_name.substr(0, dot);
        std::copy_n(base.begin(), std::min(base.size(), key_size), key.begin());
        if (dot != std::string_view::npos) {
            // Copied second: over the tail of a base of ten or more characters.
            std::string_view extension = file_name.substr(dot + 1);
            std::copy_n(extension.begin(), std::min(extension.size(), key_size - 9),
                        key.begin() + 9);
        }
    }
    for (char& c : key)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
}

bool next_entry(text_input& listing, entry_line& line) {
    for (;;) {
        std::size_t length = read_text_line(listing, line.text.data(), line.text.size());
        if (length == 0)
            return false;
        line.length = length;
        // Headers, the closing count and empty lines begin with a blank or a
        // control byte; bytes of 0x80 and above are letters of the code page.
        auto first = static_cast<unsigned char>(line.text[0]);
        if (first <= ' ' || first == '.')
            continue;
        entry_key key = key_of(line);
        if (key == olist_key || key == nlist_key)
            continue;
        return true;
    }
}
