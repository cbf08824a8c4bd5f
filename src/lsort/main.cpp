// lsort: sorts the lines of a DOS text file byte by byte, the order that
// gorbelat's listings need, into another file or the same one; with no
// argument, standard input into standard output.

#include "host.h"
#include "host_streams.h"
#include "line_sort.h"
#include "text_stream.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace {

constexpr std::string_view usage =
    "lsort usage:  lsort infile outfile\n"
    "       lsort <infile >outfile\n";

constexpr unsigned merge_width = 10;

// Every temporary file is LSxxxxxx.TMP, xxxxxx six hexadecimal digits: a
// DOS name, and more names than processes ever sort at once in one
// directory.  Each process tries them from a number of its own on, one
// after another, and gives up only after temporary_tries taken names in a
// row.
constexpr std::uint32_t temporary_numbers = 1u << 24;
constexpr unsigned temporary_tries = 10000;
constexpr std::string_view temporary_stem = "LS";
constexpr std::string_view temporary_suffix = ".TMP";
constexpr std::size_t temporary_name_size = 12;
// The error where every name tried was taken.  Host errors are above 0.
constexpr host_error no_free_name = -1;

// Runs there may be at once: more than the sort module keeps, with the one
// it writes.
constexpr unsigned run_slots = 100;

// A directory's part of a path, separator included, leaves room for a
// temporary file's name behind it.
constexpr std::size_t directory_room = host_path_size - temporary_name_size - 1;

using path = std::array<char, host_path_size>;

// Where a temporary file is, as an interruption may find it.
enum class file_state : unsigned char { none, closed, open };

// The temporary files, where the cleanup after an interruption finds them:
// the runs in one directory, the new outfile and the old one's backup in
// outfile's.  Each is marked made as it is made and unmarked as it is
// removed, with interruptions held between, so that the cleanup removes
// all that this program made and nothing else.
struct temporary_files {
    path run_directory;
    std::array<host_file, run_slots> run_files;
    std::array<std::uint32_t, run_slots> run_numbers;
    std::array<std::atomic<file_state>, run_slots> runs;
    path new_outfile;
    host_file new_outfile_file;
    std::atomic<file_state> new_outfile_state;
    path backup;
    std::atomic<bool> backup_made;
    const char* outfile;
    // A run's path, made where it is needed.  The cleanup after an
    // interruption may make it anew: the program ends behind it.
    path scratch;
    // The number of the next temporary name to try.
    std::uint32_t next_number;
    // Whether the last file that could not be made may have found its
    // directory full, as told where it failed.
    bool directory_may_be_full;
};

// The memory for sorting (the runs, and the blocks that merge them), the
// input's read block and the output buffer.  The DOS program's must leave
// room in its one 64 KiB segment for code, stack and the blocks.  On other
// hosts the memory is the same for every input, so that a larger one costs
// no more of it.
#if defined(GORBELAT_HOST_DOS)
constexpr std::size_t sort_memory_size = 32 * 1024;
constexpr std::size_t read_block_size = 8 * 1024;
constexpr std::size_t output_buffer_size = 4 * 1024;
#else
constexpr std::size_t sort_memory_size = 4 * 1024 * 1024;
constexpr std::size_t read_block_size = 128 * 1024;
constexpr std::size_t output_buffer_size = 64 * 1024;
#endif
static_assert(sort_memory_size >= min_sort_work_size);

// Zero-filled, so that they take no room in the program file.
alignas(std::max_align_t) std::array<char, sort_memory_size> sort_work{};
std::array<char, read_block_size> input_block{};
std::array<char, output_buffer_size> output_buffer{};
temporary_files temporaries{};
path setting{};            // the host's variable for temporary files
path target{};             // outfile, or what its links name
path output_directory{};   // target's
// Room for the messages the program writes, so that each goes out in one
// write; one that names a longer path goes out in pieces, still in order.
std::array<char, 512> message_buffer{};

std::size_t length_of(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
}

// Puts text at into, NUL-ended; false where it does not fit in size.
bool copy_text(std::string_view text, char* into, std::size_t size) {
    if (text.size() >= size)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i)
        into[i] = text[i];
    into[text.size()] = '\0';
    return true;
}

// The directory's part of path, up to its last separator, drive or not.
std::string_view directory_of(const char* path_text) {
    std::string_view whole{path_text, length_of(path_text)};
    std::size_t end = whole.find_last_of(host_directory_ends);
    // Not substr, whose check for a bad position could throw.
    return {whole.data(), end == std::string_view::npos ? 0 : end + 1};
}

// Sets into to directory's path with a separator behind it, if it needs
// one; false where it does not leave room for a temporary file's name.
bool set_directory(std::string_view directory, path& into) {
    if (directory.size() + 1 > directory_room)
        return false;
    copy_text(directory, into.data(), into.size());
    if (!directory.empty() && host_directory_ends.find(directory.back()) == std::string_view::npos) {
        into[directory.size()] = host_path_separator;
        into[directory.size() + 1] = '\0';
    }
    return true;
}

// Puts temporary file number's path in directory at into.
void temporary_name(const path& directory, std::uint32_t number, path& into) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    std::size_t at = length_of(directory.data());
    copy_text({directory.data(), at}, into.data(), into.size());
    for (char c : temporary_stem)
        into[at++] = c;
    for (unsigned shift = 24; shift > 0;) {
        shift -= 4;
        into[at++] = hex[number >> shift & 0xF];
    }
    for (char c : temporary_suffix)
        into[at++] = c;
    into[at] = '\0';
}

// The number of the next temporary name to try.
std::uint32_t next_temporary_number(temporary_files& t) {
    return t.next_number++ % temporary_numbers;
}

// Whether a file that could not be made in directory, with error, may have
// found it full: asked where the failure happens, the directory as it was.
bool may_be_full(const path& directory, host_error error) {
    host_path_facts facts;
    return host_may_mean_full_directory(error) && host_look_at(directory.data(), facts) == 0 &&
           facts.kind == host_path_kind::directory;
}

// Makes a new file in directory under the next free temporary name: its
// path in into, its number in number, and state set to open as it is made.
host_error create_temporary(temporary_files& t, const path& directory, bool owner_only, path& into,
                            host_file& file, std::atomic<file_state>& state, std::uint32_t& number) {
    for (unsigned tried = 0; tried < temporary_tries; ++tried) {
        number = next_temporary_number(t);
        temporary_name(directory, number, into);
        host_hold_interruptions();
        host_error error = host_create_new(into.data(), owner_only, file);
        if (error == 0)
            state = file_state::open;
        host_release_interruptions();
        // Taken: another program's, or left behind.
        if (error != host_file_exists) {
            t.directory_may_be_full = error != 0 && may_be_full(directory, error);
            return error;
        }
    }
    return no_free_name;
}

// Removes every temporary file this program made; puts the old outfile
// back where it is at its backup name alone.  Run after an interruption too.
void remove_temporaries(void* state) {
    auto& t = *static_cast<temporary_files*>(state);
    for (unsigned slot = 0; slot < run_slots; ++slot) {
        file_state was = t.runs[slot];
        if (was == file_state::open)
            host_close(t.run_files[slot]);
        if (was != file_state::none) {
            temporary_name(t.run_directory, t.run_numbers[slot], t.scratch);
            host_remove(t.scratch.data());
            t.runs[slot] = file_state::none;
        }
    }
    if (t.new_outfile_state == file_state::open)
        host_close(t.new_outfile_file);
    if (t.new_outfile_state != file_state::none) {
        host_remove(t.new_outfile.data());
        t.new_outfile_state = file_state::none;
    }
    // The rename fails where the new outfile has taken the name.
    if (t.backup_made && host_rename(t.backup.data(), t.outfile) != 0)
        host_remove(t.backup.data());
    t.backup_made = false;
}

// The same, from the program, with an interruption held till it is done.
void discard_temporaries(temporary_files& t) {
    host_hold_interruptions();
    remove_temporaries(&t);
    host_release_interruptions();
}

// The run store: runs are the temporary files in the run directory, each
// in a slot of its own.
int create_run(void* state, unsigned& id, byte_sink& sink) {
    auto& t = *static_cast<temporary_files*>(state);
    for (unsigned slot = 0; slot < run_slots; ++slot) {
        if (t.runs[slot] != file_state::none)
            continue;
        if (host_error error = create_temporary(t, t.run_directory, true, t.scratch, t.run_files[slot],
                                                t.runs[slot], t.run_numbers[slot]))
            return error;
        id = slot;
        sink = host_file_sink(t.run_files[slot]);
        return 0;
    }
    return no_free_name;
}

int close_run(void* state, unsigned id) {
    auto& t = *static_cast<temporary_files*>(state);
    // Marked closed once it is: on DOS an interruption on entry to the
    // call finds it open, and closes it before removing it.
    host_hold_interruptions();
    host_error error = host_close(t.run_files[id]);
    t.runs[id] = file_state::closed;
    host_release_interruptions();
    return error;
}

int open_run(void* state, unsigned id, byte_source& source) {
    auto& t = *static_cast<temporary_files*>(state);
    temporary_name(t.run_directory, t.run_numbers[id], t.scratch);
    host_hold_interruptions();
    host_error error = host_open_for_reading(t.scratch.data(), t.run_files[id]);
    if (error == 0) {
        t.runs[id] = file_state::open;
        source = host_file_source(t.run_files[id]);
    }
    host_release_interruptions();
    return error;
}

void remove_run(void* state, unsigned id) {
    auto& t = *static_cast<temporary_files*>(state);
    host_hold_interruptions();
    if (t.runs[id] == file_state::open)
        host_close(t.run_files[id]);
    temporary_name(t.run_directory, t.run_numbers[id], t.scratch);
    host_remove(t.scratch.data());
    t.runs[id] = file_state::none;
    host_release_interruptions();
}

// Makes the new outfile in directory, under a free temporary name.
host_error create_new_outfile(temporary_files& t, const path& directory, bool owner_only) {
    std::uint32_t number;
    return create_temporary(t, directory, owner_only, t.new_outfile, t.new_outfile_file, t.new_outfile_state,
                            number);
}

// Renames the old outfile to a temporary name that is free.
host_error back_up_outfile(temporary_files& t, const path& directory) {
    for (unsigned tried = 0; tried < temporary_tries; ++tried) {
        temporary_name(directory, next_temporary_number(t), t.backup);
        host_path_facts facts;
        if (host_look_at(t.backup.data(), facts) == 0 && facts.kind == host_path_kind::missing) {
            host_hold_interruptions();
            host_error error = host_rename(t.outfile, t.backup.data());
            t.backup_made = error == 0;
            host_release_interruptions();
            return error;
        }
    }
    return no_free_name;
}

// Renames the new outfile to outfile, and forgets it once it is there.
host_error rename_new_outfile(temporary_files& t) {
    host_hold_interruptions();
    host_error error = host_rename(t.new_outfile.data(), t.outfile);
    if (error == 0)
        t.new_outfile_state = file_state::none;
    host_release_interruptions();
    return error;
}

// Puts the finished new outfile in the old one's place, if there is one.
host_error replace_outfile(temporary_files& t, const path& directory, bool old_exists) {
    if (host_rename_replaces || !old_exists)
        return rename_new_outfile(t);
    // This host's rename replaces nothing: the old one goes to a backup
    // name first, and comes back if the new one cannot take its place.
    if (host_error error = back_up_outfile(t, directory))
        return error;
    if (host_error error = rename_new_outfile(t)) {
        if (host_rename(t.backup.data(), t.outfile) == 0)
            t.backup_made = false;
        return error;
    }
    host_hold_interruptions();
    host_error error = host_remove(t.backup.data());
    t.backup_made = error != 0;
    host_release_interruptions();
    return error;
}

std::string_view text_of(const char* text) {
    return {text, length_of(text)};
}

// Puts NUL-ended text: a literal made into a string_view would cost each
// call a call to find its length.
void put(text_output& messages, const char* text) {
    put_text(messages, text_of(text));
}

// The words for an error.
std::string_view error_words(host_error error) {
    return error == no_free_name ? "Every temporary file name tried is taken" : host_error_text(error);
}

// A message: "lsort: ", what, the name quoted (a blank between), how, and
// the error's words where there is one, and a word on a directory that may
// be full where a file could not be made in it; and where the sorted lines
// are kept, if they are.
void report(text_output& messages, const char* what, const char* name, const char* how, host_error error,
            bool directory_may_be_full = false, const char* kept = nullptr) {
    put(messages, "lsort: ");
    put(messages, what);
    if (name) {
        put(messages, what[0] == '\0' ? "\"" : " \"");
        put(messages, name);
        put(messages, "\"");
    }
    put(messages, how);
    if (error != 0) {
        put(messages, ": ");
        put_text(messages, error_words(error));
        if (directory_may_be_full)
            put(messages, " (or the directory is full)");
    }
    if (kept) {
        put(messages, "; the sorted lines are kept in \"");
        put(messages, kept);
        put(messages, "\"");
    }
    put(messages, "\n");
    flush_text(messages);
}

// How the sorted lines reach outfile: through standard output (the filter,
// or outfile the file open as standard output); into a device as it is;
// into a new file that takes outfile's place; or into a temporary file
// that is then written back into outfile (one with other names, or a
// dangling link, whose file must stay the one those name).
enum class output_way { standard_output, device, replaced, written_back };

struct output {
    output_way way;
    host_file file;
    bool old_exists;   // replaced: whether there is an old file to replace
};

// Opens what the sorted lines of infile go to, as outfile says; false,
// with a message, where they cannot go there.
bool open_output(text_output& messages, temporary_files& t, const char* outfile, output& out) {
    if (!host_follow_links(outfile, target.data()) && !copy_text(text_of(outfile), target.data(), target.size())) {
        report(messages, "", outfile, ": path too long", 0);
        return false;
    }
    t.outfile = target.data();
    host_path_facts facts;
    host_error error = host_look_at(target.data(), facts);
    if (error == 0 && facts.standard_output) {
        out = {output_way::standard_output, host_standard_output, false};
        return true;
    }
    if (error == 0 && (facts.kind == host_path_kind::directory || facts.read_only))
        error = host_permission_denied;
    if (error == 0 && facts.kind == host_path_kind::device) {
        out = {output_way::device, host_standard_output, false};
        error = host_open_for_writing(target.data(), out.file);
    }
    if (error != 0) {
        report(messages, "Unable to write", outfile, "", error);
        return false;
    }
    if (facts.kind == host_path_kind::device)
        return true;
    if (!set_directory(directory_of(target.data()), output_directory)) {
        report(messages, "", outfile, ": path too long", 0);
        return false;
    }
    const bool old_exists = facts.kind == host_path_kind::regular;
    const bool linked = facts.more_names || facts.kind == host_path_kind::dangling_link;
    out.way = host_has_links && linked ? output_way::written_back : output_way::replaced;
    out.old_exists = old_exists;
    // For the owner alone from the first, where there is a file whose
    // permissions say who else may read it; those are its before the first
    // byte is written.  A file new to the directory gets what others do.
    error = create_new_outfile(t, output_directory, old_exists || out.way == output_way::written_back);
    if (error == 0 && out.way == output_way::replaced && old_exists)
        error = host_keep_permissions(target.data(), t.new_outfile_file);
    if (error != 0) {
        report(messages, "Unable to write", outfile, "", error, t.directory_may_be_full);
        discard_temporaries(t);
        return false;
    }
    out.file = t.new_outfile_file;
    return true;
}

// Closes the new outfile, and forgets it is open once it is not.
host_error close_new_outfile(temporary_files& t) {
    host_hold_interruptions();
    host_error error = host_close(t.new_outfile_file);
    t.new_outfile_state = file_state::closed;
    host_release_interruptions();
    return error;
}

// Writes the sorted lines, complete in the new outfile, into outfile's own
// file, and removes the new outfile.  From the moment outfile is emptied
// they are in the new outfile alone: interruptions wait until it is done,
// and where it fails the new outfile is kept, and named.
bool write_back(text_output& messages, temporary_files& t, const char* outfile) {
    host_hold_interruptions();
    host_file from = -1;   // set where error is 0
    host_file into = -1;
    host_error error = host_open_for_reading(t.new_outfile.data(), from);
    if (error == 0 && (error = host_open_for_rewriting(outfile, into)) != 0)
        host_close(from);
    if (error != 0) {
        // outfile is as it was.
        remove_temporaries(&t);
        host_release_interruptions();
        report(messages, "Unable to write", outfile, "", error);
        return false;
    }
    std::size_t got = 0;
    do
        error = host_read(from, input_block.data(), input_block.size(), got);
    while (error == 0 && got > 0 && (error = host_write(into, input_block.data(), got)) == 0);
    host_close(from);
    if (host_error closed = host_close(into); error == 0)
        error = closed;
    if (error != 0) {
        // Still held: the program ends with this failure's status, and
        // whatever interruption waits goes with it.
        t.new_outfile_state = file_state::none;
        report(messages, "Unable to write", outfile, "", error, false, t.new_outfile.data());
        return false;
    }
    remove_temporaries(&t);
    host_release_interruptions();
    return true;
}

} // namespace

int main(int argc, char* argv[]) {
    host_open_standard_files();
    host_file error_file = host_standard_error;
    text_output messages;
    open_text_output(messages, host_file_sink(error_file), message_buffer.data(), message_buffer.size());

    const bool filter = argc == 1;
    if ((filter && host_is_terminal(host_standard_input)) || (argc != 1 && argc != 3)) {
        put_text(messages, usage);
        flush_text(messages);
        return 1;
    }
    const char* infile = filter ? nullptr : argv[1];
    const char* outfile = filter ? nullptr : argv[2];
    temporary_files& t = temporaries;
    t.next_number = host_process_number();
    host_on_interruption(remove_temporaries, &t);

    // The runs go where the host's variable says; else beside outfile,
    // where a file is made there, or else in the host's directory for them.
    const bool runs_set = host_temporary_directory(setting.data(), setting.size()) > 0;
    if (runs_set) {
        host_path_facts facts;
        if (host_look_at(setting.data(), facts) != 0 || facts.kind != host_path_kind::directory ||
            !set_directory(text_of(setting.data()), t.run_directory)) {
            report(messages, host_temporary_variable.data(), setting.data(), " names no directory", 0);
            return 1;
        }
    }

    host_file input_file = host_standard_input;
    if (!filter) {
        if (host_error error = host_open_for_reading(infile, input_file)) {
            report(messages, "Unable to read", infile, "", error);
            return 1;
        }
    }
    output out{output_way::standard_output, host_standard_output, false};
    if (!filter && !open_output(messages, t, outfile, out))
        return 1;
    if (!runs_set) {
        const bool beside = out.way == output_way::replaced || out.way == output_way::written_back;
        // output_directory has room for a name behind it; the host's
        // directory is short.
        set_directory(beside ? text_of(output_directory.data()) : host_default_temporary_directory,
                      t.run_directory);
    }

    text_input input;
    open_text_input(input, host_file_source(input_file), input_block.data(), input_block.size());
    const run_store runs{create_run, close_run, open_run, remove_run, &t, host_too_many_open_files};
    sort_outcome outcome =
        sort_lines(input, host_file_sink(out.file), runs,
                   {sort_work.data(), sort_work.size(), output_buffer.data(), output_buffer.size()},
                   {sort_work.size(), merge_width});
    if (!filter)
        host_close(input_file);

    const char* run_directory = t.run_directory[0] != '\0' ? t.run_directory.data() : ".";
    switch (outcome.stage) {
    case sort_stage::done:
        break;
    case sort_stage::reading_input:
        report(messages, filter ? "Unable to read standard input" : "Unable to read", infile, "", outcome.error);
        break;
    case sort_stage::line_too_long:
        report(messages, filter ? "standard input" : "", infile, " has a line longer than 1024 characters", 0);
        break;
    case sort_stage::writing_run:
        report(messages, "Unable to write a temporary file in", run_directory, "", outcome.error,
               t.directory_may_be_full);
        break;
    case sort_stage::reading_run:
        report(messages, "Unable to read a temporary file in", run_directory, "", outcome.error);
        break;
    case sort_stage::writing_output:
        report(messages, "Unable to write output", nullptr, "", outcome.error);
        break;
    }
    if (outcome.stage != sort_stage::done) {
        discard_temporaries(t);
        return 1;
    }

    switch (out.way) {
    case output_way::standard_output:
        return 0;
    case output_way::device:
        if (host_error error = host_close(out.file)) {
            report(messages, "Unable to write output", nullptr, "", error);
            return 1;
        }
        return 0;
    case output_way::replaced:
    case output_way::written_back:
        break;
    }
    // The set-ID bits again, which writing the file may have cleared.
    host_error error = 0;
    if (out.way == output_way::replaced && out.old_exists)
        error = host_keep_permissions(target.data(), t.new_outfile_file);
    if (host_error closed = close_new_outfile(t); error == 0)
        error = closed;
    if (error != 0) {
        report(messages, "Unable to write output", nullptr, "", error);
        discard_temporaries(t);
        return 1;
    }
    if (host_has_links && out.way == output_way::written_back)
        return write_back(messages, t, outfile) ? 0 : 1;
    if (host_error replaced = replace_outfile(t, output_directory, out.old_exists)) {
        report(messages, "Unable to write", outfile, "", replaced);
        discard_temporaries(t);
        return 1;
    }
    return 0;
}
