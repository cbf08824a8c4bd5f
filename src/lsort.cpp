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

namespace {

constexpr std::string_view usage =
    "lsort usage:  lsort infile outfile\n"
    "       lsort <infile >outfile\n";

constexpr unsigned merge_width = 10;

// Every temporary file is LSORT$nn.TMP, nn from 00 to 99.
constexpr unsigned temporary_names = 100;
constexpr std::string_view temporary_stem = "LSORT$";
constexpr std::string_view temporary_suffix = ".TMP";
constexpr std::size_t temporary_name_size = 12;

// A directory's part of a path, separator included, leaves room for a
// temporary file's name behind it.
constexpr std::size_t directory_room = host_path_size - temporary_name_size - 1;

using path = std::array<char, host_path_size>;

// Where a run is, as an interruption may find it.
enum class file_state : unsigned char { none, closed, open };

// The temporary files, where the cleanup after an interruption finds them:
// the runs in one directory, the new outfile and the old one's backup in
// outfile's.  Each is marked made only once it is, and unmarked once it is
// gone, so that the cleanup removes only what this program made.
struct temporary_files {
    path run_directory;
    std::array<host_file, temporary_names> run_files;
    std::array<std::atomic<file_state>, temporary_names> runs;
    path new_outfile;
    host_file new_outfile_file;
    std::atomic<file_state> new_outfile_state;
    path backup;
    std::atomic<bool> backup_made;
    const char* outfile;
    // A run's path, made where it is needed.  The cleanup after an
    // interruption may make it anew: the program ends behind it.
    path scratch;
};

static_assert(host_sort_memory_size >= min_sort_work_size);

// Zero-filled, so that they take no room in the program file.
alignas(std::max_align_t) std::array<char, host_sort_memory_size> sort_work{};
std::array<char, host_read_block_size> input_block{};
std::array<char, host_output_buffer_size> output_buffer{};
temporary_files temporaries{};
path setting{};            // the host's variable for temporary files
path target{};             // outfile, or what its links name
path output_directory{};   // target's
// Room for every message the program writes, so that each goes out whole.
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
void temporary_name(const path& directory, unsigned number, path& into) {
    std::size_t at = length_of(directory.data());
    copy_text({directory.data(), at}, into.data(), into.size());
    for (char c : temporary_stem)
        into[at++] = c;
    into[at++] = static_cast<char>('0' + number / 10);
    into[at++] = static_cast<char>('0' + number % 10);
    for (char c : temporary_suffix)
        into[at++] = c;
    into[at] = '\0';
}

// Removes every temporary file this program made; puts the old outfile
// back where it is at its backup name alone.  Run after an interruption too.
void remove_temporaries(void* state) {
    auto& t = *static_cast<temporary_files*>(state);
    for (unsigned number = 0; number < temporary_names; ++number) {
        file_state was = t.runs[number];
        if (was == file_state::open)
            host_close(t.run_files[number]);
        if (was != file_state::none) {
            temporary_name(t.run_directory, number, t.scratch);
            host_remove(t.scratch.data());
            t.runs[number] = file_state::none;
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

// The run store: runs are the temporary files in the run directory.
int create_run(void* state, unsigned& id, byte_sink& sink) {
    auto& t = *static_cast<temporary_files*>(state);
    for (unsigned number = 0; number < temporary_names; ++number) {
        if (t.runs[number] != file_state::none)
            continue;
        temporary_name(t.run_directory, number, t.scratch);
        host_error error = host_create_new(t.scratch.data(), true, t.run_files[number]);
        if (error == host_file_exists)   // another program's, or left behind
            continue;
        if (error != 0)
            return error;
        t.runs[number] = file_state::open;
        id = number;
        sink = host_file_sink(t.run_files[number]);
        return 0;
    }
    return host_file_exists;
}

int close_run(void* state, unsigned id) {
    auto& t = *static_cast<temporary_files*>(state);
    t.runs[id] = file_state::closed;
    return host_close(t.run_files[id]);
}

int open_run(void* state, unsigned id, byte_source& source) {
    auto& t = *static_cast<temporary_files*>(state);
    temporary_name(t.run_directory, id, t.scratch);
    if (host_error error = host_open_for_reading(t.scratch.data(), t.run_files[id]))
        return error;
    t.runs[id] = file_state::open;
    source = host_file_source(t.run_files[id]);
    return 0;
}

void remove_run(void* state, unsigned id) {
    auto& t = *static_cast<temporary_files*>(state);
    if (t.runs[id] == file_state::open)
        close_run(state, id);
    temporary_name(t.run_directory, id, t.scratch);
    host_remove(t.scratch.data());
    t.runs[id] = file_state::none;
}

// Makes the new outfile in directory, under the first free temporary name.
host_error create_new_outfile(temporary_files& t, const path& directory) {
    for (unsigned number = 0; number < temporary_names; ++number) {
        temporary_name(directory, number, t.new_outfile);
        host_error error = host_create_new(t.new_outfile.data(), false, t.new_outfile_file);
        if (error != host_file_exists) {
            if (error == 0)
                t.new_outfile_state = file_state::open;
            return error;
        }
    }
    return host_file_exists;
}

// Renames the old outfile to the first temporary name that is free.
host_error back_up_outfile(temporary_files& t, const path& directory) {
    for (unsigned number = 0; number < temporary_names; ++number) {
        temporary_name(directory, number, t.backup);
        host_path_kind kind;
        bool read_only;
        if (host_look_at(t.backup.data(), kind, read_only) == 0 && kind == host_path_kind::missing) {
            host_error error = host_rename(t.outfile, t.backup.data());
            t.backup_made = error == 0;
            return error;
        }
    }
    return host_file_exists;
}

// Puts the finished new outfile in the old one's place, if there is one.
host_error replace_outfile(temporary_files& t, const path& directory, bool old_exists) {
    if (host_rename_replaces || !old_exists) {
        host_error error = host_rename(t.new_outfile.data(), t.outfile);
        if (error == 0)
            t.new_outfile_state = file_state::none;
        return error;
    }
    // This host's rename replaces nothing: the old one goes to a backup
    // name first, and comes back if the new one cannot take its place.
    if (host_error error = back_up_outfile(t, directory))
        return error;
    if (host_error error = host_rename(t.new_outfile.data(), t.outfile)) {
        if (host_rename(t.backup.data(), t.outfile) == 0)
            t.backup_made = false;
        return error;
    }
    t.new_outfile_state = file_state::none;
    host_error error = host_remove(t.backup.data());
    t.backup_made = error != 0;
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

// Whether a file that could not be made in directory, with error, may have
// found it full.
bool may_be_full(const path& directory, host_error error) {
    host_path_kind kind;
    bool read_only;
    return host_may_mean_full_directory(error) && host_look_at(directory.data(), kind, read_only) == 0 &&
           kind == host_path_kind::directory;
}

// A message: "lsort: ", what, the name quoted (a blank between), how, and
// the error's words where there is one, and a word on a directory that may
// be full, where a file was being made in made_in.
void report(text_output& messages, const char* what, const char* name, const char* how, host_error error,
            const path* made_in = nullptr) {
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
        put_text(messages, host_error_text(error));
        if (made_in && may_be_full(*made_in, error))
            put(messages, " (or the directory is full)");
    }
    put(messages, "\n");
    flush_text(messages);
}

} // namespace

int main(int argc, char* argv[]) {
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
    host_on_interruption(remove_temporaries, &t);

    // The runs go where the host's variable says, else beside outfile.
    if (host_temporary_directory(setting.data(), setting.size()) > 0) {
        host_path_kind kind;
        bool read_only;
        if (host_look_at(setting.data(), kind, read_only) != 0 || kind != host_path_kind::directory ||
            !set_directory(text_of(setting.data()), t.run_directory)) {
            report(messages, host_temporary_variable.data(), setting.data(), " names no directory", 0);
            return 1;
        }
    } else if (!set_directory(filter ? std::string_view{} : directory_of(outfile), t.run_directory)) {
        report(messages, "", outfile, ": path too long", 0);
        return 1;
    }

    host_file input_file = host_standard_input;
    if (!filter) {
        if (host_error error = host_open_for_reading(infile, input_file)) {
            report(messages, "Unable to read", infile, "", error);
            return 1;
        }
    }

    // The output: standard output, a device as it is, or a new file that
    // takes outfile's place once complete, beside what a link names.
    host_file output_file = host_standard_output;
    host_path_kind kind = host_path_kind::device;
    if (!filter) {
        if (!host_follow_links(outfile, target.data()) && !copy_text(text_of(outfile), target.data(), target.size())) {
            report(messages, "", outfile, ": path too long", 0);
            return 1;
        }
        t.outfile = target.data();
        bool read_only;
        host_error error = host_look_at(target.data(), kind, read_only);
        if (error == 0 && (kind == host_path_kind::directory || read_only))
            error = host_permission_denied;
        else if (error == 0 && kind == host_path_kind::device)
            error = host_open_for_writing(target.data(), output_file);
        else if (error == 0 && !set_directory(directory_of(target.data()), output_directory)) {
            report(messages, "", outfile, ": path too long", 0);
            return 1;
        }
        if (error != 0) {
            report(messages, "Unable to write", outfile, "", error);
            return 1;
        }
        if (kind != host_path_kind::device) {
            if (host_error made = create_new_outfile(t, output_directory)) {
                report(messages, "Unable to write", outfile, "", made, &output_directory);
                return 1;
            }
            output_file = t.new_outfile_file;
        }
    }

    text_input input;
    open_text_input(input, host_file_source(input_file), input_block.data(), input_block.size());
    const run_store runs{create_run, close_run, open_run, remove_run, &t, host_too_many_open_files};
    sort_outcome outcome =
        sort_lines(input, host_file_sink(output_file), runs,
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
        report(messages, "Unable to write a temporary file in", run_directory, "", outcome.error, &t.run_directory);
        break;
    case sort_stage::reading_run:
        report(messages, "Unable to read a temporary file in", run_directory, "", outcome.error);
        break;
    case sort_stage::writing_output:
        report(messages, "Unable to write output", nullptr, "", outcome.error);
        break;
    }
    if (outcome.stage != sort_stage::done) {
        remove_temporaries(&t);
        return 1;
    }
    if (filter)
        return 0;
    if (kind == host_path_kind::device)
        return host_close(output_file) == 0 ? 0 : 1;

    host_error error = 0;
    if (kind == host_path_kind::regular)
        error = host_keep_permissions(target.data(), t.new_outfile_file);
    t.new_outfile_state = file_state::closed;
    if (host_error closed = host_close(t.new_outfile_file); error == 0)
        error = closed;
    if (error != 0) {
        report(messages, "Unable to write output", nullptr, "", error);
        remove_temporaries(&t);
        return 1;
    }
    if (host_error replaced = replace_outfile(t, output_directory, kind == host_path_kind::regular)) {
        report(messages, "Unable to write", outfile, "", replaced, &output_directory);
        remove_temporaries(&t);
        return 1;
    }
    return 0;
}
