#include "listing_reader.h"

#include <algorithm>
#include <cassert>
#include <cstring>

namespace {

void take_entry(listing& l, const entry_key& key, bool in_order) {
    if (!in_order && !(l.faults & listing_unsorted)) {
        l.faults |= listing_unsorted;
        l.unsorted_entry = key;
        l.unsorted_after = l.last_key;
    }
    l.last_key = key;
}

// The part of a line that an entry line keeps, so that the skip, which sees
// whole lines, and the reader classify and count the same text.
std::string_view kept_part(std::string_view characters) {
    return {characters.data(), std::min(characters.size(), kept_characters)};
}

// Counts a line for DIR's count.  kept: the part of it an entry line keeps.
void count_line(dir_tally& tally, line_kind kind, std::string_view kept) {
    if (kind == line_kind::other)
        tally_other_line(tally, kept);
    else
        ++tally.listed;
}

// The listing files lie in the top folder: an entry of the same name in a
// folder below it is a file to compare like any other.
void take_own_entries_below_top(const folder_state& tree, std::string_view kept, classified_line& facts) {
    if (facts.kind == line_kind::passed_over && tree.order_length > 1 && kept[0] != '.')
        facts.kind = line_kind::entry;
}

// Where fewer entries are listed than counted, the first such place.
void check_count(listing& l, unsigned long listed, unsigned long counted) {
    if (listed < counted && l.missing == missing_part::none) {
        l.missing = missing_part::entries;
        l.shortfall.listed = listed;
        l.shortfall.counted = counted;
        l.faults |= listing_not_whole;
    }
}

// The folder being read ends: its entries against its count.
void end_folder(listing& l) {
    check_count(l, l.tally.listed - l.tree.listed_at, l.tally.counted - l.tree.counted_at);
}

// Called again at the end, it finds the same.
void check_whole(listing& l) {
    if (l.text.error != 0)
        return;
    if (!l.any_line) {
        l.missing = missing_part::every_line;
    } else if (l.cut_off) {
        l.missing = missing_part::line_end;
    } else {
        end_folder(l);
        // A tree's totals against what its folders listed.
        if (l.tree.have_totals)
            check_count(l, l.tally.listed, l.tree.totals_counted);
    }
    if (l.missing != missing_part::none)
        l.faults |= listing_not_whole;
    if (l.tree.headers > 1 && l.tree.entry_outside)
        l.faults |= listing_not_by_folder;
}

void set_text(std::array<char, longest_folder_path>& into, std::size_t& length, std::string_view text) {
    length = std::min(text.size(), into.size());
    std::memcpy(into.data(), text.data(), length);
}

// A folder's header or the start of totals.  Returns true where a folder
// below the top begins, which the reader hands out.
bool read_tree_mark(listing& l, std::string_view kept) {
    folder_state& tree = l.tree;
    std::string_view path;
    if (!is_folder_header(kept, path)) {
        // Only the whole tree's totals are checked; 4DOS's for a subtree
        // sum part of what its folders listed.
        is_totals_line(kept, path);
        std::string_view below;
        tree.in_totals = true;
        tree.outside_folders = true;
        tree.totals_for_top =
            path.empty() || (tree.headers > 0 && path_below(top_path_of(tree), path, below) &&
                             below.empty());
        tree.have_totals |= tree.totals_for_top;
        return false;
    }
    ++tree.headers;
    if (tree.headers == 1) {
        // The top, whose lines the reader takes as a plain listing's.  Its
        // lines for the shape are those behind its header: a sort line by
        // line puts DIR's counts and its "." and ".." in front of it.
        set_text(tree.top, tree.top_length, path);
        tree.folder_has_lines = false;
        tree.in_totals = false;
        tree.outside_folders = false;
        return false;
    }
    end_folder(l);
    // In a tree sorted folder by folder, a folder has lines (its "." and
    // ".." at least), no entry stands in front of the first or among the
    // totals, which come last, and each folder lies below the top and
    // sorts behind the one before.
    bool in_shape = tree.folder_has_lines && !tree.in_totals && !tree.entry_outside;
    std::string_view below;
    if (!path_below(top_path_of(tree), path, below)) {
        in_shape = false;
        below = path;
    }
    char order[folder_order_key_size];
    std::size_t order_length = folder_order_key(below, order);
    std::size_t common = std::min(order_length, tree.order_length);
    int sign = std::memcmp(order, tree.order.data(), common);
    if (sign < 0 || (sign == 0 && order_length <= tree.order_length))
        in_shape = false;
    if (!in_shape)
        l.faults |= listing_not_by_folder;
    set_text(tree.path, tree.path_length, below);
    std::memcpy(tree.order.data(), order, order_length);
    tree.order_length = order_length;
    tree.folder_has_lines = false;
    tree.listed_at = l.tally.listed;
    tree.counted_at = l.tally.counted;
    tree.in_totals = false;
    tree.outside_folders = false;
    // The order check begins anew in each folder.
    l.last_key = {};
    return true;
}

void start_listing(listing& l, const own_entries& own) {
    // Zero bytes sort in front of every entry, each of which begins with a
    // byte above the blank: the first entry is in order behind them.
    l.own = &own;
    l.last_key = {};
    l.faults = 0;
    l.any_line = false;
    l.cut_off = false;
    l.tally = {};
    l.missing = missing_part::none;
    l.shortfall = {};
    l.tree = {};
    l.tree.outside_folders = true;
    // The top's order key, in front of every other folder's.
    l.tree.order_length = folder_order_key({}, l.tree.order.data());
}

} // namespace

void open_listing(listing& l, byte_source source, char* block, std::size_t block_size, const own_entries& own) {
    assert(block_size >= entry_line_size);
    open_text_input(l.text, source, block, block_size);
    start_listing(l, own);
}

void open_listing(listing& l, std::string_view text, const own_entries& own) {
    open_text_memory(l.text, text);
    start_listing(l, own);
}

bool next_entry(listing& l, entry_line& line) {
    for (;;) {
        text_line read = read_text_line(l.text, line.text.data(), line.text.size());
        if (read.stored == 0) {
            check_whole(l);
            return false;
        }
        l.any_line = true;
        // Any line without its line end is the last.
        l.cut_off = !read.has_line_end;
        line.length = read.stored;
        std::string_view kept = kept_characters_of(line);
        classified_line facts =
            classify_line(*l.own, l.tally.counted_by_4dos, kept, read.line_characters, read.lone_cr_behind);
        if (!facts.from_dir)
            l.faults |= listing_lines_not_from_dir;
        take_own_entries_below_top(l.tree, kept, facts);
        if (facts.kind == line_kind::entry) {
            ++l.tally.listed;
            l.tree.folder_has_lines = true;
            l.tree.entry_outside |= l.tree.outside_folders;
            line.key = facts.key;
            line.folder_start = false;
            take_entry(l, line.key, compare_keys(line.key, l.last_key) > 0);
            return true;
        }
        if (facts.kind == line_kind::tree_mark) {
            if (read_tree_mark(l, kept)) {
                line.key = {};
                line.folder_start = true;
                return true;
            }
            continue;
        }
        // A line of the folder behind its header.
        l.tree.folder_has_lines = true;
        if (l.tree.in_totals && facts.kind == line_kind::other) {
            // Counted for the totals, not for the folder.
            dir_tally totals;
            tally_other_line(totals, kept);
            l.tally.counted_by_4dos |= totals.counted_by_4dos;
            if (l.tree.totals_for_top)
                l.tree.totals_counted += totals.counted;
            continue;
        }
        count_line(l.tally, facts.kind, kept);
    }
}

int compare_other_folders(const folder_state& x, const folder_state& y) {
    // Each key ends with the one byte of its value: neither is the front of
    // another.
    return std::memcmp(x.order.data(), y.order.data(), std::min(x.order_length, y.order_length));
}

namespace {

// The common path pays: 51 instructions a listing line with it, 94
// without, on a pair of 1M-entry listings.  A build without fast paths
// leaves every line to the general one, so that the tests hold the two
// alike.
#if defined(GORBELAT_NO_FAST_PATHS)
constexpr bool take_common_path = false;
#else
constexpr bool take_common_path = true;
#endif

// Where pass_over_ordinary_entries stopped: the first line it did not take,
// the key of the last entry it took, and how many it took.
struct ordinary_entries {
    const char* next;
    const char* last_key;
    unsigned long count;
};

// Passes over the lines from next on that is_ordinary_line admits and that
// sort behind the entry before, up to the first other line, or the first
// whose LF lies behind end.  Such lines are most lines of a pair of
// listings: this is the path that costs, kept to what they need, in a
// function of its own that the compiler gives registers enough for all it
// holds.  last_key: the key of the entry before, where it stands.
[[gnu::noinline]] ordinary_entries pass_over_ordinary_entries(const char* next, const char* end,
                                                              const own_entries& own, const char* last_key) {
    unsigned long count = 0;
    std::size_t length = 0;   // in front of the last line's LF
    for (;;) {
        auto rest = static_cast<std::size_t>(end - next);
        const char* lf;
        // Most lines are as long as the one before: one check of where the
        // LF would stand costs less than a search for it.
        if (checks_line_ends && length >= 16 && length < rest && line_ends_at(next, length)) {
            lf = next + length;
        } else {
            lf = find_lf(next, rest);
            if (lf == nullptr)
                break;
        }
        length = static_cast<std::size_t>(lf - next);
        if (!is_ordinary_line(own, next, length) || compare_keys(next, last_key) <= 0)
            break;
        last_key = next;
        ++count;
        next = lf + 1;
    }
    return {next, last_key, count};
}

} // namespace

void skip_common_lines(listing& a, listing& b) {
    // From here on both take the same entries, so one order check serves
    // both, on the last key kept here until the end.  A fault new to either
    // stops the skip behind the line that finds it, for the walk to note in
    // its place.
    assert(a.own == b.own && compare_keys(a.last_key, b.last_key) == 0);
    // Behind a tree's totals, every line is the reader's to count.
    if (a.tree.in_totals || b.tree.in_totals)
        return;
    const unsigned known = a.faults & b.faults;
    const own_entries& own = *a.own;
    // The last entry's key, where it stands: in the text, which stays in
    // place until the skip ends, or, for a line the common path did not
    // take, in a key of its own.
    const char* last_key = a.last_key.data();
    entry_key general_last_key;
    unsigned found = 0;
    dir_tally shared;
    common_text common = find_common_text(a.text, b.text);
    const char* next = common.front;
    const char* const end = common.front + common.alike;
    while ((found & ~known) == 0) {
        if (take_common_path) {
            ordinary_entries passed = pass_over_ordinary_entries(next, end, own, last_key);
            next = passed.next;
            last_key = passed.last_key;
            shared.listed += passed.count;
        }
        // Every other line, by the rule that the reader follows.
        common.handed_out = static_cast<std::size_t>(next - common.front);
        common_line line;
        if (!next_common_line(common, entry_line_size, line))
            break;
        // Where one listing's count is 4DOS's and the other's is not, a line
        // may be a listing file's own in one and an entry in the other:
        // left for the reader to read in each.
        bool a_by_4dos = a.tally.counted_by_4dos || shared.counted_by_4dos;
        bool b_by_4dos = b.tally.counted_by_4dos || shared.counted_by_4dos;
        std::string_view kept = kept_part(line.characters);
        classified_line facts = classify_line(own, a_by_4dos, kept, line.characters.size(), line.lone_cr_behind);
        if (a_by_4dos != b_by_4dos &&
            classify_line(own, b_by_4dos, kept, line.characters.size(), line.lone_cr_behind).kind != facts.kind)
            break;
        // A folder's header and the totals are each listing's to read.
        if (facts.kind == line_kind::tree_mark)
            break;
        // Both are in one folder.
        take_own_entries_below_top(a.tree, kept, facts);
        next = common.front + common.handed_out;
        if (!facts.from_dir)
            found |= listing_lines_not_from_dir;
        count_line(shared, facts.kind, kept);
        if (facts.kind != line_kind::entry)
            continue;
        if (compare_keys(facts.key.data(), last_key) <= 0) {
            found |= listing_unsorted;
            // Copied first: last_key may be a's own.
            entry_key after;
            std::memcpy(after.data(), last_key, key_size);
            for (listing* l : {&a, &b}) {
                l->last_key = after;
                take_entry(*l, facts.key, false);
            }
        }
        general_last_key = facts.key;
        last_key = general_last_key.data();
    }
    common.handed_out = static_cast<std::size_t>(next - common.front);
    entry_key kept_last_key;
    std::memcpy(kept_last_key.data(), last_key, key_size);
    pass_over_common_lines(a.text, b.text, common);
    for (listing* l : {&a, &b}) {
        l->faults |= found & listing_lines_not_from_dir;
        l->last_key = kept_last_key;
        l->tally.listed += shared.listed;
        l->tally.counted += shared.counted;
        l->tally.counted_by_4dos |= shared.counted_by_4dos;
        l->any_line |= common.handed_out > 0;
        l->tree.folder_has_lines |= common.handed_out > 0;
    }
}
