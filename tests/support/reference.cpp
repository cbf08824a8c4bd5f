#include "reference.h"
#include "reference_lines.h"
#include "reference_tree.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t key_size = 12;           // columns 0..11: name, column 8, extension
constexpr std::size_t entry_text_size = 79;    // what is kept of a line, newline included
constexpr std::size_t longest_dir_line = 1024; // longer lines are odd

bool is_blank(char c) { return c == ' '; }

unsigned char byte_of(char c) { return static_cast<unsigned char>(c); }

char upper_ascii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

std::string upper_ascii(std::string_view text) {
    std::string upper;
    for (char c : text)
        upper += upper_ascii(c);
    return upper;
}

std::string without_trailing_blanks(std::string_view text) {
    while (!text.empty() && is_blank(text.back()))
        text.remove_suffix(1);
    return std::string(text);
}

// -1, 0 or 1 as memcmp compares them: byte for byte, bytes unsigned.
int compare_keys(const std::string& a, const std::string& b) {
    for (std::size_t i = 0; i < key_size; ++i) {
        if (byte_of(a[i]) < byte_of(b[i]))
            return -1;
        if (byte_of(a[i]) > byte_of(b[i]))
            return 1;
    }
    return 0;
}

// ---- Reading a listing as text ----

using text_line = reference_line;

// The line's characters and its newline, cut to what is kept of it.
std::string entry_text(const text_line& line) {
    std::string text = line.characters;
    if (line.ends_in_lf)
        text += '\n';
    if (text.size() > entry_text_size)
        text.resize(entry_text_size);
    return text;
}

// Longer than DIR writes a line, or a lone CR in the part passed over.
bool is_odd(const text_line& line) {
    return line.characters.size() > longest_dir_line ||
           line.characters.find('\r', entry_text_size) != std::string::npos;
}

// Columns 0..11 of the line, blanks behind its end.
std::string key_of(const std::string& characters) {
    std::string key(key_size, ' ');
    for (std::size_t i = 0; i < key_size && i < characters.size(); ++i)
        key[i] = characters[i];
    return key;
}

// ---- Name keys of the listing files ----

std::string name_key(std::string_view file_name) {
    std::string key(key_size, ' ');
    if (file_name.find_first_of("/:\\") != std::string_view::npos)
        return key; // a path: matches no line
    std::size_t dot = file_name.find('.');
    std::string_view name = file_name.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : file_name.substr(dot + 1);
    name = name.substr(0, 8);
    extension = extension.substr(0, 3);
    key.replace(0, name.size(), name);
    key.replace(9, extension.size(), extension);
    return upper_ascii(key);
}

// The same name as 4DOS lists it: name, dot and extension from column 0 on.
std::string dotted_name_key(std::string_view file_name) {
    std::string dir_key = name_key(file_name);
    std::string name = without_trailing_blanks(dir_key.substr(0, 8));
    std::string extension = without_trailing_blanks(dir_key.substr(9, 3));
    std::string key = extension.empty() ? name : name + "." + extension;
    key.resize(key_size, ' ');
    return key;
}

struct own_keys {
    std::vector<std::string> exact;        // DIR's layout, compared as they stand (any case under 4DOS)
    std::vector<std::string> any_case;     // 4DOS's, upper-cased
    bool match(const std::string& key, bool by_4dos) const {
        for (const std::string& k : exact)
            if (key == k || (by_4dos && upper_ascii(key) == k))
                return true;
        for (const std::string& k : any_case)
            if (upper_ascii(key) == k)
                return true;
        return false;
    }
};

// ---- Lines of DIR's own words that stand in column 0 ----

bool begins_with(const std::string& text, const std::string& front) {
    return text.size() >= front.size() && text.compare(0, front.size(), front) == 0;
}

bool ends_with(const std::string& text, const std::string& back) {
    return text.size() >= back.size() && text.compare(text.size() - back.size(), back.size(), back) == 0;
}

// DOSBox's and FreeCOM's folder line, FreeCOM's total under /S, DR-DOS's
// note on system files, a DIR's word that it found nothing.
bool is_dir_message(const std::string& kept) {
    return begins_with(kept, "Directory of ") || kept == "Total files listed:" || kept == "System files exist" ||
           kept == "File not found" ||
           (kept.size() > 16 && begins_with(kept, "File ") && ends_with(kept, " not found."));
}

// <DIR> where a file's size stands: the first word behind the 12 columns.
bool is_folder(const std::string& kept) {
    if (kept.size() < 13 || kept[12] != ' ')
        return false;
    std::size_t word = kept.find_first_not_of(' ', 12);
    if (word == std::string::npos)
        return false;
    std::size_t word_end = kept.find(' ', word);
    return kept.substr(word, word_end == std::string::npos ? std::string::npos : word_end - word) == "<DIR>";
}

// ---- DIR's closing count ----

std::vector<std::string> words_of(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text + " ") {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            words.push_back(word);
            word.clear();
        }
    }
    return words;
}

// Digits grouped by "," or ".", at most 100,000,000.
bool number_of(const std::string& word, unsigned long& value) {
    if (word.empty() || !std::isdigit(byte_of(word.front())) || !std::isdigit(byte_of(word.back())))
        return false;
    std::string digits;
    for (char c : word) {
        if (std::isdigit(byte_of(c)))
            digits += c;
        else if (c != ',' && c != '.')
            return false;
    }
    value = 0;
    for (char d : digits)
        value = std::min<unsigned long>(value * 10 + static_cast<unsigned long>(d - '0'), 100000000ul);
    return true;
}

bool names_what_dir_counts(const std::string& word) {
    std::string upper = upper_ascii(word);
    return upper == "FILE(S)" || upper == "DIR(S)" || upper == "FILES" || upper == "FILE" || upper == "DIRS" ||
           upper == "DIR";
}

// Three numbers joined by "-", "/" or ".".
bool looks_like_date(const std::string& word) {
    std::vector<std::string> parts(1);
    for (char c : word) {
        if (c == '-' || c == '/' || c == '.')
            parts.emplace_back();
        else if (std::isdigit(byte_of(c)))
            parts.back() += c;
        else
            return false;
    }
    if (parts.size() != 3)
        return false;
    for (const std::string& part : parts)
        if (part.empty())
            return false;
    return true;
}

// A Windows 9x entry with a long name and no short one.
bool is_unnamed_entry(const std::string& kept) {
    if (kept.size() <= key_size || kept.substr(0, key_size) != std::string(key_size, ' '))
        return false;
    std::vector<std::string> words = words_of(kept);
    unsigned long size;
    return words.size() >= 2 && (words[0] == "<DIR>" || number_of(words[0], size)) && looks_like_date(words[1]);
}

// The count a line holds: every number in front of a word naming files or
// directories, on a line that begins with a number.
// 4DOS's count: "3,814,391 bytes in 52 files and 4 dirs".
bool is_4dos_count(const std::string& kept) {
    std::vector<std::string> words = words_of(kept);
    unsigned long value;
    return words.size() >= 3 && number_of(words[0], value) && upper_ascii(words[1]) == "BYTES" && words[2] == "in";
}

unsigned long count_on(const std::string& kept) {
    std::vector<std::string> words = words_of(kept);
    unsigned long value;
    if (words.empty() || !number_of(words[0], value))
        return 0;
    unsigned long sum = 0;
    for (std::size_t i = 0; i + 1 < words.size(); ++i)
        if (number_of(words[i], value) && names_what_dir_counts(words[i + 1]))
            sum += value;
    return sum;
}

// ---- Names for COPY and ECHO ----

struct name_fields {
    bool dotted;                 // 4DOS's layout: "name.ext" from column 0
    char column_8;
    std::string name;            // without filling blanks
    std::string extension;       // without filling blanks
    std::string written_extension;
};

// "name.ext": 1 to 8 characters, a dot, 1 to 3 characters, the rest blanks.
bool is_dotted(const std::string& key, std::size_t& dot) {
    dot = key.find('.');
    if (dot == std::string::npos || dot < 1 || dot > 8)
        return false;
    if (key.substr(0, dot).find(' ') != std::string::npos)
        return false;
    std::string after = without_trailing_blanks(key.substr(dot + 1));
    return !after.empty() && after.size() <= 3 && after.find(' ') == std::string::npos;
}

name_fields fields_of(const std::string& key) {
    name_fields f;
    std::size_t dot;
    if (is_dotted(key, dot)) {
        f.dotted = true;
        f.column_8 = ' ';
        f.name = key.substr(0, dot);
        f.extension = without_trailing_blanks(key.substr(dot + 1));
        f.written_extension = f.extension;
        return f;
    }
    f.dotted = false;
    f.column_8 = key[8];
    f.name = without_trailing_blanks(key.substr(0, 8));
    f.extension = without_trailing_blanks(key.substr(9, 3));
    f.written_extension = key.substr(9, 3);
    return f;
}

enum class name_fault { none, length, blank, not_dos_name, command_byte, device, other_case, echo_switch };

bool has_byte_dos_refuses(const std::string& part) {
    for (char c : part)
        if (byte_of(c) < 0x20 || std::string_view("\"*+,/:;<=>?[\\]|.").find(c) != std::string_view::npos)
            return true;
    return false;
}

bool has_command_byte(const std::string& part) { return part.find_first_of("&^`") != std::string::npos; }

bool is_device(const std::string& name) {
    std::string upper = upper_ascii(name);
    for (const char* device : {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONFIG$", "EMMXXXX0", "EMMQXXX0", "XMSXXXX0"})
        if (upper == device)
            return true;
    for (char digit = '1'; digit <= '9'; ++digit)
        if (upper == std::string("COM") + digit || upper == std::string("LPT") + digit)
            return true;
    return false;
}

// The first fault that applies, in this order.
name_fault fault_of(const std::string& key) {
    name_fields f = fields_of(key);
    if (!is_blank(f.column_8))
        return name_fault::length;
    if (f.name.find(' ') != std::string::npos || f.extension.find(' ') != std::string::npos)
        return name_fault::blank;
    if (has_byte_dos_refuses(f.name) || has_byte_dos_refuses(f.extension))
        return name_fault::not_dos_name;
    if (has_command_byte(f.name) || has_command_byte(f.extension) || (!f.name.empty() && f.name[0] == '@'))
        return name_fault::command_byte;
    if (is_device(f.name))
        return name_fault::device;
    return name_fault::none;
}

// Code page 437's lower-case letters, which DOS upper-cases on lookup.
bool is_lower_case(char c, bool dotted) {
    const std::string_view lower = "\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x91\x93\x94\x95\x96\x97\x98"
                                   "\xa0\xa1\xa2\xa3\xa4";
    return (!dotted && c >= 'a' && c <= 'z') || lower.find(c) != std::string_view::npos;
}

// lower_shown: the listing's letters a to z are only how it shows names.
name_fault copy_fault_of(const std::string& key, bool lower_shown) {
    name_fault fault = fault_of(key);
    if (fault != name_fault::none)
        return fault;
    name_fields f = fields_of(key);
    for (char c : f.name + f.extension)
        if (is_lower_case(c, f.dotted || lower_shown))
            return name_fault::other_case;
    return name_fault::none;
}

name_fault echo_fault_of(const std::string& key) {
    name_fault fault = fault_of(key);
    if (fault != name_fault::none)
        return fault;
    name_fields f = fields_of(key);
    std::string upper = upper_ascii(f.name);
    return f.extension.empty() && (upper == "ON" || upper == "OFF") ? name_fault::echo_switch : name_fault::none;
}

const char* reason_of(name_fault fault);

const char* reason_of_lengths(std::size_t line, std::size_t path) {
    if (line + 2 > 127)
        return "a command line longer than DOS reads";
    if (path > 64)
        return "a path longer than DOS's 64 characters";
    return nullptr;
}

const char* reason_of(name_fault fault) {
    switch (fault) {
    case name_fault::length: return "a name longer than 8 characters, which DOS would cut";
    case name_fault::blank: return "a blank inside the name, where a command line would cut it";
    case name_fault::not_dos_name: return "not a DOS file name";
    case name_fault::command_byte: return "a command line takes a byte of it for its own";
    case name_fault::device: return "the name of a device";
    case name_fault::other_case: return "DOS upper-cases it to another name, so no command line can open it as listed";
    case name_fault::echo_switch: return "ECHO would take it for its switch";
    case name_fault::none: break;
    }
    return "";
}

// Every byte outside 0x20..0x7E, and \ and ", as \xHH.
std::string escaped(const std::string& text) {
    std::string shown;
    for (char c : text) {
        if (byte_of(c) < 0x20 || byte_of(c) > 0x7e || c == '\\' || c == '"') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(byte_of(c)));
            shown += hex;
        } else {
            shown += c;
        }
    }
    return shown;
}

// The name as notes show it.
std::string shown_name(const std::string& key) {
    name_fault fault = fault_of(key);
    if (fault == name_fault::length || fault == name_fault::blank)
        return escaped(without_trailing_blanks(key));
    name_fields f = fields_of(key);
    std::string shown = f.name;
    if (!f.extension.empty())
        shown += "." + f.extension;
    return escaped(shown);
}

// The name as a command names it: in DIR's layout the extension with its
// filling blanks, as DIR shows it; each % doubled for the batch file.
std::string written_name(const std::string& key) {
    name_fields f = fields_of(key);
    std::string name = f.name;
    if (!f.extension.empty())
        name += "." + f.written_extension;
    std::string written;
    for (char c : name) {
        written += c;
        if (c == '%')
            written += '%';
    }
    return written;
}

std::string echo_command(const std::string& key) {
    return "ECHO " + written_name(key);
}

std::string copy_command(const std::string& key, std::string_view drive) {
    return "COPY " + written_name(key) + " " + std::string(drive);
}

// ---- A listing: its entries and what reading it meets ----

struct entry {
    std::string key;
    std::string text;  // the entry text
    std::size_t line;  // index of the line it stands on
    bool by_4dos;      // a count line of 4DOS's stands in front of it
    bool folder;       // a directory's entry
    // In a tree: the folder it lies in, below the top ("" for the top), as
    // the header shows it and as the folders are ordered; whether it is no
    // entry but the folder's header, in front of the folder's entries; and
    // the headers read up to it.
    std::string path = "";
    std::vector<std::string> order = {};
    bool folder_start = false;
    unsigned long headers = 0;
};

// The order of folders: part against part, each part's letters a to z
// upper-cased and bytes below 0x03 read as 0x03, the path cut to 80.
std::vector<std::string> folder_order(std::string path) {
    if (path.size() > 80)
        path.resize(80);
    for (char& c : path)
        if (byte_of(c) <= 2)
            c = '\x03';
    if (path.empty())
        return {};
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t slash; (slash = path.find('\\', start)) != std::string::npos; start = slash + 1)
        parts.push_back(upper_ascii(path.substr(start, slash - start)));
    parts.push_back(upper_ascii(path.substr(start)));
    return parts;
}

int compare_orders(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    auto less = [](const std::vector<std::string>& x, const std::vector<std::string>& y) {
        return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(),
                                            [](const std::string& p, const std::string& q) {
                                                return std::lexicographical_compare(
                                                    p.begin(), p.end(), q.begin(), q.end(),
                                                    [](char u, char v) { return byte_of(u) < byte_of(v); });
                                            });
    };
    return less(a, b) ? -1 : less(b, a) ? 1 : 0;
}

struct listing {
    std::string which; // "old" or "new"
    std::vector<entry> entries;
    std::size_t line_count = 0;
    bool has_unsorted = false;
    std::size_t first_unsorted = 0; // index into entries
    std::string order_note;
    bool has_odd = false;
    std::size_t first_odd_line = 0;  // index into the lines
    std::string odd_note;
    std::string not_whole_note;      // empty for a whole listing
    std::size_t not_whole_read = 0;  // the read that finds it
    std::string shape_note;          // a tree not sorted folder by folder
    std::size_t shape_read = 0;
    unsigned long headers = 0;
    std::string top;                 // the first header's path
};

listing read_listing(std::string_view raw, std::string which, const own_keys& own) {
    listing l;
    l.which = std::move(which);
    std::vector<text_line> lines = reference_text_lines(raw);
    l.line_count = lines.size();
    unsigned long listed = 0;
    unsigned long counted = 0;
    bool by_4dos = false;
    // The tree: its top, the folder being read, where its tally began.
    std::string top;
    std::string path;
    std::vector<std::string> order;
    unsigned long listed_at = 0;
    unsigned long counted_at = 0;
    bool folder_has_lines = false;
    bool in_totals = false;
    bool totals_for_top = false;
    bool have_totals = false;
    unsigned long totals = 0;
    bool entry_outside = false;
    auto short_of = [&](unsigned long have, unsigned long want) {
        if (have < want && l.not_whole_note.empty()) {
            l.not_whole_note = "gorbelat: \"" + l.which + "\" directory file is not whole: it holds " +
                               std::to_string(have) + " of the " + std::to_string(want) + " entries that DIR counted";
            l.not_whole_read = l.entries.size();
        }
    };
    auto out_of_shape = [&] {
        if (l.shape_note.empty()) {
            l.shape_note = "gorbelat: \"" + l.which + "\" directory file lists folders that are not sorted folder by "
                           "folder: no command for their files written";
            l.shape_read = l.entries.size();
        }
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const text_line& line = lines[i];
        if (!l.has_odd && is_odd(line)) {
            l.has_odd = true;
            l.first_odd_line = i;
            l.odd_note = "gorbelat: \"" + l.which + "\" directory file has lines that no DIR writes";
        }
        const std::string& characters = line.characters;
        std::string key = key_of(characters);
        // What is kept of the line, without its newline.
        std::string kept = characters.substr(0, entry_text_size);
        bool other = is_dir_message(kept) || characters.empty() || byte_of(characters[0]) <= 0x20;
        if (other) {
            if (auto header = reference_folder_header(kept)) {
                std::string folder = header->substr(0, 80);
                if (++l.headers == 1) {
                    top = folder;
                    l.top = folder;
                    in_totals = false;
                    // Only lines behind the top's header are its own.
                    folder_has_lines = false;
                    continue;
                }
                short_of(listed - listed_at, counted - counted_at);
                bool in_shape = folder_has_lines && !in_totals && !entry_outside;
                std::string below = folder;
                if (auto parts = reference_path_below(top, folder))
                    below = folder.substr(parts->empty() ? folder.size() : top.size() + 1);
                else
                    in_shape = false;
                std::vector<std::string> new_order = folder_order(below);
                if (compare_orders(new_order, order) <= 0)
                    in_shape = false;
                // The header is read as an entry of its folder, ahead of all.
                path = below.substr(0, 80);
                order = new_order;
                if (!in_shape)
                    out_of_shape();
                l.entries.push_back({std::string(key_size, '\0'), "", i, by_4dos, false, path, order, true,
                                     l.headers});
                folder_has_lines = false;
                listed_at = listed;
                counted_at = counted;
                in_totals = false;
                continue;
            }
            if (reference_totals_line(kept)) {
                std::string words = kept.substr(std::min(kept.find_first_not_of(' '), kept.size()));
                std::optional<std::string> subtree;
                if (words.rfind("Total for:", 0) == 0)
                    subtree = reference_folder_header("Directory of " +
                                                      words.substr(std::min(words.find_first_not_of(' ', 10),
                                                                            words.size())));
                in_totals = true;
                totals_for_top = !subtree || (l.headers > 0 && upper_ascii(subtree->substr(0, 80)) == upper_ascii(top));
                have_totals = have_totals || totals_for_top;
                continue;
            }
        }
        folder_has_lines = true;
        if (other) {
            if (in_totals) {
                if (totals_for_top)
                    totals += count_on(kept);
                by_4dos = by_4dos || is_4dos_count(kept);
            } else if (is_unnamed_entry(kept)) {
                ++listed;
            } else {
                counted += count_on(kept);
                by_4dos = by_4dos || is_4dos_count(kept);
            }
            continue;
        }
        ++listed;
        // The listing files lie in the top folder alone.
        if (characters[0] == '.' || (own.match(key, by_4dos) && path.empty()))
            continue;
        if (in_totals || l.headers == 0)
            entry_outside = true;
        if (!l.has_unsorted && !l.entries.empty() && compare_keys(key, l.entries.back().key) <= 0) {
            l.has_unsorted = true;
            l.first_unsorted = l.entries.size();
            l.order_note = "gorbelat: \"" + l.which + "\" directory file is not sorted: \"" + shown_name(key) +
                           "\" after \"" + shown_name(l.entries.back().key) + "\"";
        }
        l.entries.push_back({key, entry_text(line), i, by_4dos, is_folder(kept), path, order, false, l.headers});
    }
    std::string why;
    if (lines.empty())
        why = "it holds no line at all";
    else if (!lines.back().ends_in_lf)
        why = "its last line has no line end";
    if (!why.empty() && l.not_whole_note.empty()) {
        l.not_whole_note = "gorbelat: \"" + l.which + "\" directory file is not whole: " + why;
        l.not_whole_read = l.entries.size();
    }
    if (why.empty()) {
        short_of(listed - listed_at, counted - counted_at);
        if (have_totals)
            short_of(listed, totals);
    }
    if (l.headers > 1 && entry_outside)
        out_of_shape();
    return l;
}

// ---- Where the notes on a listing go ----
//
// The walk reads a listing entry by entry: read i stops at entries[i], read
// entries.size() finds the listing's end. A read passes over every line in
// front of the entry it stops at, back to the entry the read before stopped
// at. The notes on a listing are written right after the read that meets
// what they are about (the first unsorted entry, the first odd line); the
// order note in front of the odd-lines note when one read meets both; the
// note on a listing that is not whole after the read that finds its end.
std::vector<std::string> notes_due_at_read(const listing& l, std::size_t read) {
    // The lines this read meets: [first_line, past_line).
    std::size_t first_line = read == 0 ? 0 : l.entries[read - 1].line + 1;
    std::size_t past_line = read < l.entries.size() ? l.entries[read].line + 1 : l.line_count;
    std::vector<std::string> notes;
    if (l.has_unsorted && l.first_unsorted == read)
        notes.push_back(l.order_note);
    if (l.has_odd && first_line <= l.first_odd_line && l.first_odd_line < past_line)
        notes.push_back(l.odd_note);
    if (!l.not_whole_note.empty() && read == l.not_whole_read)
        notes.push_back(l.not_whole_note);
    if (!l.shape_note.empty() && read == l.shape_read)
        notes.push_back(l.shape_note);
    return notes;
}

// ---- The run ----

struct streams {
    reference_run& run;
    void command(const std::string& line) {
        run.out += line + "\r\n";
        run.interleaved += line + "\r\n";
    }
    void note(const std::string& line) {
        run.notes += line + "\r\n";
        run.interleaved += line + "\r\n";
    }
};

// The command for one name, or the note that it is left out.
void write_command(streams& s, const std::string& key, bool is_echo, std::string_view drive, bool lower_shown) {
    name_fault fault = is_echo ? echo_fault_of(key) : copy_fault_of(key, lower_shown);
    if (fault == name_fault::none) {
        s.command(is_echo ? echo_command(key) : copy_command(key, drive));
        return;
    }
    s.note(std::string("gorbelat: No ") + (is_echo ? "ECHO" : "COPY") + " command written for \"" + shown_name(key) +
           "\": " + reason_of(fault));
    ++s.run.counts.left_out;
}

// A folder's path below the top: as commands write it, as notes show it,
// and why no command may name it.
struct written_folder {
    std::string written;
    std::string shown;
    const char* why = nullptr;
};

written_folder folder_of(const std::string& path, bool copied, bool lower_shown) {
    written_folder folder;
    std::size_t start = 0;
    for (;;) {
        std::size_t slash = path.find('\\', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (start > 0) {
            folder.written += '\\';
            folder.shown += '\\';
        }
        // Shown as it stands.
        folder.shown += escaped(part);
        if (part.empty() || part.find(' ') != std::string::npos) {
            if (!folder.why)
                folder.why = reason_of(part.empty() ? name_fault::not_dos_name : name_fault::blank);
        } else if (part.size() > key_size) {
            if (!folder.why)
                folder.why = reason_of(name_fault::length);
        } else {
            std::string key = key_of(part);
            name_fault fault = copied ? copy_fault_of(key, lower_shown) : fault_of(key);
            folder.written += written_name(key);
            if (!folder.why && fault != name_fault::none)
                folder.why = reason_of(fault);
        }
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return folder;
}

// How drive stands in front of a folder's path: false where it cannot.
bool drive_front(std::string_view drive, std::string& front, std::string& end) {
    if (drive.empty() || drive.find_first_of(" %<>|&^\"*?+,;=[]/`") != std::string_view::npos)
        return false;
    std::string d(drive);
    end = "\\";
    if (d.size() >= 2 && d.substr(d.size() - 2) == "\\.") {
        front = d.substr(0, d.size() - 1);
        end = "\\.";
    } else if (d.back() == '\\' || d.back() == ':') {
        front = d;
    } else {
        front = d + "\\";
    }
    return true;
}

struct tree_writer {
    streams& s;
    std::string_view drive;
    std::string new_top;
    bool refused = false;

    bool take_drive(std::string& front, std::string& end) {
        if (refused)
            return false;
        // A backup inside the tree it backs up would take itself in on
        // every run.
        std::string target(drive);
        if (target.size() >= 2 && target.substr(target.size() - 2) == "\\.")
            target.resize(target.size() - 2);
        else if (!target.empty() && target.back() == '\\')
            target.pop_back();
        if (upper_ascii(target) == upper_ascii(new_top) || begins_with(upper_ascii(target), upper_ascii(new_top) + "\\")) {
            refused = true;
            s.note("gorbelat: drive \"" + escaped_drive() + "\" lies inside the tree it backs up: no command for a "
                   "folder's files written");
            return false;
        }
        if (drive_front(drive, front, end))
            return true;
        refused = true;
        s.note("gorbelat: drive \"" + escaped_drive() + "\" cannot take a folder behind it: no command for a "
               "folder's files written");
        return false;
    }
    std::string escaped_drive() const {
        std::string shown;
        for (char c : drive) {
            if (byte_of(c) >= 0x20 && byte_of(c) <= 0x7e) {
                shown += c;
            } else {
                char hex[5];
                std::snprintf(hex, sizeof hex, "\\x%02X", byte_of(c));
                shown += hex;
            }
        }
        return shown;
    }
    void left_out(const char* command, const written_folder& folder, const std::string& name, const char* why) {
        s.note(std::string("gorbelat: No ") + command + " command written for \"" + folder.shown +
               (name.empty() ? "" : "\\" + name) + "\": " + why);
        ++s.run.counts.left_out;
    }
    void copy(const entry& e) {
        std::string front;
        std::string end;
        if (!take_drive(front, end))
            return;
        written_folder folder = folder_of(e.path, true, e.by_4dos);
        name_fault fault = copy_fault_of(e.key, e.by_4dos);
        std::string line = "COPY " + folder.written + "\\" + written_name(e.key) + " " + front + folder.written + end;
        const char* why = fault != name_fault::none ? reason_of(fault)
                          : folder.why              ? folder.why
                                                    : reason_of_lengths(line.size(), front.size() + e.path.size());
        if (why)
            left_out("COPY", folder, shown_name(e.key), why);
        else
            s.command(line);
    }
    void echo(const entry& e) {
        written_folder folder = folder_of(e.path, false, false);
        name_fault fault = fault_of(e.key);
        std::string line = "ECHO " + folder.written + "\\" + written_name(e.key);
        const char* why = fault != name_fault::none ? reason_of(fault)
                          : folder.why              ? folder.why
                                                    : reason_of_lengths(line.size(), e.path.size());
        if (why)
            left_out("ECHO", folder, shown_name(e.key), why);
        else
            s.command(line);
    }
    void make_folder(const entry& e) {
        std::string front;
        std::string end;
        if (!take_drive(front, end))
            return;
        written_folder folder = folder_of(e.path, true, e.by_4dos);
        std::string target = front + folder.written;
        std::string line = "IF NOT EXIST " + target + "\\NUL MD " + target;
        const char* why = folder.why ? folder.why : reason_of_lengths(line.size(), front.size() + e.path.size());
        if (why)
            left_out("MD", folder, "", why);
        else
            s.command(line);
    }
};

} // namespace

reference_run reference_gorbelat(std::string_view olist, std::string_view nlist, std::string_view drive,
                                 std::string_view olist_name, std::string_view nlist_name) {
    own_keys own;
    own.exact = {name_key(olist_name), name_key(nlist_name)};
    own.any_case = {dotted_name_key(olist_name), dotted_name_key(nlist_name)};
    const listing old_listing = read_listing(olist, "old", own);
    const listing new_listing = read_listing(nlist, "new", own);

    reference_run run;
    streams s{run};
    auto read = [&](const listing& l, std::size_t at) {
        for (const std::string& note : notes_due_at_read(l, at))
            s.note(note);
    };

    std::size_t o = 0;
    std::size_t n = 0;
    read(old_listing, o);
    read(new_listing, n);
    const std::size_t old_end = old_listing.entries.size();
    const std::size_t new_end = new_listing.entries.size();
    tree_writer tree{s, drive, new_listing.top};
    std::vector<std::string> folder_names;
    // Whether a listing was found out of a tree's order by the reads so far.
    auto out_of_shape = [](const listing& l, std::size_t read) {
        return !l.shape_note.empty() && l.shape_read <= read;
    };
    while (o < old_end || n < new_end) {
        // A listing at its end sorts behind every entry of the other; the
        // entries of a tree are ordered by folder first.
        int order = o == old_end   ? 1
                    : n == new_end ? -1
                                   : compare_orders(old_listing.entries[o].order, new_listing.entries[n].order);
        if (order == 0 && o < old_end && n < new_end)
            order = compare_keys(old_listing.entries[o].key, new_listing.entries[n].key);
        bool paths = !out_of_shape(old_listing, o) && !out_of_shape(new_listing, n);
        bool advance_old = order <= 0;
        bool advance_new = order >= 0;
        if (order < 0) {
            const entry& e = old_listing.entries[o];
            if (!e.folder_start && (e.path.empty() || paths)) {
                ++run.counts.deleted;
                if (e.path.empty())
                    write_command(s, e.key, true, drive, e.by_4dos);
                else
                    tree.echo(e);
            }
        } else if (new_listing.entries[n].folder_start) {
            if (paths)
                tree.make_folder(new_listing.entries[n]);
        } else if (order > 0 || old_listing.entries[o].text != new_listing.entries[n].text) {
            const entry& e = new_listing.entries[n];
            if (e.folder) {
                // Its COPY would copy the folder's files flat onto drive; in
                // a tree, its own header makes it.
                if (new_listing.headers < 2)
                    folder_names.push_back(shown_name(e.key));
            } else if (e.path.empty() || paths) {
                ++(order > 0 ? run.counts.added : run.counts.changed);
                if (e.path.empty())
                    write_command(s, e.key, false, drive, e.by_4dos);
                else
                    tree.copy(e);
            }
        }
        if (advance_old)
            read(old_listing, ++o);
        if (advance_new)
            read(new_listing, ++n);
    }

    // A plain listing's directories are noted behind everything else, 32
    // by name and the rest counted: the program learns that a listing is
    // no tree only at its end.
    run.counts.folders = folder_names.size();
    for (std::size_t i = 0; i < folder_names.size() && i < 32; ++i)
        s.note("gorbelat: \"" + folder_names[i] + "\" is a folder: its files are not in this backup");
    if (folder_names.size() > 32)
        s.note("gorbelat: " + std::to_string(folder_names.size() - 32) +
               " more folders: their files are not in this backup");

    if (tree.refused) {
        run.status = 1;
        return run;
    }
    if (old_listing.has_unsorted || new_listing.has_unsorted || old_listing.has_odd || new_listing.has_odd ||
        !old_listing.not_whole_note.empty() || !new_listing.not_whole_note.empty() ||
        !old_listing.shape_note.empty() || !new_listing.shape_note.empty())
        run.status = 3;
    else if (run.counts.left_out > 0)
        run.status = 2;
    else
        run.status = 0;
    return run;
}
