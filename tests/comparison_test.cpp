// The batch commands for single entries, and the walk over two listings.

#include "comparison.h"
#include "reference.h"
#include "support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace {

// Builds a line as the reader leaves it: the text, a NUL behind it, and a length that counts the
// newline if there is one. "SHORT\n" gives length 6 and a NUL at index 6, with Z in the rest of
// the array. The text and its NUL must fit in line.text.
entry_line line_of(std::string_view text) {
    entry_line line;
    line.text.fill('Z');   // what an earlier, longer line left behind
    std::copy(text.begin(), text.end(), line.text.begin());
    line.text[text.size()] = '\0';
    line.length = text.size();
    return line;
}

// The walk over two listings, both read through blocks of block_size from
// sources that hand out step bytes at a time; or read in place when
// block_size is 0.
walk compare(std::string_view olist, std::string_view nlist, std::size_t block_size = 0,
             std::size_t step = 0) {
    // Both keys are shared state outside this function, so they are set before each walk. The
    // example with OLD LST and NEW LST entries relies on them: it expects no command and no count
    // for either.
    make_name_key(olist_key, "old.lst");
    make_name_key(nlist_key, "new.lst");
    // A block_size of 0 means reading in place, but the source is still constructed, so its block
    // gets at least one byte. Its stream is then opened anew on the copied text below.
    memory_input old_source(olist, std::max<std::size_t>(block_size, 1), step);
    memory_input new_source(nlist, std::max<std::size_t>(block_size, 1), step);
    // In place, each in an allocation of its own size, so that reading past
    // either is seen by AddressSanitizer.
    std::unique_ptr<char[]> old_text(new char[olist.size()]);
    std::unique_ptr<char[]> new_text(new char[nlist.size()]);
    if (block_size == 0) {
        // std::copy returns the end of what it wrote, so the view covers exactly the copied bytes,
        // with no NUL behind them. The stream reads from this array directly, so the array must
        // outlive the walk.
        open_text_memory(old_source.in, {old_text.get(), std::copy(olist.begin(), olist.end(), old_text.get())});
        open_text_memory(new_source.in, {new_text.get(), std::copy(nlist.begin(), nlist.end(), new_text.get())});
    }
    entry_line old_line;
    entry_line new_line;
    captured_output capture;
    walk w;
    w.counts = compare_listings(old_source.in, new_source.in, old_line, new_line, "A:", capture.out);
    w.out = capture.text();
    return w;
}

void expect_counts(const walk& w, const change_counts& want) {
    EXPECT_EQ(w.counts.added, want.added);
    EXPECT_EQ(w.counts.deleted, want.deleted);
    EXPECT_EQ(w.counts.changed, want.changed);
}

// The entries are declared in name order, the order in which the examples list them, and carry no
// line end. budget_old and budget_new differ in date and time alone, so the pair is one entry that
// changed.
const std::string budget_old = "BUDGET   WKS      1024 12-03-90   3:15p";
const std::string budget_new = "BUDGET   WKS      1024 12-04-90   9:02a";
const std::string letter = "LETTER   DOC      2048 11-20-90  10:40a";
const std::string notes = "NOTES    TXT       300 10-01-90   8:00a";
const std::string report = "REPORT   DOC      4096 12-04-90   9:30a";

} // namespace

TEST(BatchCommands, NameTheFileOfAnEntry) {
    struct example {
        std::string line;
        const char* copy;
        const char* echo;
    };
    // The extension comes from indices 9 to 11 even where a long name runs over them:
    // LONGFILENAMEX is cut to 12 characters, and those columns hold AME, hence LONGFILENAME.AME.
    // Behind a name that ends before them, a short extension keeps its padding, so READ.ME has one
    // blank of its own and then the one in front of the drive.
    const example examples[] = {
        {"BUDGET   WKS      1024 12-03-90   3:15p\n", "COPY BUDGET.WKS A:\r\n", "ECHO BUDGET.WKS\r\n"},
        {"LONGNAME TXT       100 12-03-90   3:15p\n", "COPY LONGNAME.TXT A:\r\n", "ECHO LONGNAME.TXT\r\n"},
        {"READ     ME         12 12-03-90   3:15p\n", "COPY READ.ME  A:\r\n", "ECHO READ.ME \r\n"},
        {"C        X          12 12-03-90   3:15p\n", "COPY C.X   A:\r\n", "ECHO C.X  \r\n"},
        {"README              12 12-03-90   3:15p\n", "COPY README A:\r\n", "ECHO README\r\n"},
        {"SUB          <DIR>     12-03-90   3:15p\n", "COPY SUB A:\r\n", "ECHO SUB\r\n"},
        {"LONGFILENAMEX\n", "COPY LONGFILENAME.AME A:\r\n", "ECHO LONGFILENAME.AME\r\n"},
        {"\x84" "BER     TXT         1 12-03-90   3:15p\n", "COPY \x84" "BER.TXT A:\r\n", "ECHO \x84" "BER.TXT\r\n"},
        // Percent signs are doubled, or the batch file would expand them.
        {"50%OFF   TXT        10 12-03-90   3:15p\n", "COPY 50%%OFF.TXT A:\r\n", "ECHO 50%%OFF.TXT\r\n"},
        {"%1%      %%         10 12-03-90   3:15p\n", "COPY %%1%%.%%%%  A:\r\n", "ECHO %%1%%.%%%% \r\n"},
        // Columns behind a short line's end are blanks, not an earlier line.
        {"SHORT\n", "COPY SHORT A:\r\n", "ECHO SHORT\r\n"},
        {"SHORT", "COPY SHORT A:\r\n", "ECHO SHORT\r\n"},
        {"NAME     EX\n", "COPY NAME.EX  A:\r\n", "ECHO NAME.EX \r\n"},
        // A blank in column 9 or behind ends the extension field there.
        {"ABCDEFGHIJ X\n", "COPY ABCDEFGHIJ.J A:\r\n", "ECHO ABCDEFGHIJ.J\r\n"},
        {"ABCDEFGHI XY\n", "COPY ABCDEFGHI. A:\r\n", "ECHO ABCDEFGHI.\r\n"},
        {"ABCDEFGHI   \n", "COPY ABCDEFGHI. A:\r\n", "ECHO ABCDEFGHI.\r\n"},
    };
    for (const example& e : examples) {
        entry_line line = line_of(e.line);
        captured_output copy;
        print_copy(copy.out, line, "A:");
        EXPECT_EQ(copy.text(), e.copy) << e.line;
        captured_output echo;
        print_echo(echo.out, line);
        EXPECT_EQ(echo.text(), e.echo) << e.line;
    }
}

// Unlike a name, the drive keeps its percent signs single, so that %1 still reaches the batch file
// as a parameter. An empty drive leaves the blank behind the name in place.
TEST(BatchCommands, DriveIsWrittenUnchanged) {
    entry_line line = line_of("BUDGET   WKS      1024 12-03-90   3:15p\n");
    for (auto [drive, expected] : {std::pair{"%1", "COPY BUDGET.WKS %1\r\n"},
                                   std::pair{"B:\\BACKUP\\", "COPY BUDGET.WKS B:\\BACKUP\\\r\n"},
                                   std::pair{"", "COPY BUDGET.WKS \r\n"}}) {
        captured_output copy;
        print_copy(copy.out, line, drive);
        EXPECT_EQ(copy.text(), expected);
    }
}

TEST(Walk, WritesACommandForEveryDifference) {
    std::string with_nul = notes;
    // Index 25 is the first dash of the date. The time begins at index 34, so a comparison that
    // stopped at the NUL would take the two versions of this entry for the same.
    with_nul[25] = '\0';
    // The literal is split because D and E are hex digits and would otherwise be read as part of
    // the escape.
    const std::string del = "\x7f" "DEL     TXT        10 12-03-90   3:15p";
    const std::string accented = "\x84" "BER     TXT         1 12-03-90   3:15p";
    const std::string abc = "ABC      TXT         1 12-03-90   3:15p";
    struct example {
        const char* what;
        std::string olist;
        std::string nlist;
        std::string out;
        change_counts counts;
    };
    // Counts stand as added, deleted, changed. In the first example BUDGET is in both listings
    // with another date (COPY, changed), LETTER only in the old one (ECHO, deleted), NOTES is the
    // same in both (nothing), and REPORT is only in the new one (COPY, added): 1, 1, 1.
    const example examples[] = {
        {"a typical run", dos_lines({budget_old, letter, notes}), dos_lines({budget_new, notes, report}),
         "COPY BUDGET.WKS A:\r\nECHO LETTER.DOC\r\nCOPY REPORT.DOC A:\r\n", {1, 1, 1}},
        {"entries behind the end of olist", dos_lines({letter}), dos_lines({letter, notes, report}),
         "COPY NOTES.TXT A:\r\nCOPY REPORT.DOC A:\r\n", {2, 0, 0}},
        {"entries behind the end of nlist", dos_lines({letter, notes, report}), dos_lines({letter}),
         "ECHO NOTES.TXT\r\nECHO REPORT.DOC\r\n", {0, 2, 0}},
        {"from nothing", "", dos_lines({budget_new, letter}),
         "COPY BUDGET.WKS A:\r\nCOPY LETTER.DOC A:\r\n", {2, 0, 0}},
        {"to nothing", dos_lines({budget_old, letter}) + "\x1a", "\x1a",
         "ECHO BUDGET.WKS\r\nECHO LETTER.DOC\r\n", {0, 2, 0}},
        {"the same lines", dos_lines({budget_old, letter}), dos_lines({budget_old, letter}), "", {0, 0, 0}},
        {"a blank behind the time", dos_lines({letter}), dos_lines({letter + " "}),
         "COPY LETTER.DOC A:\r\n", {0, 0, 1}},
        {"no newline on the last line", letter, dos_lines({letter}), "COPY LETTER.DOC A:\r\n", {0, 0, 1}},
        {"a change behind a NUL byte", dos_lines({with_nul}), dos_lines({with_nul.substr(0, 34) + "9:00a"}),
         "COPY NOTES.TXT A:\r\n", {0, 0, 1}},
        {"0x7F and 0x80 begin ordinary entries", dos_lines({letter, del}),
         dos_lines({letter, report, del + " ", accented}),
         "COPY REPORT.DOC A:\r\nCOPY \x7f" "DEL.TXT A:\r\nCOPY \x84" "BER.TXT A:\r\n", {2, 0, 1}},
        // Keys are ordered as unsigned bytes, as SORT leaves them.
        {"a byte of 0x80 sorts behind ASCII", dos_lines({abc, accented}), dos_lines({accented}),
         "ECHO ABC.TXT\r\n", {0, 1, 0}},
        {"short lines are not matched by what earlier lines left",
         dos_lines({"AAAAAAAA AAA     1 12-03-90   3:15p", "X"}),
         dos_lines({"BBBBBBBB BBB     1 12-03-90   3:15p", "X"}),
         "ECHO AAAAAAAA.AAA\r\nCOPY BBBBBBBB.BBB A:\r\n", {1, 1, 0}},
        {"the listing files' own entries", dos_lines({letter, "OLD      LST       120 12-03-90   3:15p"}),
         dos_lines({letter, "NEW      LST       130 12-04-90   9:00a", "OLD      LST       140 12-04-90   9:00a"}),
         "", {0, 0, 0}},
    };
    // Read in place first, then through small blocks. With a step of 1, the CR and the LF of a
    // line end arrive in separate reads.
    for (const example& e : examples)
        for (auto [block_size, step] : {std::pair<std::size_t, std::size_t>{0, 0}, {80, 1}, {97, 13}}) {
            walk w = compare(e.olist, e.nlist, block_size, step);
            EXPECT_EQ(w.out, e.out) << e.what << ", block " << block_size;
            expect_counts(w, e.counts);
        }
}

namespace {

// Two listings that share most of their lines, as an earlier and a later
// one do, and differ in every way the walk must notice.
std::pair<std::string, std::string> listing_pair(unsigned seed) {
    // Remainders of mt19937 are used instead of a standard distribution, whose results may differ
    // between libraries; the generator's own numbers for a seed are fixed by the standard.
    std::mt19937 random(seed);
    auto pick = [&](unsigned n) { return static_cast<unsigned>(random() % n); };
    auto entry_text = [&] {
        std::string name;
        // With only four letters, names often repeat. Nothing sorts the lines, so the walk also
        // meets keys that are out of order.
        for (unsigned i = 0, n = 1 + pick(8); i < n; ++i)
            name += static_cast<char>('A' + pick(4));
        name.resize(9, ' ');
        name += pick(3) == 0 ? "   " : "TXT";
        // One line in three gets 40 to 99 blanks. The longest is 12 + 99 + 5 = 116 characters,
        // more than an 80-byte block holds.
        name += std::string(pick(3) == 0 ? 40 + pick(60) : 1 + pick(8), ' ') + std::to_string(pick(100000));
        return name;
    };
    auto variant = [&](std::string line) {
        switch (pick(6)) {
        // An entry has at least 9 + 3 + 1 + 1 = 14 characters, so 0 to 13 of them is always a real
        // cut.
        case 0: return line.substr(0, pick(14));                        // short or empty
        case 1: return " HEADER " + line;                               // passed over
        // The byte can be 10, which splits the line in two, or 26, the Ctrl-Z that ends that
        // listing's text there.
        case 2: return line + std::string(1, static_cast<char>(pick(32)));  // control byte
        case 3: return line.substr(0, 9) + "%" + line.substr(10);
        // No generated entry holds a Z, so this always changes the line: its key if the place
        // falls in the name, otherwise only what stands behind it.
        default: line[pick(static_cast<unsigned>(line.size()))] = 'Z'; return line;
        }
    };
    std::string olist;
    std::string nlist;
    // More than five times the largest block used below, 128 KB, so that even that one has to be
    // refilled.
    while (olist.size() < 700 * 1024) {
        std::string line = entry_text();
        std::string ending = pick(10) == 0 ? "\n" : "\r\n";
        // 36 of 40 lines go to both listings unchanged. The others shift the two against each
        // other, so equal lines soon lie at different offsets in their blocks.
        switch (pick(40)) {
        case 0: olist += line + ending; break;
        case 1: nlist += line + ending; break;
        case 2: olist += line + ending; nlist += variant(line) + ending; break;
        case 3: olist += variant(line) + "\n"; nlist += line + "\r\n"; break;
        default: olist += line + ending; nlist += line + ending;
        }
    }
    // Either listing may end at a Ctrl-Z. BEHIND follows one and must not be read, while TAIL is a
    // last line without a line end.
    return {olist + (pick(2) ? "" : "\x1a" "BEHIND"), nlist + (pick(2) ? "TAIL" : "\x1a")};
}

} // namespace

TEST(Walk, MatchesAPlainMergeHoweverTheListingsArrive) {
    // compare sets these too, but plain_merge runs before the first call to it.
    make_name_key(olist_key, "old.lst");
    make_name_key(nlist_key, "new.lst");
    for (unsigned seed = 1; seed <= 4; ++seed) {
        auto [olist, nlist] = listing_pair(seed);
        walk want = plain_merge(olist, nlist);
        // Guards the test itself: two walks that found next to nothing would agree without proving
        // much.
        EXPECT_GT(want.counts.added + want.counts.deleted + want.counts.changed, 1000u);
        for (auto [block_size, step] :
             {std::pair<std::size_t, std::size_t>{0, 0}, {128 * 1024, 100000}, {80, 80}, {331, 17}}) {
            // The expected result is worked out once for each seed, and every way of delivering
            // the bytes must reproduce it exactly: where a read or a block ends must not show in
            // the output.
            walk got = compare(olist, nlist, block_size, step);
            EXPECT_EQ(got.out, want.out) << "seed " << seed << ", block " << block_size;
            expect_counts(got, want.counts);
        }
    }
}
