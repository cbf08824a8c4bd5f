/*
 * Turns the first 12 columns of a listing line into a key, splits a key into name and extension,
 * and recognises lines that are DIR's words, directories or the listing files' own entries.
 * own_entries_of prepares, from the two file names, the upper-cased keys that is_own_entry
 * compares, along with a byte table and folded first words that let a caller rule out most lines
 * without that comparison. Keys are padded with blanks throughout, so they compare over their full
 * width.
 */
#include "dir_layout.h"

#include <cstring>

using namespace std::string_view_literals;

namespace {

// Columns 0 to 7 hold the name, 9 to 11 the extension; column 8 is a blank.
constexpr std::size_t name_width = 8;
constexpr std::size_t extension_column = name_width + 1;

std::string_view without_trailing_blanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// upper: upper-cased already.
bool same_key_in_any_case(const char* key, const entry_key& upper) {
    for (std::size_t i = 0; i < key_size; ++i)
        if (ascii_upper(key[i]) != upper[i])
            return false;
    return true;
}

// 4DOS writes "name.ext" from column 0: 1 to 8 characters, a dot, 1 to 3
// characters and blanks.  DIR's own layout never has a dot behind column 0
// of its name field, and a name without a dot reads alike in both.
bool split_dotted(std::string_view columns, name_parts& parts) {
    // Zero stands for no dot found yet, so a dot in column 0 does not count as a separator: "."
    // and ".." both fail the test below.
    std::size_t dot = 0;
    std::size_t end = 0;
    for (; end < columns.size() && columns[end] != ' '; ++end)
        if (columns[end] == '.' && dot == 0)
            dot = end;
    // With "OLD.LST" dot is 3 and end is 7, within the 5 to 7 allowed for an extension of 1 to 3
    // characters.
    if (dot == 0 || dot > name_width || end < dot + 2 || end > dot + 4)
        return false;
    for (std::size_t blank = end; blank < columns.size(); ++blank)
        if (columns[blank] != ' ')
            return false;
    parts.name = {columns.data(), dot};
    parts.extension = {columns.data() + dot + 1, end - dot - 1};
    parts.written_extension = parts.extension;
    parts.display_case = true;
    // Column 8 may hold the dot or a letter of the extension here, as in "LONGNAME.TXT"; a blank
    // keeps that from passing for an overlong name.
    parts.column_8 = ' ';
    return true;
}

// "File D:\NOPE\*.* not found.": a path between the two.
bool is_missing_folders_words(std::string_view characters) {
    constexpr std::string_view front = "File "sv;
    constexpr std::string_view back = " not found."sv;
    // The length test demands a path of at least one character and keeps the two ends from sharing
    // a blank, as they would in "File not found.".
    return characters.size() > front.size() + back.size() && characters.starts_with(front) &&
           characters.ends_with(back);
}

} // namespace

entry_key key_of(std::string_view characters) {
    entry_key key;
    if (characters.size() >= key_size) {
        __builtin_memcpy(key.data(), characters.data(), key_size);
    } else {
        // A short line leaves columns unwritten, and they must be blanks for the key to equal a
        // padded one.
        key.fill(' ');
        std::memcpy(key.data(), characters.data(), characters.size());
    }
    return key;
}

bool is_dir_words(std::string_view characters) {
    // A quick way out for most lines; it holds only while dir_words_first_bytes has the first
    // letter of every phrase tested below.
    if (characters.empty() || dir_words_first_bytes.find(characters[0]) == std::string_view::npos)
        return false;
    return characters.starts_with("Directory of "sv) || characters == "Total files listed:"sv ||
           characters == "System files exist"sv || characters == "File not found"sv ||
           is_missing_folders_words(characters);
}

bool is_directory_entry(std::string_view characters) {
    if (characters.size() <= key_size || characters[key_size] != ' ')
        return false;
    std::string_view rest = characters;
    rest.remove_prefix(key_size);
    rest.remove_prefix(std::min(rest.find_first_not_of(' '), rest.size()));
    // The word must end after its five characters, so "<DIR>X" is refused.
    return rest.starts_with("<DIR>"sv) && (rest.size() == 5 || rest[5] == ' ');
}

name_parts parts_of(const entry_key& key, bool shown_by_4dos) {
    std::string_view columns(key.data(), key.size());
    name_parts parts;
    // The dotted layout is tried first because it is the stricter: a DIR-layout key such as
    // "README   TXT" has no dot before its first blank and falls through to fixed columns.
    if (split_dotted(columns, parts))
        return parts;
    std::string_view extension_field(columns.data() + extension_column, key_size - extension_column);
    parts.name = without_trailing_blanks({columns.data(), name_width});
    parts.extension = without_trailing_blanks(extension_field);
    // The field as DIR shows it, its filling blanks kept.
    parts.written_extension = extension_field;
    parts.display_case = shown_by_4dos;
    parts.column_8 = key[name_width];
    return parts;
}

entry_key own_entry_key(std::string_view file_name) {
    entry_key key;
    key.fill(' ');
    if (file_name.find_first_of("/\\:") != std::string_view::npos)
        return key;
    // The first dot parts the name, so "notes.old.lst" gives "NOTES    OLD"; without a dot the
    // extension columns stay blank.
    std::size_t dot = std::min(file_name.find('.'), file_name.size());
    std::string_view base(file_name.data(), dot);
    std::copy_n(base.begin(), std::min<std::size_t>(base.size(), name_width), key.begin());
    if (dot < file_name.size()) {
        std::string_view extension(file_name.data() + dot + 1, file_name.size() - dot - 1);
        std::copy_n(extension.begin(), std::min<std::size_t>(extension.size(), key_size - extension_column),
                    key.begin() + extension_column);
    }
    std::transform(key.begin(), key.end(), key.begin(), ascii_upper);
    return key;
}

entry_key own_dotted_entry_key(std::string_view file_name) {
    // From the DIR layout's key, so that both cut the name alike.
    entry_key dir_key = own_entry_key(file_name);
    // Each part ends at its first blank or at the end of its field, so at most 8 + 1 + 3
    // characters are copied, which just fills the key.
    auto name_end = std::find(dir_key.begin(), dir_key.begin() + name_width, ' ');
    auto extension_end = std::find(dir_key.begin() + extension_column, dir_key.end(), ' ');
    entry_key key;
    key.fill(' ');
    auto at = std::copy(dir_key.begin(), name_end, key.begin());
    // No extension, no dot: the key then equals the one in DIR's layout.
    if (extension_end != dir_key.begin() + extension_column) {
        *at++ = '.';
        std::copy(dir_key.begin() + extension_column, extension_end, at);
    }
    return key;
}

own_entries own_entries_of(std::string_view olist_name, std::string_view nlist_name) {
    // The empty braces clear both tables, so a byte is special only if set below.
    own_entries own{{own_entry_key(olist_name), own_entry_key(nlist_name)},
                    {own_dotted_entry_key(olist_name), own_dotted_entry_key(nlist_name)},
                    {},
                    {}};
    auto& special = own.special_first_bytes;
    for (unsigned byte = 0; byte <= ' '; ++byte)
        special[byte] = true;
    special['.'] = true;
    for (char c : dir_words_first_bytes)
        special[static_cast<unsigned char>(c)] = true;
    // Every key is upper-cased; each may stand in lower case too.
    std::size_t front = 0;
    for (const auto* keys : {&own.dir_layout, &own.dotted})
        for (const entry_key& key : *keys) {
            special[static_cast<unsigned char>(key[0])] = true;
            if (key[0] >= 'A' && key[0] <= 'Z')
                special[static_cast<unsigned char>(key[0] - 'A' + 'a')] = true;
            // Setting 0x20 in every byte turns "OLD." into "old.". It can also merge bytes that
            // are not letters, so a match proves nothing, while a mismatch rules the key out.
            own.folded_fronts[front++] = key_detail::load<std::uint32_t>(key.data()) | 0x20202020;
        }
    return own;
}

bool is_own_entry(const own_entries& own, const char* key, bool shown_by_4dos) {
    // Unless 4DOS wrote the listing, case counts in this layout: "old      lst" is not the entry
    // "OLD      LST".
    for (const entry_key& own_key : own.dir_layout)
        if (shown_by_4dos ? same_key_in_any_case(key, own_key) : std::memcmp(key, own_key.data(), key_size) == 0)
            return true;
    // Case is ignored here even without 4DOS's count, since the dotted form already shows the
    // layout. A name without a dot has the same key in both arrays, so it too matches in any case.
    for (const entry_key& own_key : own.dotted)
        if (same_key_in_any_case(key, own_key))
            return true;
    return false;
}
