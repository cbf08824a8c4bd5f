#include "comparison.h"

#include <cstring>

using namespace std::string_view_literals;

namespace {

bool same_line(const entry_line& a, const entry_line& b) {
    return a.length == b.length && std::memcmp(a.text.data(), b.text.data(), a.length) == 0;
}

bool read_failed(const listing& l) {
    return l.text.error != 0;
}

// Notes the faults found in l since noted, which it then holds.
void note_new_faults(batch& out, const listing& l, std::string_view which, unsigned& noted) {
    unsigned found = l.faults & ~noted;
    if (found & listing_unsorted)
        note_unsorted(out, which, l.unsorted_entry, l.unsorted_after);
    if (found & listing_lines_not_from_dir)
        note_odd_lines(out, which);
    if (found & listing_not_whole)
        note_not_whole(out, which, l.missing, l.tally);
    noted = l.faults;
}

} // namespace

change_counts compare_listings(listing& olist, listing& nlist, batch& out) {
    change_counts counts;
    entry_line old_line;
    entry_line new_line;
    unsigned old_noted = 0;
    unsigned new_noted = 0;
    auto note_faults = [&] {
        // Faults are rare: most calls find none new.
        if (olist.faults != old_noted)
            note_new_faults(out, olist, "old"sv, old_noted);
        if (nlist.faults != new_noted)
            note_new_faults(out, nlist, "new"sv, new_noted);
    };
    // Lines both listings hold alike where neither has an entry waiting are
    // equal entries or lines that both pass over: either way they yield no
    // command, and most lines of a pair of listings are such lines.
    skip_common_lines(olist, nlist);
    note_faults();
    bool have_old = next_entry(olist, old_line);
    bool have_new = next_entry(nlist, new_line);
    while ((have_old || have_new) && !read_failed(olist) && !read_failed(nlist)) {
        // The faults found by the reads, before the command of the entries
        // read.
        note_faults();
        // A listing at its end sorts behind every entry of the other.
        int order = !have_new ? -1 : !have_old ? 1 : compare_keys(old_line.key, new_line.key);
        if (order < 0) {
            ++counts.deleted;
            counts.left_out += !write_echo(out, old_line.key);
        } else if (order > 0) {
            ++counts.added;
            counts.left_out += !write_copy(out, new_line.key, nlist.tally.counted_by_4dos);
        } else {
            if (!same_line(old_line, new_line)) {
                ++counts.changed;
                counts.left_out += !write_copy(out, new_line.key, nlist.tally.counted_by_4dos);
            }
            // The skip stops behind a line that finds a fault, which is
            // noted here, in that line's place: before the reads that go on.
            skip_common_lines(olist, nlist);
            note_faults();
        }
        if (order <= 0)
            have_old = next_entry(olist, old_line);
        if (order >= 0)
            have_new = next_entry(nlist, new_line);
    }
    // And those found by the reads that ended the walk.
    note_faults();
    return counts;
}
