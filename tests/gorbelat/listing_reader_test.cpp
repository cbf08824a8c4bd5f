// The entry reader: which lines of a listing are entries, the keys of the
// listing files' own entries, and the checks on a listing as a whole.

#include "listing_reader.h"
#include "listing_names.h"
#include "test_streams.h"

#include <gtest/gtest.h>

#include <random>

namespace {

std::string key_text(const entry_key& key) {
    return {key.data(), key.size()};
}

struct read_listing {
    std::vector<std::string> entries;
    listing l;
};

read_listing entries_of(std::string_view text) {
    read_listing r;
    open_listing(r.l, text, old_and_new);
    entry_line line;
    while (next_entry(r.l, line)) {
        r.entries.emplace_back(line.text.data(), line.length);
        // Columns behind the line's text read as blanks.
        std::string columns = r.entries.back();
        if (columns.back() == '\n')
            columns.pop_back();
        columns.resize(key_size, ' ');
        EXPECT_EQ(key_text(line.key), columns);
    }
    EXPECT_FALSE(next_entry(r.l, line)) << "the end does not stay";
    return r;
}

// Two listings read in place, as the walk reads them.
struct listing_pair {
    listing_pair(std::string_view a_text, std::string_view b_text) {
        open_listing(a, a_text, old_and_new);
        open_listing(b, b_text, old_and_new);
    }
    listing a;
    listing b;
};

// Reads a and b to their ends as the walk reads them: the lines both hold
// alike skipped wherever the two stand at one key, each entry read on its
// own from where they part.  Where a skip stops is its own affair: only what
// the reads find is the tests' to check.  Returns the last entry that
// next_entry gave of each, empty if none.
std::pair<std::string, std::string> read_to_end(listing& a, listing& b) {
    entry_line a_line;
    entry_line b_line;
    std::pair<std::string, std::string> last;
    for (bool a_more = true, b_more = true; a_more || b_more;) {
        if (a_more && b_more && a.last_key == b.last_key)
            skip_common_lines(a, b);
        if ((a_more = a_more && next_entry(a, a_line)))
            last.first.assign(a_line.text.data(), a_line.length);
        if ((b_more = b_more && next_entry(b, b_line)))
            last.second.assign(b_line.text.data(), b_line.length);
    }
    return last;
}

const std::string budget = "BUDGET   WKS      1024 12-03-90   3:15p";
const std::string letter = "LETTER   DOC      2048 11-20-90  10:40a";
const std::string notes = "NOTES    TXT       300 10-01-90   8:00a";

} // namespace

TEST(OwnEntryKey, IsTheNameAsDosCutsItAndDirShowsIt) {
    const std::pair<const char*, const char*> cases[] = {
        {"old.lst", "OLD      LST"},
        {"listing", "LISTING     "},
        {"OLD.LST", "OLD      LST"},
        {"a.b.c", "A        B.C"},
        {"x.", "X           "},
        {".hidden", "         HID"},
        {"oldlisting.lst", "OLDLISTI LST"},
        {"verylongname.text", "VERYLONG TEX"},
        {"\x84" "ber.lst", "\x84" "BER     LST"},
        {"az{`@[.lst", "AZ{`@[   LST"},
        // A drive or a path: the file's entry is in another directory's listing.
        {"a:old.lst", "            "},
        {"lists/old.lst", "            "},
        {"\\LISTS\\OLD.LST", "            "},
    };
    for (auto [name, expected] : cases)
        EXPECT_EQ(key_text(own_entry_key(name)), expected) << name;
}

TEST(Entries, PassOverAllButTheEntries) {
    std::string listing = dos_lines({
        "",
        " Volume in drive C has no label",
        " Directory of C:\\WORK",
        "        5 file(s)       1234 bytes",
        "\tTAB      TXT        1 01-01-90  12:00a",
        ".            <DIR>     01-01-90  12:00a",
        "..           <DIR>     01-01-90  12:00a",
        "BUDGET   WKS      1024 12-03-90   3:15p",
        "NEW      LST         0 12-03-90   3:16p",
        "OLD      LST       512 12-03-90   3:16p",
        "SUB          <DIR>     12-03-90   3:15p",
        "old      lst       512 12-03-90   3:16p",
        "\x7f" "DEL     TXT         1 12-03-90   3:15p",
        "\x84" "BER     TXT         1 12-03-90   3:15p",
    });
    read_listing r = entries_of(listing);
    EXPECT_EQ(r.entries, (std::vector<std::string>{
        "BUDGET   WKS      1024 12-03-90   3:15p\n",
        "SUB          <DIR>     12-03-90   3:15p\n",
        "old      lst       512 12-03-90   3:16p\n",
        "\x7f" "DEL     TXT         1 12-03-90   3:15p\n",
        "\x84" "BER     TXT         1 12-03-90   3:15p\n",
    }));
    EXPECT_EQ(r.l.faults, 0u);
    EXPECT_TRUE(entries_of("").entries.empty());
    EXPECT_TRUE(entries_of(dos_lines({"", " Directory of C:\\", "    0 File(s)"}) + "\x1a").entries.empty());
}

TEST(Entries, ALongLineIsOneEntry) {
    // Windows 9x writes the long name from column 44 on.
    const std::string long_name = "MYLONG~1 DOC     5,120  12-03-98  3:15p My long document about the yearly "
                                  "budget and the plans for 1998.doc";
    read_listing r = entries_of(dos_lines({"ALPHA    TXT", long_name, "ZETA     TXT"}));
    EXPECT_EQ(r.entries, (std::vector<std::string>{"ALPHA    TXT\n", long_name.substr(0, 79), "ZETA     TXT\n"}));
    EXPECT_EQ(r.l.faults, 0u);
}

TEST(ListingChecks, AnEntryOutOfOrderIsKeptWithTheOneBeforeIt) {
    struct example {
        const char* what;
        std::vector<std::string> lines;
        unsigned faults;
        std::string entry;   // the first entry out of order
        std::string after;
    };
    const example examples[] = {
        {"in order", {budget, letter, notes}, 0, "", ""},
        {"lines that are no entries are not checked",
         {" Directory of C:\\WORK", budget, ".", "..", "OLD      LST", letter, "", notes}, 0, "", ""},
        {"one entry out of order", {budget, notes, letter}, listing_unsorted, "LETTER   DOC", "NOTES    TXT"},
        {"the first of several", {notes, budget, letter, budget}, listing_unsorted, "BUDGET   WKS",
         "NOTES    TXT"},
        {"the same key twice", {budget, budget}, listing_unsorted, "BUDGET   WKS", "BUDGET   WKS"},
        {"DOSBox's name order", {"REPORT-2 DOC", "REPORT   DOC"}, listing_unsorted, "REPORT   DOC",
         "REPORT-2 DOC"},
        {"ordered by the extension where the names are alike", {"NAME     ABC", "NAME     BAA"}, 0, "", ""},
        {"bytes above 127 sort last", {"\x84" "BER     TXT", "ZETA     TXT"}, listing_unsorted, "ZETA     TXT",
         "\x84" "BER     TXT"},
        {"a line longer than DIR writes", {budget, std::string(1025, 'L')}, listing_lines_not_from_dir, "", ""},
        {"a line as long as DIR writes", {budget, "M" + std::string(1023, 'L')}, 0, "", ""},
        {"a lone CR in what is passed over", {budget, letter + std::string(40, ' ') + "\rX"}, listing_lines_not_from_dir,
         "", ""},
        {"both", {letter, budget, std::string(2000, 'Z')}, listing_unsorted | listing_lines_not_from_dir, "BUDGET   WKS",
         "LETTER   DOC"},
    };
    for (const example& e : examples) {
        read_listing r = entries_of(dos_lines(e.lines));
        EXPECT_EQ(r.l.faults, e.faults) << e.what;
        if (e.faults & listing_unsorted) {
            EXPECT_EQ(key_text(r.l.unsorted_entry), e.entry) << e.what;
            EXPECT_EQ(key_text(r.l.unsorted_after), e.after) << e.what;
        }
    }
    // Lines with CR line ends only are one line, passed over but noticed, and
    // a line without its LF ends the listing.
    EXPECT_EQ(entries_of(budget + "\r" + letter + "\r" + notes + "\r").l.faults,
              unsigned{listing_lines_not_from_dir | listing_not_whole});
}

TEST(ListingChecks, StretchesBothListingsShareAreCheckedInBoth) {
    const std::string shared = dos_lines({budget, notes, letter, " header", std::string(1100, 'Q')});
    const std::string a_lines = shared + dos_lines({"ZZ"});
    const std::string b_lines = shared + dos_lines({"ZY"});
    auto [a, b] = listing_pair(a_lines, b_lines);
    EXPECT_EQ(read_to_end(a, b), (std::pair<std::string, std::string>("ZZ\n", "ZY\n")));
    for (const listing* l : {&a, &b}) {
        EXPECT_EQ(l->faults, unsigned{listing_unsorted | listing_lines_not_from_dir});
        EXPECT_EQ(key_text(l->unsorted_entry), "LETTER   DOC");
        EXPECT_EQ(key_text(l->unsorted_after), "NOTES    TXT");
    }
}

TEST(ListingChecks, TheEntryBeforeIsKeptHoweverShortTheLinesAround) {
    // Lines shorter than a key between the entries of a stretch both share.
    const std::pair<std::vector<std::string>, std::string> stretches[] = {
        {{"D", " ", "C,"}, "D           "},
        {{"D", "", "E", " x", "C"}, "E           "},
        {{budget, "", "AB"}, "BUDGET   WKS"},
        {{"Z", budget}, "Z           "},
        {{budget, budget}, "BUDGET   WKS"},
    };
    for (const auto& [lines, after] : stretches) {
        const std::string text = dos_lines(lines) + "END\r\n";
        auto [a, b] = listing_pair(text, text);
        read_to_end(a, b);
        for (const listing* l : {&a, &b}) {
            EXPECT_EQ(l->faults, unsigned{listing_unsorted}) << lines.back();
            EXPECT_EQ(key_text(l->unsorted_after), after) << lines.back();
        }
    }
}

TEST(ListingChecks, ALoneCrBehindTheKeptCharactersOfASharedLine) {
    // At column 79 and behind it, with more behind it or with its line's
    // CR LF right behind it.
    for (std::size_t at : {79, 80, 200})
        for (std::string behind : {"X", ""}) {
            std::string odd_line = letter + std::string(at - letter.size(), ' ') + "\r" + behind;
            const std::string text = dos_lines({budget, odd_line, "ZZ"});
            auto [a, b] = listing_pair(text, text);
            read_to_end(a, b);
            EXPECT_EQ(a.faults, unsigned{listing_lines_not_from_dir}) << at << behind;
            EXPECT_EQ(b.faults, unsigned{listing_lines_not_from_dir}) << at << behind;
        }
}

TEST(DirCount, EveryFormThatDirsWriteIsSummed) {
    struct example {
        const char* line;
        unsigned long listed;
        unsigned long counted;
    };
    const example examples[] = {
        // MS-DOS, DR-DOS: one count, files and directories together.
        {"       56 File(s)   16335360 bytes free", 0, 56},
        {"       11 File(s) 262111744 bytes free", 0, 11},
        // FreeDOS, Windows 9x, DOSBox, DOSBox-X: one line each.
        {"        52 file(s)      3,814,391 bytes", 0, 52},
        {"         4 dir(s)      16,334,848 bytes free", 0, 4},
        {"    6 File(s)         1,301,575 Bytes.", 0, 6},
        {"    4 Dir(s)        262,111,744 Bytes free.", 0, 4},
        // 4DOS: both on one line, behind the bytes.
        {"      3,814,391 bytes in 52 files and 4 dirs    3,834,368 bytes allocated", 0, 56},
        {"      1,234 bytes in 1 file and 1 dir    4,096 bytes allocated", 0, 2},
        {"            4 bytes in 6 files and 3 dirs", 0, 9},
        {"  1.234.567 FILES", 0, 1234567},
        // A count too large for any directory is held at a hundred million.
        {" 99999999999999999999 files 99999999999999999999 dirs", 0, 200'000'000},
        // Not counts.
        {"     16,337,408 bytes free", 0, 0},
        {"                    262,111,744 bytes free", 0, 0},
        {" Directory of  C:\\3 FILES", 0, 0},
        {" Volume Serial Number is 1C1C-1C1C", 0, 0},
        {"    4, files", 0, 0},
        {"    5x files", 0, 0},
        {"    1x2 file(s)", 0, 0},
        {"    ,5 file(s)", 0, 0},
        {"    5, file(s)", 0, 0},
        {"\t5 files", 0, 0},
        {"", 0, 0},
        // Windows 9x's entries with a long name and no short one.
        {"               <DIR>        05-01-96  1:20p newlongfilename", 1, 0},
        {"                    12,345  05-01-96  1:20p 3 files", 1, 0},
        {"                      12  5.1.96  1:20p x", 1, 0},
        {"                      12  05/01/96  1:20p x", 1, 0},
        // No dates behind the size: lines that begin with a number, whose
        // counts count.
        {"                      12  -5-01-96 1 files", 0, 1},
        {"                      12  05--01 1 files", 0, 1},
        {"                      12  05-01- 1 files", 0, 1},
        {"           <DIR>        05-01-96  1:20p too short a blank front", 0, 0},
        {"               <DIR>        new name", 0, 0},
        {"             123 1a1a94", 0, 0},
        {"             123 1-1a-94", 0, 0},
    };
    for (const example& e : examples) {
        dir_tally tally;
        tally_other_line(tally, e.line);
        EXPECT_EQ(tally.listed, e.listed) << e.line;
        EXPECT_EQ(tally.counted, e.counted) << e.line;
    }
}

TEST(DirCount, OnlyACountOf4DosSaysThat4DosWroteTheListing) {
    const std::pair<const char*, bool> examples[] = {
        {"      3,814,391 bytes in 52 files and 4 dirs    3,834,368 bytes allocated", true},
        {"            4 BYTES in 6 files and 3 dirs", true},
        {"      1,234 bytes on 3 files", false},
        {"       5 files in 3 dirs", false},
        {"       56 File(s)   16335360 bytes free", false},
    };
    for (auto [line, by_4dos] : examples) {
        dir_tally tally;
        tally_other_line(tally, line);
        EXPECT_EQ(tally.counted_by_4dos, by_4dos) << line;
    }
}

TEST(ListingChecks, AListingIsWholeWhenItHasEveryLineDirWrote) {
    struct example {
        const char* what;
        std::string text;
        bool whole;
    };
    const example examples[] = {
        {"no line at all", "", false},
        {"a Ctrl-Z alone", "\x1a", false},
        {"a blank line", "\r\n", true},
        {"cut off in a header", dos_lines({budget}) + " Volume in", false},
        {"cut off in an entry", dos_lines({budget}) + "LETTER   DOC   20", false},
        {"cut off behind a lone CR", dos_lines({budget}) + "LETTER   DOC\r", false},
        {"short of its count", dos_lines({"        3 File(s)", ".", budget}), false},
        {"its count met by ., .., own entries and one with no short name",
         dos_lines({"        5 file(s)", ".", "..", budget, "OLD      LST", "new.lst",
                    "               <DIR>        05-01-96  1:20p a long name"}),
         true},
        {"its count met, a count line sorted anywhere",
         dos_lines({".", budget, "    1 Dir(s)", "    1 File(s)"}) + "\x1a", true},
    };
    for (const example& e : examples)
        EXPECT_EQ(entries_of(e.text).l.faults, e.whole ? 0u : unsigned{listing_not_whole}) << e.what;
}

TEST(CommonPath, AdmitsOnlyLinesTheReaderTakesAsEntriesADirWrote) {
    // Lines of every length around the bounds, of bytes that begin or end
    // what is no entry: blanks, control bytes, CRs, dots, the initials of
    // DIR's words and of the listing files' own entries in either case.
    const std::string alphabet = std::string(" \t\r.DFSTNOnoZ\x7f\x80\xff", 17) + "ABC";
    const std::vector<std::string> fixed = {
        budget, "Directory of C:\\WORK\\.", "System files exist", "File not found", "Total files listed:",
        "File D:\\NOPE\\*.* not found.", "OLD      LST       12", "old      lst       12", "old.lst             12",
        "NEW      LST       12\r", "nEw      LsT       12", "New.Lst             12", "NEW.LST", std::string(79, 'A'),
        std::string(78, 'A') + "\r", std::string(80, 'A'), "ABCDEFGHIJK\r", "ABCDEFGHIJKL",
    };
    std::mt19937 random(25);
    std::vector<std::string> lines = fixed;
    for (int i = 0; i < 200000; ++i) {
        std::string line(random() % 90, ' ');
        for (char& c : line)
            c = alphabet[random() % alphabet.size()];
        lines.push_back(line);
    }
    unsigned long admitted = 0;
    for (const std::string& bytes : lines) {
        if (bytes.find('\n') != std::string::npos || !is_ordinary_line(old_and_new, bytes.data(), bytes.size()))
            continue;
        ++admitted;
        // The line as the reader reads it: its CR LF, or its LF, ends it.
        std::string characters = bytes;
        if (!characters.empty() && characters.back() == '\r')
            characters.pop_back();
        std::string_view kept(characters.data(), std::min(characters.size(), kept_characters));
        bool lone_cr_behind = characters.find('\r', kept_characters) != std::string::npos;
        for (bool by_4dos : {false, true}) {
            classified_line line = classify_line(old_and_new, by_4dos, kept, characters.size(), lone_cr_behind);
            EXPECT_EQ(line.kind, line_kind::entry) << testing::PrintToString(bytes);
            EXPECT_TRUE(line.from_dir) << testing::PrintToString(bytes);
            EXPECT_EQ(compare_keys(line.key.data(), bytes.data()), 0) << testing::PrintToString(bytes);
        }
    }
    EXPECT_GT(admitted, 10000u);
}

TEST(Entries, ThoseThatBeginAsAListingFilesOwnAreEntriesAllTheSame) {
    // A listing named with a letter of the code page: the entries that
    // begin with it are looked at more closely, and are entries still.
    const own_entries own = own_entries_of("\x81" "ber.lst", "new.lst");
    const std::string text = dos_lines({"\x81" "BER     LST        12 12-03-90   3:15p",
                                        "\x81" "BRIG    TXT        10 12-03-90   3:15p", "NEW      LST"});
    listing l;
    open_listing(l, text, own);
    entry_line line;
    ASSERT_TRUE(next_entry(l, line));
    EXPECT_EQ(key_text(line.key), "\x81" "BRIG    TXT");
    EXPECT_FALSE(next_entry(l, line));
}
