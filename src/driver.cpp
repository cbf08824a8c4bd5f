// gorbelat: compares two sorted DOS directory listings of one directory and
// writes a batch file that copies what was added or changed to another drive
// and names what has gone.

#include "comparison.h"
#include "dos_text.h"
#include "listing_reader.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr std::string_view usage =
    "gorbelat usage:  olist nlist drive >output\n"
    "\n"
    "where olist:\tSorted old directory listing\n"
    "      nlist:\tSorted new directory listing\n"
    "      drive:\tOutput drive in generated COPY commands\n"
    "\n"
    "Sorted directory listings may be generated via DIR | SORT >GLOP\n";

[[noreturn]] void print_usage() {
    put_text(standard_output, usage);
    flush_text(standard_output);
    std::exit(1);
}

// Static: each holds a read block of its own.
text_input olist_stream;
text_input nlist_stream;

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 4)
        print_usage();
    const char* olist = argv[1];
    const char* nlist = argv[2];
    const char* drive = argv[3];

    open_text_input(olist_stream, olist, "gorbelat: Unable to open \"old\" directory file",
                    "gorbelat: Unable to read \"old\" directory file");
    open_text_input(nlist_stream, nlist, "gorbelat: Unable to open \"new\" directory file",
                    "gorbelat: Unable to read \"new\" directory file");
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
    char summary[100];
    int n = std::snprintf(summary, sizeof summary, "gorbelat:  %ld added, %ld deleted, %ld changed",
                          counts.added, counts.deleted, counts.changed);
    put_error_text({{summary, static_cast<std::size_t>(n)}});
    return 0;
}
