// The run store of lsort: every run of a sort in one temporary file, each
// in a stretch of its own, written and read back through the one
// descriptor it was made with.  One file is open however many runs there
// are, and none is opened again by name.  A run takes the first gap between
// the others that holds the most it may hold, or goes behind them, so that
// the file grows no larger than the runs kept at once.
#pragma once

#include "line_sort.h"
#include "temporary_files.h"

#include <array>
#include <cstdint>

// Runs there may be at once: the ones the sort module keeps, and the one
// it writes.
inline constexpr unsigned run_slots = max_runs_kept + 1;

// A place in the run file: DOS's files hold less than 4 GiB.
#if defined(GORBELAT_HOST_DOS)
using run_offset = std::uint32_t;
#else
using run_offset = std::uint64_t;
#endif

struct run_file;

struct run_stretch {
    run_file* file;          // the one it lies in, for the source and sink on it
    run_offset start;
    run_offset most;         // bytes it may hold
    run_offset written;
    run_offset read;         // bytes read back
    bool used;
};

struct run_file {
    temporary_file file;     // made with the first run
    const char* folder_path;
    std::array<run_stretch, run_slots> stretches;
};

// A run store on runs, in the folder at folder_path, which must outlive it.
// The folder is held open only while the file is made, where the file then
// has no name.
run_store run_store_on(run_file& runs, const char* folder_path);
