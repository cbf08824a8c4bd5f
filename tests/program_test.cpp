// The program as a user runs it: arguments, files, streams and exit status,
// checked byte for byte.

#include "support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string usage_text =
    "gorbelat usage:  olist nlist drive >output\r\n"
    "\r\n"
    "where olist:\tSorted old directory listing\r\n"
    "      nlist:\tSorted new directory listing\r\n"
    "      drive:\tOutput drive in generated COPY commands\r\n"
    "\r\n"
    "Sorted directory listings may be generated via DIR | SORT >GLOP\r\n";

// Sorted, so blank and indented header lines come first, then the dot entries, then the names. A
// Ctrl-Z, 0x1A, follows the last line.
const std::string old_listing = dos_lines({
    "",
    "",
    "        4 file(s)      46080 bytes",
    " Directory of  C:\\WORK",
    " Volume in drive C has no label",
    ".            <DIR>     11-20-90  10:00a",
    "..           <DIR>     11-20-90  10:00a",
    "BUDGET   WKS     12288 12-03-90   3:15p",
    "LETTER   DOC      2048 11-20-90  10:40a",
    "NOTES    TXT       300 10-01-90   8:00a",
    "OLD      LST         0 12-03-90   3:20p",
}) + "\x1a";

// Against old_listing, BUDGET has a new size and time, LETTER is gone, REPORT is extra and NOTES
// is alike. NEW LST and OLD LST differ too, but count only when the program is not given those
// bare names.
const std::string new_listing = dos_lines({
    "",
    "",
    "        5 file(s)      50466 bytes",
    " Directory of  C:\\WORK",
    " Volume in drive C has no label",
    ".            <DIR>     11-20-90  10:00a",
    "..           <DIR>     11-20-90  10:00a",
    "BUDGET   WKS     14336 12-04-90   9:02a",
    "NEW      LST         0 12-04-90   9:40a",
    "NOTES    TXT       300 10-01-90   8:00a",
    "OLD      LST       702 12-03-90   3:20p",
    "REPORT   DOC      4096 12-04-90   9:30a",
}) + "\x1a";

// Members are initialised in the order they are declared, so dir has to stay in front of the
// paths, whose files are made in it.
struct listings : testing::Test {
    scratch_dir dir;
    std::string old_path = dir.file("old.lst", old_listing);
    std::string new_path = dir.file("new.lst", new_listing);
};

} // namespace

TEST(Usage, WrongArgumentCountsWriteUsageToStandardOutput) {
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"old.lst", "new.lst"}, {"old.lst", "new.lst", "A:", "more"}})
        EXPECT_EQ(run_gorbelat(args), (run_result{usage_text, "", 1}));
}

// BUDGET differs, so COPY; LETTER is only in the old listing, so ECHO; REPORT is only in the new
// one, so COPY. The lines for NEW.LST and OLD.LST match the arguments and are passed over,
// uncounted.
TEST_F(listings, TypicalRunWritesTheBatchFileAndTheSummary) {
    EXPECT_EQ(run_gorbelat({"old.lst", "new.lst", "A:"}, {.dir = dir.path}),
              (run_result{"COPY BUDGET.WKS A:\r\nECHO LETTER.DOC\r\nCOPY REPORT.DOC A:\r\n",
                          "gorbelat:  1 added, 1 deleted, 1 changed", 0}));
}

// A name given with its path matches no line, so the listings' own entries are compared like the
// rest: NEW.LST raises the added to 2, and OLD.LST, 0 bytes against 702, the changed to 2.
TEST_F(listings, ListingNamesWithAPathDoNotHideTheirOwnEntries) {
    EXPECT_EQ(run_gorbelat({old_path, new_path, "A:"}),
              (run_result{"COPY BUDGET.WKS A:\r\nECHO LETTER.DOC\r\nCOPY NEW.LST A:\r\n"
                          "COPY OLD.LST A:\r\nCOPY REPORT.DOC A:\r\n",
                          "gorbelat:  2 added, 1 deleted, 2 changed", 0}));
}

TEST_F(listings, OnOneSharedStreamTheSummaryComesLast) {
    std::string both = dir.path + "/both";
    // Both streams end up in one file, so its bytes show the order of the writes. The drive
    // argument %1 must come through unaltered.
    run_result r = run_gorbelat({"old.lst", "new.lst", "%1"},
                                {.dir = dir.path, .stdout_path = both, .shared_stream = true});
    EXPECT_EQ(read_file(both), "COPY BUDGET.WKS %1\r\nECHO LETTER.DOC\r\nCOPY REPORT.DOC %1\r\n"
                               "gorbelat:  1 added, 1 deleted, 1 changed");
    EXPECT_EQ(r.status, 0);
}

TEST_F(listings, TheSameFileTwiceHasNoDifferences) {
    EXPECT_EQ(run_gorbelat({"new.lst", "new.lst", "A:"}, {.dir = dir.path}),
              (run_result{"", "gorbelat:  0 added, 0 deleted, 0 changed", 0}));
}

TEST_F(listings, ListingsThatCannotBeOpenedStopTheRun) {
    const std::string no_old = "gorbelat: Unable to open \"old\" directory file: ";
    const std::string no_new = "gorbelat: Unable to open \"new\" directory file: ";
    struct example {
        const char* what;
        std::vector<std::string> args;
        std::string err;
    };
    // The old listing is tried first: with both missing, only its error is shown. A directory gets
    // the message of a missing file, while a path through a file keeps its own.
    const example examples[] = {
        {"old missing", {"gone.lst", "new.lst", "A:"}, no_old + "No such file or directory\r\n"},
        {"both missing", {"gone.lst", "lost.lst", "A:"}, no_old + "No such file or directory\r\n"},
        {"new missing", {"old.lst", "lost.lst", "A:"}, no_new + "No such file or directory\r\n"},
        {"old a directory", {".", "new.lst", "A:"}, no_old + "No such file or directory\r\n"},
        {"new a directory", {"old.lst", "/", "A:"}, no_new + "No such file or directory\r\n"},
        {"a path through a file", {"old.lst/x", "new.lst", "A:"}, no_old + "Not a directory\r\n"},
    };
    for (const example& e : examples)
        EXPECT_EQ(run_gorbelat(e.args, {.dir = dir.path}), (run_result{"", e.err, 1})) << e.what;
}

TEST_F(listings, AListingThatIsNotReadableIsDenied) {
    ASSERT_EQ(chmod(new_path.c_str(), 0), 0);
    // Root may read a file whatever its mode, so mode 0 denies the open only in an unprivileged
    // run.
    EXPECT_EQ(run_gorbelat({"old.lst", "new.lst", "A:"}, {.dir = dir.path, .unprivileged = true}),
              (run_result{"", "gorbelat: Unable to open \"new\" directory file: Permission denied\r\n", 1}));
}

TEST_F(listings, AReadErrorIsReportedNotTakenForTheEnd) {
    // Reading this file at offset 0 fails with an I/O error.
    EXPECT_EQ(run_gorbelat({"/proc/self/mem", "new.lst", "A:"}, {.dir = dir.path}),
              (run_result{"", "gorbelat: Unable to read \"old\" directory file: Input/output error\r\n", 1}));
    EXPECT_EQ(run_gorbelat({"old.lst", "/proc/self/mem", "A:"}, {.dir = dir.path}),
              (run_result{"", "gorbelat: Unable to read \"new\" directory file: Input/output error\r\n", 1}));
}

TEST_F(listings, AFailedWriteIsReportedInPlaceOfTheSummary) {
    // Writes to /dev/full fail for want of space, so the commands are lost and the status must be
    // 1.
    EXPECT_EQ(run_gorbelat({"old.lst", "new.lst", "A:"}, {.dir = dir.path, .stdout_path = "/dev/full"}),
              (run_result{"", "gorbelat: Unable to write output: No space left on device\r\n", 1}));
    // With no differences there is no command to write, so the full device does not matter and the
    // run succeeds.
    EXPECT_EQ(run_gorbelat({"new.lst", "new.lst", "A:"}, {.dir = dir.path, .stdout_path = "/dev/full"}),
              (run_result{"", "gorbelat:  0 added, 0 deleted, 0 changed", 0}));
}

TEST(BundledExamples, GiveTheBatchFileTheReadmeShows) {
    EXPECT_EQ(run_gorbelat({"OLD.LST", "NEW.LST", "A:"}, {.dir = EXAMPLES_DIR}),
              (run_result{read_file(std::string(EXAMPLES_DIR) + "/expected.bat"),
                          "gorbelat:  3 added, 1 deleted, 1 changed", 0}));
}
