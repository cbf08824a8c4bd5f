// lsort: sorts the lines of a DOS text file byte by byte, the order that
// gorbelat's listings need, into another file or the same one; with no
// argument, standard input into standard output.

#include "host.h"
#include "host_streams.h"
#include "line_sort.h"
#include "outfile.h"
#include "run_file.h"
#include "temporary_files.h"
#include "text_stream.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::string_view usage =
    "lsort usage:  lsort infile outfile\n"
    "       lsort <infile >outfile\n";

// The memory for sorting (the runs, and the blocks that merge them), the
// input's read block and the output buffer.  The DOS program's must leave
// room in its one 64 KiB segment for code, stack and the blocks.  On other
// hosts the memory is the same for every input, so that a larger one costs
// no more of it.
#if defined(GORBELAT_HOST_DOS)
constexpr std::size_t sort_memory_size = 29 * 1024;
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
outfile_target target{};
run_file runs{};
// The folder for the runs: the host's variable, or its default; on DOS,
// without the variable, outfile's folder, or the current one.
std::array<char, host_path_size> run_folder_path{};
// Room for the messages the program writes, so that each goes out in one
// write; one that names a longer path goes out in pieces, still in order.
std::array<char, 512> message_buffer{};

// Removes every temporary file this program made; puts the old outfile
// back where it is at its backup name alone.  Run after an interruption too.
void remove_temporaries(void*) {
    remove_temporary(runs.file);
    remove_new_version(target);
}

void discard_temporaries() {
    host_hold_interruptions();
    remove_temporaries(nullptr);
    host_release_interruptions();
}

std::size_t length_of(const char* text) {
    std::size_t length = 0;
    while (text[length] != '\0')
        ++length;
    return length;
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
    switch (error) {
    case no_free_name:
        return "Every temporary file name tried is taken";
    case host_file_changed:
        return "It was moved or replaced while it was sorted";
    default:
        return host_error_text(error);
    }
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

// Reports a failure to write outfile: a path too long on its own.
void report_outfile(text_output& messages, const char* outfile, host_error error, bool may_be_full = false,
                    const char* kept = nullptr) {
    if (error == path_too_long)
        report(messages, "", outfile, ": path too long", 0);
    else
        report(messages, "Unable to write", outfile, "", error, may_be_full, kept);
}

// Sets the folder for the runs; false, with a message, where the host's
// variable names no folder.
bool find_run_folder(text_output& messages, bool filter) {
    std::array<char, host_path_size>& path = run_folder_path;
    // The longest value that leaves room behind it for a separator and a
    // temporary file's name, its NUL included; one byte more is read, to
    // tell a longer one.
    const std::size_t room = path.size() - temporary_name_size - 1;
    const bool set = host_temporary_directory(path.data(), room + 2) > 0;
    if (set) {
        host_path_facts facts;
        if (length_of(path.data()) > room) {
            report(messages, host_temporary_variable.data(), nullptr, ": path too long", 0);
            return false;
        }
        if (host_look_at(path.data(), facts) != 0 || facts.kind != host_path_kind::directory) {
            report(messages, host_temporary_variable.data(), path.data(), " names no directory", 0);
            return false;
        }
    } else {
        // DOS keeps them beside outfile, the only folder it knows to
        // take files; other hosts in theirs for everyone's, as sort does.
        std::string_view beside = filter ? "" : text_of(target.found.folder_path);
        std::string_view chosen = host_default_temporary_directory.empty() ? beside : host_default_temporary_directory;
        for (std::size_t i = 0; i < chosen.size(); ++i)
            path[i] = chosen[i];
        path[chosen.size()] = '\0';
    }
    std::size_t length = length_of(path.data());
    if (length > 0 && host_directory_ends.find(path[length - 1]) == std::string_view::npos) {
        path[length] = host_path_separator;
        path[length + 1] = '\0';
    }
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
    host_on_interruption(remove_temporaries, nullptr);

    // Outfile first, and locked, so that another lsort of the same file
    // writes it whole before this one reads it.
    target.way = output_way::standard_output;
    target.found.file = host_standard_output;
    if (!filter) {
        if (host_error error = take_outfile(target, outfile)) {
            report_outfile(messages, outfile, error);
            return 1;
        }
    }
    if (!find_run_folder(messages, filter))
        return 1;
    host_file input_file = host_standard_input;
    if (!filter) {
        if (host_error error = host_open_for_reading(infile, input_file)) {
            report(messages, "Unable to read", infile, "", error);
            return 1;
        }
        if (host_error error = make_new_version(target, run_folder_path.data())) {
            report_outfile(messages, outfile, error, target.copy.folder_may_be_full);
            return 1;
        }
    }

    text_input input;
    open_text_input(input, host_file_source(input_file), input_block.data(), input_block.size());
    sort_outcome outcome =
        sort_lines(input, host_file_sink(sorted_lines_file(target)), run_store_on(runs, run_folder_path.data()),
                   {sort_work.data(), sort_work.size(), output_buffer.data(), output_buffer.size()},
                   {sort_work.size(), max_merge_width});
    if (!filter)
        host_close(input_file);

    const char* run_folder_name = run_folder_path[0] != '\0' ? run_folder_path.data() : ".";
    switch (outcome.stage) {
    case sort_stage::done:
        break;
    case sort_stage::reading_input:
        report(messages, filter ? "Unable to read standard input" : "Unable to read", infile, "", outcome.error);
        break;
    case sort_stage::line_too_long:
        static_assert(longest_sorted_line == 1024, "the message says how long a line may be");
        report(messages, filter ? "standard input" : "", infile, " has a line longer than 1024 characters", 0);
        break;
    case sort_stage::writing_run:
        report(messages, "Unable to write a temporary file in", run_folder_name, "", outcome.error,
               runs.file.folder_may_be_full);
        break;
    case sort_stage::reading_run:
        report(messages, "Unable to read a temporary file in", run_folder_name, "", outcome.error);
        break;
    case sort_stage::writing_output:
        report(messages, "Unable to write output", nullptr, "", outcome.error);
        break;
    }
    if (outcome.stage != sort_stage::done) {
        discard_temporaries();
        return 1;
    }
    discard_temporary(runs.file);

    switch (target.way) {
    case output_way::standard_output:
        return 0;
    case output_way::device:
        if (host_error error = host_close(target.found.file)) {
            report(messages, "Unable to write output", nullptr, "", error);
            return 1;
        }
        return 0;
    case output_way::replaced:
    case output_way::written_back:
        break;
    }
    bool copy_kept = false;
    const char* failed_name = nullptr;
    if (host_error error = put_in_place(target, input_block.data(), input_block.size(), copy_kept, failed_name)) {
        if (failed_name) {
            // The new version's name, taken by another file.
            put(messages, "lsort: Unable to write \"");
            put(messages, outfile);
            put(messages, "\": its new version \"");
            put(messages, failed_name);
            put(messages, "\" was replaced while it was sorted\n");
            flush_text(messages);
        } else {
            report_outfile(messages, outfile, error, false, copy_kept ? target.copy_path : nullptr);
        }
        if (!copy_kept)
            discard_temporaries();
        return 1;
    }
    return 0;
}
