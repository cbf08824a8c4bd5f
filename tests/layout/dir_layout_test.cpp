// The listing layouts: DIR's own words in column 0, directories' entries,
// and the listing files' own entries in every layout and case.

#include "dir_layout.h"
#include "upper_case.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool own(const own_entries& entries, const std::string& columns, bool shown_by_4dos) {
    return is_own_entry(entries, key_of(columns).data(), shown_by_4dos);
}

} // namespace

TEST(DirWords, AreTheLinesInColumn0ThatDirsWriteOfTheirOwn) {
    const std::pair<const char*, bool> lines[] = {
        // As DOSBox, FreeCOM under /S and DR-DOS write them.
        {"Directory of C:\\WORK\\.", true},
        {"Directory of C:\\.", true},
        {"Directory of C:\\WORK\\SUB\\DEEP", true},
        {"Total files listed:", true},
        {"System files exist", true},
        {"File not found", true},
        {"File D:\\NOPE2\\*.* not found.", true},
        {"File X not found.", true},
        // Entries, and words that no DIR writes so.
        {"Directory of", false},
        {"DIRECTOR Y   <DIR>", false},
        {"directory of C:\\WORK", false},
        {"File not found.", false},
        {"File  not found.", false},
        {"FILE     TXT        10  1-01-24  1:00a", false},
        {"System files exist ", false},
        {"Total    TXT", false},
        {"", false},
    };
    for (auto [line, words] : lines)
        EXPECT_EQ(is_dir_words(line), words) << line;
    // Each begins as no line that the walk's common path takes.
    const own_entries none = own_entries_of("a:x", "a:y");
    for (auto [line, words] : lines) {
        if (words) {
            EXPECT_FALSE(begins_ordinary_entry(none, line[0]) || front_begins_ordinary_entry(none, line)) << line;
        }
    }
}

TEST(DirectoryEntries, HaveDirInPlaceOfTheSizeInEveryLayout) {
    const std::pair<const char*, bool> lines[] = {
        {"OLD      DIR <DIR>     03-03-24   3:03a", true},                // MS-DOS 4.00
        {"SUBDIR               <DIR>  02-29-24 12:00p", true},            // FreeCOM
        {"GAMES                <DIR>  03-16-96  8:31a Games ", true},     // FreeCOM /LFN
        {"SUB            <DIR>            16-03-1996  8:31", true},       // DOSBox
        {"GAMES          <DIR>            03-16-1996  8:31a", true},      // DOSBox-X
        {"GAMES        <DIR>     3-16-96  8:31a", true},                  // DR-DOS
        {"OLD.DIR      <DIR>       3-03-24   3:03 ", true},               // 4DOS
        {"SUB          <DIR>        05-01-96  1:20p Sub folder", true},   // Windows 9x
        {"SUB          <DIR>", true},
        // Files, and <DIR> where no DIR writes it.
        {"DIR      TXT        10  1-01-24  1:00a", false},
        {"SUB         <DIR>     3-16-96  8:31a", false},
        {"SUB          <DIR>x", false},
        {"SUB          x <DIR>", false},
        {"SUB          <DIRS>    3-16-96  8:31a", false},
        {"SUB          <dir>     3-16-96  8:31a", false},
        {"SUB         ", false},
    };
    for (auto [line, directory] : lines)
        EXPECT_EQ(is_directory_entry(line), directory) << line;
}

TEST(OwnEntries, AreMatchedInEachLayoutAndInAnyCaseWhere4DosShowsThem) {
    const own_entries entries = own_entries_of("old.lst", "NEW.LST");
    struct example {
        const char* columns;
        bool by_dir;     // in a listing whose count is no 4DOS's
        bool by_4dos;    // in one whose count is 4DOS's (DIR, DIR /J)
    };
    const example examples[] = {
        {"OLD      LST", true, true},
        {"NEW      LST", true, true},
        // DIR /J of 4DOS: DIR's layout, lower case.
        {"old      lst", false, true},
        {"New      Lst", false, true},
        // 4DOS's own layout, in any case whatever the count.
        {"old.lst", true, true},
        {"NEW.lst", true, true},
        {"OLD      LSX", false, false},
        {"OLD.LS", false, false},
        {"old      lst ", false, true},
        {"OLDLST", false, false},
    };
    for (const example& e : examples) {
        EXPECT_EQ(own(entries, e.columns, false), e.by_dir) << e.columns;
        EXPECT_EQ(own(entries, e.columns, true), e.by_4dos) << e.columns;
        // The walk's common path leaves every own entry to the reader.
        if (e.by_dir || e.by_4dos) {
            EXPECT_FALSE(begins_ordinary_entry(entries, e.columns[0]) || front_begins_ordinary_entry(entries, e.columns))
                << e.columns;
        }
    }
}

TEST(OwnEntries, BeginWithBytesTheCommonPathLeavesToTheReader) {
    // Whatever letter a listing's name begins with, in either case.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        const std::string name = std::string(1, letter) + "old.lst";
        const own_entries entries = own_entries_of(name, "new.lst");
        for (char first : {letter, static_cast<char>(letter - 'A' + 'a')})
            EXPECT_FALSE(begins_ordinary_entry(entries, first)) << name << " " << first;
    }
}

TEST(OwnEntries, AndDirWordsAreToldFromEntriesThatBeginWithTheSameLettersByTheirFirstFourBytes) {
    const own_entries entries = own_entries_of("old.lst", "NEW.LST");
    const std::pair<const char*, bool> lines[] = {
        {"DIRECTOR Y   <DIR>", true},
        {"Directory of C:\\WORK", false},
        {"FILE     TXT        10", true},
        {"File not found", false},
        {"File D:\\NOPE\\*.* not found.", false},
        {"SYSTEM   INI", true},
        {"System files exist", false},
        {"TOTALS   TXT", true},
        {"Total files listed:", false},
        {"OLDER    TXT", true},
        {"NEWS.TXT    ", true},
        {"oLd      LsT", false},
        {"OLD.LST     ", false},
        {"New      lst", false},
        {"new.lst     ", false},
        // No letter: the first byte alone tells.
        {" Volume in d", false},
        {".            <DIR>", false},
        {"\x1a           ", false},
    };
    for (auto [line, entry] : lines)
        EXPECT_EQ(front_begins_ordinary_entry(entries, line), entry) << line;
}

TEST(UpperCaseTable, CodePage437MapsItsLowerCaseLettersAlone) {
    std::string mapped;
    for (unsigned byte = 0x80; byte <= 0xFF; ++byte)
        if (code_page_437_upper_case[byte - 0x80] != byte)
            mapped += static_cast<char>(byte);
    EXPECT_EQ(mapped, "\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x91\x93\x94\x95\x96\x97\x98"
                      "\xa0\xa1\xa2\xa3\xa4");
}
