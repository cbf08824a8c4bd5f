// gorbelat: compares two sorted DOS directory listings of one directory and
// writes a batch file that copies what was added or changed to another drive
// and names what has gone.

#include "batch.h"
#include "comparison.h"
#include "host.h"
#include "host_streams.h"
#include "listing_reader.h"
#include "text_stream.h"

#include <array>
#include <cstddef>

namespace {

constexpr std::string_view usage =
    "gorbelat usage:  olist nlist drive >output\n"
    "\n"
    "where olist:\tSorted old directory listing\n"
    "      nlist:\tSorted new directory listing\n"
    "      drive:\tOutput drive in generated COPY commands\n"
    "\n"
    "Sorted directory listings may be generated via DIR | SORT >GLOP\n";

// The size of each of the two listing blocks, and of the output buffer.  A
// DOS program has one 64 KiB segment for code, data and stack together:
// there is room for two listing blocks of 16 KiB, and the larger they are,
// the fewer reads and the fewer times the walk starts its bulk compare and
// its scans anew.
#if defined(GORBELAT_HOST_DOS)
constexpr std::size_t listing_block_size = 16 * 1024;
// A batch file is a small part of what the program reads: measure-dos
// reads the same ticks with 2 KiB as with 3 KiB, and the segment's room
// goes to code.
constexpr std::size_t output_buffer_size = 2 * 1024;
#else
constexpr std::size_t listing_block_size = 128 * 1024;
constexpr std::size_t output_buffer_size = 64 * 1024;
#endif

// The reader keeps 79 characters of a line and looks at the byte behind
// them, which tells whether a CR among them ends the line (open_listing).
static_assert(listing_block_size >= entry_line_size);

// Zero-filled, so that they take no room in the program file.
std::array<char, listing_block_size> olist_block{};
std::array<char, listing_block_size> nlist_block{};
std::array<char, output_buffer_size> output_buffer{};
upper_case_table upper_case{};
// Room for the messages the program writes, so that each goes out in one
// write; one that names a longer drive goes out in pieces, still in order.
std::array<char, 256> message_buffer{};

// The longest COPY line is "COPY ", the longest written name (23
// characters), a blank, the drive and CR LF.  That leaves 127 - 5 - 23 - 1 -
// 2 = 96 for the drive.
constexpr std::size_t longest_drive = longest_batch_line - std::string_view("COPY ").size() - longest_written_name -
                                      std::string_view(" ").size() - std::string_view("\r\n").size();
static_assert(longest_drive == 96);

// Why drive cannot stand in every COPY line as given, or nullptr: a control
// byte would end the line or the batch file (LF, CR, Ctrl-Z) or act on the
// screen, and a long one would make a line COMMAND.COM cuts.  Every other
// byte is the user's to choose (A: >NUL may be meant).
const char* drive_fault(std::string_view drive) {
    for (char c : drive)
        if (static_cast<unsigned char>(c) < 0x20)
            return " holds a control character";
    return drive.size() > longest_drive ? " is too long for a batch line" : nullptr;
}

// "what: why" and a newline, written at once.
void report(text_output& messages, std::string_view what, host_error error) {
    put_text(messages, what);
    put_text(messages, ": ");
    put_text(messages, host_error_text(error));
    put_text(messages, "\n");
    flush_text(messages);
}

} // namespace

int main(int argc, char* argv[]) {
    // A listing opened later takes no number of a standard stream.
    host_open_standard_files();
    host_file output_file = host_standard_output;
    host_file error_file = host_standard_error;
    text_output standard_output;
    text_output standard_error;
    open_text_output(standard_output, host_file_sink(output_file), output_buffer.data(), output_buffer.size());
    open_text_output(standard_error, host_file_sink(error_file), message_buffer.data(), message_buffer.size());

    if (argc != 4) {
        // Redirected into a batch file, the usage would be run as commands.
        text_output& shown_to = host_is_terminal(output_file) ? standard_output : standard_error;
        put_text(shown_to, usage);
        flush_text(shown_to);
        return 1;
    }
    if (const char* fault = drive_fault(argv[3])) {
        put_text(standard_error, "gorbelat: drive \"");
        put_shown(standard_error, argv[3]);
        put_text(standard_error, "\"");
        put_text(standard_error, fault);
        put_text(standard_error, "\n");
        flush_text(standard_error);
        return 1;
    }
    const char* olist_name = argv[1];
    const char* nlist_name = argv[2];

    host_file olist_file;
    host_file nlist_file;
    if (host_error error = host_open_for_reading(olist_name, olist_file)) {
        report(standard_error, "gorbelat: Unable to open \"old\" directory file", error);
        return 1;
    }
    if (host_error error = host_open_for_reading(nlist_name, nlist_file)) {
        report(standard_error, "gorbelat: Unable to open \"new\" directory file", error);
        return 1;
    }
    const own_entries own = own_entries_of(olist_name, nlist_name);
    listing olist;
    listing nlist;
    open_listing(olist, host_file_source(olist_file), olist_block.data(), olist_block.size(), own);
    open_listing(nlist, host_file_source(nlist_file), nlist_block.data(), nlist_block.size(), own);

    if (!host_file_name_upper_case(upper_case))
        upper_case = code_page_437_upper_case;
    batch out{standard_output, standard_error, argv[3], &upper_case};
    change_counts counts = compare_listings(olist, nlist, out);

    // What was written before a failure is kept; the summary follows every
    // command, also where both share one stream.
    flush_text(standard_output);
    if (olist.text.error != 0) {
        report(standard_error, "gorbelat: Unable to read \"old\" directory file", olist.text.error);
        return 1;
    }
    if (nlist.text.error != 0) {
        report(standard_error, "gorbelat: Unable to read \"new\" directory file", nlist.text.error);
        return 1;
    }
    if (standard_output.error != 0) {
        report(standard_error, "gorbelat: Unable to write output", standard_output.error);
        return 1;
    }
    put_text(standard_error, "gorbelat:  ");
    put_decimal(standard_error, counts.added);
    put_text(standard_error, " added, ");
    put_decimal(standard_error, counts.deleted);
    put_text(standard_error, " deleted, ");
    put_decimal(standard_error, counts.changed);
    put_text(standard_error, " changed");
    flush_text(standard_error);

    return status_of(olist, nlist, counts, out);
}
