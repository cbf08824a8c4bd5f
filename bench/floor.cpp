// FLOOR.COM, for the DOS side of the benchmark: the least work that any
// comparison of two listings does.  It reads both files through 8 KiB
// blocks, as GORBELAT.COM does, looks at every byte once, and writes the
// number of line feeds in both and a CR LF to standard output:
//   FLOOR file1 file2
// GORBELAT.COM's time is measured against this program's (bench/dos-ticks).

#include "host.h"
#include "host_streams.h"
#include "text_stream.h"

#include <array>
#include <cstddef>

namespace {

// Zero-filled, so that it takes no room in the program file.
std::array<char, 8 * 1024> block{};

// Adds the line feeds of the file at path to line_feeds.
host_error count_line_feeds(const char* path, unsigned long& line_feeds) {
    host_file file;
    if (host_error error = host_open_for_reading(path, file))
        return error;
    host_error error = 0;
    for (std::size_t got; (error = host_read(file, block.data(), block.size(), got)) == 0 && got != 0;) {
        // The scan GORBELAT.COM runs for a line's end, one string
        // instruction step a byte on DOS: nothing looks at a byte faster.
        const char* end = block.data() + got;
        for (const char* rest = block.data(); const char* lf = find_lf(rest, static_cast<std::size_t>(end - rest));
             rest = lf + 1)
            ++line_feeds;
    }
    host_error closed = host_close(file);
    return error != 0 ? error : closed;
}

} // namespace

int main(int argc, char* argv[]) {
    host_file output_file = host_standard_output;
    host_file error_file = host_standard_error;
    char output_buffer[16];
    char message_buffer[160];
    text_output out;
    text_output messages;
    open_text_output(out, host_file_sink(output_file), output_buffer, sizeof output_buffer);
    open_text_output(messages, host_file_sink(error_file), message_buffer, sizeof message_buffer);
    if (argc != 3) {
        put_text(messages, "floor usage:  file1 file2\n");
        flush_text(messages);
        return 1;
    }
    unsigned long line_feeds = 0;
    for (int i = 1; i != 3; ++i) {
        if (host_error error = count_line_feeds(argv[i], line_feeds)) {
            put_text(messages, "floor: ");
            put_text(messages, argv[i]);
            put_text(messages, ": ");
            put_text(messages, host_error_text(error));
            put_text(messages, "\n");
            flush_text(messages);
            return 1;
        }
    }
    put_decimal(out, line_feeds);
    put_text(out, "\n");
    flush_text(out);
    return out.error != 0;
}
