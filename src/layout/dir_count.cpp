#include "dir_count.h"

#include "dir_layout.h"

#include <algorithm>

namespace {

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
