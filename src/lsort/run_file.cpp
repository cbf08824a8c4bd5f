/*
 * Backs the sort's runs with stretches of one file. Creating a run reserves a stretch and yields a
 * sink, closing it trims the reservation, opening it yields a source, and removing it frees the
 * slot. Sinks and sources point into the stretches array, so the run_file must not move while one
 * is in use.
 */
#include "run_file.h"

#include <cassert>

namespace {

// The first place at which a stretch of most bytes meets no used one.
run_offset free_place(const run_file& r, run_offset most) {
    // Half-open ranges: with [0,100) and [150,250) used, 50 bytes fit at 100, but 60 would reach
    // 160 and go to 250.
    auto fits_at = [&](run_offset start) {
        for (const run_stretch& other : r.stretches)
            if (other.used && start < other.start + other.most && other.start < start + most)
                return false;
        return true;
    };
    run_offset best = 0;
    bool found = fits_at(0);
    // Behind each used stretch; the last one's end always fits.
    for (const run_stretch& other : r.stretches) {
        run_offset behind = other.start + other.most;
        if (other.used && (!found || behind < best) && fits_at(behind)) {
            best = behind;
            found = true;
        }
    }
    return best;
}

int write_run(void* state, const char* data, std::size_t size) {
    auto& s = *static_cast<run_stretch*>(state);
    // The sort module tells the most a run holds before it writes it.
    assert(s.written + size <= s.most);
    if (host_error error = host_write_at(s.file->file.file, s.start + s.written, data, size))
        return error;
    // Counted only after a successful write, so a failed piece is never read back.
    s.written += static_cast<run_offset>(size);
    return 0;
}

int read_run(void* state, char* into, std::size_t room, std::size_t& got) {
    auto& s = *static_cast<run_stretch*>(state);
    run_offset left = s.written - s.read;
    got = 0;
    if (left == 0)
        return 0;
    // Bytes past written may belong to another run, since close_run gives up the tail.
    if (room > left)
        room = static_cast<std::size_t>(left);
    if (host_error error = host_read_at(s.file->file.file, s.start + s.read, into, room, got))
        return error;
    s.read += static_cast<run_offset>(got);
    return 0;
}

int create_run(void* state, std::uint64_t most_bytes, unsigned& id, byte_sink& sink) {
    auto& r = *static_cast<run_file*>(state);
    if (!r.file.open) {
        host_folder folder;
        if (host_error error = host_open_folder(r.folder_path, folder))
            return error;
        host_error error = make_temporary(r.file, folder, r.folder_path, true, true);
        // A file that still has its name needs the folder open for its removal; otherwise the
        // handle has no further use.
        if (!r.file.named)
            host_close_folder(folder);
        if (error != 0)
            return error;
    }
    for (unsigned slot = 0; slot < run_slots; ++slot) {
        if (r.stretches[slot].used)
            continue;
        const auto most = static_cast<run_offset>(most_bytes);
        // The slot is still unused while free_place runs, so its old range blocks nothing.
        r.stretches[slot] = {&r, free_place(r, most), most, 0, 0, true};
        id = slot;
        sink = {write_run, &r.stretches[slot]};
        return 0;
    }
    return no_free_name;   // more runs than the sort module keeps
}

int close_run(void* state, unsigned id) {
    // What it does not hold is free for the next.
    run_stretch& s = static_cast<run_file*>(state)->stretches[id];
    // Reserved 1000 and wrote 600: the next run may start 600 bytes behind this one's start.
    s.most = s.written;
    return 0;
}

int open_run(void* state, unsigned id, byte_source& source) {
    auto& r = *static_cast<run_file*>(state);
    r.stretches[id].read = 0;
    source = {read_run, &r.stretches[id]};
    return 0;
}

void remove_run(void* state, unsigned id) {
    // The file is not shortened; the bytes stay until another run overwrites them.
    static_cast<run_file*>(state)->stretches[id].used = false;
}

} // namespace

run_store run_store_on(run_file& runs, const char* folder_path) {
    runs.folder_path = folder_path;
    return {create_run, close_run, open_run, remove_run, &runs, host_too_many_open_files};
}
