// The oracle held to the rules' own examples, so that it can be trusted to
// hold the program to them.

#include "reference.h"
#include "reference_lines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The lines of one stream that come from the other: notes begin with the
// program's name, commands never do.
std::string lines_of(const std::string& interleaved, bool notes) {
    std::string kept;
    for (std::size_t start = 0; start < interleaved.size();) {
        std::size_t end = interleaved.find("\r\n", start) + 2;
        std::string line = interleaved.substr(start, end - start);
        // rfind from position 0 can match only at the very start, so the name further inside a
        // line does not make it a note. Comparing the result with notes lets one test serve both
        // streams.
        if ((line.rfind("gorbelat: ", 0) == 0) == notes)
            kept += line;
        start = end;
    }
    return kept;
}

// One expected string yields three checks: how commands and notes mix, then each stream alone. A
// line sent to the wrong stream fails the later two even where the mixed text is right.
void expect_streams(const reference_run& run, const std::string& interleaved) {
    EXPECT_EQ(run.interleaved, interleaved);
    EXPECT_EQ(run.out, lines_of(interleaved, false));
    EXPECT_EQ(run.notes, lines_of(interleaved, true));
}

// shown must already have the form that notes use: a byte such as 0x94 is passed as the four
// characters \x94, and name and extension are joined by a dot where the oracle joins them. The CR
// LF is part of the result, so expected texts can be strung together with +.
std::string left_out(const std::string& command, const std::string& shown, const std::string& reason) {
    return "gorbelat: No " + command + " command written for \"" + shown + "\": " + reason + "\r\n";
}

// A name may break several rules but gets one reason, so the rows also fix which one is told:
// LONGNAMEX TX is too long and holds a blank but gets length, and A&B CD gets blank, not
// command_byte.
const std::string length = "a name longer than 8 characters, which DOS would cut";
const std::string blank = "a blank inside the name, where a command line would cut it";
const std::string not_dos = "not a DOS file name";
const std::string command_byte = "a command line takes a byte of it for its own";
const std::string device = "the name of a device";
const std::string other_case = "DOS upper-cases it to another name, so no command line can open it as listed";
const std::string echo_switch = "ECHO would take it for its switch";

// A whole listing that holds no entry.
const std::string no_entries = " Directory of C:\\WORK\r\n";

std::string not_whole(const std::string& which, const std::string& why) {
    return "gorbelat: \"" + which + "\" directory file is not whole: " + why + "\r\n";
}

const std::string old_odd = "gorbelat: \"old\" directory file has lines that no DIR writes\r\n";
const std::string new_odd = "gorbelat: \"new\" directory file has lines that no DIR writes\r\n";

std::string unsorted(const std::string& which, const std::string& entry, const std::string& previous) {
    return "gorbelat: \"" + which + "\" directory file is not sorted: \"" + entry + "\" after \"" + previous +
           "\"\r\n";
}

TEST(ReferenceLines, EndAtLfOrCrLfAndTheTextAtCtrlZ) {
    struct row {
        std::string raw;
        std::vector<std::string> lines;
    };
    // Just one CR goes with the LF: of CR CR LF the first stays in the line, and so does a CR that
    // ends the text. The literal with Ctrl-Z and B is split in two because B is a hex digit and
    // would otherwise be read as part of the \x1a escape.
    const std::vector<row> rows = {
        {"", {}},
        {"\n\r\n", {"", ""}},
        {"A\r\nB\nlast", {"A", "B", "last"}},
        {"lone\rCR\r\r\nends\r", {"lone\rCR\r", "ends\r"}},
        {"A\r\n\x1a" "B\r\n", {"A"}},
        {"A\x1a\r\n", {"A"}},
        {"\x1a", {}},
    };
    for (const row& r : rows)
        EXPECT_EQ(reference_lines(r.raw), r.lines) << testing::PrintToString(r.raw);
}

// The old listing holds no entry, so a line that is not passed over has to show up as a COPY or as
// a note; an empty interleaved text therefore shows that the line was matched.
TEST(ReferenceNameKeys, TheListingFilesOwnLinesArePassedOver) {
    struct row {
        std::string olist_name, nlist_name, line, interleaved;
    };
    // A listing file's name is matched in the form DIR would show: OLDLISTING.LST is cut to
    // OLDLISTI and LST, and a.b.c splits at its first dot into A and B.C. The place of 4DOS's
    // count matters: in front of "old lst" it makes the names match whatever their case, behind it
    // the entry stands and gets a note.
    const std::vector<row> rows = {
        {"OLDLISTING.LST", "new.lst", "OLDLISTI LST     1234  1-01-80  0:00a", ""},
        {"old.lst", "new.lst", "OLD      LST", ""},
        {"old.lst", "NEW.LST", "NEW      LST", ""},
        {"a.b.c", "new.lst", "A        B.C", ""},
        {"listing", "new.lst", "LISTING", ""},
        // 4DOS's layout, in either case.
        {"old.lst", "new.lst", "old.lst           34   5-01-24   1:01", ""},
        {"old.lst", "NEW.LST", "New.Lst", ""},
        {"OLDLISTING.LST", "new.lst", "oldlisti.lst", ""},
        {"listing", "new.lst", "listing", ""},
        // DIR's layout is not case-folded, but where 4DOS's count says that
        // 4DOS wrote it (DIR /J), and a path matches no line.
        {"old.lst", "new.lst", "old      lst", left_out("COPY", "old.lst", other_case)},
        {"old.lst", "new.lst", " 5 bytes in 1 file and 0 dirs\r\nold      lst", ""},
        {"old.lst", "new.lst", " 5 bytes in 1 file and 0 dirs\r\nOld      lsT", ""},
        {"old.lst", "new.lst", "old      lst\r\n 5 bytes in 1 file and 0 dirs", left_out("COPY", "old.lst", other_case)},
        {"C:\\OLD.LST", "new.lst", "OLD      LST", "COPY OLD.LST A:\r\n"},
        {"lists/old.lst", "new.lst", "OLD      LST", "COPY OLD.LST A:\r\n"},
        {"lists/old.lst", "new.lst", "old.lst", "COPY old.lst A:\r\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.olist_name + " " + r.nlist_name + " " + r.line);
        // The CR LF is added here, so a row makes two lines by holding one CR LF itself, as the
        // count rows do.
        reference_run run = reference_gorbelat(no_entries, r.line + "\r\n", "A:", r.olist_name, r.nlist_name);
        expect_streams(run, r.interleaved);
    }
}

TEST(ReferenceNames, CommandOrNoteForOneName) {
    struct row {
        std::string line;
        bool deleted;  // in the old listing only; else in the new only
        std::string interleaved;
        int status;
    };
    // The command decides along with the name: ON is refused for ECHO but copied, and lc.TXT is
    // refused for COPY but echoed, since only COPY has to open the file. A percent sign is doubled
    // in the command, and READ.ME keeps the blank that fills its three-column extension, hence two
    // blanks in front of A:. Notes write 0x7f as \x7F, while a command carries the raw byte. In
    // 4DOS's layout a to z pass, yet 0x81 is still refused.
    const std::vector<row> rows = {
        {"READ     ME       1234  1-01-80  0:00a", false, "COPY READ.ME  A:\r\n", 0},
        {"100%     TXT", false, "COPY 100%%.TXT A:\r\n", 0},
        {"\x7f", false, "COPY \x7f A:\r\n", 0},
        {"ON", true, left_out("ECHO", "ON", echo_switch), 2},
        {"off", true, left_out("ECHO", "off", echo_switch), 2},
        {"ON", false, "COPY ON A:\r\n", 0},
        {"ON       TXT", true, "ECHO ON.TXT\r\n", 0},
        {"lc       TXT", false, left_out("COPY", "lc.TXT", other_case), 2},
        {"lc       TXT", true, "ECHO lc.TXT\r\n", 0},
        {"M\x94" "BEL    TXT", false, left_out("COPY", "M\\x94BEL.TXT", other_case), 2},
        {"M\x99" "BEL    TXT", false, "COPY M\x99" "BEL.TXT A:\r\n", 0},
        // 4DOS's layout.
        {"a.b                  3   6-11-24  18:00", false, "COPY a.b A:\r\n", 0},
        {"zz.z", true, "ECHO zz.z\r\n", 0},
        {"m\x81ll.txt", false, left_out("COPY", "m\\x81ll.txt", other_case), 2},
        {"50%off.txt", false, "COPY 50%%off.txt A:\r\n", 0},
        {"a^b.txt", false, left_out("COPY", "a^b.txt", command_byte), 2},
        {"a.b.c", false, left_out("COPY", "a.b.c", not_dos), 2},
        {"LONGNAMEX TX", false, left_out("COPY", "LONGNAMEX TX", length), 2},
        {"AB CD    TXT", true, left_out("ECHO", "AB CD    TXT", blank), 2},
        {"ABC      T X", false, left_out("COPY", "ABC      T X", blank), 2},
        {"A&B CD", false, left_out("COPY", "A&B CD", blank), 2},
        {"A+B      TXT", false, left_out("COPY", "A+B.TXT", not_dos), 2},
        {"\x7f\"", true, left_out("ECHO", "\\x7F\\x22", not_dos), 2},
        {"\x84\\", false, left_out("COPY", "\\x84\\x5C", not_dos), 2},
        {"A&B      TXT", false, left_out("COPY", "A&B.TXT", command_byte), 2},
        {"@ECHO", true, left_out("ECHO", "@ECHO", command_byte), 2},
        {"con      TXT", true, left_out("ECHO", "con.TXT", device), 2},
        {"CLOCK$", false, left_out("COPY", "CLOCK$", device), 2},
        {"lpt9     X", false, left_out("COPY", "lpt9.X", device), 2},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(testing::PrintToString(r.line));
        std::string listing = r.line + "\r\n";
        reference_run run = r.deleted ? reference_gorbelat(listing, no_entries) : reference_gorbelat(no_entries, listing);
        expect_streams(run, r.interleaved);
        EXPECT_EQ(run.counts.left_out, r.status == 2 ? 1u : 0u);
        EXPECT_EQ(run.status, r.status);
    }
}

// Across the rows, status 3 goes with a listing that is unsorted, odd or not whole, and status 2
// with a name left out, while folders alone leave it at 0.
TEST(ReferenceWalk, CommandsAndNotesInTheirPlaces) {
    // These lengths lie around the 79 characters that are compared: 12 + 66 = 78, one more makes
    // 79, and 79 + 29 = 108. At 78 a missing line end still falls inside the compared part and
    // shows as a change; at 79 it no longer does.
    const std::string line78 = "LONG     TXT" + std::string(66, '-');
    const std::string line79 = line78 + "+";
    const std::string line108 = line79 + std::string(29, 'a');
    // The leading blank keeps this line of 1 + 1099 = 1100 characters from being an entry, so it
    // tests the odd-lines note without adding a command.
    const std::string header1100 = " " + std::string(1099, 'h');
    struct row {
        const char* what;
        // Some texts end without a line end on purpose, as that is what the row tests, so the loop
        // adds nothing to them, unlike the tests above.
        std::string olist, nlist, interleaved;
        int status;
        // Rows give added, deleted, changed and left_out in that order; folders then keeps its
        // default of 0, and just the folder row sets a fifth number.
        reference_counts counts;
    };
    // A name left out still counts as added: B& and C give 2 added, 1 left out. The counts in one
    // listing are summed: 3 files, 1 dir, 1 file and 1 dir make 6, against which ., .. and A are
    // 3. Folder notes wait until the commands are through: B comes before GONE, yet its note
    // follows ECHO GONE. A folder raises folders instead of added or changed, so A, GONE and three
    // folders give 1, 1, 0, 0, 3.
    const std::vector<row> rows = {
        {"deleted, changed, added, alike",
         "AAA\r\nBBB      TXT    10\r\nDDD\r\n", "BBB      TXT    11\r\nCCC\r\nDDD\r\n",
         "ECHO AAA\r\nCOPY BBB.TXT D:\\\r\nCOPY CCC D:\\\r\n", 0, {1, 1, 1, 0}},
        {"non-entries passed over", " Volume in drive A\r\n\r\n.     <DIR>\r\n..\r\n\x01X\r\nX\r\n", "X\n", "",
         0, {0, 0, 0, 0}},
        {"left out, counted", no_entries, "B&\r\nC\r\n", left_out("COPY", "B&", command_byte) + "COPY C D:\\\r\n", 2,
         {2, 0, 0, 1}},
        {"only the first 79 characters count", line108 + "\r\n", line79 + "bbb\r\n", "", 0, {0, 0, 0, 0}},
        {"a 79-character last line without LF", line79 + "\r\n", line79,
         not_whole("new", "its last line has no line end"), 3, {0, 0, 0, 0}},
        {"a 78-character last line without LF", line78 + "\r\n", line78,
         "COPY LONG.TXT D:\\\r\n" + not_whole("new", "its last line has no line end"), 3, {0, 0, 1, 0}},
        {"a lone CR in front of column 79", "X" + std::string(20, ' ') + "\r\r\n", "X" + std::string(20, ' ') + "\r\n",
         "COPY X D:\\\r\n", 0, {0, 0, 1, 0}},
        {"a lone CR at column 79", line79 + "\rtail\r\n", line79 + "\r\n", old_odd, 3, {0, 0, 0, 0}},
        {"odd lines: once per listing, old first", "A\r\n" + header1100 + "\r\n" + header1100 + "\r\n",
         "A\r\n" + header1100 + "\n", old_odd + new_odd, 3, {0, 0, 0, 0}},
        {"an odd header line at the first read", "A\r\n", header1100 + "\r\nA\r\n", new_odd, 3, {0, 0, 0, 0}},
        {"unsorted: noted at the read that meets it", "A\r\nC\r\nB\r\n", "D\r\n",
         "ECHO A\r\nECHO C\r\n" + unsorted("old", "B", "C") + "ECHO B\r\nCOPY D D:\\\r\n", 3, {1, 3, 0, 0}},
        {"unsorted: a key equal to the one before", no_entries, "X\r\nX      \r\n",
         "COPY X D:\\\r\n" + unsorted("new", "X", "X") + "COPY X D:\\\r\n", 3, {2, 0, 0, 0}},
        {"unsorted: shown as notes show names", "ZZ       TXT\r\nAB CD\r\n", "ZZ       TXT\r\nAB CD\r\n",
         unsorted("old", "AB CD", "ZZ.TXT") + unsorted("new", "AB CD", "ZZ.TXT"), 3, {0, 0, 0, 0}},
        {"order note in front of the odd-lines note", "B\r\n" + header1100 + "\r\nA\r\n", "B\r\n",
         unsorted("old", "A", "B") + old_odd + "ECHO A\r\n", 3, {0, 1, 0, 0}},
        {"not whole: no line at all, noted where the end is read", "", "A\r\n",
         not_whole("old", "it holds no line at all") + "COPY A D:\\\r\n", 3, {1, 0, 0, 0}},
        {"not whole: a Ctrl-Z alone is no line", "A\r\n", "\x1a",
         not_whole("new", "it holds no line at all") + "ECHO A\r\n", 3, {0, 1, 0, 0}},
        {"not whole: a last line cut off, handled as it stands", "A\r\nB           10\r\n", "A\r\nB           1",
         "COPY B D:\\\r\n" + not_whole("new", "its last line has no line end"), 3, {0, 0, 1, 0}},
        {"not whole: a header line cut off", "A\r\n", " Volume in drive",
         not_whole("new", "its last line has no line end") + "ECHO A\r\n", 3, {0, 1, 0, 0}},
        {"not whole: fewer entries than counted, every form summed",
         "       3 File(s)   16335360 bytes free\r\n.\r\nA\r\nB\r\n",
         "        3 file(s)      3,814 bytes\r\n         1 dir(s)  16,334,848 bytes free\r\n"
         "      3,814 bytes in 1 file and 1 dir    3,834 bytes allocated\r\n.\r\n..\r\nA\r\n",
         not_whole("new", "it holds 3 of the 6 entries that DIR counted") + "ECHO B\r\n", 3, {0, 1, 0, 0}},
        {"whole: entries DIR counts but no command takes, and more than counted",
         "    4 Dir(s)\r\nNEW      LST\r\n.\r\n..\r\n"
         "               <DIR>        05-01-96  1:20p 9 files\r\nDirectory of C:\\.\r\n",
         "    2 Dir(s)\r\n.\r\n..\r\nDirectory of C:\\.\r\n", "", 0, {0, 0, 0, 0}},
        {"4DOS's count: a to z are how it shows every name", " 0 bytes in 0 files and 0 dirs\r\n",
         "     10 bytes in 1 file and 0 dirs\r\nnoext           10   1-01-24   0:00\r\n", "COPY noext D:\\\r\n", 0,
         {1, 0, 0, 0}},
        {"without it, a to z in DIR's layout are the stored name's", no_entries,
         "noext           10   1-01-24   0:00\r\n", left_out("COPY", "noext", other_case), 2, {1, 0, 0, 1}},
        {"a folder added or changed: a note in place of its COPY, counted apart; one gone: its ECHO",
         "B            <DIR>     01-10-24   9:00a\r\nC\r\nGONE         <DIR>     01-10-24   9:00a\r\n",
         "A\r\nB            <DIR>     02-10-24   9:00a\r\nC\r\nNEW.DIR      <DIR>       1-10-24   9:00 \r\n"
         "S&B                  <DIR>  01-10-24  9:00a\r\n",
         "COPY A D:\\\r\nECHO GONE\r\ngorbelat: \"B\" is a folder: its files are not in this backup\r\n"
         "gorbelat: \"NEW.DIR\" is a folder: its files are not in this backup\r\n"
         "gorbelat: \"S&B\" is a folder: its files are not in this backup\r\n",
         0, {1, 1, 0, 0, 3}},
        {"<DIR> elsewhere than in place of the size names no folder", no_entries,
         "A            x <DIR>\r\nB           <DIR>\r\nC            <DIR>x\r\n",
         "COPY A D:\\\r\nCOPY B D:\\\r\nCOPY C D:\\\r\n", 0, {3, 0, 0, 0}},
        {"DIR's own words in column 0: neither entries nor counted",
         "    2 File(s)\r\nDirectory of C:\\WORK\\.\r\nFile not found\r\nA\r\nSystem files exist\r\n",
         "    2 File(s)\r\nA\r\nDirectory of C:\\WORK\r\nFile D:\\NOPE2\\*.* not found.\r\nTotal files listed:\r\n",
         not_whole("old", "it holds 1 of the 2 entries that DIR counted") +
             not_whole("new", "it holds 1 of the 2 entries that DIR counted"), 3, {0, 0, 0, 0}},
        {"near misses of DIR's own words are entries", no_entries,
         "Directory of\r\nFile not found.\r\nSystem files exist \r\n",
         left_out("COPY", "Directory of", length) + left_out("COPY", "File not fou", blank) +
             left_out("COPY", "System files", length), 2, {3, 0, 0, 3}},
        {"whole: a long name is no count",
         "                    12,345  05-01-96  1:20p 3 files\r\n         2 file(s)\r\nA\r\n", no_entries,
         "ECHO A\r\n", 0, {0, 1, 0, 0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        reference_run run = reference_gorbelat(r.olist, r.nlist, "D:\\");
        expect_streams(run, r.interleaved);
        EXPECT_EQ(run.status, r.status);
        // The fields are compared one by one, so a failure names the count that differs and the
        // remaining checks and rows still run.
        EXPECT_EQ(run.counts.added, r.counts.added);
        EXPECT_EQ(run.counts.deleted, r.counts.deleted);
        EXPECT_EQ(run.counts.changed, r.counts.changed);
        EXPECT_EQ(run.counts.left_out, r.counts.left_out);
        EXPECT_EQ(run.counts.folders, r.counts.folders);
    }
}

} // namespace
