// Sorts the lines of a DOS text byte by byte, as unsigned values, a line
// that is a prefix of another first, and writes them with CR LF line ends
// and no Ctrl-Z.  The lines are those that read_text_line hands out: CR LF
// or LF ends a line, the first Ctrl-Z ends the text, a last line without a
// line end counts.  Equal lines are all kept.
//
// What does not fit in memory is sorted in runs, kept in a run store that
// the caller supplies, and merged, a few runs at a time.  Nothing here calls
// the system: the input, the output and the runs are sources and sinks, and
// the memory is the caller's.  A failure is returned, with every run removed.
#pragma once

#include "text_stream.h"

#include <cstddef>
#include <cstdint>

// The longest line sorted; a longer one is a failure.
inline constexpr std::size_t longest_sorted_line = 1024;

// The most runs merged at once, whatever the caller asks.
inline constexpr unsigned max_merge_width = 10;

// Runs kept at once.  Runs are merged as soon as width of them have been
// merged as often, so each level of merging keeps at most width - 1 runs:
// this many are never reached by any input a disk holds.  A store needs
// room for one more, the run being written.
inline constexpr unsigned max_runs_kept = 64;

// Where the runs are kept, each under a number the store gives it.  Every
// function returns the error that stopped it, or 0.
struct run_store {
    // Makes a new, empty run of at most most_bytes bytes: sets id to its
    // number and sink to what appends to it.
    int (*create)(void* state, std::uint64_t most_bytes, unsigned& id, byte_sink& sink);
    // Ends the writing or the reading of run id.
    int (*close)(void* state, unsigned id);
    // Reads run id from its start through source.
    int (*open)(void* state, unsigned id, byte_source& source);
    // Removes run id, closing it first if it is open.  Done after failures
    // too, where nothing more could be reported: it reports nothing.
    void (*remove)(void* state, unsigned id);
    void* state;
    // The error that open returns when no more runs can be open at once.
    int too_many_open;
};

// Memory for the sort, the caller's.  work holds the runs kept, the lines of
// a run, and in a merge the read blocks and the current lines of the runs
// it merges.  output buffers the run or the output being written.
struct sort_memory {
    char* work;
    std::size_t work_size;
    char* output;
    std::size_t output_size;
};

// A run's share of work in a merge, at least: its line, the block that
// reads it (larger than the line) and what keeps track of both.  Two runs
// merged at a time need twice that.
inline constexpr std::size_t merge_input_size = 2 * (longest_sorted_line + 2) + 128;
// The list of the runs kept takes the front of work.
inline constexpr std::size_t kept_runs_size = 1024;
inline constexpr std::size_t min_sort_work_size = 2 * merge_input_size + kept_runs_size;

struct sort_limits {
    // A run is written once its lines, with 8 bytes of index each, take
    // this many bytes of work, or once work has no room for one more.
    std::size_t run_size;
    // Runs merged at once, at most: fewer where work has no room for as
    // many, or where the store can open no more; never fewer than 2.
    unsigned width;
};

// Where a sort stopped; error is the source's, sink's or store's.
enum class sort_stage { done, reading_input, line_too_long, writing_run, reading_run, writing_output };

struct sort_outcome {
    sort_stage stage;
    int error;
};

// Sorts the lines of input into output.  On a failure, output may have
// been given part of the lines, and no run is left in the store.
// Precondition: memory.work is aligned as for any object
// (alignof(std::max_align_t)) and holds at least min_sort_work_size bytes.
sort_outcome sort_lines(text_input& input, byte_sink output, const run_store& runs, sort_memory memory,
                        sort_limits limits);
