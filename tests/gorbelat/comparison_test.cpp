// The walk over two listings: the commands and notes it writes, and its
// counts, however the listings arrive.

#include "comparison.h"
#include "reference.h"
#include "listing_names.h"
#include "test_streams.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <random>

namespace {

struct walk {
    std::string out;
    std::string notes;
    std::string interleaved;   // both, as one stream shows them
    change_counts counts;
};

// The walk over two listings, both read through blocks of block_size from
// sources that hand out step bytes at a time; or read in place when
// block_size is 0.
walk compare(std::string_view olist, std::string_view nlist, std::size_t block_size = 0,
             std::size_t step = 0) {
    memory_input old_source(olist, std::max<std::size_t>(block_size, 1), step);
    memory_input new_source(nlist, std::max<std::size_t>(block_size, 1), step);
    // In place, each in an allocation of its own size, so that reading past
    // either is seen by AddressSanitizer.
    std::unique_ptr<char[]> old_text(new char[olist.size()]);
    std::unique_ptr<char[]> new_text(new char[nlist.size()]);
    // Through blocks that lie side by side, the old listing's first, as
    // the program's do: a look for a Ctrl-Z that strays in front of the new
    // listing's block finds the old one's text.
    std::unique_ptr<char[]> blocks(new char[2 * std::max<std::size_t>(block_size, 1)]);
    listing old_listing;
    listing new_listing;
    if (block_size == 0) {
        open_listing(old_listing, {old_text.get(), std::copy(olist.begin(), olist.end(), old_text.get())}, old_and_new);
        open_listing(new_listing, {new_text.get(), std::copy(nlist.begin(), nlist.end(), new_text.get())}, old_and_new);
    } else {
        open_listing(old_listing, old_source.source(), blocks.get(), block_size, old_and_new);
        open_listing(new_listing, new_source.source(), blocks.get() + block_size, block_size, old_and_new);
    }
    batch_capture capture;
    batch out{capture.commands_out, capture.notes_out, "A:"};
    walk w;
    w.counts = compare_listings(old_listing, new_listing, out);
    capture.flush();
    w.out = capture.commands;
    w.notes = capture.notes;
    w.interleaved = capture.interleaved;
    return w;
}

template <typename counts>
void expect_counts(const walk& w, const counts& want) {
    EXPECT_EQ(w.counts.added, want.added);
    EXPECT_EQ(w.counts.deleted, want.deleted);
    EXPECT_EQ(w.counts.changed, want.changed);
    EXPECT_EQ(w.counts.left_out, want.left_out);
    EXPECT_EQ(w.counts.folders, want.folders);
}

const std::string budget_old = "BUDGET   WKS      1024 12-03-90   3:15p";
const std::string budget_new = "BUDGET   WKS      1024 12-04-90   9:02a";
const std::string letter = "LETTER   DOC      2048 11-20-90  10:40a";
const std::string notes = "NOTES    TXT       300 10-01-90   8:00a";
const std::string report = "REPORT   DOC      4096 12-04-90   9:30a";
const std::string long_name = "MYLONG~1 DOC     5,120  12-03-98  3:15p My long document about the yearly budget "
                              "and the plans for 1998.doc";

} // namespace

TEST(Walk, WritesACommandForEveryDifference) {
    std::string with_nul = notes;
    with_nul[25] = '\0';
    const std::string del = "\x7f" "DEL     TXT        10 12-03-90   3:15p";
    const std::string accented = "\x8e" "BER     TXT         1 12-03-90   3:15p";
    const std::string abc = "ABC      TXT         1 12-03-90   3:15p";
    struct example {
        const char* what;
        std::string olist;
        std::string nlist;
        std::string out;
        change_counts counts;
    };
    const example examples[] = {
        {"a typical run", dos_lines({budget_old, letter, notes}), dos_lines({budget_new, notes, report}),
         "COPY BUDGET.WKS A:\r\nECHO LETTER.DOC\r\nCOPY REPORT.DOC A:\r\n", {1, 1, 1, 0}},
        {"entries behind the end of olist", dos_lines({letter}), dos_lines({letter, notes, report}),
         "COPY NOTES.TXT A:\r\nCOPY REPORT.DOC A:\r\n", {2, 0, 0, 0}},
        {"entries behind the end of nlist", dos_lines({letter, notes, report}), dos_lines({letter}),
         "ECHO NOTES.TXT\r\nECHO REPORT.DOC\r\n", {0, 2, 0, 0}},
        {"from nothing", dos_lines({" Directory of C:\\WORK"}), dos_lines({budget_new, letter}),
         "COPY BUDGET.WKS A:\r\nCOPY LETTER.DOC A:\r\n", {2, 0, 0, 0}},
        {"to nothing", dos_lines({budget_old, letter}) + "\x1a", dos_lines({""}) + "\x1a",
         "ECHO BUDGET.WKS\r\nECHO LETTER.DOC\r\n", {0, 2, 0, 0}},
        // Listings that are not whole, noted where their end is read.
        {"from an empty file", "", dos_lines({budget_new, letter}),
         "gorbelat: \"old\" directory file is not whole: it holds no line at all\r\n"
         "COPY BUDGET.WKS A:\r\nCOPY LETTER.DOC A:\r\n", {2, 0, 0, 0}},
        {"to a Ctrl-Z alone", dos_lines({budget_old, letter}), "\x1a",
         "gorbelat: \"new\" directory file is not whole: it holds no line at all\r\n"
         "ECHO BUDGET.WKS\r\nECHO LETTER.DOC\r\n", {0, 2, 0, 0}},
        {"short of DIR's count where both listings are alike",
         dos_lines({"        4 File(s)", budget_old, letter}), dos_lines({"        4 File(s)", budget_old, letter}),
         "gorbelat: \"old\" directory file is not whole: it holds 2 of the 4 entries that DIR counted\r\n"
         "gorbelat: \"new\" directory file is not whole: it holds 2 of the 4 entries that DIR counted\r\n",
         {0, 0, 0, 0}},
        {"DIR's count met where both listings are alike",
         dos_lines({"        3 File(s)", ".", budget_old, letter}),
         dos_lines({"        3 File(s)", ".", budget_old, letter, "       1 Dir(s)", "OLD      LST"}),
         "", {0, 0, 0, 0}},
        {"the same lines", dos_lines({budget_old, letter}), dos_lines({budget_old, letter}), "", {0, 0, 0, 0}},
        {"a blank behind the time", dos_lines({letter}), dos_lines({letter + " "}),
         "COPY LETTER.DOC A:\r\n", {0, 0, 1, 0}},
        {"no newline on the last line", letter, dos_lines({letter}),
         "COPY LETTER.DOC A:\r\ngorbelat: \"old\" directory file is not whole: its last line has no line end\r\n",
         {0, 0, 1, 0}},
        {"a change behind a NUL byte", dos_lines({with_nul}), dos_lines({with_nul.substr(0, 34) + "9:00a"}),
         "COPY NOTES.TXT A:\r\n", {0, 0, 1, 0}},
        {"0x7F and 0x80 begin ordinary entries", dos_lines({letter, del}),
         dos_lines({letter, report, del + " ", accented}),
         "COPY REPORT.DOC A:\r\nCOPY \x7f" "DEL.TXT A:\r\nCOPY \x8e" "BER.TXT A:\r\n", {2, 0, 1, 0}},
        // Keys are ordered as unsigned bytes, as SORT leaves them.
        {"a byte of 0x80 sorts behind ASCII", dos_lines({abc, accented}), dos_lines({accented}),
         "ECHO ABC.TXT\r\n", {0, 1, 0, 0}},
        {"short lines are not matched by what earlier lines left",
         dos_lines({"AAAAAAAA AAA     1 12-03-90   3:15p", "X"}),
         dos_lines({"BBBBBBBB BBB     1 12-03-90   3:15p", "X"}),
         "ECHO AAAAAAAA.AAA\r\nCOPY BBBBBBBB.BBB A:\r\n", {1, 1, 0, 0}},
        {"the listing files' own entries", dos_lines({letter, "OLD      LST       120 12-03-90   3:15p"}),
         dos_lines({letter, "NEW      LST       130 12-04-90   9:00a", "OLD      LST       140 12-04-90   9:00a"}),
         "", {0, 0, 0, 0}},
        // Windows 9x writes the long name from column 44 on: one entry.
        {"a line longer than 79 characters", dos_lines({"ALPHA    TXT", long_name, "ZETA     TXT"}),
         dos_lines({"ALPHA    TXT", "ZETA     TXT"}), "ECHO MYLONG~1.DOC\r\n", {0, 1, 0, 0}},
        {"a difference behind the first 79 characters", dos_lines({long_name + "X"}),
         dos_lines({long_name + "Y"}), "", {0, 0, 0, 0}},
        // Notes in their place, when the entry is read, before its command; one
        // for each listing.
        {"a listing out of order", dos_lines({budget_old, letter, notes}), dos_lines({report, notes, budget_old}),
         "ECHO BUDGET.WKS\r\nECHO LETTER.DOC\r\nECHO NOTES.TXT\r\nCOPY REPORT.DOC A:\r\n"
         "gorbelat: \"new\" directory file is not sorted: \"NOTES.TXT\" after \"REPORT.DOC\"\r\n"
         "COPY NOTES.TXT A:\r\nCOPY BUDGET.WKS A:\r\n", {3, 3, 0, 0}},
        {"out of order where both listings are alike", dos_lines({notes, letter, report}),
         dos_lines({notes, letter, budget_new}),
         "gorbelat: \"old\" directory file is not sorted: \"LETTER.DOC\" after \"NOTES.TXT\"\r\n"
         "gorbelat: \"new\" directory file is not sorted: \"LETTER.DOC\" after \"NOTES.TXT\"\r\n"
         "COPY BUDGET.WKS A:\r\nECHO REPORT.DOC\r\n", {1, 1, 0, 0}},
        {"a line no DIR writes at the very end", dos_lines({budget_old}),
         dos_lines({budget_old, " " + std::string(1100, 'L')}),
         "gorbelat: \"new\" directory file has lines that no DIR writes\r\n", {0, 0, 0, 0}},
        // 4DOS's count says it wrote the listing: lower case is how it
        // shows every name, one without a dot too.
        {"a listing that 4DOS wrote", dos_lines({" 0 bytes in 0 files and 0 dirs"}),
         dos_lines({"     10 bytes in 1 file and 0 dirs", "noext           10   1-01-24   0:00"}),
         "COPY noext A:\r\n", {1, 0, 0, 0}},
        // Lines passed over are not held to the order, also where both
        // listings hold them alike: the dot entries, the own entries in
        // both layouts and cases.  Each stands here in order behind the
        // entry before it, and the entry behind it sorts between the two.
        {"passed over where both listings hold them",
         dos_lines({"-DASH    TXT        10 12-03-90   3:15p", ".            <DIR>     01-01-90  12:00a",
                    "-E       TXT        10 12-03-90   3:15p", "NOTES    TXT       300 10-01-90   8:00a",
                    "OLD      LST       120 12-03-90   3:15p", "NZ       TXT         1 12-03-90   3:15p"}),
         dos_lines({"-DASH    TXT        10 12-03-90   3:15p", ".            <DIR>     01-01-90  12:00a",
                    "-E       TXT        10 12-03-90   3:15p", "NOTES    TXT       300 10-01-90   8:00a",
                    "OLD      LST       120 12-03-90   3:15p", "NZ       TXT         1 12-03-90   3:15p"}),
         "", {0, 0, 0, 0}},
        {"4DOS's own entries passed over where both listings hold them",
         dos_lines({"NOTES.TXT          300   6-05-24  12:00", "OLD.LST             34   5-01-24   1:01",
                    "NZ.TXT               9   6-18-24  12:30", "notes.txt          300   6-05-24  12:00",
                    "old.lst             34   5-01-24   1:01", "nz.txt               9   6-18-24  12:30"}),
         dos_lines({"NOTES.TXT          300   6-05-24  12:00", "OLD.LST             34   5-01-24   1:01",
                    "NZ.TXT               9   6-18-24  12:30", "notes.txt          300   6-05-24  12:00",
                    "old.lst             34   5-01-24   1:01", "nz.txt               9   6-18-24  12:30"}),
         "", {0, 0, 0, 0}},
        // A line shorter than a key has blanks behind it, not its line end,
        // also where both listings hold it: \x10 sorts in front of the
        // blank and behind the CR.
        {"a short line's key where both listings hold it", dos_lines({"A", "AAAAAAAAAA", "AAAAAAAAAA\x10Z"}),
         dos_lines({"A", "AAAAAAAAAA", "AAAAAAAAAA\x10Z"}),
         "gorbelat: \"old\" directory file is not sorted: \"AAAAAAAAAA\\x10Z\" after \"AAAAAAAAAA\"\r\n"
         "gorbelat: \"new\" directory file is not sorted: \"AAAAAAAAAA\\x10Z\" after \"AAAAAAAAAA\"\r\n",
         {0, 0, 0, 0}},
        // What is passed over of a line counts for nothing, also where
        // both listings hold it alike.
        {"a count behind column 79", dos_lines({std::string(75, ' ') + "9 files", "A"}),
         dos_lines({std::string(75, ' ') + "9 files", "A"}), "", {0, 0, 0, 0}},
        {"entries told apart by their extension", dos_lines({"NAME     ABC", "NAME     BAA"}),
         dos_lines({"NAME     ABC", "NAME     BAB", "NAME     CAA"}),
         "ECHO NAME.BAA\r\nCOPY NAME.BAB A:\r\nCOPY NAME.CAA A:\r\n", {2, 1, 0, 0}},
        {"lines that no DIR writes", budget_old + "\r" + letter + "\r" + notes + "\r", dos_lines({budget_old}),
         "gorbelat: \"old\" directory file has lines that no DIR writes\r\nCOPY BUDGET.WKS A:\r\n"
         "gorbelat: \"old\" directory file is not whole: its last line has no line end\r\n", {0, 0, 1, 0}},
        // A folder's COPY would copy its files flat onto the drive: a note
        // where it is added or changed, counted apart, once the listing has
        // ended without a second header; one that has gone gets its ECHO.
        {"folders", dos_lines({"B            <DIR>     01-10-24   9:00a", "GONE         <DIR>     01-10-24   9:00a"}),
         dos_lines({"A        TXT        10 12-03-90   3:15p", "B            <DIR>     02-10-24   9:00a",
                    "NEW                  <DIR>  01-10-24  9:00a"}),
         "COPY A.TXT A:\r\nECHO GONE\r\ngorbelat: \"B\" is a folder: its files are not in this backup\r\n"
         "gorbelat: \"NEW\" is a folder: its files are not in this backup\r\n", {1, 1, 0, 0, 2}},
        // DIR's own words in column 0 are no entries, and count for nothing,
        // also where both listings hold them.
        {"DIR's words in column 0",
         dos_lines({"    1 File(s)", "Directory of C:\\WORK\\.", "File not found", letter, "System files exist"}),
         dos_lines({"    1 File(s)", "Directory of C:\\WORK\\.", "File not found", letter, "Total files listed:",
                    "File D:\\NOPE2\\*.* not found."}),
         "", {0, 0, 0, 0}},
        // 4DOS's DIR /J: DIR's layout in lower case, and 4DOS's count, in
        // front of every entry; where only one listing has that count, a
        // line both hold is a listing file's own in it alone.
        {"4DOS's DIR /J", dos_lines({" 5 bytes in 1 file and 0 dirs", "new      lst        5   1-01-24   0:00",
                                     "old      lst        5   1-01-24   0:00"}),
         dos_lines({" 5 bytes in 1 file and 0 dirs", "new      lst        7   1-02-24   0:00",
                    "old      lst        5   1-01-24   0:00"}),
         "", {0, 0, 0, 0}},
        {"4DOS's count in one listing alone", dos_lines({" 5 bytes in 1 file and 0 dirs", letter, "old      lst"}),
         dos_lines({" 2 File(s)", letter, "old      lst"}),
         "gorbelat: No COPY command written for \"old.lst\": DOS upper-cases it to another name, so no command "
         "line can open it as listed\r\n", {1, 0, 0, 1}},
        // The last key of a stretch both listings share is kept for the
        // order check behind it.
        {"out of order right behind a shared stretch", dos_lines({"AAA", "BBB", "MMM", "CCC"}),
         dos_lines({"AAA", "BBB", "MMM", "DDD"}),
         "gorbelat: \"old\" directory file is not sorted: \"CCC\" after \"MMM\"\r\n"
         "gorbelat: \"new\" directory file is not sorted: \"DDD\" after \"MMM\"\r\n"
         "ECHO CCC\r\nCOPY DDD A:\r\n", {1, 1, 0, 0}},
        // LF line ends, where both listings hold them alike, short of DIR's
        // count.
        {"LF line ends short of the count where both listings are alike",
         "    3 File(s)\n" + budget_old + "\n" + letter + "\n", "    3 File(s)\n" + budget_old + "\n" + letter + "\n",
         "gorbelat: \"old\" directory file is not whole: it holds 2 of the 3 entries that DIR counted\r\n"
         "gorbelat: \"new\" directory file is not whole: it holds 2 of the 3 entries that DIR counted\r\n",
         {0, 0, 0, 0}},
        // A Ctrl-Z inside the last line ends it there, in a line both hold
        // alike or in one that differs, with a CR in front of it or not.
        {"a Ctrl-Z inside a last line both hold", dos_lines({letter}) + "NOTES    TXT\x1a  300",
         dos_lines({letter}) + "NOTES    TXT\x1a  301",
         "gorbelat: \"old\" directory file is not whole: its last line has no line end\r\n"
         "gorbelat: \"new\" directory file is not whole: its last line has no line end\r\n", {0, 0, 0, 0}},
        {"a Ctrl-Z behind a CR in a last line", dos_lines({letter}) + "NOTES    TXT\r\x1a\n",
         dos_lines({letter}) + "NOTES    TXT\r",
         "gorbelat: \"old\" directory file is not whole: its last line has no line end\r\n"
         "gorbelat: \"new\" directory file is not whole: its last line has no line end\r\n", {0, 0, 0, 0}},
        {"a Ctrl-Z behind a CR in a last line of the new listing",
         dos_lines({budget_old, letter, notes, report, budget_new}) + "ZZ       TXT\r",
         dos_lines({budget_old, letter, notes, report, budget_new}) + "ZZ       TXT\r\x1a\n",
         "gorbelat: \"old\" directory file is not sorted: \"BUDGET.WKS\" after \"REPORT.DOC\"\r\n"
         "gorbelat: \"new\" directory file is not sorted: \"BUDGET.WKS\" after \"REPORT.DOC\"\r\n"
         "gorbelat: \"old\" directory file is not whole: its last line has no line end\r\n"
         "gorbelat: \"new\" directory file is not whole: its last line has no line end\r\n", {0, 0, 0, 0}},
        {"a Ctrl-Z inside a last line that differs", dos_lines({letter}) + "NOTES    TXT   300\x1a\r\n",
         dos_lines({letter}) + "NOTES    TXT   301\r\n",
         "COPY NOTES.TXT A:\r\n"
         "gorbelat: \"old\" directory file is not whole: its last line has no line end\r\n", {0, 0, 1, 0}},
        // Entries whose names no command line can carry: a note each, in
        // place of its command.
        {"entries left out", dos_lines({"AB CD    TXT         1 12-03-90   3:15p", letter, "lc       txt"}),
         dos_lines({"CON      TXT        10 12-03-90   3:15p", letter + " ", "lc       txt       9"}),
         "gorbelat: No ECHO command written for \"AB CD    TXT\": a blank inside the name, where a command line "
         "would cut it\r\n"
         "gorbelat: No COPY command written for \"CON.TXT\": the name of a device\r\n"
         "COPY LETTER.DOC A:\r\n"
         "gorbelat: No COPY command written for \"lc.txt\": DOS upper-cases it to another name, so no command "
         "line can open it as listed\r\n",
         {1, 1, 2, 3}},
    };
    for (const example& e : examples)
        for (auto [block_size, step] : {std::pair<std::size_t, std::size_t>{0, 0}, {80, 1}, {97, 13}}) {
            walk w = compare(e.olist, e.nlist, block_size, step);
            EXPECT_EQ(w.interleaved, e.out) << e.what << ", block " << block_size;
            expect_counts(w, e.counts);
        }
}

TEST(Walk, AListingComparedWithItselfYieldsNothing) {
    // Larger than a DOS program's read block, ending in a Ctrl-Z.
    std::vector<std::string> lines = {" Volume in drive C is WORK", "   1802 file(s)", ".", ".."};
    for (int i = 0; i < 1800; ++i) {
        char line[64];
        std::snprintf(line, sizeof line, "F%07d TXT %9d 12-03-90   3:15p", i, i * 7);
        lines.push_back(line);
    }
    const std::string text = dos_lines(lines) + "\x1a";
    for (auto [block_size, step] : {std::pair<std::size_t, std::size_t>{0, 0}, {128 * 1024, 128 * 1024},
                                    {16 * 1024, 16 * 1024}, {331, 17}}) {
        walk w = compare(text, text, block_size, step);
        EXPECT_EQ(w.interleaved, "") << block_size;
        expect_counts(w, change_counts{});
    }
}

TEST(Walk, StopsRightAfterAFailedReadAndKeepsWhatItWrote) {
    // The first read block holds the first line whole, the second only in part.
    const std::string olist = dos_lines({"ABC      TXT         1 12-03-90   3:15p", letter, notes});
    const std::string nlist = dos_lines({budget_new, notes, report});
    for (bool old_fails : {true, false}) {
        memory_input failing(old_fails ? olist : nlist, 80, 80, 100, EIO);
        listing old_listing;
        listing new_listing;
        listing& fails = old_fails ? old_listing : new_listing;
        listing& whole = old_fails ? new_listing : old_listing;
        open_listing(fails, failing.source(), failing.block.get(), failing.block_size, old_and_new);
        open_listing(whole, old_fails ? nlist : olist, old_and_new);
        captured_output commands;
        captured_output notes_out;
        batch out{commands.out, notes_out.out, "A:"};
        compare_listings(old_listing, new_listing, out);
        EXPECT_EQ(commands.text(), old_fails ? "ECHO ABC.TXT\r\n" : "ECHO ABC.TXT\r\nCOPY BUDGET.WKS A:\r\n");
        EXPECT_EQ((old_fails ? old_listing : new_listing).text.error, EIO);
        EXPECT_EQ(notes_out.text(), "");
    }
}

namespace {

// Two listings that share most of their lines, as an earlier and a later
// one do, and differ in every way the walk must notice.
std::pair<std::string, std::string> listing_pair(unsigned seed) {
    std::mt19937 random(seed);
    auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    auto entry_text = [&] {
        std::string name;
        for (unsigned i = 0, n = 1 + pick(8); i < n; ++i)
            name += static_cast<char>('A' + pick(4));
        name.resize(9, ' ');
        name += pick(3) == 0 ? "   " : "TXT";
        name += std::string(pick(3) == 0 ? 40 + pick(60) : 1 + pick(8), ' ') + std::to_string(pick(100000));
        return name;
    };
    auto variant = [&](std::string line) {
        switch (pick(6)) {
        case 0: return line.substr(0, pick(14));                        // short or empty
        case 1: return " HEADER " + line;                               // passed over
        case 2: return line + std::string(1, static_cast<char>(pick(32)));  // control byte
        case 3: return line.substr(0, 9) + "%" + line.substr(10);
        default: line[pick(static_cast<unsigned>(line.size()))] = 'Z'; return line;
        }
    };
    std::string olist;
    std::string nlist;
    while (olist.size() < 700 * 1024) {
        std::string line = entry_text();
        std::string ending = pick(10) == 0 ? "\n" : "\r\n";
        switch (pick(40)) {
        case 0: olist += line + ending; break;
        case 1: nlist += line + ending; break;
        case 2: olist += line + ending; nlist += variant(line) + ending; break;
        case 3: olist += variant(line) + "\n"; nlist += line + "\r\n"; break;
        default: olist += line + ending; nlist += line + ending;
        }
    }
    return {olist + (pick(2) ? "" : "\x1a" "BEHIND"), nlist + (pick(2) ? "TAIL" : "\x1a")};
}

} // namespace

TEST(Walk, MatchesAPlainMergeHoweverTheListingsArrive) {
    for (unsigned seed = 1; seed <= 4; ++seed) {
        auto [olist, nlist] = listing_pair(seed);
        reference_run want = reference_gorbelat(olist, nlist);
        EXPECT_GT(want.counts.added + want.counts.deleted + want.counts.changed, 1000u);
        EXPECT_GT(want.counts.left_out, 10u);
        for (auto [block_size, step] :
             {std::pair<std::size_t, std::size_t>{0, 0}, {128 * 1024, 100000}, {80, 80}, {331, 17}}) {
            walk got = compare(olist, nlist, block_size, step);
            EXPECT_EQ(got.interleaved, want.interleaved) << "seed " << seed << ", block " << block_size;
            expect_counts(got, want.counts);
        }
    }
}
