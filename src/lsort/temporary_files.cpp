#include "temporary_files.h"

#include <string_view>

namespace {

constexpr std::string_view stem = "LS";
constexpr std::string_view suffix = ".TMP";
static_assert(stem.size() + 6 + suffix.size() + 1 == temporary_name_size);

void name_of(std::uint32_t number, char (&into)[temporary_name_size]) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    std::size_t at = 0;
    for (char c : stem)
        into[at++] = c;
    for (unsigned shift = 24; shift > 0;) {
        shift -= 4;
        into[at++] = hex[number >> shift & 0xF];
    }
    for (char c : suffix)
        into[at++] = c;
    into[at] = '\0';
}

} // namespace

void next_temporary_name(char (&into)[temporary_name_size]) {
    name_of(host_unforeseen_number(), into);
}

namespace {

// Whether a file that could not be made in the folder at path, with error,
// may have found it full: asked where the failure happens, the folder as it
// was.
bool may_be_full(const char* path, host_error error) {
    host_path_facts facts;
    return host_may_mean_full_directory(error) && host_look_at(path[0] != '\0' ? path : ".", facts) == 0 &&
           facts.kind == host_path_kind::directory;
}

} // namespace

host_error make_temporary(temporary_file& t, host_folder folder, const char* folder_path, bool owner_only,
                          bool nameless) {
    t.folder = folder;
    for (unsigned tried = 0; tried < temporary_tries; ++tried) {
        next_temporary_name(t.name);
        host_hold_interruptions();
        host_error error = host_create_in(folder, t.name, owner_only, t.file);
        if (error == 0) {
            t.open = true;
            if (nameless && host_removes_open_files && host_remove_in(folder, t.name) == 0)
                t.named = false;
            else
                t.named = true;
        }
        host_release_interruptions();
        // Taken: another program's, made ahead, or left behind.
        if (error != host_file_exists) {
            t.folder_may_be_full = error != 0 && may_be_full(folder_path, error);
            return error;
        }
    }
    return no_free_name;
}

void remove_temporary(temporary_file& t) {
    // Closed before it is removed: DOS removes no open file.
    if (t.open)
        host_close(t.file);
    t.open = false;
    if (t.named)
        host_remove_in(t.folder, t.name);
    t.named = false;
}

void discard_temporary(temporary_file& t) {
    host_hold_interruptions();
    remove_temporary(t);
    host_release_interruptions();
}

void forget_name(temporary_file& t) {
    t.named = false;
}
