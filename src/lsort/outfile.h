// How lsort puts the sorted lines into the outfile it is given.  Outfile is
// found once, at the start, links followed then, opened and locked against
// other lsorts; its new version is made beside it and given its owner,
// group, attributes and mode before its first byte; at the end the new
// version takes its place by a rename, where both names still name the
// files they named, or, where a rename would not keep outfile as it is (its
// other names, its owner, a folder the user may not write), the sorted
// lines are written back into the outfile opened at the start.
#pragma once

#include "host.h"
#include "temporary_files.h"

#include <atomic>
#include <cstddef>

// The error where a temporary file's path would be longer than the host's
// longest.
inline constexpr host_error path_too_long = -3;

// How the sorted lines reach outfile: through standard output (outfile the
// file open as standard output); into a device as it is; into a new file
// that takes outfile's place; or into a sorted copy that is then written
// back into outfile.
enum class output_way { standard_output, device, replaced, written_back };

struct outfile_target {
    output_way way;
    host_outfile found;
    temporary_file copy;                 // replaced: the new file; written_back: the sorted copy
    char copy_path[host_path_size];      // its path, for the messages
    // DOS, whose rename replaces nothing: the old outfile's name while the
    // new one takes its own.
    char backup[temporary_name_size];
    std::atomic<bool> backup_made;
};

// Finds, opens and locks the outfile at path.
host_error take_outfile(outfile_target& t, const char* path);

// Makes what the sorted lines are written to, t.copy where the way needs
// one: beside outfile, or for a write-back where outfile's folder takes no
// new file, in the folder at spare_path.  Where it fails, nothing is left.
host_error make_new_version(outfile_target& t, const char* spare_path);

// The file the sorted lines are written to.
host_file& sorted_lines_file(outfile_target& t);

// Puts the sorted lines, complete, in outfile's place, through block.
// Where it fails, copy_kept tells whether they are kept in t.copy_path
// (outfile may be cut short then), or outfile is as it was; failed_name is
// the path that the failure concerns.
host_error put_in_place(outfile_target& t, char* block, std::size_t block_size, bool& copy_kept,
                        const char*& failed_name);

// Removes what was made of outfile's new version, and puts the old outfile
// back where it is at its backup name alone; run by the cleanup after an
// interruption too.
void remove_new_version(outfile_target& t);
