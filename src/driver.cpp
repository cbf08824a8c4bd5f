// gorbelat: compares two sorted DOS directory listings of one directory and
// writes a batch file that copies what was added or changed to another drive
// and names what has gone.

#include "comparison.h"
#include "host.h"
#include "listing_reader.h"
#include "program_io.h"
#include "text_stream.h"

#include <array>

namespace {

constexpr std::string_view usage =
    "gorbelat usage:  olist nlist drive >output\n"
    "\n"
    "where olist:\tSorted old directory listing\n"
    "      nlist:\tSorted new directory listing\n"
    "      drive:\tOutput drive in generated COPY commands\n"
    "\n"
    "Sorted directory listings may be generated via DIR | SORT >GLOP\n";

// A line of 79 characters and its CR LF must fit in a read block.
static_assert(host_read_block_size >= entry_line_size);

// Zero-filled, so that they take no room in the program file.
std::array<char, host_read_block_size> olist_block{};
std::array<char, host_read_block_size> nlist_block{};
std::array<char, host_output_buffer_size> output_buffer{};

text_input olist_stream;
text_input nlist_stream;
listing_file olist_file;
listing_file nlist_file;

[[noreturn]] void print_usage() {
    put_text(standard_output, usage);
    flush_text(standard_output);
    host_exit(1);
}

} // namespace

int main(int argc, char* argv[]) {
    start_standard_output(output_buffer.data(), output_buffer.size());
    if (argc != 4)
        print_usage();
    const char* olist = argv[1];
    const char* nlist = argv[2];
    const char* drive = argv[3];

    open_listing(olist_stream, olist_file, olist, "gorbelat: Unable to open \"old\" directory file",
                 "gorbelat: Unable to read \"old\" directory file", olist_block.data(), olist_block.size());
    open_listing(nlist_stream, nlist_file, nlist, "gorbelat: Unable to open \"new\" directory file",
                 "gorbelat: Unable to read \"new\" directory file", nlist_block.data(), nlist_block.size());
    make_name_key(olist_key, olist);
    make_name_key(nlist_key, nlist);

    entry_line old_line;
    entry_line new_line;
    change_counts counts = compare_listings(olist_stream, nlist_stream, old_line, new_line,
                                            drive, standard_output);

    // The summary follows every command, also where both share one stream.
    flush_text(standard_output);
    if (standard_output.error != 0)
        fail("gorbelat: Unable to write output", standard_output.error);
    put_summary(counts.added, counts.deleted, counts.changed);
    // The batch file is complete but for the entries named on standard error.
    return counts.left_out > 0 ? 2 : 0;
}
