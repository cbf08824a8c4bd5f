#include "dir_tree.h"

#include "dir_layout.h"

#include <algorithm>

using namespace std::string_view_literals;

namespace {

std::string_view without_leading_blanks(std::string_view text) {
    text.remove_prefix(std::min(text.find_first_not_of(' '), text.size()));
    return text;
}

// The path behind a header's or a total's words: behind one blank or two
// (4DOS, MS-DOS 4.00, DR-DOS), without a file pattern, "\." or a closing "\".
bool path_behind_words(std::string_view characters, std::string_view& path) {
    if (characters.starts_with(' '))
        characters.remove_prefix(1);
    while (!characters.empty() && characters.back() == ' ')
        characters.remove_suffix(1);
    if (characters.empty() || characters.front() == ' ')
        return false;
    // 4DOS's file pattern, DOSBox's "\.", DOSBox-X's closing "\".
    std::size_t last = characters.rfind('\\');
    if (last != std::string_view::npos) {
        std::string_view tail(characters.data() + last + 1, characters.size() - last - 1);
        if (tail == "."sv || tail.find_first_of("*?") != std::string_view::npos || tail.empty())
            characters = {characters.data(), last};
    }
    if (characters.empty())
        return false;
    path = characters;
    return true;
}

} // namespace

bool is_folder_header(std::string_view characters, std::string_view& path) {
    constexpr std::string_view words = "Directory of "sv;
    // In column 0 (FreeCOM, DOSBox) or behind one blank.
    if (characters.starts_with(' '))
        characters.remove_prefix(1);
    if (!characters.starts_with(words))
        return false;
    characters.remove_prefix(words.size());
    return path_behind_words(characters, path);
}

bool is_totals_line(std::string_view characters, std::string_view& path) {
    constexpr std::string_view subtree_words = "Total for:"sv;
    std::string_view words = without_leading_blanks(characters);
    path = {};
    if (words == "Total files listed:"sv)
        return true;
    if (!words.starts_with(subtree_words))
        return false;
    words.remove_prefix(subtree_words.size());
    // 4DOS writes two blanks behind the words.
    path_behind_words(without_leading_blanks(words), path);
    return true;
}

bool is_totals_line(std::string_view characters) {
    std::string_view path;
    return is_totals_line(characters, path);
}

bool path_below(std::string_view top, std::string_view path, std::string_view& below) {
    if (path.size() < top.size() || !same_letters({path.data(), top.size()}, top))
        return false;
    path.remove_prefix(top.size());
    if (!path.empty()) {
        if (path.front() != '\\' || path.size() == 1)
            return false;
        path.remove_prefix(1);
    }
    below = path;
    return true;
}

std::size_t folder_order_key(std::string_view below, char* key) {
    constexpr char part_end = '\x02';
    constexpr char path_end = '\x01';
    std::size_t length = std::min(below.size(), longest_folder_path);
    for (std::size_t i = 0; i < length; ++i) {
        char c = below[i];
        // A control byte, which no folder's name holds, stays above the
        // two bytes that part and end the key.
        key[i] = c == '\\' ? part_end : static_cast<unsigned char>(c) <= 0x02 ? '\x03' : ascii_upper(c);
    }
    key[length] = path_end;
    return length + 1;
}
