/*
 * Ties the program's text streams to host files, and reports messages and failures. Each output's
 * sink carries the address of its host file, which write_to_host writes to. Listings are pulled in
 * through read_listing, where a failed read goes to fail and ends the program.
 */
#include "program_io.h"

#include <array>

namespace {

int write_to_host(void* state, const char* data, std::size_t size) {
    return host_write(*static_cast<const host_file*>(state), data, size);
}

std::size_t read_listing(void* state, char* into, std::size_t room) {
    auto& listing = *static_cast<listing_file*>(state);
    std::size_t got = 0;
    // The return value is only a byte count, with no room for an error, so the failure is reported
    // from here.
    if (host_error error = host_read(listing.file, into, room, got))
        fail(listing.read_failure, error);
    return got;
}

host_file output_file = host_standard_output;
host_file error_file = host_standard_error;

// Room for every message the program writes, so that each goes out whole.
std::array<char, 256> error_buffer{};

// The digits of a count, written into the end of digits.
std::string_view decimal(unsigned long n, std::array<char, 24>& digits) {
    std::size_t at = digits.size();
    // Runs at least once, so 0 gives "0"; 305 fills places 23, 22 and 21 from the back. The view
    // returned points into digits, which must outlive it.
    do {
        digits[--at] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0);
    return {digits.data() + at, digits.size() - at};
}

} // namespace

constinit text_output standard_output{{write_to_host, &output_file}, nullptr, 0, 0, 0};
constinit text_output standard_error{{write_to_host, &error_file}, error_buffer.data(), error_buffer.size(), 0, 0};

void start_standard_output(char* buffer, std::size_t buffer_size) {
    open_text_output(standard_output, standard_output.sink, buffer, buffer_size);
}

void open_listing(text_input& in, listing_file& file, const char* path, const char* open_failure,
                  const char* read_failure, char* block, std::size_t block_size) {
    if (host_error error = host_open_for_reading(path, file.file))
        fail(open_failure, error);
    // Set before the stream is opened, so that it is there for the first read.
    file.read_failure = read_failure;
    open_text_input(in, {read_listing, &file}, block, block_size);
}

void put_message(std::initializer_list<std::string_view> pieces) {
    for (std::string_view piece : pieces)
        put_text(standard_error, piece);
    flush_text(standard_error);
    // A message that could not be written leaves no error behind for the next one.
    standard_error.error = 0;
}

void fail(std::string_view what, host_error error) {
    // Output gathered so far goes out ahead of the message.
    flush_text(standard_output);
    put_message({what, ": ", host_error_text(error), "\n"});
    host_exit(1);
}

// Each count has its own array, as all three views are in use until put_message returns.
void put_summary(unsigned long added, unsigned long deleted, unsigned long changed) {
    std::array<char, 24> a;
    std::array<char, 24> d;
    std::array<char, 24> c;
    put_message({"gorbelat:  ", decimal(added, a), " added, ", decimal(deleted, d), " deleted, ",
                 decimal(changed, c), " changed"});
}
