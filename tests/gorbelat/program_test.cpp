// The program as a user runs it: arguments, files, streams and exit status,
// checked byte for byte.

#include "process.h"
#include "support.h"
#include "test_streams.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Every line ends in CR LF and the tabs belong to the text, because the tests compare whole
// streams byte for byte.
const std::string usage_text =
    "gorbelat usage:  olist nlist drive >output\r\n"
    "\r\n"
    "where olist:\tSorted old directory listing\r\n"
    "      nlist:\tSorted new directory listing\r\n"
    "      drive:\tOutput drive in generated COPY commands\r\n"
    "\r\n"
    "Sorted directory listings may be generated via DIR | SORT >GLOP\r\n";

// Sorted as DOS SORT leaves it: blank lines and headers first, since a blank sorts before a dot
// and a dot before the letters, with the Ctrl-Z at the very end. The count of 4 is met, as ".",
// ".." and OLD.LST count beside the three other entries, so the reader takes the listing as whole.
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

// Against the old listing, BUDGET.WKS has another size and date, LETTER.DOC is gone, REPORT.DOC is
// there for the first time and NOTES.TXT is the same. NEW.LST appears and OLD.LST grows from 0 to
// 702 bytes, which matters only where the listings' own entries are not passed over.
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

// Members are initialized in the order they are declared, so dir has to stand before the two paths
// whose initializers write files into it. GoogleTest builds a new fixture for each test, so a test
// may change the files or their modes without touching the others.
struct listings : testing::Test {
    scratch_dir dir;
    std::string old_path = dir.file("old.lst", old_listing);
    std::string new_path = dir.file("new.lst", new_listing);
};

} // namespace

TEST(Usage, WrongArgumentCountsShowTheUsageWhereNoBatchFileRunsIt) {
    // Three arguments are right, so none, two and four are tried. The first list has its type
    // written out because bare braces give the loop nothing to deduce an element type from.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"old.lst", "new.lst"}, {"old.lst", "new.lst", "A:", "more"}}) {
        EXPECT_EQ(run_gorbelat(args, {.terminal_output = true}), (run_result{usage_text, "", 1}));
        // Redirected into a batch file, standard output stays empty.
        EXPECT_EQ(run_gorbelat(args), (run_result{"", usage_text, 1}));
    }
}

TEST_F(listings, TypicalRunWritesTheBatchFileAndTheSummary) {
    // The names are given without a path, so NEW.LST and OLD.LST are taken for the listings' own
    // entries and get no command. That leaves BUDGET changed, LETTER deleted and REPORT added, in
    // the order of their keys; an entry that is gone gets an ECHO, not a COPY.
    EXPECT_EQ(run_gorbelat({"old.lst", "new.lst", "A:"}, {.dir = dir.path}),
              (run_result{"COPY BUDGET.WKS A:\r\nECHO LETTER.DOC\r\nCOPY REPORT.DOC A:\r\n",
                          "gorbelat:  1 added, 1 deleted, 1 changed", 0}));
}

TEST_F(listings, ListingNamesWithAPathDoNotHideTheirOwnEntries) {
    // A name with a slash in it yields a blank own-entry key, which matches no entry. NEW.LST then
    // counts as added and OLD.LST as changed, so the totals rise from 1 added and 1 changed to 2
    // and 2.
    EXPECT_EQ(run_gorbelat({old_path, new_path, "A:"}),
              (run_result{"COPY BUDGET.WKS A:\r\nECHO LETTER.DOC\r\nCOPY NEW.LST A:\r\n"
                          "COPY OLD.LST A:\r\nCOPY REPORT.DOC A:\r\n",
                          "gorbelat:  2 added, 1 deleted, 2 changed", 0}));
}

TEST_F(listings, OnOneSharedStreamTheSummaryComesLast) {
    // Both streams go to this one file, so their order can be checked, which two separate captures
    // could not show. The drive "%1" must arrive as it was given, its percent sign not doubled as
    // one in a file name is.
    std::string both = dir.path + "/both";
    run_result r = run_gorbelat({"old.lst", "new.lst", "%1"},
                                {.dir = dir.path, .stdout_path = both, .shared_stream = true});
    EXPECT_EQ(read_file(both), "COPY BUDGET.WKS %1\r\nECHO LETTER.DOC\r\nCOPY REPORT.DOC %1\r\n"
                               "gorbelat:  1 added, 1 deleted, 1 changed");
    EXPECT_EQ(r.status, 0);
}

TEST_F(listings, TheSameFileTwiceHasNoDifferences) {
    // OLD.LST is an ordinary entry in this run, as neither argument names it, but both sides hold
    // the same line for it.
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
    // With both files missing, only the old one is reported, so it is opened first and the run
    // stops there. A directory, or a path that leads through a plain file, is reported in the same
    // words as a missing file, whatever error the system itself gives.
    const example examples[] = {
        {"old missing", {"gone.lst", "new.lst", "A:"}, no_old + "No such file or directory\r\n"},
        {"both missing", {"gone.lst", "lost.lst", "A:"}, no_old + "No such file or directory\r\n"},
        {"new missing", {"old.lst", "lost.lst", "A:"}, no_new + "No such file or directory\r\n"},
        {"old a directory", {".", "new.lst", "A:"}, no_old + "No such file or directory\r\n"},
        {"new a directory", {"old.lst", "/", "A:"}, no_new + "No such file or directory\r\n"},
        {"a path through a file", {"old.lst/x", "new.lst", "A:"}, no_old + "No such file or directory\r\n"},
    };
    for (const example& e : examples)
        EXPECT_EQ(run_gorbelat(e.args, {.dir = dir.path}), (run_result{"", e.err, 1})) << e.what;
}

TEST_F(listings, AListingThatIsNotReadableIsDenied) {
    // A process with root's privileges opens a file of mode 0 all the same, so the run below asks
    // for an unprivileged child; otherwise the test would fail wherever the suite runs as root.
    ASSERT_EQ(chmod(new_path.c_str(), 0), 0);
    EXPECT_EQ(run_gorbelat({"old.lst", "new.lst", "A:"}, {.dir = dir.path, .unprivileged = true}),
              (run_result{"", "gorbelat: Unable to open \"new\" directory file: Permission denied\r\n", 1}));
}

// The file opens without trouble and only the read fails, hence "Unable to read" and not "Unable
// to open". Taken for the end, the failure would leave an empty listing, and the other listing's
// entries would all seem added or deleted.
TEST_F(listings, AReadErrorIsReportedNotTakenForTheEnd) {
    // Reading this file at offset 0 fails with an I/O error.
    EXPECT_EQ(run_gorbelat({"/proc/self/mem", "new.lst", "A:"}, {.dir = dir.path}),
              (run_result{"", "gorbelat: Unable to read \"old\" directory file: Input/output error\r\n", 1}));
    EXPECT_EQ(run_gorbelat({"old.lst", "/proc/self/mem", "A:"}, {.dir = dir.path}),
              (run_result{"", "gorbelat: Unable to read \"new\" directory file: Input/output error\r\n", 1}));
}

TEST_F(listings, AFailedWriteIsReportedInPlaceOfTheSummary) {
    // /dev/full can be opened, but each write to it fails for lack of space.
    EXPECT_EQ(run_gorbelat({"old.lst", "new.lst", "A:"}, {.dir = dir.path, .stdout_path = "/dev/full"}),
              (run_result{"", "gorbelat: Unable to write output: No space left on device\r\n", 1}));
    // Without differences there is no command to write, so the full device is never noticed and
    // the run succeeds.
    EXPECT_EQ(run_gorbelat({"new.lst", "new.lst", "A:"}, {.dir = dir.path, .stdout_path = "/dev/full"}),
              (run_result{"", "gorbelat:  0 added, 0 deleted, 0 changed", 0}));
}

TEST(BundledExamples, GiveTheBatchFileTheReadmeShows) {
    // The listings' names are in capitals as the files are, since the file system may tell the
    // cases apart.
    EXPECT_EQ(run_gorbelat({"OLD.LST", "NEW.LST", "A:"}, {.dir = EXAMPLES_DIR}),
              (run_result{read_file(std::string(EXAMPLES_DIR) + "/expected.bat"),
                          "gorbelat:  3 added, 1 deleted, 1 changed", 0}));
}

TEST(UnsafeNames, AreReportedInTheirPlaceAmongTheCommands) {
    scratch_dir dir;
    dir.file("OLD.LST", dos_lines({"CON      TXT        10 12-03-90   3:15p"}));
    dir.file("NEW.LST", dos_lines({"A        TXT        10 12-03-90   3:15p", "P>Q      TXT        10 12-03-90   3:15p",
                                   "Z        TXT        10 12-03-90   3:15p"}));
    // One shared file shows where each message falls between the commands: commands held in a
    // buffer must be written out before a message goes to standard error, or COPY A.TXT would come
    // after it.
    std::string both = dir.path + "/both";
    run_result r = run_gorbelat({"OLD.LST", "NEW.LST", "A:"},
                                {.dir = dir.path, .stdout_path = both, .shared_stream = true});
    // CON.TXT and P>Q.TXT get no command but are still counted: 3 added are A, P>Q and Z, and 1
    // deleted is CON.
    EXPECT_EQ(read_file(both), "COPY A.TXT A:\r\n"
                               "gorbelat: No ECHO command written for \"CON.TXT\": the name of a device\r\n"
                               "gorbelat: No COPY command written for \"P>Q.TXT\": not a DOS file name\r\n"
                               "COPY Z.TXT A:\r\n"
                               "gorbelat:  3 added, 1 deleted, 0 changed");
    // Status 2 tells the caller that the batch file lacks an entry, though the run reached its
    // end.
    EXPECT_EQ(r.status, 2);
}

TEST(Status, SaysWhatTheBatchFileLacksOrMayGetWrong) {
    scratch_dir dir;
    const std::string a = "A        TXT        10 12-03-90   3:15p";
    const std::string b = "B        TXT        10 12-03-90   3:15p";
    const std::string con = "CON      TXT        10 12-03-90   3:15p";
    struct example {
        const char* what;
        std::vector<std::string> olist;
        std::vector<std::string> nlist;
        int status;
    };
    // Status 3 outweighs 2, as the fourth example shows: CON before A is out of order and CON is
    // left out too. In the third, both listings hold the same lines, so there is no difference at
    // all, yet their order alone gives 3. The 1100 characters of the last are more than the 1024
    // the reader accepts in a line.
    const example examples[] = {
        {"complete", {a}, {a, b}, 0},
        {"an entry left out", {a}, {a, con}, 2},
        {"a listing out of order", {b, a}, {b, a}, 3},
        {"out of order and an entry left out", {a}, {con, a}, 3},
        {"a line no DIR writes", {a, std::string(1100, 'L')}, {a}, 3},
    };
    for (const example& e : examples) {
        dir.file("OLD.LST", dos_lines(e.olist));
        dir.file("NEW.LST", dos_lines(e.nlist));
        EXPECT_EQ(run_gorbelat({"OLD.LST", "NEW.LST", "A:"}, {.dir = dir.path}).status, e.status) << e.what;
    }
}

TEST(Status, AFailureIsOneWhateverElseHappened) {
    scratch_dir dir;
    // B before A would give status 3 and the CON entry below status 2, but the failed write makes
    // it 1. A and B are missing from the new listing, so there are ECHO lines to write and the
    // full device is noticed.
    dir.file("OLD.LST", dos_lines({"B        TXT", "A        TXT"}));
    dir.file("NEW.LST", dos_lines({"CON      TXT"}));
    EXPECT_EQ(run_gorbelat({"OLD.LST", "NEW.LST", "A:"}, {.dir = dir.path, .stdout_path = "/dev/full"}),
              (run_result{"",
                          "gorbelat: \"old\" directory file is not sorted: \"A.TXT\" after \"B.TXT\"\r\n"
                          "gorbelat: No COPY command written for \"CON.TXT\": the name of a device\r\n"
                          "gorbelat: Unable to write output: No space left on device\r\n",
                          1}));
}

TEST(Drive, IsRefusedWhereItWouldEndALineOrTheBatchFileOrMakeALineTooLong) {
    // The longest name a COPY line can carry, every character a "%" that
    // the line doubles: with the longest drive taken, the line is the 127
    // characters, CR LF included, that COMMAND.COM reads of a batch line.
    scratch_dir dir;
    // A header and no entry, so the one name in the new listing counts as added and gets a COPY
    // line.
    dir.file("OLD.LST", dos_lines({" Directory of C:\\WORK"}));
    dir.file("NEW.LST", dos_lines({"%%%%%%%% %%%        10 12-03-90   3:15p"}));
    // The fixed parts "COPY", two blanks and CR LF take 8 characters, and the name takes 23:
    // eleven percent signs doubled and the dot. That leaves 127 - 8 - 23 = 96 for the drive.
    const std::string longest(127 - std::string("COPY  \r\n").size() - std::string(23, '%').size(), 'D');
    const std::string copy_line = "COPY %%%%%%%%%%%%%%%%.%%%%%% " + longest + "\r\n";
    ASSERT_EQ(copy_line.size(), 127u);
    EXPECT_EQ(run_gorbelat({"OLD.LST", "NEW.LST", longest}, {.dir = dir.path}),
              (run_result{copy_line, "gorbelat:  1 added, 0 deleted, 0 changed", 0}));
    // Every other byte stays as the user wrote it.
    EXPECT_EQ(run_gorbelat({"OLD.LST", "NEW.LST", "A: >NUL"}, {.dir = dir.path}).out,
              "COPY %%%%%%%%%%%%%%%%.%%%%%% A: >NUL\r\n");

    struct refusal {
        std::string drive;
        std::string err;
    };
    // A refused byte is shown as a backslash, "x" and two hex digits, so the message cannot itself
    // break a line or steer the terminal. The literal with 0x9B is split because a hex escape
    // would otherwise go on into the "2". The last drive has 97 characters, one more than the
    // longest taken.
    const refusal refusals[] = {
        {"A:\nDEL *.*", "gorbelat: drive \"A:\\x0ADEL *.*\" holds a control character\r\n"},
        {"A:\r", "gorbelat: drive \"A:\\x0D\" holds a control character\r\n"},
        {"A:\x1a", "gorbelat: drive \"A:\\x1A\" holds a control character\r\n"},
        {"A:\tB:", "gorbelat: drive \"A:\\x09B:\" holds a control character\r\n"},
        {"\x1b[2J", "gorbelat: drive \"\\x1B[2J\" holds a control character\r\n"},
        // Bytes of 0x7F and above shown too (0x9B is CSI on an 8-bit
        // terminal), and a backslash as it is, as in a path.
        {"B:\\BACK\x9b" "2J\x7f\x01", "gorbelat: drive \"B:\\BACK\\x9B2J\\x7F\\x01\" holds a control character\r\n"},
        {longest + "D", "gorbelat: drive \"" + longest + "D\" is too long for a batch line\r\n"},
    };
    // The listings are the ones that just gave a COPY line, so the empty output and status 1 come
    // from the drive alone.
    for (const refusal& r : refusals)
        EXPECT_EQ(run_gorbelat({"OLD.LST", "NEW.LST", r.drive}, {.dir = dir.path}), (run_result{"", r.err, 1}));
}

TEST_F(listings, AClosedStandardOutputIsNoListingsNumber) {
    // Opened on the null device first: the old listing does not take its
    // number, to be written over as the batch file.
    const std::string err_path = dir.path + "/err";
    pid_t child = start_program({GORBELAT_PATH, "old.lst", "new.lst", "A:"}, [&] {
        // The new descriptor must lie above 2: were it 2 itself, dup2 would change nothing and the
        // close behind it would shut standard error. Standard output is closed only after that, so
        // the error file cannot land on its number.
        int fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        return fd > 2 && dup2(fd, 2) == 2 && close(fd) == 0 && close(1) == 0 && chdir(dir.path.c_str()) == 0;
    });
    // The commands have nowhere to go, but that is no failure: the run ends with status 0 and its
    // usual summary.
    EXPECT_EQ(finish_program(child), 0);
    EXPECT_EQ(read_file(err_path), "gorbelat:  1 added, 1 deleted, 1 changed");
    EXPECT_EQ(read_file(old_path), old_listing);
}
