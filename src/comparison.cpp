#include "comparison.h"

#include "program_io.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <iterator>

namespace {

// Orders keys byte by byte as unsigned values, as SORT left them.
int compare_keys(const entry_key& a, const entry_key& b) {
    return std::memcmp(a.data(), b.data(), key_size);
}

bool same_line(const entry_line& a, const entry_line& b) {
    return a.length == b.length && std::memcmp(a.text.data(), b.text.data(), a.length) == 0;
}

// Writes text for a batch file: the command interpreter expands "%" there,
// so each one is doubled to stand for itself.
void put_batch_text(text_output& out, std::string_view text) {
    for (std::size_t percent; (percent = text.find('%')) != std::string_view::npos;) {
        put_text(out, text.substr(0, percent + 1));
        put_text(out, "%");
        text.remove_prefix(percent + 1);
    }
    put_text(out, text);
}

// The file name of an entry as a command names it: the name up to its first
// blank and, unless columns 9 to 11 are blank, the extension field, which
// keeps its trailing blanks.
struct file_name {
    std::string_view name;
    std::string_view extension;
    bool dotted;   // written with a dot between the two
};

// The views point into the columns, which must outlive them.
file_name file_name_of(entry_key&&) = delete;
file_name file_name_of(const entry_key& columns_of_line) {
    constexpr std::size_t extension_column = 9;
    std::string_view columns(columns_of_line.data(), columns_of_line.size());
    std::size_t name_end = std::min(columns.find(' '), key_size);
    // A name that runs on into the extension columns ends the extension too.
    std::size_t extension_end = name_end >= extension_column ? name_end : key_size;
    bool dotted = name_end >= extension_column || columns.substr(extension_column) != "   ";
    return {columns.substr(0, name_end),
            dotted ? columns.substr(extension_column, extension_end - extension_column) : "", dotted};
}

// The extension without the blanks that fill its field.
std::string_view extension_text(const file_name& file) {
    return file.extension.substr(0, file.extension.find_last_not_of(' ') + 1);
}

bool same_letters(std::string_view a, std::string_view b) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [&](char x, char y) { return upper(x) == upper(y); });
}

// A name that DOS takes for a device whatever its extension.
bool is_device(std::string_view name) {
    constexpr std::string_view devices[] = {"CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2",
                                            "COM3", "COM4", "LPT1", "LPT2", "LPT3"};
    return std::any_of(std::begin(devices), std::end(devices),
                       [&](std::string_view device) { return same_letters(name, device); });
}

// Whether a command line can carry the file name as it stands and mean that
// file.  The interpreter takes the bytes DOS forbids in file names for its
// own syntax (redirections, pipes, switches, COPY's "+" and ","), a control
// byte breaks or ends the line, a second dot makes a path DOS refuses, a
// blank inside the extension starts another argument, and a device name
// reads from or writes to the device.
bool can_be_named(const file_name& file) {
    constexpr std::string_view forbidden = "\"*+,/:;<=>?[\\]|.";
    auto allowed = [&](char c) {
        return static_cast<unsigned char>(c) >= ' ' && forbidden.find(c) == std::string_view::npos;
    };
    std::string_view extension = extension_text(file);
    return std::all_of(file.name.begin(), file.name.end(), allowed) &&
           std::all_of(extension.begin(), extension.end(), allowed) &&
           extension.find(' ') == std::string_view::npos && !is_device(file.name);
}

void put_file_name(text_output& out, const file_name& file) {
    put_batch_text(out, file.name);
    if (file.dotted) {
        put_text(out, ".");
        put_batch_text(out, file.extension);
    }
}

// Reports on standard error, in its place among the commands, an entry that
// gets no command: its name with control bytes, DEL, the backslash and the
// double quote written as \xHH, so that the message shows every byte of it.
void report_left_out(text_output& out, std::string_view command, const file_name& file) {
    // The longest is a 12-byte name, a dot and 3 bytes of extension.
    std::array<char, 4 * (key_size + 1 + 3)> shown;
    std::size_t used = 0;
    auto show = [&](char c) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < ' ' || byte == 0x7f || c == '\\' || c == '"') {
            constexpr std::string_view hex = "0123456789ABCDEF";
            shown[used++] = '\\';
            shown[used++] = 'x';
            shown[used++] = hex[byte >> 4];
            shown[used++] = hex[byte & 0xf];
        } else {
            shown[used++] = c;
        }
    };
    std::for_each(file.name.begin(), file.name.end(), show);
    if (file.dotted)
        show('.');
    std::string_view extension = extension_text(file);
    std::for_each(extension.begin(), extension.end(), show);

    flush_text(out);
    put_message({"gorbelat: No ", command, " command written for \"", {shown.data(), used},
                 "\": not a DOS file name\n"});
}

} // namespace

bool print_copy(text_output& out, const entry_line& line, std::string_view drive) {
    entry_key columns = key_of(line);   // what file points into
    file_name file = file_name_of(columns);
    if (!can_be_named(file)) {
        report_left_out(out, "COPY", file);
        return false;
    }
    put_text(out, "COPY ");
    put_file_name(out, file);
    put_text(out, " ");
    put_text(out, drive);
    put_text(out, "\n");
    return true;
}

bool print_echo(text_output& out, const entry_line& line) {
    entry_key columns = key_of(line);   // what file points into
    file_name file = file_name_of(columns);
    if (!can_be_named(file)) {
        report_left_out(out, "ECHO", file);
        return false;
    }
    // ECHO ON and ECHO OFF would switch the echo instead of showing the
    // name; behind a dot, ECHO shows any text.
    bool switches_echo =
        !file.dotted && (same_letters(file.name, "ON") || same_letters(file.name, "OFF"));
    put_text(out, switches_echo ? "ECHO." : "ECHO ");
    put_file_name(out, file);
    put_text(out, "\n");
    return true;
}

change_counts compare_listings(text_input& olist, text_input& nlist,
                               entry_line& old_line, entry_line& new_line,
                               std::string_view drive, text_output& out) {
    change_counts counts;
    // Lines both listings hold alike where neither has an entry waiting are
    // equal entries or lines that both pass over: either way they yield
    // nothing, and most lines of a pair of listings are such lines.
    common_text known{};
    skip_common_lines(olist, nlist, known, entry_line_size);
    bool have_old = next_entry(olist, old_line);
    bool have_new = next_entry(nlist, new_line);
    while (have_old || have_new) {
        // A listing at its end sorts behind every entry of the other.
        int order = !have_new ? -1 : !have_old ? 1 : compare_keys(key_of(old_line), key_of(new_line));
        if (order < 0) {
            ++counts.deleted;
            counts.left_out += !print_echo(out, old_line);
        } else if (order > 0) {
            ++counts.added;
            counts.left_out += !print_copy(out, new_line, drive);
        } else {
            if (!same_line(old_line, new_line)) {
                ++counts.changed;
                counts.left_out += !print_copy(out, new_line, drive);
            }
            skip_common_lines(olist, nlist, known, entry_line_size);
        }
        if (order <= 0)
            have_old = next_entry(olist, old_line);
        if (order >= 0)
            have_new = next_entry(nlist, new_line);
    }
    return counts;
}
