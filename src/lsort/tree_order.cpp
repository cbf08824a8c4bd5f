#include "tree_order.h"

#include <algorithm>
#include <cstring>

namespace {

// What a line's prefix begins with, in the order the parts of a tree sort.
constexpr char front_line = '\x01';
constexpr char folder_line = '\x02';
constexpr char totals_line = '\x03';
// Behind a folder's key: its header, then its lines.
constexpr char header_of_folder = '\x01';
constexpr char line_of_folder = '\x02';
// A totals line's number, in hexadecimal digits.
constexpr std::size_t totals_number_size = 8;
// A folder's key ends with this byte, the only one in the key this low.
constexpr char folder_key_end = '\x01';

// Puts the prefix of the line whose characters stand at r.line +
// longest_order_prefix in front of them, and learns what the line says of
// the tree.
void put_prefix(tree_reader& r, std::string_view characters) {
    char prefix[longest_order_prefix];
    std::size_t length = 0;
    std::string_view path;
    if (is_folder_header(characters, path)) {
        if (!r.have_top) {
            r.top_length = std::min(path.size(), longest_folder_path);
            std::memcpy(r.top, path.data(), r.top_length);
            r.have_top = true;
        }
        std::string_view below;
        // A folder not below the top is ordered by its whole path.
        if (!path_below({r.top, r.top_length}, path, below))
            below = path;
        r.folder_key_length = folder_order_key(below, r.folder_key);
        r.in_totals = false;
        prefix[length++] = folder_line;
        std::memcpy(prefix + length, r.folder_key, r.folder_key_length);
        length += r.folder_key_length;
        prefix[length++] = header_of_folder;
    } else if (r.in_totals || is_totals_line(characters)) {
        r.in_totals = true;
        prefix[length++] = totals_line;
        constexpr char digits[] = "0123456789ABCDEF";
        for (std::size_t i = 0; i < totals_number_size; ++i)
            prefix[length++] = digits[(r.totals_number >> (4 * (totals_number_size - 1 - i))) & 0xf];
        ++r.totals_number;
    } else if (r.have_top) {
        prefix[length++] = folder_line;
        std::memcpy(prefix + length, r.folder_key, r.folder_key_length);
        length += r.folder_key_length;
        prefix[length++] = line_of_folder;
    } else {
        prefix[length++] = front_line;
    }
    r.start = longest_order_prefix - length;
    std::memcpy(r.line + r.start, prefix, length);
}

int read_prefixed(void* state, char* into, std::size_t room, std::size_t& got) {
    auto& r = *static_cast<tree_reader*>(state);
    got = 0;
    while (got < room) {
        if (r.start == r.end) {
            char* characters = r.line + longest_order_prefix;
            text_line read = read_text_line(*r.input, characters, longest_sorted_line + 2);
            if (read.stored == 0)
                return r.input->error;
            if (read.line_characters > longest_tree_line)
                return tree_line_too_long;
            put_prefix(r, {characters, read.line_characters});
            // CR LF, so that a CR that ends the characters stays theirs.
            r.end = longest_order_prefix + read.line_characters;
            r.line[r.end++] = '\r';
            r.line[r.end++] = '\n';
        }
        std::size_t n = std::min(room - got, r.end - r.start);
        std::memcpy(into + got, r.line + r.start, n);
        got += n;
        r.start += n;
    }
    return 0;
}

int write_without_prefixes(void* state, const char* data, std::size_t size) {
    auto& w = *static_cast<tree_writer*>(state);
    const char* const end = data + size;
    while (data < end) {
        if (w.at_line_start) {
            char kind = *data++;
            w.at_line_start = false;
            w.in_folder_key = kind == folder_line;
            w.prefix_left = kind == totals_line ? totals_number_size : 0;
            continue;
        }
        if (w.in_folder_key) {
            // The key, then the byte for header or line.
            const char* key_end = static_cast<const char*>(std::memchr(data, folder_key_end, end - data));
            if (key_end == nullptr)
                return 0;
            data = key_end + 1;
            w.in_folder_key = false;
            w.prefix_left = 1;
            continue;
        }
        if (w.prefix_left > 0) {
            std::size_t n = std::min(w.prefix_left, static_cast<std::size_t>(end - data));
            data += n;
            w.prefix_left -= n;
            continue;
        }
        const char* lf = static_cast<const char*>(std::memchr(data, '\n', end - data));
        const char* stop = lf ? lf + 1 : end;
        if (int error = w.out.write(w.out.state, data, static_cast<std::size_t>(stop - data)))
            return error;
        data = stop;
        w.at_line_start = lf != nullptr;
    }
    return 0;
}

} // namespace

byte_source tree_order_source(tree_reader& reader, text_input& input) {
    reader.input = &input;
    reader.have_top = false;
    reader.in_totals = false;
    reader.totals_number = 0;
    reader.start = reader.end = 0;
    return {read_prefixed, &reader};
}

byte_sink tree_order_sink(tree_writer& writer, byte_sink out) {
    writer.out = out;
    writer.prefix_left = 0;
    writer.in_folder_key = false;
    writer.at_line_start = true;
    return {write_without_prefixes, &writer};
}
