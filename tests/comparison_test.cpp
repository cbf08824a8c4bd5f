// The batch commands for single entries, and the walk over two listings.

#include "comparison.h"
#include "support.h"

#include <gtest/gtest.h>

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
