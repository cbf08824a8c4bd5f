// The oracle held to the rules' own examples, so that it can be trusted to
// hold the program to them.

#include "reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The lines of one stream that come from the other: notes begin with the
// program's name, commands never do.
std::string lines_of(const std::string& interleaved, bool notes) {
    std::string kept;
    for (std::size_t start = 0; start < interleaved.size();) {
        // Each expected line has to end in CR LF, since the 2 steps over that pair to the start of
        // the next line.
        std::size_t end = interleaved.find("\r\n", start) + 2;
        std::string line = interleaved.substr(start, end - start);
        // With position 0, rfind looks at the start of the line only, so the program's name
        // further along does not make a line a note.
        if ((line.rfind("gorbelat: ", 0) == 0) == notes)
            kept += line;
        start = end;
    }
    return kept;
}

// Checks the joint order first, then that each stream holds just its own lines in that same order.
// A row therefore needs only the interleaved text.
void expect_streams(const reference_run& run, const std::string& interleaved) {
    EXPECT_EQ(run.interleaved, interleaved);
    EXPECT_EQ(run.out, lines_of(interleaved, false));
    EXPECT_EQ(run.notes, lines_of(interleaved, true));
}

// The shown name is passed apart from the line, as notes put it in their own form: A+B TXT is
// shown as A+B.TXT, while a name with a blank inside keeps its columns.
std::string left_out(const std::string& command, const std::string& shown, const std::string& reason) {
    return "gorbelat: No " + command + " command written for \"" + shown + "\": " + reason + "\r\n";
}

const std::string length = "a name longer than 8 characters, which DOS would cut";
const std::string blank = "a blank inside the name, where a command line would cut it";
const std::string not_dos = "not a DOS file name";
const std::string command_byte = "a command line takes a byte of it for its own";
const std::string device = "the name of a device";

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
    // Only the CR next to an LF belongs to the line end, so CR CR LF leaves one CR in the text,
    // and so does a CR at the very end. The literal before B is split because B would otherwise be
    // read as another hex digit of \x1a.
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

TEST(ReferenceNameKeys, TheListingFilesOwnLinesArePassedOver) {
    struct row {
        std::string olist_name, nlist_name, line, interleaved;
    };
    // A name is upper-cased and split at its first dot, then cut to 8 and 3 characters:
    // OLDLISTING.LST matches OLDLISTI LST, and a.b.c matches A with the extension B.C.
    const std::vector<row> rows = {
        {"OLDLISTING.LST", "new.lst", "OLDLISTI LST     1234  1-01-80  0:00a", ""},
        {"old.lst", "new.lst", "OLD      LST", ""},
        {"old.lst", "NEW.LST", "NEW      LST", ""},
        {"a.b.c", "new.lst", "A        B.C", ""},
        {"listing", "new.lst", "LISTING", ""},
        // Lines are not case-folded, and a path matches no line.
        {"old.lst", "new.lst", "old      lst", "COPY old.lst A:\r\n"},
        {"C:\\OLD.LST", "new.lst", "OLD      LST", "COPY OLD.LST A:\r\n"},
        {"lists/old.lst", "new.lst", "OLD      LST", "COPY OLD.LST A:\r\n"},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.olist_name + " " + r.nlist_name + " " + r.line);
        // The line stands in the new listing alone, so empty output means it was passed over and a
        // COPY means it was taken as an entry.
        reference_run run = reference_gorbelat("", r.line + "\r\n", "A:", r.olist_name, r.nlist_name);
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
    // A percent sign is doubled because a batch file would take a single one for a variable. ECHO
    // ON and ECHO OFF would switch echoing instead of printing, hence the dot, which ON.TXT does
    // not need. Where several reasons fit, the row fixes which one is given: A&B CD is reported
    // for its blank, not for the ampersand.
    const std::vector<row> rows = {
        {"READ     ME       1234  1-01-80  0:00a", false, "COPY READ.ME  A:\r\n", 0},
        {"100%     TXT", false, "COPY 100%%.TXT A:\r\n", 0},
        {"\x7f", false, "COPY \x7f A:\r\n", 0},
        {"ON", true, "ECHO.ON\r\n", 0},
        {"off", true, "ECHO.off\r\n", 0},
        {"ON       TXT", true, "ECHO ON.TXT\r\n", 0},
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
        // The listing that holds the line decides the command: old only gives ECHO, new only gives
        // COPY.
        reference_run run = r.deleted ? reference_gorbelat(listing, "") : reference_gorbelat("", listing);
        expect_streams(run, r.interleaved);
        // Each row holds a single entry, so status 2 goes with exactly one left out, and status 0
        // with none.
        EXPECT_EQ(run.counts.left_out, r.status == 2 ? 1u : 0u);
        EXPECT_EQ(run.status, r.status);
    }
}

TEST(ReferenceWalk, CommandsAndNotesInTheirPlaces) {
    // The lengths sit around the 79-character limit: 12 + 66 is 78, one more is 79, and 29 more is
    // 108. The header of 1 + 1099 characters starts with a blank, so it is no entry, yet it is
    // still reported as a line no DIR writes.
    const std::string line78 = "LONG     TXT" + std::string(66, '-');
    const std::string line79 = line78 + "+";
    const std::string line108 = line79 + std::string(29, 'a');
    const std::string header1100 = " " + std::string(1099, 'h');
    struct row {
        const char* what;
        std::string olist, nlist, interleaved;
        int status;
        // Given in the order added, deleted, changed, left_out. An entry left out is counted under
        // its kind too: B& and C give 2 added and 1 left out.
        reference_counts counts;
    };
    // At 78 characters the LF is the 79th and still counts, so a last line without it is a change;
    // at 79 the LF falls outside and the lines are alike. An entry out of order is noted before
    // its own command and the walk goes on: after A and C, B gets the note, then its ECHO. An
    // equal key counts as unsorted as well, and both lines are still handled. Odd lines are noted
    // once for each listing, however many there are.
    const std::vector<row> rows = {
        {"deleted, changed, added, alike",
         "AAA\r\nBBB      TXT    10\r\nDDD\r\n", "BBB      TXT    11\r\nCCC\r\nDDD\r\n",
         "ECHO AAA\r\nCOPY BBB.TXT D:\\\r\nCOPY CCC D:\\\r\n", 0, {1, 1, 1, 0}},
        {"non-entries passed over", " Volume in drive A\r\n\r\n.     <DIR>\r\n..\r\n\x01X\r\nX\r\n", "X\n", "",
         0, {0, 0, 0, 0}},
        {"left out, counted", "", "B&\r\nC\r\n", left_out("COPY", "B&", command_byte) + "COPY C D:\\\r\n", 2,
         {2, 0, 0, 1}},
        {"only the first 79 characters count", line108 + "\r\n", line79 + "bbb\r\n", "", 0, {0, 0, 0, 0}},
        {"a 79-character last line without LF", line79 + "\r\n", line79, "", 0, {0, 0, 0, 0}},
        {"a 78-character last line without LF", line78 + "\r\n", line78, "COPY LONG.TXT D:\\\r\n", 0,
         {0, 0, 1, 0}},
        {"a lone CR in front of column 79", "X" + std::string(20, ' ') + "\r\r\n", "X" + std::string(20, ' ') + "\r\n",
         "COPY X D:\\\r\n", 0, {0, 0, 1, 0}},
        {"a lone CR at column 79", line79 + "\rtail\r\n", line79 + "\r\n", old_odd, 3, {0, 0, 0, 0}},
        {"odd lines: once per listing, old first", "A\r\n" + header1100 + "\r\n" + header1100 + "\r\n",
         "A\r\n" + header1100 + "\n", old_odd + new_odd, 3, {0, 0, 0, 0}},
        {"an odd header line at the first read", "A\r\n", header1100 + "\r\nA\r\n", new_odd, 3, {0, 0, 0, 0}},
        {"unsorted: noted at the read that meets it", "A\r\nC\r\nB\r\n", "D\r\n",
         "ECHO A\r\nECHO C\r\n" + unsorted("old", "B", "C") + "ECHO B\r\nCOPY D D:\\\r\n", 3, {1, 3, 0, 0}},
        {"unsorted: a key equal to the one before", "", "X\r\nX      \r\n",
         "COPY X D:\\\r\n" + unsorted("new", "X", "X") + "COPY X D:\\\r\n", 3, {2, 0, 0, 0}},
        {"unsorted: shown as notes show names", "ZZ       TXT\r\nAB CD\r\n", "ZZ       TXT\r\nAB CD\r\n",
         unsorted("old", "AB CD", "ZZ.TXT") + unsorted("new", "AB CD", "ZZ.TXT"), 3, {0, 0, 0, 0}},
        {"order note in front of the odd-lines note", "B\r\n" + header1100 + "\r\nA\r\n", "B\r\n",
         unsorted("old", "A", "B") + old_odd + "ECHO A\r\n", 3, {0, 1, 0, 0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        reference_run run = reference_gorbelat(r.olist, r.nlist, "D:\\");
        expect_streams(run, r.interleaved);
        EXPECT_EQ(run.status, r.status);
        EXPECT_EQ(run.counts.added, r.counts.added);
        EXPECT_EQ(run.counts.deleted, r.counts.deleted);
        EXPECT_EQ(run.counts.changed, r.counts.changed);
        EXPECT_EQ(run.counts.left_out, r.counts.left_out);
    }
}

} // namespace
