/*
 * Works out the expected commands and counts from two listings held whole in memory. Raw bytes are
 * first cut into DOS text-mode lines, then lines that are no entries or that name either listing
 * are dropped, and the rest is merged by key. The filter reads the shared olist_key and nlist_key,
 * so a caller must set both before plain_merge.
 */
#include "reference.h"

#include <algorithm>
#include <cstring>

std::vector<std::string> dos_text_mode_lines(std::string_view raw) {
    constexpr std::size_t most = 79;
    raw = raw.substr(0, raw.find('\x1a'));
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i)
        if (!(raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n'))
            text += raw[i];
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t nl = text.find('\n', start);
        // The LF counts towards the 79: a line of 79 characters and its LF gives two pieces, the
        // second a lone LF, which entries() drops.
        std::size_t length = std::min(nl == std::string::npos ? text.size() - start : nl - start + 1, most);
        lines.push_back(text.substr(start, length));
        start += length;
    }
    return lines;
}

namespace {

std::vector<entry_line> entries(std::string_view raw) {
    std::vector<entry_line> kept;
    for (const std::string& text : dos_text_mode_lines(raw)) {
        entry_line line{};
        std::copy(text.begin(), text.end(), line.text.begin());
        line.length = text.size();
        auto first = static_cast<unsigned char>(text[0]);
        entry_key key = key_of(line);
        if (first > ' ' && first != '.' && key != olist_key && key != nlist_key)
            kept.push_back(line);
    }
    return kept;
}

int write_to_string(void* state, const char* data, std::size_t size) {
    static_cast<std::string*>(state)->append(data, size);
    return 0;
}

} // namespace

walk plain_merge(std::string_view olist, std::string_view nlist) {
    std::vector<entry_line> old_entries = entries(olist);
    std::vector<entry_line> new_entries = entries(nlist);
    walk w;
    char buffer[256];
    text_output out;
    open_text_output(out, {write_to_string, &w.out}, buffer, sizeof buffer);
    std::size_t o = 0;
    std::size_t n = 0;
    while (o < old_entries.size() || n < new_entries.size()) {
        // A listing that has run out sorts after everything, so memcmp is reached only while both
        // indexes are valid.
        int order = n == new_entries.size() ? -1
                    : o == old_entries.size()
                        ? 1
                        : std::memcmp(key_of(old_entries[o]).data(), key_of(new_entries[n]).data(), key_size);
        if (order < 0) {
            ++w.counts.deleted;
            // The entry is counted as deleted even when print_echo returns false; left_out then
            // rises as well.
            w.counts.left_out += !print_echo(out, old_entries[o++]);
        } else if (order > 0) {
            ++w.counts.added;
            w.counts.left_out += !print_copy(out, new_entries[n++], "A:");
        } else {
            const entry_line& a = old_entries[o++];
            const entry_line& b = new_entries[n++];
            // The kept LF is compared too, so a short last line without one differs from the same
            // line with it.
            if (std::string_view(a.text.data(), a.length) != std::string_view(b.text.data(), b.length)) {
                ++w.counts.changed;
                w.counts.left_out += !print_copy(out, b, "A:");
            }
        }
    }
    flush_text(out);
    return w;
}
