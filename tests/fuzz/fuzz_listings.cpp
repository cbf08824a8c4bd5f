// Fuzz target: the whole comparison on two listings made from one input.
//
// The input is a 2-byte little-endian length, the old listing of that many
// bytes (or fewer, if the input ends first) and the new listing after it.
// Every input must give well-formed batch lines, counts that match them, and
// a COPY line for every entry of the new listing that the old one does not
// hold as it is.

#include "comparison.h"
#include "dos_text.h"
#include "listing_reader.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Splits the input into two listings, compares them into a memory file and reads the batch back to
// check it line by line. The COPY and ECHO lines are counted against the returned counts; then
// both listings are parsed again to look for a COPY line for each new entry that no old one
// matches. A broken property ends here in an abort, which the fuzzer reports as a crash.
[[noreturn]] void property_broken(const char* what) {
    std::fprintf(stderr, "fuzz_listings: %s\n", what);
    std::abort();
}

// The flush comes first, or text still in the buffer would be missing from the size and the
// result. pread takes its own offset, so the file need not be rewound.
std::string written(text_output& out) {
    flush_text(out);
    std::string all(static_cast<std::size_t>(lseek(out.fd, 0, SEEK_END)), '\0');
    if (pread(out.fd, all.data(), all.size(), 0) != static_cast<ssize_t>(all.size()))
        property_broken("output could not be read back");
    return all;
}

// One file serves all calls, and each call empties it, so earlier output has to be copied out
// before the next. Rewinding is needed besides truncating: a write at the old offset would leave a
// gap of NUL bytes in front.
text_output& memory_output() {
    static text_output out{memfd_create("fuzz_listings", 0)};
    if (out.fd < 0 || ftruncate(out.fd, 0) != 0 || lseek(out.fd, 0, SEEK_SET) != 0)
        property_broken("no memory file for the output");
    out.error = 0;
    out.used = 0;
    return out;
}

std::vector<entry_line> entries_of(std::string_view listing) {
    static text_input in;
    open_text_memory(in, listing);
    std::vector<entry_line> entries;
    entry_line line;
    while (next_entry(in, line))
        entries.push_back(line);
    return entries;
}

// The expected line comes from print_copy itself, CR LF included, so it can be compared whole with
// the lines cut from the batch.
std::string copy_command(const entry_line& line) {
    text_output& out = memory_output();
    print_copy(out, line, "A:");
    return written(out);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
    // The length is cut to what is there: bytes 05 00 with 3 more behind them give an old listing
    // of 3 bytes and an empty new one.
    std::size_t split = std::min(static_cast<std::size_t>(data[0] | data[1] << 8), input.size());
    std::string_view olist = input.substr(0, split);
    std::string_view nlist = input.substr(split);

    make_name_key(olist_key, "old.lst");
    make_name_key(nlist_key, "new.lst");
    static text_input old_in;
    static text_input new_in;
    open_text_memory(old_in, olist);
    open_text_memory(new_in, nlist);
    entry_line old_line;
    entry_line new_line;
    text_output& out = memory_output();
    change_counts counts = compare_listings(old_in, new_in, old_line, new_line, "A:", out);
    std::string batch = written(out);

    std::vector<std::string> copies;
    long echoes = 0;
    for (std::size_t start = 0; start < batch.size();) {
        std::size_t end = batch.find("\r\n", start);
        if (end == std::string::npos)
            property_broken("a batch line does not end in CR LF");
        std::string_view line(batch.data() + start, end + 2 - start);
        // The closing CR LF is left out of the check, while a lone CR or LF before it is caught.
        // Without the cast, bytes from 80h up would be negative where char is signed, and count as
        // control bytes.
        if (std::any_of(line.begin(), line.end() - 2, [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
            property_broken("a batch line holds a control byte");
        if (line.substr(0, 5) == "COPY ")
            copies.emplace_back(line);
        else if (line.substr(0, 5) == "ECHO ")
            ++echoes;
        else
            property_broken("a batch line is neither COPY nor ECHO");
        start = end + 2;
    }
    if (static_cast<long>(copies.size()) != counts.added + counts.changed)
        property_broken("COPY lines do not match added + changed");
    if (echoes != counts.deleted)
        property_broken("ECHO lines do not match deleted");

    std::vector<entry_line> old_entries = entries_of(olist);
    // binary_search below needs the lines in order.
    std::sort(copies.begin(), copies.end());
    for (const entry_line& entry : entries_of(nlist)) {
        std::string_view text(entry.text.data(), entry.length);
        // Both key and text must agree with the same old entry; an equal key with another text
        // still calls for a COPY line.
        bool held_alike = std::any_of(old_entries.begin(), old_entries.end(), [&](const entry_line& old) {
            return key_of(old) == key_of(entry) && std::string_view(old.text.data(), old.length) == text;
        });
        if (!held_alike && !std::binary_search(copies.begin(), copies.end(), copy_command(entry)))
            property_broken("an entry of the new listing is neither held alike nor copied");
    }
    return 0;
}
