#include "line_sort.h"

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

namespace {

// read_text_line's size for a line: a line too long to sort still shows
// as one character too many, and its NUL fits too.
constexpr std::size_t line_room = longest_sorted_line + 2;

// A line in work: its length in two bytes, then its characters.
constexpr std::size_t length_size = 2;
// Each line's entry in the index and in the sort's second index.
constexpr std::size_t index_cost = 2 * sizeof(std::uint32_t);

struct line_text {
    const char* characters;
    std::size_t length;
};

// Byte order as unsigned values, a prefix first: memcmp compares unsigned
// bytes.
bool comes_before(line_text a, line_text b) {
    int order = std::memcmp(a.characters, b.characters, a.length < b.length ? a.length : b.length);
    return order < 0 || (order == 0 && a.length < b.length);
}

constexpr std::string_view line_end = "\n";

void put_line(text_output& out, line_text line) {
    // A line holds no LF, so put_text writes its bytes as they are.
    put_text(out, {line.characters, line.length});
    put_text(out, line_end);
}

struct kept_run {
    unsigned id;
    unsigned level;        // times its lines have been merged
    std::uint64_t bytes;   // at most
};

struct merge_input {
    text_input text;
    char* line;
    std::size_t length;
};

static_assert(sizeof(merge_input) + 2 * line_room + alignof(merge_input) < merge_input_size,
              "a block must hold more than a line");
static_assert(max_runs_kept * sizeof(kept_run) <= kept_runs_size, "the runs kept fit their room");
static_assert(kept_runs_size % alignof(std::max_align_t) == 0, "work behind the runs kept stays aligned");

struct sorter {
    const run_store& runs;
    sort_memory memory;
    std::size_t run_size;
    unsigned width;
    kept_run* kept;        // max_runs_kept of them, at the front of work
    unsigned kept_count;
    bool making;           // a run is being written: making_id
    unsigned making_id;
};

line_text stored_line(const char* work, std::uint32_t offset) {
    const auto* at = reinterpret_cast<const unsigned char*>(work + offset);
    return {work + offset + length_size, static_cast<std::size_t>(at[0] | at[1] << 8)};
}

// Sorts the n offsets at index, merging sorted stretches of doubling size
// between index and spare; returns the one that ends up sorted.  A pair of
// stretches already in order costs one comparison.
std::uint32_t* sort_index(const char* work, std::uint32_t* index, std::uint32_t* spare, std::size_t n) {
    auto line = [work](std::uint32_t offset) { return stored_line(work, offset); };
    for (std::size_t size = 1; size < n; size *= 2) {
        for (std::size_t low = 0; low < n; low += 2 * size) {
            std::size_t middle = low + size < n ? low + size : n;
            std::size_t high = middle + size < n ? middle + size : n;
            if (middle == high || !comes_before(line(index[middle]), line(index[middle - 1]))) {
                std::memcpy(spare + low, index + low, (high - low) * sizeof *index);
                continue;
            }
            std::size_t a = low;
            std::size_t b = middle;
            std::size_t to = low;
            while (a < middle && b < high)
                spare[to++] = comes_before(line(index[b]), line(index[a])) ? index[b++] : index[a++];
            std::memcpy(spare + to, index + a, (middle - a) * sizeof *index);
            std::memcpy(spare + to + (middle - a), index + b, (high - b) * sizeof *index);
        }
        std::swap(index, spare);
    }
    return index;
}

sort_outcome failed(sort_stage stage, int error) {
    return {stage, error};
}

// Reads the next line of a run into input.line; false at its end or on a
// failed read, which input.text.error tells apart.
bool next_line(merge_input& input) {
    // A run holds only lines this sort wrote, none longer than the longest.
    text_line line = read_text_line(input.text, input.line, line_room);
    input.length = line.line_characters;
    return line.stored != 0;
}

// Opens the count runs on top of the kept ones for a merge, each with its
// share of work, which holds its merge_input, its line and its block.  Sets
// opened to how many opened: fewer than count where the store could open
// no more, and at least 2, as width becomes then.
sort_outcome open_inputs(sorter& s, merge_input** inputs, unsigned count, unsigned& opened) {
    std::size_t share = s.memory.work_size / count / alignof(merge_input) * alignof(merge_input);
    for (opened = 0; opened < count; ++opened) {
        byte_source source;
        int error = s.runs.open(s.runs.state, s.kept[s.kept_count - 1 - opened].id, source);
        if (error == s.runs.too_many_open && opened >= 2) {
            s.width = opened;
            break;
        }
        if (error != 0)
            return failed(sort_stage::reading_run, error);
        char* slice = s.memory.work + opened * share;
        merge_input& input = *reinterpret_cast<merge_input*>(slice);
        input.line = slice + sizeof(merge_input);
        char* block = input.line + line_room;
        open_text_input(input.text, source, block, static_cast<std::size_t>(slice + share - block));
        inputs[opened] = &input;
    }
    return {sort_stage::done, 0};
}

line_text current_line(const merge_input* input) {
    return {input->line, input->length};
}

// Puts the input at inputs[0] in its place among the count behind it, which
// are in order of their current lines: a binary search, so that a merge of
// k runs compares about log2(k) times for each line.
void reorder_first(merge_input** inputs, unsigned count) {
    merge_input* moved = inputs[0];
    unsigned low = 1;
    unsigned high = count + 1;
    while (low < high) {
        unsigned middle = (low + high) / 2;
        if (comes_before(current_line(inputs[middle]), current_line(moved)))
            low = middle + 1;
        else
            high = middle;
    }
    std::memmove(inputs, inputs + 1, (low - 1) * sizeof *inputs);
    inputs[low - 1] = moved;
}

// Merges the opened runs on top of the kept ones into out, and removes them.
// The inputs with a line left are kept in order of it, the least first.
sort_outcome merge_inputs(sorter& s, merge_input** inputs, unsigned opened, text_output& out) {
    unsigned active = 0;
    for (unsigned i = 0; i < opened; ++i) {
        merge_input* input = inputs[i];
        if (next_line(*input)) {
            unsigned at = active++;
            for (; at > 0 && comes_before(current_line(input), current_line(inputs[at - 1])); --at)
                inputs[at] = inputs[at - 1];
            inputs[at] = input;
        } else if (input->text.error != 0) {
            return failed(sort_stage::reading_run, input->text.error);
        }
    }
    while (active > 0) {
        put_line(out, current_line(inputs[0]));
        if (next_line(*inputs[0])) {
            reorder_first(inputs, active - 1);
        } else if (inputs[0]->text.error != 0) {
            return failed(sort_stage::reading_run, inputs[0]->text.error);
        } else {
            std::memmove(inputs, inputs + 1, --active * sizeof *inputs);
        }
    }
    flush_text(out);
    for (unsigned i = 0; i < opened; ++i)
        s.runs.remove(s.runs.state, s.kept[--s.kept_count].id);
    return {sort_stage::done, 0};
}

// Makes a new run of at most bytes and opens a text output on it.
sort_outcome start_run(sorter& s, std::uint64_t bytes, byte_sink& sink, text_output& out) {
    if (int error = s.runs.create(s.runs.state, bytes, s.making_id, sink))
        return failed(sort_stage::writing_run, error);
    s.making = true;
    open_text_output(out, sink, s.memory.output, s.memory.output_size);
    return {sort_stage::done, 0};
}

// Ends the run being written, of at most bytes, which takes level and its
// place on top.
sort_outcome keep_run(sorter& s, text_output& out, unsigned level, std::uint64_t bytes) {
    if (out.error != 0)
        return failed(sort_stage::writing_run, out.error);
    if (int error = s.runs.close(s.runs.state, s.making_id))
        return failed(sort_stage::writing_run, error);
    s.making = false;
    s.kept[s.kept_count++] = {s.making_id, level, bytes};
    return {sort_stage::done, 0};
}

// Merges at most count runs on top of the kept ones into one at level.
sort_outcome merge_top(sorter& s, unsigned count, unsigned level) {
    byte_sink sink;
    text_output out;
    std::array<merge_input*, max_merge_width> inputs;
    unsigned opened;
    // The merged run holds what those it merges hold, or less where fewer
    // could be opened.
    std::uint64_t bytes = 0;
    for (unsigned i = 0; i < count; ++i)
        bytes += s.kept[s.kept_count - 1 - i].bytes;
    sort_outcome outcome = start_run(s, bytes, sink, out);
    if (outcome.stage == sort_stage::done)
        outcome = open_inputs(s, inputs.data(), count, opened);
    if (outcome.stage == sort_stage::done)
        outcome = merge_inputs(s, inputs.data(), opened, out);
    if (outcome.stage == sort_stage::done)
        outcome = keep_run(s, out, level, bytes);
    return outcome;
}

// Merges the runs on top while width of them are at one level, and when
// no more could be kept.
sort_outcome merge_full_levels(sorter& s) {
    for (;;) {
        unsigned top = s.kept_count - 1;
        bool level_full = s.kept_count >= s.width;
        for (unsigned i = 1; level_full && i < s.width; ++i)
            level_full = s.kept[top - i].level == s.kept[top].level;
        if (!level_full && s.kept_count < max_runs_kept)
            return {sort_stage::done, 0};
        sort_outcome outcome = merge_top(s, s.width, s.kept[top].level + 1u);
        if (outcome.stage != sort_stage::done)
            return outcome;
    }
}

// Writes the count lines whose offsets lie at index into out.
void put_sorted(const char* work, const std::uint32_t* index, std::size_t count, text_output& out) {
    for (std::size_t i = 0; i < count; ++i)
        put_line(out, stored_line(work, index[i]));
}

// Merges every kept run into output, first merging as many as it takes for
// the rest to be merged at once.
sort_outcome merge_into_output(sorter& s, byte_sink output) {
    for (;;) {
        while (s.kept_count > s.width) {
            // The fewest runs that leave width: the rest go over once more.
            unsigned count = s.kept_count - s.width + 1;
            sort_outcome outcome = merge_top(s, count < s.width ? count : s.width, 0);
            if (outcome.stage != sort_stage::done)
                return outcome;
        }
        std::array<merge_input*, max_merge_width> inputs;
        unsigned opened;
        sort_outcome outcome = open_inputs(s, inputs.data(), s.kept_count, opened);
        if (outcome.stage != sort_stage::done)
            return outcome;
        if (opened == s.kept_count) {
            text_output out;
            open_text_output(out, output, s.memory.output, s.memory.output_size);
            outcome = merge_inputs(s, inputs.data(), opened, out);
            if (outcome.stage == sort_stage::done && out.error != 0)
                outcome = failed(sort_stage::writing_output, out.error);
            return outcome;
        }
        // The store opened fewer: width is that now, and the rest wait.
        for (unsigned i = 0; i < opened; ++i)
            if (int error = s.runs.close(s.runs.state, s.kept[s.kept_count - 1 - i].id))
                return failed(sort_stage::reading_run, error);
    }
}

sort_outcome sort_all(sorter& s, text_input& input, byte_sink output) {
    char* const work = s.memory.work;
    // The index grows down from the end of work, one offset for each line,
    // with room kept below it for the sort's second index.
    auto* const index_end = reinterpret_cast<std::uint32_t*>(
        work + s.memory.work_size / sizeof(std::uint32_t) * sizeof(std::uint32_t));
    std::size_t count = 0;
    char* free = work;
    for (;;) {
        std::size_t used = static_cast<std::size_t>(free - work) + count * index_cost;
        bool room = free + length_size + line_room + (count + 1) * index_cost <=
                    reinterpret_cast<char*>(index_end);
        // An empty run always has room: work holds min_sort_work_size.
        bool ended = false;
        if (room && (used < s.run_size || count == 0)) {
            text_line line = read_text_line(input, free + length_size, line_room);
            if (input.error != 0)
                return failed(sort_stage::reading_input, input.error);
            if (line.line_characters > longest_sorted_line)
                return failed(sort_stage::line_too_long, 0);
            if (line.stored != 0) {
                free[0] = static_cast<char>(line.line_characters & 0xFF);
                free[1] = static_cast<char>(line.line_characters >> 8);
                index_end[-1 - static_cast<std::ptrdiff_t>(count++)] = static_cast<std::uint32_t>(free - work);
                free += length_size + line.line_characters;
                continue;
            }
            ended = true;
        }
        // The run is full, or the input has ended.
        std::uint32_t* index = index_end - count;
        const std::uint32_t* sorted = sort_index(work, index, index - count, count);
        if (ended && s.kept_count == 0) {
            text_output out;
            open_text_output(out, output, s.memory.output, s.memory.output_size);
            put_sorted(work, sorted, count, out);
            flush_text(out);
            return out.error != 0 ? failed(sort_stage::writing_output, out.error) : sort_outcome{};
        }
        if (count > 0) {
            byte_sink sink;
            text_output out;
            // Each line is written with a CR LF where it is kept with its
            // length in length_size bytes.
            static_assert(length_size == 2, "a stored line is as long as it is written");
            const auto bytes = static_cast<std::uint64_t>(free - work);
            sort_outcome outcome = start_run(s, bytes, sink, out);
            if (outcome.stage != sort_stage::done)
                return outcome;
            put_sorted(work, sorted, count, out);
            flush_text(out);
            outcome = keep_run(s, out, 0, bytes);
            if (outcome.stage == sort_stage::done)
                outcome = merge_full_levels(s);
            if (outcome.stage != sort_stage::done)
                return outcome;
            count = 0;
            free = work;
        }
        if (ended)
            return merge_into_output(s, output);
    }
}

unsigned fitting_width(std::size_t work_size, unsigned asked) {
    unsigned fits = static_cast<unsigned>(work_size / merge_input_size);
    unsigned width = asked < max_merge_width ? asked : max_merge_width;
    width = width < fits ? width : fits;
    return width > 2 ? width : 2;
}

} // namespace

sort_outcome sort_lines(text_input& input, byte_sink output, const run_store& runs, sort_memory memory,
                        sort_limits limits) {
    assert(memory.work_size >= min_sort_work_size &&
           reinterpret_cast<std::uintptr_t>(memory.work) % alignof(std::max_align_t) == 0);
    // The runs kept take the front of work, off the stack, which the DOS
    // program has little of.
    auto* kept = reinterpret_cast<kept_run*>(memory.work);
    memory.work += kept_runs_size;
    memory.work_size -= kept_runs_size;
    sorter s{runs, memory, limits.run_size, fitting_width(memory.work_size, limits.width), kept, 0, false, 0};
    sort_outcome outcome = sort_all(s, input, output);
    if (outcome.stage != sort_stage::done) {
        if (s.making)
            runs.remove(runs.state, s.making_id);
        while (s.kept_count > 0)
            runs.remove(runs.state, s.kept[--s.kept_count].id);
    }
    return outcome;
}
