#include "comparison.h"

#include <cstring>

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

// Writes the file name of an entry: the name up to its first blank, and,
// unless columns 9 to 11 are blank, a dot and the extension field behind it.
void put_file_name(text_output& out, const entry_line& line) {
    constexpr std::size_t extension_column = 9;
    entry_key field = key_of(line);
    // A control byte would break or garble the batch line.
    for (char& c : field)
        if (static_cast<unsigned char>(c) < ' ')
            c = ' ';
    std::string_view columns(field.data(), field.size());
    std::size_t name_end = std::min(columns.find(' '), key_size);
    // A name that runs on into the extension columns ends the extension too.
    std::size_t extension_end = name_end >= extension_column ? name_end : key_size;

    put_batch_text(out, columns.substr(0, name_end));
    if (name_end >= extension_column || columns.substr(extension_column) != "   ") {
        put_text(out, ".");
        put_batch_text(out, columns.substr(extension_column, extension_end - extension_column));
    }
}

} // namespace

void print_copy(text_output& out, const entry_line& line, std::string_view drive) {
    put_text(out, "COPY ");
    put_file_name(out, line);
    put_text(out, " ");
    put_text(out, drive);
    put_text(out, "\n");
}

void print_echo(text_output& out, const entry_line& line) {
    put_text(out, "ECHO ");
    put_file_name(out, line);
    put_text(out, "\n");
}

change_counts compare_listings(text_input& olist, text_input& nlist,
                               entry_line& old_line, entry_line& new_line,
                               std::string_view drive, text_output& out) {
    change_counts counts;
    // Lines both listings hold alike where neither has an entry waiting are
    // equal entries or lines that both pass over: either way they yield
    // nothing, and most lines of a pair of listings are such lines.
    common_text known{};
    skip_common_lines(olist, nlist, known);
    bool have_old = next_entry(olist, old_line);
    bool have_new = next_entry(nlist, new_line);
    while (have_old || have_new) {
        // A listing at its end sorts behind every entry of the other.
        int order = !have_new ? -1 : !have_old ? 1 : compare_keys(key_of(old_line), key_of(new_line));
        if (order < 0) {
            ++counts.deleted;
            print_echo(out, old_line);
        } else if (order > 0) {
            ++counts.added;
            print_copy(out, new_line, drive);
        } else {
            if (!same_line(old_line, new_line)) {
                ++counts.changed;
                print_copy(out, new_line, drive);
            }
            skip_common_lines(olist, nlist, known);
        }
        if (order <= 0)
            have_old = next_entry(olist, old_line);
        if (order >= 0)
            have_new = next_entry(nlist, new_line);
    }
    return counts;
}
