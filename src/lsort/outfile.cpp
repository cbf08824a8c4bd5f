#include "outfile.h"

#include <cerrno>

namespace {

std::size_t length_of(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

// Sets t.copy_path to the path of t.copy in the folder at folder_path.
void set_copy_path(outfile_target& t, const char* folder_path) {
    std::size_t at = 0;
    for (; folder_path[at] != '\0'; ++at)
        t.copy_path[at] = folder_path[at];
    for (std::size_t i = 0; i < temporary_name_size; ++i)
        t.copy_path[at + i] = t.copy.name[i];
}

bool leaves_room(const char* folder_path) {
    return length_of(folder_path) + temporary_name_size <= host_path_size;
}

host_error make_copy(outfile_target& t, host_folder folder, const char* folder_path, bool owner_only) {
    if (!leaves_room(folder_path))
        return path_too_long;
    host_error error = make_temporary(t.copy, folder, folder_path, owner_only, false);
    if (error == 0)
        set_copy_path(t, folder_path);
    return error;
}

// Writes the sorted lines, complete in the copy, into outfile's own file,
// and removes the copy.  From the moment outfile is emptied they are in the
// copy alone: interruptions wait until it is done, and where it fails the
// copy is kept, and named.
host_error write_back(outfile_target& t, char* block, std::size_t block_size, bool& copy_kept) {
    host_hold_interruptions();
    host_error error = host_truncate(t.found.file, 0);
    if (error != 0) {
        // outfile is as it was.
        remove_temporary(t.copy);
        host_release_interruptions();
        return error;
    }
    std::uint64_t at = 0;
    for (std::size_t got = 0;; at += got) {
        error = host_read_at(t.copy.file, at, block, block_size, got);
        if (error != 0 || got == 0)
            break;
        if ((error = host_write_at(t.found.file, at, block, got)) != 0)
            break;
    }
    if (error != 0) {
        // Still held, and never released: the program ends with this
        // failure's status, and whatever interruption waits goes with it,
        // the copy left as it is.
        copy_kept = true;
        return error;
    }
    remove_temporary(t.copy);
    host_release_interruptions();
    return 0;
}

// Renames the old outfile to a free temporary name.
host_error back_up_outfile(outfile_target& t) {
    for (unsigned tried = 0; tried < temporary_tries; ++tried) {
        next_temporary_name(t.backup);
        char path[host_path_size];
        std::size_t at = 0;
        for (; t.found.folder_path[at] != '\0'; ++at)
            path[at] = t.found.folder_path[at];
        for (std::size_t i = 0; i < temporary_name_size; ++i)
            path[at + i] = t.backup[i];
        host_path_facts facts;
        if (host_look_at(path, facts) == 0 && facts.kind == host_path_kind::missing) {
            host_hold_interruptions();
            host_error error = host_rename_in(t.found.folder, t.found.name, t.backup);
            t.backup_made = error == 0;
            host_release_interruptions();
            return error;
        }
    }
    return no_free_name;
}

// Renames the new outfile to outfile, and forgets it once it is there.
host_error rename_new_version(outfile_target& t) {
    host_hold_interruptions();
    host_error error = host_rename_in(t.found.folder, t.copy.name, t.found.name);
    if (error == 0)
        forget_name(t.copy);
    host_release_interruptions();
    return error;
}

// Puts the closed new version in the old one's place, if there is one.
host_error replace(outfile_target& t) {
    if (host_rename_replaces || t.found.kind == host_path_kind::missing)
        return rename_new_version(t);
    // This host's rename replaces nothing: the old one goes to a backup
    // name first, and comes back if the new one cannot take its place.
    if (host_error error = back_up_outfile(t))
        return error;
    if (host_error error = rename_new_version(t)) {
        if (host_rename_in(t.found.folder, t.backup, t.found.name) == 0)
            t.backup_made = false;
        return error;
    }
    host_hold_interruptions();
    host_error error = host_remove_in(t.found.folder, t.backup);
    t.backup_made = error != 0;
    host_release_interruptions();
    return error;
}

host_error close_copy(outfile_target& t) {
    host_hold_interruptions();
    host_error error = host_close(t.copy.file);
    t.copy.open = false;
    host_release_interruptions();
    return error;
}

} // namespace

host_error take_outfile(outfile_target& t, const char* path) {
    if (host_error error = host_take_outfile(path, t.found))
        return error;
    if (t.found.standard_output) {
        // Written where standard output stands in it, as the caller
        // expects of a file it opened for the program.
        host_close(t.found.file);
        t.found.file = host_standard_output;
        t.way = output_way::standard_output;
    } else if (t.found.kind == host_path_kind::device) {
        t.way = output_way::device;
    } else {
        t.way = host_has_links && t.found.more_names ? output_way::written_back : output_way::replaced;
    }
    return 0;
}

host_error make_new_version(outfile_target& t, const char* spare_path) {
    if (t.way == output_way::standard_output || t.way == output_way::device)
        return 0;
    const bool old_exists = t.found.kind == host_path_kind::regular;
    // For the owner alone from the first, where there is a file whose
    // permissions say who else may read it; those are its before the first
    // byte is written.  A file new to the folder gets what others do.
    host_error error = make_copy(t, t.found.folder, t.found.folder_path, old_exists);
    // A folder that takes no new file from this user, where outfile may
    // be written: the sorted copy goes with the runs, and back.
    if (error == host_permission_denied && old_exists && host_has_links) {
        t.way = output_way::written_back;
        // Held open, as the copy's name is in it, to the end.
        host_folder spare;
        error = host_open_folder(spare_path, spare);
        if (error == 0 && (error = make_copy(t, spare, spare_path, true)) != 0)
            host_close_folder(spare);
    }
    if (error != 0 || t.way == output_way::written_back || !old_exists)
        return error;
    // The rename stands only where the new file can be what the old one
    // was to every user: with its owner and group.
    bool owner_kept = false;
    error = host_give_owner(t.found, t.copy.file, owner_kept);
    if (error == 0 && !owner_kept && host_has_links) {
        t.way = output_way::written_back;
        return 0;
    }
    if (error == 0)
        error = host_give_attributes(t.found, t.copy.file);
    if (error != 0)
        discard_temporary(t.copy);
    return error;
}

host_file& sorted_lines_file(outfile_target& t) {
    return t.way == output_way::replaced || t.way == output_way::written_back ? t.copy.file : t.found.file;
}

host_error put_in_place(outfile_target& t, char* block, std::size_t block_size, bool& copy_kept,
                        const char*& failed_name) {
    copy_kept = false;
    failed_name = nullptr;
    if (t.way == output_way::written_back)
        return write_back(t, block, block_size, copy_kept);
    // The set-ID bits again, which writing the file may have cleared.
    host_error error = 0;
    if (t.found.kind == host_path_kind::regular)
        error = host_give_mode(t.found, t.copy.file);
    // Both names still name the files they named at the start, as far as
    // a check can tell: no rename is made only where a name is as it was.
    if (error == 0)
        error = host_still_names(t.found.folder, t.found.name,
                                 t.found.kind == host_path_kind::regular ? t.found.file : -1);
    if (error == 0 && (error = host_still_names(t.copy.folder, t.copy.name, t.copy.file)) == host_file_changed) {
        failed_name = t.copy_path;
        forget_name(t.copy);   // another's now
    }
    // DOS renames no open file; a POSIX host keeps the copy open for a
    // write-back where the rename cannot stand.
    if (!host_has_links)
        if (host_error closed = close_copy(t); error == 0)
            error = closed;
    if (error == 0)
        error = replace(t);
#if defined(EBUSY)
    // A file mounted on its name stays there: the lines go into it.
    if (error == EBUSY && t.found.kind == host_path_kind::regular && host_has_links) {
        t.way = output_way::written_back;
        return write_back(t, block, block_size, copy_kept);
    }
#endif
    if (host_has_links && t.copy.open)
        if (host_error closed = close_copy(t); error == 0)
            error = closed;
    return error;
}

void remove_new_version(outfile_target& t) {
    remove_temporary(t.copy);
    // The rename fails where the new outfile has taken the name.
    if (t.backup_made && host_rename_in(t.found.folder, t.backup, t.found.name) != 0)
        host_remove_in(t.found.folder, t.backup);
    t.backup_made = false;
}
