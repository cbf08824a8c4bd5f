// Writes a pair of sorted DOS directory listings for benchmarking:
//   make_listings N OLD NEW
// N entries in DIR layout with CR LF lines, headers, "." and "..", DIR's
// count of them all, and a final Ctrl-Z, sorted bytewise as SORT leaves
// them.  Between the two, about 1% of the entries change, 0.5% are added
// and 0.5% deleted.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

namespace {

// The key is a name padded to 8, a blank and an extension padded to 3: 12 characters in all. As
// main draws them, day runs from 0 to 335 and minute from 0 to 1439.
struct entry {
    std::string key;   // columns 0 to 11
    unsigned size;
    unsigned day;
    unsigned minute;
};

// Each month gets 28 days, so day 335 gives 12-28 and no date is invalid. Minute 719 prints as
// 12:59a and 720 as 1:00p. A line comes to 41 bytes with its CR LF, well inside the buffer.
std::string line_of(const entry& e) {
    char text[96];
    std::snprintf(text, sizeof text, "%s %9u %02u-%02u-94  %2u:%02u%c\r\n", e.key.c_str(), e.size,
                  e.day / 28 % 12 + 1, e.day % 28 + 1, e.minute / 60 % 12 + 1, e.minute % 60,
                  e.minute < 720 ? 'a' : 'p');
    return text;
}

void write_listing(const char* path, const std::vector<std::string>& entry_lines) {
    std::vector<std::string> lines = entry_lines;
    // DIR counts what it lists: ".", ".." and every entry.
    const std::size_t files = entry_lines.size() + 2;
    lines.push_back(" Volume in drive C is WORK\r\n");
    lines.push_back(" Directory of  C:\\WORK\r\n");
    lines.push_back("\r\n");
    lines.push_back("\r\n");
    lines.push_back("   " + std::to_string(files) + " file(s)  123456789 bytes\r\n");
    lines.push_back(".            <DIR>     01-01-94  12:00a\r\n");
    lines.push_back("..           <DIR>     01-01-94  12:00a\r\n");
    // The headers go through the same sort: empty lines come first, then those starting with a
    // blank, the dot entries and the names.
    std::sort(lines.begin(), lines.end());
    std::FILE* out = std::fopen(path, "wb");
    if (!out) {
        std::perror(path);
        std::exit(1);
    }
    for (const std::string& line : lines)
        std::fwrite(line.data(), 1, line.size(), out);
    // Added behind the sort, which would put a byte this low ahead of the names.
    std::fputc('\x1a', out);
    if (std::fclose(out) != 0) {
        std::perror(path);
        std::exit(1);
    }
}

} // namespace

int main(int argc, char* argv[]) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_listings N OLD NEW\n");
        return 2;
    }
    std::size_t n = std::strtoul(argv[1], nullptr, 10);
    // The seed is fixed, so that repeated runs with the same N write the same pair.
    std::mt19937 random(1994);
    const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
    std::vector<entry> entries;
    std::vector<std::string> seen;
    while (entries.size() < n) {
        std::string name(4 + random() % 5, ' ');
        for (char& c : name)
            c = letters[random() % (sizeof letters - 1)];
        // One entry in eight has no extension; resize below fills its columns with blanks.
        std::string extension(random() % 8 == 0 ? 0 : 3, ' ');
        for (char& c : extension)
            c = letters[random() % 26];
        name.resize(8, ' ');
        extension.resize(3, ' ');
        // A braced list is evaluated from left to right, which fixes the order of these three
        // draws.
        entries.push_back({name + " " + extension, static_cast<unsigned>(random() % 2000000),
                           static_cast<unsigned>(random() % 336), static_cast<unsigned>(random() % 1440)});
    }
    std::sort(entries.begin(), entries.end(), [](const entry& a, const entry& b) { return a.key < b.key; });
    // unique drops only equal neighbours, hence the sort before it. Keys drawn twice leave fewer
    // than N entries.
    entries.erase(std::unique(entries.begin(), entries.end(),
                              [](const entry& a, const entry& b) { return a.key == b.key; }),
                  entries.end());

    std::vector<std::string> old_lines;
    std::vector<std::string> new_lines;
    for (entry& e : entries) {
        unsigned pick = static_cast<unsigned>(random() % 1000);
        std::string line = line_of(e);
        if (pick < 5) {            // added
            new_lines.push_back(line);
        } else if (pick < 10) {    // deleted
            old_lines.push_back(line);
        } else if (pick < 20) {    // changed
            old_lines.push_back(line);
            // The size grows by 11 to 20, so the two lines differ while the key stays the same.
            e.size += 1 + pick;
            new_lines.push_back(line_of(e));
        } else {
            old_lines.push_back(line);
            new_lines.push_back(line);
        }
    }
    write_listing(argv[2], old_lines);
    write_listing(argv[3], new_lines);
    return 0;
}
