// Fuzz target: the whole comparison on two listings made from one input.
//
// The input is a 2-byte little-endian length, the old listing of that many
// bytes (or fewer, if the input ends first) and the new listing after it.
// The walk must write exactly what a plain merge of the two writes, with the
// same counts, and every batch line must be a well-formed COPY or ECHO
// line.  One listing is read in place, the other through a small block from
// a source that hands out a few bytes at a time, so that refilling is
// fuzzed too.

#include "batch.h"
#include "comparison.h"
#include "listing_reader.h"
#include "reference.h"
#include "listing_names.h"
#include "test_streams.h"
#include "text_stream.h"

#include <algorithm>
#include <iterator>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

[[noreturn]] void property_broken(const char* what) {
    std::fprintf(stderr, "fuzz_listings: %s\n", what);
    std::abort();
}

std::string_view trimmed(std::string_view text) {
    return text.substr(0, text.find_last_not_of(' ') + 1);
}

bool same_letters(std::string_view a, std::string_view b) {
    auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [&](char x, char y) { return upper(x) == upper(y); });
}

// The file name a command names must mean that file to the interpreter.
void check_file_name(std::string_view file) {
    std::size_t dot = file.find('.');
    std::string_view base = file.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? "" : file.substr(dot + 1);
    for (std::string_view part : {base, extension})
        for (char c : part)
            if (static_cast<unsigned char>(c) < 0x20 || std::string_view("\"*+,/:;<=>?[\\]|. ").find(c) !=
                                                             std::string_view::npos)
                property_broken("a command names a file with a byte DOS does not allow");
    for (std::string_view device : {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONFIG$", "EMMXXXX0", "EMMQXXX0",
                                     "XMSXXXX0", "COM1", "COM2", "COM3", "COM4", "COM5", "COM6", "COM7", "COM8",
                                     "COM9", "LPT1", "LPT2", "LPT3", "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9"})
        if (same_letters(base, device))
            property_broken("a command names a device");
    // Each "%%" stands for one character of the name.
    auto characters = [](std::string_view part) {
        return part.size() - static_cast<std::size_t>(std::count(part.begin(), part.end(), '%')) / 2;
    };
    if (characters(base) > 8 || characters(extension) > 3)
        property_broken("a command names a file longer than DOS cuts it to");
    if (base.empty() || base.front() == '@' || file.find_first_of("&^`") != std::string_view::npos)
        property_broken("a command names a file with a byte a command interpreter takes for its own");
    for (std::size_t at = 0; (at = file.find('%', at)) != std::string_view::npos;) {
        std::size_t run = file.find_first_not_of('%', at);
        run = run == std::string_view::npos ? file.size() - at : run - at;
        if (run % 2 != 0)
            property_broken("a percent sign is not doubled");
        at += run;
    }
}

// Drives as a user may give them, the last as long as gorbelat takes.
const std::string longest_drive = "D:" + std::string(94, 'X');
const std::string_view drives[] = {"A:", "B:\\BACKUP\\", "A: >NUL", "%1", longest_drive};

void check_batch_lines(std::string_view batch, std::string_view messages, const change_counts& counts,
                       std::string_view drive) {
    unsigned long copies = 0;
    unsigned long echoes = 0;
    // Each folder of a path below the top, and the file, a DOS name.
    auto check_path = [](std::string_view path) {
        for (std::size_t slash; (slash = path.find('\\')) != std::string_view::npos; path.remove_prefix(slash + 1))
            check_file_name(path.substr(0, slash));
        return path;
    };
    for (std::size_t start = 0; start < batch.size();) {
        std::size_t end = batch.find("\r\n", start);
        if (end == std::string_view::npos)
            property_broken("a batch line does not end in CR LF");
        std::string_view line = batch.substr(start, end - start);
        start = end + 2;
        // COMMAND.COM reads 127 characters of a batch line, CR LF included.
        if (line.size() + 2 > 127)
            property_broken("a batch line is longer than COMMAND.COM reads");
        if (std::any_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; }))
            property_broken("a batch line holds a control byte");
        constexpr std::string_view make_folder = "IF NOT EXIST ";
        if (line.substr(0, make_folder.size()) == make_folder) {
            // IF NOT EXIST target\NUL MD target, target a folder below drive.
            std::string_view rest = line.substr(make_folder.size());
            std::size_t md = rest.find("\\NUL MD ");
            if (md == std::string_view::npos || rest.substr(md + 8) != rest.substr(0, md) ||
                rest.substr(0, md).find(' ') != std::string_view::npos)
                property_broken("an MD line is not IF NOT EXIST folder\\NUL MD folder");
            continue;
        }
        std::string_view command = line.substr(0, 5);
        std::string_view file = line.substr(5);
        if (command == "COPY ") {
            const std::string ending = " " + std::string(drive);
            if (file.size() >= ending.size() && file.substr(file.size() - ending.size()) == ending) {
                file.remove_suffix(ending.size());
            } else {
                // A file below the top, into its folder below drive; the
                // extension as DIR shows it, its filling blanks kept.
                std::size_t blank = file.find(' ');
                std::size_t target = file.find_first_not_of(' ', blank);
                if (blank == std::string_view::npos || file.find('\\') > blank || target == std::string_view::npos ||
                    target > blank + 3 || file.find(' ', target) != std::string_view::npos)
                    property_broken("a COPY line names neither a file nor a file in a folder below its drive");
                file = check_path(file.substr(0, blank));
            }
            ++copies;
        } else if (command == "ECHO ") {
            file = check_path(file);
            ++echoes;
        } else {
            property_broken("a batch line is neither COPY nor ECHO nor MD");
        }
        file = trimmed(file);
        if (command == "ECHO " && (same_letters(file, "ON") || same_letters(file, "OFF")) &&
            line.find('\\') == std::string_view::npos)
            property_broken("an ECHO line switches the echo");
        // A lookup upper-cases these letters of code page 437 to others.
        if (command == "COPY " && file.find_first_of("\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d"
                                                     "\x91\x93\x94\x95\x96\x97\x98\xa0\xa1\xa2\xa3\xa4") !=
                                      std::string_view::npos)
            property_broken("a COPY line names a file that DOS looks up as another");
        check_file_name(file);
    }
    auto count = [&](std::string_view text) {
        unsigned long n = 0;
        for (std::size_t at = 0; (at = messages.find(text, at)) != std::string_view::npos; at += text.size())
            ++n;
        return n;
    };
    auto count_lines = [&](std::string_view front) {
        unsigned long n = 0;
        for (std::size_t at = 0; at < messages.size(); at = messages.find("\r\n", at) + 2) {
            n += messages.substr(at, front.size()) == front;
            if (messages.find("\r\n", at) == std::string_view::npos)
                break;
        }
        return n;
    };
    unsigned long copies_left_out = count_lines("gorbelat: No COPY command written for ");
    unsigned long echoes_left_out = count_lines("gorbelat: No ECHO command written for ");
    unsigned long folders_left_out = count_lines("gorbelat: No MD command written for ");
    // Where drive takes no folder, no COPY of a folder's files is written.
    unsigned long drive_refused = count_lines("gorbelat: drive \"");
    if (copies + copies_left_out != counts.added + counts.changed && drive_refused == 0)
        property_broken("COPY lines and COPY commands left out do not match added + changed");
    if (echoes + echoes_left_out != counts.deleted)
        property_broken("ECHO lines and ECHO commands left out do not match deleted");
    if (copies_left_out + echoes_left_out + folders_left_out != counts.left_out)
        property_broken("the notes do not match the entries left out");
    // Past the folders named, one note counts the rest.
    unsigned long folder_notes = count("\" is a folder: its files are not in this backup\r\n");
    unsigned long more_folders = 0;
    std::string_view more_words = " more folders: their files are not in this backup\r\n";
    if (std::size_t more = messages.find(more_words); more != std::string_view::npos) {
        std::size_t number = messages.rfind("gorbelat: ", more) + 10;
        more_folders = std::strtoul(std::string(messages.substr(number, more - number)).c_str(), nullptr, 10);
        ++folder_notes;
    }
    if (folder_notes - (more_folders > 0) + more_folders != counts.folders)
        property_broken("the notes on folders do not match the folders counted");
    // A note on a listing names it at the front of its line: the names in
    // other notes may hold any words.
    auto on_listings = [&](std::string_view words) {
        return count_lines("gorbelat: \"old\"" + std::string(words)) + count_lines("gorbelat: \"new\"" + std::string(words));
    };
    if (count("\r\n") > counts.left_out + folder_notes + drive_refused + 8 ||
        on_listings(" directory file is not sorted: ") > 2 ||
        on_listings(" directory file has lines that no DIR writes") > 2 ||
        on_listings(" directory file is not whole: ") > 2 || on_listings(" directory file lists folders") > 2)
        property_broken("more notes on the listings than one of each kind for each");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2)
        return 0;
    std::string_view input(reinterpret_cast<const char*>(data) + 2, size - 2);
    std::size_t split = std::min(static_cast<std::size_t>(data[0] | data[1] << 8), input.size());
    // Each listing in an allocation of exactly its size, so that reading
    // past either is seen by AddressSanitizer.
    std::unique_ptr<char[]> old_copy(new char[split]);
    std::unique_ptr<char[]> new_copy(new char[input.size() - split]);
    std::string_view olist(old_copy.get(), split);
    std::string_view nlist(new_copy.get(), input.size() - split);
    std::copy_n(input.begin(), split, old_copy.get());
    std::copy(input.begin() + static_cast<std::ptrdiff_t>(split), input.end(), new_copy.get());

    const bool old_in_blocks = size % 2 == 0;
    const std::size_t block_size = 80 + size % 61;
    memory_input source(old_in_blocks ? olist : nlist, block_size, 1 + (data[0] ^ data[1]) % 13u);
    listing old_listing;
    listing new_listing;
    open_listing(old_in_blocks ? old_listing : new_listing, source.source(), source.block.get(), block_size,
                 old_and_new);
    open_listing(old_in_blocks ? new_listing : old_listing, old_in_blocks ? nlist : olist, old_and_new);

    batch_capture capture;
    const std::string_view drive = drives[(size / 2) % std::size(drives)];
    batch out{capture.commands_out, capture.notes_out, drive};
    change_counts counts = compare_listings(old_listing, new_listing, out);
    capture.flush();

    reference_run want = reference_gorbelat(olist, nlist, drive);
    if (capture.interleaved != want.interleaved) {
        // Both, for the one who reads the finding.
        std::fprintf(stderr, "--- the walk wrote:\n%s--- a plain merge writes:\n%s---\n", capture.interleaved.c_str(),
                     want.interleaved.c_str());
        property_broken("the commands and notes differ from a plain merge's");
    }
    if (counts.added != want.counts.added || counts.deleted != want.counts.deleted ||
        counts.changed != want.counts.changed || counts.left_out != want.counts.left_out ||
        counts.folders != want.counts.folders)
        property_broken("the counts differ from a plain merge's");
    if (status_of(old_listing, new_listing, counts, out) != want.status)
        property_broken("the exit status differs from a plain merge's");
    check_batch_lines(capture.commands, capture.notes, counts, drive);
    return 0;
}
