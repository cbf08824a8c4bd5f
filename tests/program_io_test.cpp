// The program's streams: a failure part of the way keeps what was written.

#include "comparison.h"
#include "program_io.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <unistd.h>

namespace {

// A listing that fails to be read once its first bytes have been handed out.
struct failing_listing {
    std::string_view text;
    static std::size_t read(void* state, char* into, std::size_t room) {
        auto& listing = *static_cast<failing_listing*>(state);
        if (listing.text.empty())
            fail("gorbelat: Unable to read \"old\" directory file", EIO);
        std::size_t n = std::min(room, listing.text.size());
        std::copy_n(listing.text.begin(), n, into);
        listing.text.remove_prefix(n);
        return n;
    }
};

int write_to_fd(void* state, const char* data, std::size_t size) {
    return host_write(*static_cast<int*>(state), data, size);
}

void walk_into_a_read_error(const std::string& out_path) {
    static int out_fd = open(out_path.c_str(), O_WRONLY | O_TRUNC);
    static char buffer[4096];
    open_text_output(standard_output, {write_to_fd, &out_fd}, buffer, sizeof buffer);
    make_name_key(olist_key, "old.lst");
    make_name_key(nlist_key, "new.lst");
    // The first read block holds the first line whole, the second only in part.
    static std::string old_text = dos_lines({"ABC      TXT         1 12-03-90   3:15p",
                                             "LETTER   DOC      2048 11-20-90  10:40a"});
    static failing_listing old_listing{old_text};
    static char old_block[80];
    static text_input olist;
    open_text_input(olist, {failing_listing::read, &old_listing}, old_block, sizeof old_block);
    static std::string new_listing = dos_lines({"BUDGET   WKS      1024 12-04-90   9:02a"});
    static text_input nlist;
    open_text_memory(nlist, new_listing);
    entry_line old_line;
    entry_line new_line;
    compare_listings(olist, nlist, old_line, new_line, "A:", standard_output);
}

} // namespace

TEST(Failure, CommandsWrittenBeforeAReadErrorAreKept) {
    scratch_dir dir;
    std::string out_path = dir.file("out", "");
    EXPECT_EXIT(walk_into_a_read_error(out_path), testing::ExitedWithCode(1),
                "^gorbelat: Unable to read \"old\" directory file: Input/output error\r\n$");
    EXPECT_EQ(read_file(out_path), "ECHO ABC.TXT\r\n");
}
