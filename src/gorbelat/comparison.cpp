#include "comparison.h"

#include <array>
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
        note_not_whole(out, which, l.missing, l.shortfall);
    if (found & listing_not_by_folder)
        note_not_by_folder(out, which);
    noted = l.faults;
}

// A tree's folders take commands with paths only where both listings are
// in the order that compares them folder by folder.
bool takes_paths(const listing& olist, const listing& nlist) {
    return ((olist.faults | nlist.faults) & listing_not_by_folder) == 0;
}

// The directories of the new listing's top folder whose notes wait.
struct held_folders {
    std::array<entry_key, held_folder_names> keys;
    unsigned long count = 0;
};

void hold_folder(held_folders& held, const entry_key& key) {
    if (held.count < held.keys.size())
        held.keys[held.count] = key;
    ++held.count;
}

void note_held_folders(batch& out, const held_folders& held) {
    for (unsigned long i = 0; i < held.count && i < held.keys.size(); ++i)
        note_folder(out, held.keys[i]);
    if (held.count > held.keys.size())
        note_more_folders(out, held.count - held.keys.size());
}

} // namespace

change_counts compare_listings(listing& olist, listing& nlist, batch& out) {
    change_counts counts;
    entry_line old_line;
    entry_line new_line;
    bool have_old = false;
    bool have_new = false;
    unsigned old_noted = 0;
    unsigned new_noted = 0;
    held_folders held;
    // Notes each fault found since the last call, in its place: before the
    // commands of the entries read.  Faults are rare: most calls find none.
    auto note_faults = [&] {
        if (olist.faults != old_noted)
            note_new_faults(out, olist, "old"sv, old_noted);
        if (nlist.faults != new_noted)
            note_new_faults(out, nlist, "new"sv, new_noted);
    };
    // Which listing to read on: both at the start and behind entries of one
    // key, else the one whose entry sorted first.
    int order = 0;
    for (;;) {
        if (order == 0) {
            // Both have just taken entries of one key, or none yet: the
            // lines both hold alike from here on are equal entries or lines
            // both pass over, which yield no command, and most lines of a
            // pair of listings are such lines.  The skip stops behind a line
            // that finds a fault, noted here, before the reads that go on.
            skip_common_lines(olist, nlist);
            note_faults();
        }
        if (order <= 0)
            have_old = next_entry(olist, old_line);
        if (order >= 0)
            have_new = next_entry(nlist, new_line);
        note_faults();
        if (read_failed(olist) || read_failed(nlist))
            return counts;
        if (!(have_old || have_new)) {
            if (nlist.tree.headers < 2) {
                counts.folders = held.count;
                note_held_folders(out, held);
            }
            return counts;
        }
        // A listing at its end sorts behind every entry of the other; in a
        // tree, folder by folder, the start of a folder in front of its
        // entries.
        order = !have_new ? -1 : !have_old ? 1 : compare_folders(olist, nlist);
        if (order == 0)
            order = compare_keys(old_line.key, new_line.key);
        // Below the top of a tree in no order to compare, nothing is.
        if (order < 0) {
            std::string_view old_folder = folder_path_of(olist.tree);
            if (old_line.folder_start || (!old_folder.empty() && !takes_paths(olist, nlist)))
                continue;
            ++counts.deleted;
            counts.left_out += !write_echo(out, old_folder, old_line.key);
            continue;
        }
        std::string_view new_folder = folder_path_of(nlist.tree);
        if (new_line.folder_start) {
            // Every folder of the new tree, made where it is missing, so that
            // a run after one that failed to make it makes it.
            if (takes_paths(olist, nlist) && !refuse_drive_in_tree(out, top_path_of(nlist.tree)))
                counts.left_out += !write_make_folder(out, new_folder, nlist.tally.counted_by_4dos);
        } else if (order > 0 || !same_line(old_line, new_line)) {
            if (is_directory_entry(kept_characters_of(new_line))) {
                // In a tree, the folder's own header makes it and its files
                // follow it.
                if (nlist.tree.headers < 2)
                    hold_folder(held, new_line.key);
            } else if (new_folder.empty() || takes_paths(olist, nlist)) {
                ++(order > 0 ? counts.added : counts.changed);
                counts.left_out += !write_copy(out, new_folder, new_line.key, nlist.tally.counted_by_4dos);
            }
        }
    }
}

int status_of(const listing& olist, const listing& nlist, const change_counts& counts, const batch& out) {
    if (out.drive_refused)
        return 1;
    if ((olist.faults | nlist.faults) != 0)
        return 3;
    return counts.left_out > 0 ? 2 : 0;
}
