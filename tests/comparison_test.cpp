// The batch commands for single entries, and the walk over two listings.

#include "comparison.h"
#include "support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include <unistd.h>

namespace {

entry_line line_of(std::string_view text) {
    entry_line line;
    line.text.fill('Z');   // what an earlier, longer line left behind
    std::copy(text.begin(), text.end(), line.text.begin());
    line.text[text.size()] = '\0';
    line.length = text.size();
    return line;
}

struct walk {
    std::string out;
    change_counts counts;
};

walk compare(const std::string& olist, const std::string& nlist, std::string_view drive = "A:") {
    make_name_key(olist_key, "old.lst");
    make_name_key(nlist_key, "new.lst");
    text_input old_in;
    text_input new_in;
    open_text_memory(old_in, olist);
    open_text_memory(new_in, nlist);
    entry_line old_line;
    entry_line new_line;
    captured_output capture;
    walk w;
    w.counts = compare_listings(old_in, new_in, old_line, new_line, drive, capture.out);
    w.out = capture.text();
    return w;
}

void expect_counts(const walk& w, long added, long deleted, long changed) {
    EXPECT_EQ(w.counts.added, added);
    EXPECT_EQ(w.counts.deleted, deleted);
    EXPECT_EQ(w.counts.changed, changed);
}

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
        // Control bytes in the name columns count as blanks.
        {"AB\tCD    TXT        10 12-03-90   3:15p\n", "COPY AB.TXT A:\r\n", "ECHO AB.TXT\r\n"},
        {"NAME     E\rX        10 12-03-90   3:15p\n", "COPY NAME.E X A:\r\n", "ECHO NAME.E X\r\n"},
        {std::string("ZER\0     TXT", 12) + "\n", "COPY ZER.TXT A:\r\n", "ECHO ZER.TXT\r\n"},
        // Columns behind a short line's end are blanks, not an earlier line.
        {"SHORT\n", "COPY SHORT A:\r\n", "ECHO SHORT\r\n"},
        {"SHORT", "COPY SHORT A:\r\n", "ECHO SHORT\r\n"},
        {"NAME     EX\n", "COPY NAME.EX  A:\r\n", "ECHO NAME.EX \r\n"},
        // A blank in column 9 or behind ends the extension field there.
        {"ABCDEFGHIJ X\n", "COPY ABCDEFGHIJ.J A:\r\n", "ECHO ABCDEFGHIJ.J\r\n"},
        {"ABCDEFGHI XY\n", "COPY ABCDEFGHI. A:\r\n", "ECHO ABCDEFGHI.\r\n"},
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

TEST(Walk, TypicalRunCopiesChangedAndAddedAndNamesDeleted) {
    walk w = compare(dos_lines({budget_old, letter, notes}), dos_lines({budget_new, notes, report}));
    EXPECT_EQ(w.out, "COPY BUDGET.WKS A:\r\nECHO LETTER.DOC\r\nCOPY REPORT.DOC A:\r\n");
    expect_counts(w, 1, 1, 1);
}

TEST(Walk, EntriesBehindTheEndOfTheOtherListingAreNotLost) {
    walk tail_added = compare(dos_lines({letter}), dos_lines({letter, notes, report}));
    EXPECT_EQ(tail_added.out, "COPY NOTES.TXT A:\r\nCOPY REPORT.DOC A:\r\n");
    expect_counts(tail_added, 2, 0, 0);

    walk tail_deleted = compare(dos_lines({letter, notes, report}), dos_lines({letter}));
    EXPECT_EQ(tail_deleted.out, "ECHO NOTES.TXT\r\nECHO REPORT.DOC\r\n");
    expect_counts(tail_deleted, 0, 2, 0);

    walk from_nothing = compare("", dos_lines({budget_new, letter}));
    EXPECT_EQ(from_nothing.out, "COPY BUDGET.WKS A:\r\nCOPY LETTER.DOC A:\r\n");
    expect_counts(from_nothing, 2, 0, 0);

    walk to_nothing = compare(dos_lines({budget_old, letter}) + "\x1a", "\x1a");
    EXPECT_EQ(to_nothing.out, "ECHO BUDGET.WKS\r\nECHO LETTER.DOC\r\n");
    expect_counts(to_nothing, 0, 2, 0);
}

TEST(Walk, WholeLinesDecideWhatChanged) {
    walk same = compare(dos_lines({budget_old, letter}), dos_lines({budget_old, letter}));
    EXPECT_EQ(same.out, "");
    expect_counts(same, 0, 0, 0);

    walk trailing_blank = compare(dos_lines({letter}), dos_lines({letter + " "}));
    EXPECT_EQ(trailing_blank.out, "COPY LETTER.DOC A:\r\n");
    expect_counts(trailing_blank, 0, 0, 1);

    walk no_last_newline = compare(letter, dos_lines({letter}));
    EXPECT_EQ(no_last_newline.out, "COPY LETTER.DOC A:\r\n");
    expect_counts(no_last_newline, 0, 0, 1);

    std::string with_nul = "NOTES    TXT       300 10-01-90   8:00a";
    with_nul[25] = '\0';
    walk behind_nul = compare(dos_lines({with_nul}), dos_lines({with_nul.substr(0, 34) + "9:00a"}));
    EXPECT_EQ(behind_nul.out, "COPY NOTES.TXT A:\r\n") << "a change behind a NUL byte was missed";
}

TEST(Walk, BytesAboveAsciiAreOrdinaryEntries) {
    std::string del = "\x7f" "DEL     TXT        10 12-03-90   3:15p";
    std::string accented = "\x84" "BER     TXT         1 12-03-90   3:15p";
    walk w = compare(dos_lines({letter, del}), dos_lines({letter, report, del + " ", accented}));
    EXPECT_EQ(w.out, "COPY REPORT.DOC A:\r\nCOPY \x7f" "DEL.TXT A:\r\nCOPY \x84" "BER.TXT A:\r\n");
    expect_counts(w, 2, 0, 1);
}

TEST(Walk, ShortLinesAreNotMatchedByWhatEarlierLinesLeft) {
    walk w = compare(dos_lines({"AAAAAAAA AAA     1 12-03-90   3:15p", "X"}),
                     dos_lines({"BBBBBBBB BBB     1 12-03-90   3:15p", "X"}));
    EXPECT_EQ(w.out, "ECHO AAAAAAAA.AAA\r\nCOPY BBBBBBBB.BBB A:\r\n");
    expect_counts(w, 1, 1, 0);
}

TEST(Walk, ListingFilesOwnEntriesAreLeftOut) {
    std::string old_own = "OLD      LST       120 12-03-90   3:15p";
    std::string new_own = "NEW      LST       130 12-04-90   9:00a";
    walk w = compare(dos_lines({letter, old_own}), dos_lines({letter, new_own, "OLD      LST       140 12-04-90   9:00a"}));
    EXPECT_EQ(w.out, "");
    expect_counts(w, 0, 0, 0);
}

namespace {

// The walk done the plain way: every line of both files in memory, filtered,
// then merged to the end of both.
walk plain_merge(const std::string& olist, const std::string& nlist) {
    auto entries = [](const std::string& raw) {
        std::vector<entry_line> kept;
        for (const std::string& text : dos_text_mode_lines(raw)) {
            entry_line line = line_of(text);
            auto first = static_cast<unsigned char>(text[0]);
            entry_key key = key_of(line);
            if (first > ' ' && first != '.' && key != olist_key && key != nlist_key)
                kept.push_back(line);
        }
        return kept;
    };
    std::vector<entry_line> old_entries = entries(olist);
    std::vector<entry_line> new_entries = entries(nlist);
    captured_output capture;
    walk w;
    std::size_t o = 0;
    std::size_t n = 0;
    while (o < old_entries.size() || n < new_entries.size()) {
        int order = n == new_entries.size() ? -1
                    : o == old_entries.size()
                        ? 1
                        : std::memcmp(key_of(old_entries[o]).data(), key_of(new_entries[n]).data(), key_size);
        if (order < 0) {
            ++w.counts.deleted;
            print_echo(capture.out, old_entries[o++]);
        } else if (order > 0) {
            ++w.counts.added;
            print_copy(capture.out, new_entries[n++], "A:");
        } else {
            const entry_line& a = old_entries[o++];
            const entry_line& b = new_entries[n++];
            if (std::string_view(a.text.data(), a.length) != std::string_view(b.text.data(), b.length)) {
                ++w.counts.changed;
                print_copy(capture.out, b, "A:");
            }
        }
    }
    w.out = capture.text();
    return w;
}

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

TEST(Walk, MatchesAPlainMergeAcrossReadBlocks) {
    make_name_key(olist_key, "old.lst");
    make_name_key(nlist_key, "new.lst");
    scratch_dir dir;
    for (unsigned seed = 1; seed <= 4; ++seed) {
        auto [olist, nlist] = listing_pair(seed);
        std::string old_path = dir.file("old", olist);
        std::string new_path = dir.file("new", nlist);
        static text_input old_in;
        static text_input new_in;
        open_text_input(old_in, old_path.c_str(), "open", "read");
        open_text_input(new_in, new_path.c_str(), "open", "read");
        entry_line old_line;
        entry_line new_line;
        captured_output capture;
        walk got;
        got.counts = compare_listings(old_in, new_in, old_line, new_line, "A:", capture.out);
        got.out = capture.text();
        close(old_in.fd);
        close(new_in.fd);

        walk want = plain_merge(olist, nlist);
        EXPECT_EQ(got.out, want.out) << "seed " << seed;
        expect_counts(got, want.counts.added, want.counts.deleted, want.counts.changed);
        EXPECT_GT(want.counts.added + want.counts.deleted + want.counts.changed, 1000);
    }
}
