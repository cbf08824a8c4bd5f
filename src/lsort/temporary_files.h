// lsort's temporary files: each made in a folder under a name that no other
// process can foretell, LSxxxxxx.TMP (a DOS name, xxxxxx six hexadecimal
// digits), only where no file has it; and what an interruption finds of
// them, to remove.
#pragma once

#include "host.h"

#include <atomic>
#include <cstddef>

// LSxxxxxx.TMP, NUL-ended.
inline constexpr std::size_t temporary_name_size = 13;

// The error where every name tried was taken, by files made ahead or left
// behind.  Host errors are above 0.
inline constexpr host_error no_free_name = -1;

// Names tried, each anew, before no_free_name.
inline constexpr unsigned temporary_tries = 10000;

// A temporary file.  named and open change with interruptions held, so that
// the cleanup removes all that this program made and nothing else.
struct temporary_file {
    host_folder folder;
    char name[temporary_name_size];
    host_file file;
    std::atomic<bool> named;   // the name in folder is this program's file
    std::atomic<bool> open;
    // Whether the last file that could not be made may have found its
    // folder full, as told where it failed.
    bool folder_may_be_full;
};

// Puts a name for a temporary file that no other process can foretell in
// into.
void next_temporary_name(char (&into)[temporary_name_size]);

// Makes t in folder, at folder_path, open for reading and writing; for its
// owner alone where owner_only.  Where nameless and the host may, the name
// goes at once: the file then lives through its descriptor alone, and
// nothing is left of it after any end.
host_error make_temporary(temporary_file& t, host_folder folder, const char* folder_path, bool owner_only,
                          bool nameless);

// Closes t and removes its name, where it has them; run by the cleanup
// after an interruption too.
void remove_temporary(temporary_file& t);

// The same, from the program, with interruptions held till it is done.
void discard_temporary(temporary_file& t);

// Forgets t's name, which is no longer its file's: renamed away by this
// program, or taken by another.
void forget_name(temporary_file& t);
