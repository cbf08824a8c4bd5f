// Listings of a tree of folders (DIR /S), sorted folder by folder: compared
// folder by folder, each file copied into its folder below drive, each
// folder of the new tree made where it is missing, a gone file named with
// its folders; and what is said of a tree that cannot be compared so.

#include "comparison.h"
#include "listing_names.h"
#include "reference.h"
#include "reference_tree.h"
#include "test_streams.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs pairs of folder-tree listings through compare_listings and checks the commands, notes,
// counts and status that come out. The listings are built by freecom_tree from file and dir lines,
// or read with fixture and edited with replaced, and reference_tree_sort puts them in order. Each
// test goes through compare_trees, which opens both texts, captures what the walk writes, holds
// text and status against reference_gorbelat and hands the result back as a tree_walk. The literal
// expectations in the tests come on top of that check. Faulty listings are made by spoiling good
// ones.
struct tree_walk {
    std::string interleaved;   // commands and notes, as one stream shows them
    std::string commands;
    change_counts counts;
    // As the tests below pin it down: 0 for a clean run, 1 where the drive is refused for folders,
    // 2 where a single MD or COPY could not be written, 3 where a listing is out of order or not
    // whole.
    int status;
};

// The walk over two listings, read in place, or both through blocks of
// block_size from sources that hand out a few bytes at a time; checked
// against the oracle's plain reading of the rules.
tree_walk compare_trees(const std::string& olist, const std::string& nlist, std::string_view drive,
                        std::size_t block_size = 0) {
    // The sources and the blocks are set up even for a reading in place, which uses neither; the
    // lower bound of 1 keeps their size from being 0 in that case.
    memory_input old_source(olist, std::max<std::size_t>(block_size, 1), 5);
    memory_input new_source(nlist, std::max<std::size_t>(block_size, 1), 5);
    // One allocation serves both listings: with a block_size of 97 it is 194 bytes, the old
    // listing's block at 0 and the new one's at 97. Sharing one half would let each listing
    // overwrite what the other has read.
    std::unique_ptr<char[]> blocks(new char[2 * std::max<std::size_t>(block_size, 1)]);
    listing old_listing;
    listing new_listing;
    if (block_size == 0) {
        open_listing(old_listing, olist, old_and_new);
        open_listing(new_listing, nlist, old_and_new);
    } else {
        open_listing(old_listing, old_source.source(), blocks.get(), block_size, old_and_new);
        open_listing(new_listing, new_source.source(), blocks.get() + block_size, block_size, old_and_new);
    }
    batch_capture capture;
    batch out{capture.commands_out, capture.notes_out, drive};
    tree_walk w;
    // The counts returned here go into status_of below, so that call has to come after the walk.
    w.counts = compare_listings(old_listing, new_listing, out);
    capture.flush();
    // The texts are copied after the flush and before status_of is handed the same batch, so the
    // checks see what the walk itself wrote.
    w.interleaved = capture.interleaved;
    w.commands = capture.commands;
    w.status = status_of(old_listing, new_listing, w.counts, out);
    // The oracle gets the two raw texts and never the block size, so a run through small blocks is
    // held to the same result as one read in place. EXPECT lets the function go on, and the caller
    // still gets the walk to test after a mismatch.
    reference_run want = reference_gorbelat(olist, nlist, drive);
    EXPECT_EQ(w.interleaved, want.interleaved) << "against the oracle";
    EXPECT_EQ(w.status, want.status) << "against the oracle";
    return w;
}

// A FreeCOM DIR /S listing of C:\WORK, sorted folder by folder: each folder
// below the top with its "." and "..", a count line each, the totals.
std::string freecom_tree(const std::vector<std::pair<std::string, std::vector<std::string>>>& folders,
                         std::string top = "C:\\WORK") {
    std::string text = " Volume in drive C is WORK\r\n\r\n";
    unsigned long files = 0;
    unsigned long dirs = 0;
    // An empty folder name stands for the top. For a top of A.TXT and SUB, and a SUB of B.TXT,
    // files ends at 2 and dirs at 3 (SUB and the two dot entries), 5 entries in the totals.
    for (const auto& [folder, lines] : folders) {
        text += "Directory of " + top + (folder.empty() ? "" : "\\" + folder) + "\r\n\r\n";
        unsigned long here = 0;
        // The top has no dot entries; each other folder has two, and they count among the totals'
        // dir(s) though not in the folder's own file count.
        if (!folder.empty()) {
            text += ".                    <DIR>  12-26-26 12:34a\r\n..                   <DIR>  12-26-26 12:34a\r\n";
            dirs += 2;
        }
        for (const std::string& line : lines) {
            text += line + "\r\n";
            // A line is a folder or a file by its <DIR> mark alone, and the bool adds 1 to exactly
            // one of the two counts.
            bool dir = line.find("<DIR>") != std::string::npos;
            dirs += dir;
            here += !dir;
        }
        files += here;
        text += "         " + std::to_string(here) + " file(s)          0 bytes\r\n\r\n";
    }
    text += "Total files listed:\r\n         " + std::to_string(files) + " file(s)          0 bytes\r\n        " +
            std::to_string(dirs) + " dir(s)      1,024 bytes free\r\n";
    return reference_tree_sort(text);
}

// Lays out fixed columns: the name fills 9, the extension 3, and the size ends 14 further on, so
// "A", "TXT", "1" gives A, 8 blanks, TXT, 13 blanks and 1. A name over 9 characters, an extension
// over 3 or a size over 14 would wrap the unsigned subtraction and make the std::string
// constructor throw.
std::string file(const std::string& name, const std::string& ext, const std::string& size) {
    std::string line = name + std::string(9 - name.size(), ' ') + ext + std::string(3 - ext.size(), ' ');
    return line + std::string(14 - size.size(), ' ') + size + "  01-01-24  1:00a";
}

// The <DIR> mark starts behind 21 columns, as in the lines of the FreeCOM fixture: "SUB" gets 18
// blanks. The name may have 21 characters at most, or the subtraction wraps. Names with blanks or
// more than 8 characters pass unchanged.
std::string dir(const std::string& name) {
    return name + std::string(21 - name.size(), ' ') + "<DIR>  12-26-26 12:34a";
}

// Binary mode keeps the CR LF pairs as they are on disk, which the patterns given to replaced()
// contain. A fixture that cannot be opened comes back as an empty text, and a replaced() on it
// then fails with the text it looked for.
std::string fixture(const char* name) {
    std::ifstream in(std::string(TREES_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Changes the first match only, so a caller whose pattern occurs more than once must mean the
// first. A pattern that is not found fails the test, or a listing meant to differ would go in
// unchanged; it is an EXPECT because gtest's ASSERT cannot stand in a function that returns a
// value.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

} // namespace

TEST(Trees, TheRealTreeListingsComparedFolderByFolder) {
    // FreeCOM's and 4DOS's DIR /S of one tree, sorted folder by folder; a
    // day later SUB\B.TXT has changed, SUB\NEW.TXT is new, SUB\DEEP\D.TXT
    // and the folder EMPTY have gone, and the folder NEWDIR holds X.TXT.
    const std::string freecom = reference_tree_sort(fixture("FREECOM.TRE"));
    // The edits are made on the sorted text and nothing sorts it again, so each new line has to go
    // in where the order wants it: NEW.TXT behind DEEP, and NEWDIR in the place of EMPTY, still
    // ahead of SUB.
    std::string freecom_new = replaced(freecom, "B        TXT            20  03-02-24 11:00a",
                                       "B        TXT            25  03-02-24 11:05a");
    freecom_new = replaced(freecom_new, "D        TXT            40  04-02-24  4:45p\r\n", "");
    freecom_new = replaced(freecom_new, "DEEP                 <DIR>  12-26-26 12:34a\r\n",
                           "DEEP                 <DIR>  12-26-26 12:34a\r\nNEW      TXT             5  03-04-24 12:00p\r\n");
    freecom_new = replaced(freecom_new, "Directory of C:\\WORK\\EMPTY", "Directory of C:\\WORK\\NEWDIR");
    // The folder just renamed gets a file below, so its count goes from 0 to 1; replaced() takes
    // the first folder that counts 0.
    freecom_new = replaced(freecom_new, "         0 file(s)              0 bytes\r\n",
                           "         1 file(s)              1 bytes\r\n");
    // The next folder's header is part of the pattern to pick out the right ".." line: the one
    // that ends a folder with no entries, directly ahead of SUB. X.TXT thus becomes the last line
    // of NEWDIR.
    freecom_new = replaced(freecom_new, "..                   <DIR>  12-26-26 12:34a\r\nDirectory of C:\\WORK\\SUB",
                           "..                   <DIR>  12-26-26 12:34a\r\nX        TXT             1  04-02-24  4:45p\r\n"
                           "Directory of C:\\WORK\\SUB");
    freecom_new = replaced(freecom_new, "EMPTY                <DIR>", "NEWDIR               <DIR>");
    const std::string four_dos = reference_tree_sort(fixture("4DOS.TRE"));
    std::string four_dos_new = replaced(four_dos, "b.txt               20   3-02-24  11:00",
                                        "b.txt               25   3-02-24  11:05");
    four_dos_new = replaced(four_dos_new, "d.txt               40   4-02-24  16:45 \r\n", "");
    // The count follows the file taken out above: 70 bytes less the 40 of d.txt leaves 30, and 2
    // files less one leaves 1.
    four_dos_new = replaced(four_dos_new, "70 bytes in 2 files", "30 bytes in 1 files");
    four_dos_new = replaced(four_dos_new, "c.doc             3000   3-03-24  12:00 \r\n",
                            "c.doc             3000   3-03-24  12:00 \r\nnew.txt              5   3-04-24  12:00 \r\n");
    four_dos_new = replaced(four_dos_new, " Directory of  c:\\work\\empty\\*.*", " Directory of  c:\\work\\newdir\\*.*");
    four_dos_new = replaced(four_dos_new, "..           <DIR>      12-26-26   0:34 \r\n Directory of  c:\\work\\sub\\",
                            "..           <DIR>      12-26-26   0:34 \r\nx.txt                1   4-02-24  16:45 \r\n"
                            " Directory of  c:\\work\\sub\\");
    four_dos_new = replaced(four_dos_new, "EMPTY        <DIR>", "NEWDIR       <DIR>");
    const std::pair<std::string, std::string> pairs[] = {{freecom, freecom_new}, {four_dos, four_dos_new}};
    for (const auto& [olist, nlist] : pairs) {
        tree_walk w = compare_trees(olist, nlist, "D:\\BACKUP\\");
        // The bindings are references into pairs, so the address tells which pair is running. With
        // a copying loop it would match neither pair, and the 4DOS run would be held to FreeCOM's
        // text.
        const bool by_4dos = &olist == &pairs[1].first;
        // Each name keeps the case of the line it comes from: 4DOS's entry for EMPTY is in
        // capitals while its headers are in small letters, hence ECHO EMPTY beside MD of newdir. A
        // folder's MD line stands ahead of its files and a parent's ahead of its child's, since MD
        // makes one level at a time. SUB\DEEP gets its line too, though all that happened there is
        // a deletion.
        std::string expected = by_4dos ? "ECHO EMPTY\r\n"
                                         "IF NOT EXIST D:\\BACKUP\\newdir\\NUL MD D:\\BACKUP\\newdir\r\n"
                                         "COPY newdir\\x.txt D:\\BACKUP\\newdir\\\r\n"
                                         "IF NOT EXIST D:\\BACKUP\\sub\\NUL MD D:\\BACKUP\\sub\r\n"
                                         "COPY sub\\b.txt D:\\BACKUP\\sub\\\r\n"
                                         "COPY sub\\new.txt D:\\BACKUP\\sub\\\r\n"
                                         "IF NOT EXIST D:\\BACKUP\\sub\\deep\\NUL MD D:\\BACKUP\\sub\\deep\r\n"
                                         "ECHO sub\\deep\\d.txt\r\n"
                                       : "ECHO EMPTY\r\n"
                                         "IF NOT EXIST D:\\BACKUP\\NEWDIR\\NUL MD D:\\BACKUP\\NEWDIR\r\n"
                                         "COPY NEWDIR\\X.TXT D:\\BACKUP\\NEWDIR\\\r\n"
                                         "IF NOT EXIST D:\\BACKUP\\SUB\\NUL MD D:\\BACKUP\\SUB\r\n"
                                         "COPY SUB\\B.TXT D:\\BACKUP\\SUB\\\r\n"
                                         "COPY SUB\\NEW.TXT D:\\BACKUP\\SUB\\\r\n"
                                         "IF NOT EXIST D:\\BACKUP\\SUB\\DEEP\\NUL MD D:\\BACKUP\\SUB\\DEEP\r\n"
                                         "ECHO SUB\\DEEP\\D.TXT\r\n";
        EXPECT_EQ(w.commands, expected);
        // NEWDIR\X.TXT and SUB\NEW.TXT are the two added; the new folder itself is not counted. A
        // folder that has gone is counted, so EMPTY and SUB\DEEP\D.TXT make two deleted.
        EXPECT_EQ(w.counts.added, 2u);
        EXPECT_EQ(w.counts.deleted, 2u);
        EXPECT_EQ(w.counts.changed, 1u);
        EXPECT_EQ(w.status, 0) << w.interleaved;
        // Alike through small blocks, and a listing against itself.
        EXPECT_EQ(compare_trees(olist, nlist, "D:\\BACKUP\\", 97).interleaved, w.interleaved);
        // Only COPY is looked for, because the guarded MD lines are written for the folders of the
        // new tree whether or not anything in them has changed.
        tree_walk same = compare_trees(nlist, nlist, "D:\\BACKUP\\", 97);
        EXPECT_EQ(same.commands.find("COPY"), std::string::npos) << same.commands;
        EXPECT_EQ(same.status, 0);
    }
}

TEST(Trees, EachFileGoesIntoItsFolderBelowDriveInTheFormTheDriveGives) {
    const std::string olist = freecom_tree({{"", {file("A", "TXT", "1"), dir("GONE"), dir("SUB")}},
                                            {"GONE", {file("B", "TXT", "2")}},
                                            {"SUB", {file("A", "TXT", "3"), file("MOVED", "DOC", "4")}}});
    // A file moved between folders, a name in two folders of which one
    // changed, a folder gone with its files, an empty folder new, and a
    // folder new below it.
    const std::string nlist = freecom_tree({{"", {file("A", "TXT", "1"), file("MOVED", "DOC", "4"), dir("NEW"), dir("SUB")}},
                                            {"NEW", {dir("DEEP")}},
                                            {"NEW\\DEEP", {}},
                                            {"SUB", {file("A", "TXT", "33")}}});
    struct drive_case {
        const char* drive;
        // It has to end in NEW: the test swaps its last three characters to get the name of SUB.
        const char* new_folder;   // NEW as its MD line names it
        const char* copy_target;  // SUB as a COPY names it
    };
    // A closing backslash on drive makes no difference to a folder's target. The form with "\."
    // keeps its dot at the end of the COPY target but loses it in the MD line. "A:" is joined with
    // no backslash, A:NEW, so the path stays relative to the current folder of that drive.
    const drive_case cases[] = {
        {"D:\\BACKUP\\", "D:\\BACKUP\\NEW", "D:\\BACKUP\\SUB\\"},
        {"D:\\BACKUP", "D:\\BACKUP\\NEW", "D:\\BACKUP\\SUB\\"},
        {"D:\\BACKUP\\.", "D:\\BACKUP\\NEW", "D:\\BACKUP\\SUB\\."},
        {"A:", "A:NEW", "A:SUB\\"},
        {"A:\\", "A:\\NEW", "A:\\SUB\\"},
    };
    for (const drive_case& c : cases) {
        SCOPED_TRACE(c.drive);
        tree_walk w = compare_trees(olist, nlist, c.drive);
        const std::string new_folder = c.new_folder;
        // The top's lines come first, then the folders in order. MOVED.DOC lands in the top, so
        // its target is drive exactly as given. GONE gets no MD line, since it is not in the new
        // tree, and A.TXT of the top, alike in both, gets nothing. SUB's target is cut from NEW's:
        // in "A:NEW", 5 long, the 3 characters from position 2 are replaced, giving "A:SUB".
        EXPECT_EQ(w.commands, "ECHO GONE\r\n"
                              "COPY MOVED.DOC " + std::string(c.drive) + "\r\n"
                              "ECHO GONE\\B.TXT\r\n"
                              "IF NOT EXIST " + new_folder + "\\NUL MD " + new_folder + "\r\n"
                              "IF NOT EXIST " + new_folder + "\\DEEP\\NUL MD " + new_folder + "\\DEEP\r\n"
                              "IF NOT EXIST " + std::string(c.new_folder).replace(new_folder.size() - 3, 3, "SUB") +
                                  "\\NUL MD " + std::string(c.new_folder).replace(new_folder.size() - 3, 3, "SUB") + "\r\n"
                              "COPY SUB\\A.TXT " + c.copy_target + "\r\n"
                              "ECHO SUB\\MOVED.DOC\r\n");
        EXPECT_EQ(w.status, 0) << w.interleaved;
        // A move between folders is one file added and one deleted, as files are matched by folder
        // and name. So MOVED.DOC in the top is the one added, SUB\A.TXT, from 3 to 33 bytes, the
        // one changed, and GONE, GONE\B.TXT and SUB\MOVED.DOC are the three deleted. NEW and
        // NEW\DEEP are not counted.
        EXPECT_EQ(w.counts.added, 1u);
        EXPECT_EQ(w.counts.changed, 1u);
        EXPECT_EQ(w.counts.deleted, 3u);
        // NEW, in the top, is read before the listing shows that it is a
        // tree: it gets no note of a plain listing's folder either.
        EXPECT_EQ(w.counts.folders, 0u);
        EXPECT_EQ(w.interleaved.find("is a folder"), std::string::npos) << w.interleaved;
    }
    // A drive that cannot take a folder: refused, once, and status 1.
    for (const char* drive : {"%1", "A: >NUL", "A:\\MY DIR"}) {
        SCOPED_TRACE(drive);
        tree_walk w = compare_trees(olist, nlist, drive);
        EXPECT_EQ(w.status, 1);
        // This shows that the note is there; that it is not repeated for each folder rests on
        // compare_trees, which holds the whole text against the oracle's.
        EXPECT_NE(w.interleaved.find("gorbelat: drive \"" + std::string(drive) +
                                     "\" cannot take a folder behind it: no command for a folder's files written\r\n"),
                  std::string::npos);
        // The blanks around MD match it inside a guarded line, behind "\NUL". A COPY into the top
        // itself is not ruled out here, as it puts no folder behind drive.
        EXPECT_EQ(w.commands.find(" MD "), std::string::npos);
        EXPECT_EQ(w.commands.find("COPY SUB"), std::string::npos);
    }
    // A drive inside the tree of C:\WORK would take the backup into the
    // backup on every run: refused so too.  One beside it is not.
    struct inside_case {
        const char* drive;
        bool inside;
    };
    // The drive is matched against the new tree's top without regard to case, and the top itself
    // counts as inside. A match has to end where a folder's name ends, so C:\WORKS is not in
    // C:\WORK. C:WORK\BAK has no backslash behind the colon: it depends on the current folder of
    // C: and is not taken to be inside.
    for (inside_case c : std::initializer_list<inside_case>{{"C:\\WORK\\BACKUP", true},
                                                             {"c:\\work\\sub\\bak\\", true},
                                                             {"C:\\WORK\\.", true},
                                                             {"C:\\WORK", true},
                                                             {"C:\\WORK\\", true},
                                                             {"C:\\WORKS\\BAK", false},
                                                             {"D:\\WORK\\BAK", false},
                                                             {"C:WORK\\BAK", false}}) {
        SCOPED_TRACE(c.drive);
        tree_walk w = compare_trees(olist, nlist, c.drive);
        const bool noted = w.interleaved.find("gorbelat: drive \"" + std::string(c.drive) +
                                              "\" lies inside the tree it backs up: no command for a folder's files "
                                              "written\r\n") != std::string::npos;
        EXPECT_EQ(noted, c.inside) << w.interleaved;
        EXPECT_EQ(w.status, c.inside ? 1 : 0);
        // Both directions are tested: inside the tree the folder commands must be missing, and
        // beside it they must be there, so a rule that refused too much would fail as well.
        EXPECT_EQ(w.commands.find(" MD ") == std::string::npos, c.inside);
        EXPECT_EQ(w.commands.find("COPY SUB") == std::string::npos, c.inside);
    }
}

TEST(Trees, MsDosFormOfARootTreeComparesWithABackupFolder) {
    // MS-DOS 5 and later and Windows 9x: each header behind a blank, a
    // count of files alone in each folder, the totals indented and without
    // the folders; here the root of C: against yesterday's D:\BACKUP,
    // copied in MS-DOS's form of a target folder.
    auto ms_dos_tree = [](const std::string& top, const std::vector<std::string>& lines) {
        // TOP in a header is a placeholder, so that the same lines serve a tree under D:\BACKUP
        // and one at a root. With a top of "C:", "Directory of TOP" becomes " Directory of C:\"
        // and "Directory of TOP\SUB" becomes " Directory of C:\SUB".
        std::string text = " Volume in drive C is MS-DOS_6\r\n Volume Serial Number is 1A2B-3C4D\r\n";
        // A root's header ends in its backslash: " Directory of C:\".
        for (const std::string& line : lines)
            text += (line == "Directory of TOP" && top.ends_with(':') ? " Directory of " + top + "\\"
                     : line.starts_with("Directory of ")              ? " " + replaced(line, "TOP", top)
                                                                      : line) +
                    "\r\n";
        return reference_tree_sort(text);
    };
    const std::vector<std::string> yesterday = {
        "Directory of TOP",
        "",
        "COMMAND  COM        54,645 05-31-94   6:22a",
        "SUB          <DIR>        01-01-24   1:00a",
        "        1 file(s)         54,645 bytes",
        "",
        "Directory of TOP\\SUB",
        "",
        ".            <DIR>        01-01-24   1:00a",
        "..           <DIR>        01-01-24   1:00a",
        "B        TXT            20 01-02-24   1:00a",
        "DEEP         <DIR>        01-01-24   1:00a",
        "GONE     TXT            30 01-02-24   1:00a",
        "        2 file(s)             50 bytes",
        "",
        "Directory of TOP\\SUB\\DEEP",
        "",
        ".            <DIR>        01-01-24   1:00a",
        "..           <DIR>        01-01-24   1:00a",
        "        0 file(s)              0 bytes",
        "",
        "     Total files listed:",
        "        3 file(s)         54,695 bytes",
        "                     1,024,000 bytes free",
    };
    // The edits below go by position in this list, so a line added to or taken from yesterday
    // shifts them all.
    std::vector<std::string> today = yesterday;
    // SUB\B.TXT changed, SUB\GONE.TXT gone, SUB\DEEP\D.TXT new.
    today[10] = "B        TXT            25 01-03-24   2:00p";
    // Still the old numbering: SUB's count line is 13 only until the erase below.
    today[13] = "        1 file(s)             25 bytes";
    today.erase(today.begin() + 12);
    // The erase moved all lines behind GONE.TXT up by one, so DEEP's count line is now at 18.
    // Putting D.TXT there pushes it back to 19 and the totals to 22, the positions used next. The
    // new total is 54,645 + 25 + 40 = 54,710 bytes in 3 files.
    today.insert(today.begin() + 18, "D        TXT            40 01-03-24   2:00p");
    today[19] = "        1 file(s)             40 bytes";
    today[22] = "        3 file(s)         54,710 bytes";
    const std::string olist = ms_dos_tree("D:\\BACKUP", yesterday);
    const std::string nlist = ms_dos_tree("C:", today);
    // The two tops differ, D:\BACKUP and C:\, and entries are matched by their path below the top.
    // The drive is the old listing's own top, which is no reason to refuse it: only the new
    // listing's tree is the one being backed up.
    tree_walk w = compare_trees(olist, nlist, "D:\\BACKUP\\.");
    EXPECT_EQ(w.commands, "IF NOT EXIST D:\\BACKUP\\SUB\\NUL MD D:\\BACKUP\\SUB\r\n"
                          "COPY SUB\\B.TXT D:\\BACKUP\\SUB\\.\r\n"
                          "ECHO SUB\\GONE.TXT\r\n"
                          "IF NOT EXIST D:\\BACKUP\\SUB\\DEEP\\NUL MD D:\\BACKUP\\SUB\\DEEP\r\n"
                          "COPY SUB\\DEEP\\D.TXT D:\\BACKUP\\SUB\\DEEP\\.\r\n");
    EXPECT_EQ(w.status, 0) << w.interleaved;
    // The totals count files alone, and the folders list 9 entries, their
    // folders among them: totals of more are of entries the listing lost.
    std::vector<std::string> short_of_totals = today;
    // The 9 are COMMAND.COM and SUB in the top, four entries in SUB and three in DEEP, the dot
    // entries included. The honest total of 3 files is below that and passes; 10 is the first
    // count that cannot be met.
    short_of_totals[22] = "       10 file(s)         54,710 bytes";
    tree_walk cut = compare_trees(olist, ms_dos_tree("C:", short_of_totals), "D:\\BACKUP\\.");
    EXPECT_NE(cut.interleaved.find("gorbelat: \"new\" directory file is not whole: it holds 9 of the 10 entries "
                                   "that DIR counted\r\n"),
              std::string::npos)
        << cut.interleaved;
    EXPECT_EQ(cut.status, 3);
    // A backup folder on the drive whose root is the tree lies inside it.
    tree_walk inside = compare_trees(olist, nlist, "C:\\BACKUP");
    // The changed and new files lie in folders, so their COPY and MD lines are withheld; the ECHO
    // writes nothing to the drive and stays.
    EXPECT_EQ(inside.commands, "ECHO SUB\\GONE.TXT\r\n");
    EXPECT_EQ(inside.status, 1) << inside.interleaved;
}

TEST(Trees, AFolderInTheTopIsNotedOnlyWhereTheListingEndsWithoutASecondHeader) {
    // Folders added to the top: in a plain listing, a note each once it has
    // ended, 32 by name and one that counts the rest; in a tree, whose
    // headers show the folders only behind them, none.
    const std::string front = " Volume in drive C is WORK\r\n Directory of C:\\WORK\r\n\r\n";
    const std::string old_plain =
        reference_tree_sort(front + file("A", "TXT", "1") + "\r\n         1 file(s)              1 bytes\r\n");
    // One folder, the 32 that are still named, and two beyond that limit, where a closing note
    // speaks of "2 more folders".
    for (int added : {1, 32, 34}) {
        SCOPED_TRACE(added);
        std::vector<std::pair<std::string, std::vector<std::string>>> tree = {{"", {file("A", "TXT", "1")}}};
        std::string plain = front + file("A", "TXT", "1") + "\r\n";
        std::string notes;
        for (int i = 0; i < added; ++i) {
            // Starting at 10 keeps the numbers at two digits, D10 to D43, so the names sort in the
            // order of i and the notes can be expected in that order.
            std::string name = "D" + std::to_string(10 + i);
            tree[0].second.push_back(dir(name));
            tree.push_back({name, {}});
            plain += dir(name) + "\r\n";
            if (i < 32)
                notes += "gorbelat: \"" + name + "\" is a folder: its files are not in this backup\r\n";
        }
        plain += "         1 file(s)              1 bytes\r\n";
        if (added > 32)
            notes += "gorbelat: " + std::to_string(added - 32) + " more folders: their files are not in this backup\r\n";

        tree_walk w = compare_trees(old_plain, reference_tree_sort(plain), "D:\\BACKUP\\");
        // Equality with the notes alone also shows that no command is written: A.TXT is alike in
        // both, and a new folder gets neither COPY nor MD from a plain listing.
        EXPECT_EQ(w.interleaved, notes);
        // All folders are counted, 34 in the last round, not just the 32 with a note of their own.
        EXPECT_EQ(w.counts.folders, static_cast<unsigned long>(added));
        EXPECT_EQ(w.status, 0);

        // The same folders, now each with a header of its own, against the same plain old listing:
        // the notes give way to MD lines.
        w = compare_trees(old_plain, freecom_tree(tree), "D:\\BACKUP\\");
        EXPECT_EQ(w.interleaved.find("folder"), std::string::npos) << w.interleaved;
        EXPECT_EQ(w.counts.folders, 0u);
        EXPECT_NE(w.commands.find("IF NOT EXIST D:\\BACKUP\\D10\\NUL MD D:\\BACKUP\\D10\r\n"), std::string::npos);
        EXPECT_EQ(w.status, 0) << w.interleaved;
    }
}

TEST(Trees, APathACommandLineCannotCarryGetsANote) {
    const std::string deep = "ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH";   // 44 characters
    const std::string percents = "%%%%%%%%\\%%%%%%%%";   // 17, written as 33
    // A guarded MD line holds its folder twice: 52 characters at most.
    const std::string md_too_long = "a command line longer than DOS reads";
    // COPY and MD are judged apart, so a case can have a COPY line and yet a note in place of some
    // MD line.
    struct path_case {
        const char* what;
        std::string folder;
        std::string drive;
        std::string copy;                // the COPY line, or
        std::string copy_note;           // the note in its place
        std::vector<std::string> md;     // each level's MD line, or the note's reason
    };
    // The limits are hit exactly. The MD line is 21 characters, twice the folder and CR LF, so 52
    // gives 127; three levels below the 20 of "D:\BACKUP\XXXXXXXXX\" come to 46, four to 55. The
    // target path is 20 + 44 = 64, or 65 with one more X. The COPY line with 42 X's is 45 + 46 +
    // 34 + 2 = 127; with 43 its path, each % counted once, is still only 64, so the line's length
    // is what fails.
    const path_case cases[] = {
        {"a % in a folder's name", "50%OFF", "D:\\", "COPY 50%%OFF\\A.TXT D:\\50%%OFF\\", "",
         {"IF NOT EXIST D:\\50%%OFF\\NUL MD D:\\50%%OFF"}},
        {"a folder's name of 8 and 3 characters", "PROJECTS.OLD", "D:\\",
         "COPY PROJECTS.OLD\\A.TXT D:\\PROJECTS.OLD\\", "", {"IF NOT EXIST D:\\PROJECTS.OLD\\NUL MD D:\\PROJECTS.OLD"}},
        {"a blank in a folder's name", "MY DIR", "D:\\", "",
         "\"MY DIR\\A.TXT\": a blank inside the name, where a command line would cut it",
         {"a blank inside the name, where a command line would cut it"}},
        {"a folder's name DOS would cut", "VERYLONGNAME", "D:\\", "",
         "\"VERYLONGNAME\\A.TXT\": a name longer than 8 characters, which DOS would cut",
         {"a name longer than 8 characters, which DOS would cut"}},
        {"a device among the folders", "SUB\\CON", "D:\\", "", "\"SUB\\CON\\A.TXT\": the name of a device",
         {"IF NOT EXIST D:\\SUB\\NUL MD D:\\SUB", "the name of a device"}},
        {"a target path of 64 characters", deep, "D:\\BACKUP\\" + std::string(9, 'X') + "\\",
         "COPY " + deep + "\\A.TXT D:\\BACKUP\\XXXXXXXXX\\" + deep + "\\", "",
         {"IF NOT EXIST D:\\BACKUP\\XXXXXXXXX\\ABCDEFGH\\NUL MD D:\\BACKUP\\XXXXXXXXX\\ABCDEFGH",
          "IF NOT EXIST D:\\BACKUP\\XXXXXXXXX\\ABCDEFGH\\ABCDEFGH\\NUL MD D:\\BACKUP\\XXXXXXXXX\\ABCDEFGH\\ABCDEFGH",
          "IF NOT EXIST D:\\BACKUP\\XXXXXXXXX\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\NUL MD "
          "D:\\BACKUP\\XXXXXXXXX\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH",
          md_too_long, md_too_long}},
        {"a target path of 65", deep, "D:\\BACKUP\\" + std::string(10, 'X') + "\\", "",
         "\"" + deep + "\\A.TXT\": a path longer than DOS's 64 characters",
         {"IF NOT EXIST D:\\BACKUP\\XXXXXXXXXX\\ABCDEFGH\\NUL MD D:\\BACKUP\\XXXXXXXXXX\\ABCDEFGH",
          "IF NOT EXIST D:\\BACKUP\\XXXXXXXXXX\\ABCDEFGH\\ABCDEFGH\\NUL MD D:\\BACKUP\\XXXXXXXXXX\\ABCDEFGH\\ABCDEFGH",
          "IF NOT EXIST D:\\BACKUP\\XXXXXXXXXX\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH\\NUL MD "
          "D:\\BACKUP\\XXXXXXXXXX\\ABCDEFGH\\ABCDEFGH\\ABCDEFGH",
          md_too_long, md_too_long}},
        {"a COPY line of 127 characters", percents, "D:\\" + std::string(42, 'X') + "\\",
         "COPY %%%%%%%%%%%%%%%%\\%%%%%%%%%%%%%%%%\\A.TXT D:\\" + std::string(42, 'X') +
             "\\%%%%%%%%%%%%%%%%\\%%%%%%%%%%%%%%%%\\",
         "", {md_too_long, md_too_long}},
        {"a COPY line of 128", percents, "D:\\" + std::string(43, 'X') + "\\", "",
         "\"" + percents + "\\A.TXT\": a command line longer than DOS reads", {md_too_long, md_too_long}},
    };
    for (const path_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each level of the folder in its own header, as DIR /S lists them.
        std::vector<std::pair<std::string, std::vector<std::string>>> folders = {{"", {}}};
        // For "SUB\CON" the loop finds the backslash at 3 and adds "SUB", then ends; the full path
        // follows below with the one file. A folder of a single level adds nothing here.
        for (std::size_t slash = 0; (slash = c.folder.find('\\', slash + 1)) != std::string::npos;)
            folders.push_back({c.folder.substr(0, slash), {}});
        folders.push_back({c.folder, {file("A", "TXT", "1")}});
        // The second header, OTHER, makes the old listing a tree as well. Nothing in it matches
        // the new tree, so A.TXT is a new file in each case.
        tree_walk w = compare_trees(freecom_tree({{"", {}}, {"OTHER", {}}}), freecom_tree(folders), c.drive);
        std::vector<std::string> md;
        std::string copy;
        std::string copy_note;
        for (std::size_t at = 0, end; (end = w.interleaved.find("\r\n", at)) != std::string::npos; at = end + 2) {
            std::string line = w.interleaved.substr(at, end - at);
            // Notes go to the user and may be of any length. A command has to fit DOS's line with
            // its CR LF, which the split has taken off, hence the 2 added back.
            if (!line.starts_with("gorbelat:"))
                EXPECT_LE(line.size() + 2, 127u) << line;
            const std::string md_note = "gorbelat: No MD command written for \"";
            const std::string copy_left_out = "gorbelat: No COPY command written for ";
            // An MD note is cut down to the reason behind the quoted path and goes into the same
            // list as the MD lines, so the order of the levels is tested too. The COPY note keeps
            // its path, which the cases spell out.
            if (line.starts_with("IF NOT EXIST "))
                md.push_back(line);
            else if (line.starts_with(md_note))
                md.push_back(line.substr(line.find("\": ") + 3));
            else if (line.starts_with("COPY "))
                copy = line;
            else if (line.starts_with(copy_left_out))
                copy_note = line.substr(copy_left_out.size());
        }
        EXPECT_EQ(md, c.md);
        EXPECT_EQ(copy, c.copy);
        EXPECT_EQ(copy_note, c.copy_note);
        // 0 needs both the COPY line and the deepest level's MD line. The 64-character target has
        // its COPY but notes for its last two levels, so it ends with 2.
        EXPECT_EQ(w.status, c.copy_note.empty() && c.md.back().find(' ') != std::string::npos &&
                                    c.md.back().starts_with("IF ")
                                ? 0
                                : 2);
    }
}

TEST(Trees, ATreeNotSortedFolderByFolderOrNotWholeIsReported) {
    // The sound tree the cases spoil: the top with A.TXT and SUB, and SUB with B.TXT and its two
    // dot entries, 5 entries in all, just what its totals count.
    const std::string good = freecom_tree({{"", {file("A", "TXT", "1"), dir("SUB")}}, {"SUB", {file("B", "TXT", "2")}}});
    // Sorted line by line, as a plain sort leaves a DIR /S listing.
    auto sorted_line_by_line = [](const std::string& text) {
        // Sorting whole lines by their bytes tears entries from their headers: A.TXT and B.TXT end
        // up ahead of both "Directory of" lines, and SUB's entry behind them.
        std::vector<std::string> lines;
        for (std::size_t at = 0, end; (end = text.find("\r\n", at)) != std::string::npos; at = end + 2)
            lines.push_back(text.substr(at, end - at));
        std::sort(lines.begin(), lines.end());
        std::string sorted;
        for (const std::string& line : lines)
            sorted += line + "\r\n";
        return sorted;
    };
    // The lines of a walk that are commands naming a folder.
    auto path_commands = [](const std::string& walk) {
        std::string found;
        for (std::size_t at = 0, end; (end = walk.find("\r\n", at)) != std::string::npos; at = end + 2) {
            std::string line = walk.substr(at, end - at);
            // A guarded MD always names a folder; a COPY or ECHO does only if its first operand
            // has a backslash. "COPY A.TXT D:\" does not count, as its backslash is in the target.
            // An ECHO has no blank behind its operand, so find gives npos and substr runs to the
            // end of the line.
            bool names_folder = line.starts_with("IF NOT EXIST ") ||
                                ((line.starts_with("COPY ") || line.starts_with("ECHO ")) &&
                                 line.substr(5, line.find(' ', 5) - 5).find('\\') != std::string::npos);
            if (names_folder)
                found += line + "\n";
        }
        return found;
    };
    const std::string four_dos = reference_tree_sort(fixture("4DOS.TRE"));
    const std::string not_by_folder = "gorbelat: \"new\" directory file lists folders that are not sorted folder by "
                                      "folder: no command for their files written\r\n";
    struct fault_case {
        const char* what;
        std::string nlist;
        std::string note;
        // Sorted line by line: no command may name a folder, from the first.
        bool line_sorted = false;
        std::string olist = {};   // the old listing, where not good
    };
    // The counts are told apart by what they cover. A top that claims 4 files holds 2 entries.
    // With B.TXT taken out, SUB still has its two dot entries against a count of 1, so its own
    // count shows nothing, and the totals, 2 files and 3 folders against 4 entries, give it away.
    // One file more in the totals makes 6 against 5.
    const fault_case cases[] = {
        {"sorted line by line", sorted_line_by_line(good), not_by_folder, true},
        // DIR's counts, its "." and ".." and the volume line sort in front
        // of every header, which stand together: the top has no line.
        {"4DOS's tree sorted line by line", sorted_line_by_line(four_dos), not_by_folder, true, four_dos},
        {"folders out of order",
         replaced(replaced(good, "Directory of C:\\WORK\\SUB", "Directory of C:\\WORK\\ZZZ") +
                      "Directory of C:\\WORK\\AAA\r\n..                   <DIR>  12-26-26 12:34a\r\n",
                  "Total files listed:", "Total files listed:"),
         not_by_folder},
        {"a folder not below the top", replaced(good, "Directory of C:\\WORK\\SUB", "Directory of D:\\SUB"),
         not_by_folder},
        // The top's count line is the first.
        {"a folder short of its count", replaced(good, "         1 file(s)", "         4 file(s)"),
         "gorbelat: \"new\" directory file is not whole: it holds 2 of the 4 entries that DIR counted\r\n"},
        {"a file gone from a folder that the totals count",
         replaced(good, file("B", "TXT", "2") + "\r\n", ""),
         "gorbelat: \"new\" directory file is not whole: it holds 4 of the 5 entries that DIR counted\r\n"},
        {"totals that count more than the folders list",
         replaced(good, "         2 file(s)", "         3 file(s)"),
         "gorbelat: \"new\" directory file is not whole: it holds 5 of the 6 entries that DIR counted\r\n"},
    };
    for (const fault_case& c : cases) {
        SCOPED_TRACE(c.what);
        tree_walk w = compare_trees(c.olist.empty() ? good : c.olist, c.nlist, "D:\\");
        std::size_t note = w.interleaved.find(c.note);
        // The loop must not go on without the note: its position is the start of the substr below,
        // which throws for npos.
        ASSERT_NE(note, std::string::npos) << w.interleaved;
        EXPECT_EQ(w.status, 3);
        // From the note on, no command names a folder.
        if (c.note == not_by_folder) {
            // Where only a later folder is out of place, commands for the folders ahead of the
            // note were rightly written while the order still held. In a listing sorted line by
            // line there is no such sound part, so the search starts at 0.
            EXPECT_EQ(path_commands(w.interleaved.substr(c.line_sorted ? 0 : note)), "") << w.interleaved;
        }
    }
}

TEST(Trees, TheListingFilesOwnEntriesArePassedOverInTheTopAlone) {
    const std::string olist = freecom_tree({{"", {file("OLD", "LST", "10")}}, {"SUB", {}}});
    // In the top NEW.LST is new and OLD.LST went from 10 bytes to 30, yet neither may get a COPY.
    // In SUB the same two names are ordinary new files.
    const std::string nlist = freecom_tree({{"", {file("NEW", "LST", "20"), file("OLD", "LST", "30")}},
                                            {"SUB", {file("NEW", "LST", "1"), file("OLD", "LST", "2")}}});
    tree_walk w = compare_trees(olist, nlist, "D:\\");
    EXPECT_EQ(w.commands, "IF NOT EXIST D:\\SUB\\NUL MD D:\\SUB\r\n"
                          "COPY SUB\\NEW.LST D:\\SUB\\\r\n"
                          "COPY SUB\\OLD.LST D:\\SUB\\\r\n");
    EXPECT_EQ(w.status, 0) << w.interleaved;
    // Alike in both, read by the skip, OLD.LST of SUB is an entry whose
    // order is checked.
    const std::string unsorted = "Directory of C:\\W\r\n\r\nDirectory of C:\\W\\SUB\r\n" + file("OLD", "LST", "2") +
                                 "\r\n" + file("A", "TXT", "1") + "\r\n";
    // The text goes in without reference_tree_sort, since its wrong order is the point: A.TXT
    // stands behind OLD.LST in SUB.
    tree_walk same = compare_trees(unsorted, unsorted, "D:\\");
    // SUB's header is read ahead of the fault, so its MD line is already out when the notes come.
    // Each listing is reported for itself, though both hold the same text.
    EXPECT_EQ(same.interleaved, "IF NOT EXIST D:\\SUB\\NUL MD D:\\SUB\r\n"
                                "gorbelat: \"old\" directory file is not sorted: \"A.TXT\" after \"OLD.LST\"\r\n"
                                "gorbelat: \"new\" directory file is not sorted: \"A.TXT\" after \"OLD.LST\"\r\n");
    EXPECT_EQ(same.status, 3);
}

TEST(Trees, FourDosTotalsForTheTopAreCheckedAndASubtreesAreNot) {
    const std::string four_dos = reference_tree_sort(fixture("4DOS.TRE"));
    struct totals_case {
        const char* what;
        std::string from;
        std::string to;
        int status;
    };
    // With 10 files in the top's totals DIR counts 21 entries and the listing holds 20, so the
    // true figure of 9 meets it exactly and one more is enough for the note. The subtree's count
    // is wrong by the same one file and must pass.
    const totals_case cases[] = {
        {"the top's totals count one more", "127,856 bytes in 9 files", "127,856 bytes in 10 files", 3},
        {"a subtree's count one more", "3,790 bytes in 5 files", "3,790 bytes in 6 files", 0},
    };
    for (const totals_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the new listing is altered, so the old one cannot be the cause of a status other
        // than 0.
        tree_walk w = compare_trees(four_dos, replaced(four_dos, c.from, c.to), "D:\\");
        EXPECT_EQ(w.status, c.status) << w.interleaved;
        if (c.status == 3) {
            EXPECT_NE(w.interleaved.find("gorbelat: \"new\" directory file is not whole: it holds 20 of the 21 "
                                         "entries that DIR counted\r\n"),
                      std::string::npos)
                << w.interleaved;
        }
    }
}
