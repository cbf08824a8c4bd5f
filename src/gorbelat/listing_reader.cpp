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

// Called again at the end, it finds the same.
void check_whole(listing& l) {
    if (l.text.error != 0)
        return;
    l.missing = !l.any_line                       ? missing_part::every_line
                : l.cut_off                       ? missing_part::line_end
                : l.tally.listed < l.tally.counted ? missing_part::entries
                                                  : missing_part::none;
    if (l.missing != missing_part::none)
        l.faults |= listing_not_whole;
}

} // namespace

namespace {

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
        count_line(l.tally, facts.kind, kept);
        if (facts.kind == line_kind::entry) {
            line.key = facts.key;
            take_entry(l, line.key, compare_keys(line.key, l.last_key) > 0);
            return true;
        }
    }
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
    }
}
