// Folder headers, totals and the order of folders in a tree listing.

#include "dir_tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The braces are evaluated left to right, so folder_order_key has filled the buffer before the
// string copies from it. Its return value is the key's length, so no NUL is needed.
std::string order_key(const std::string& below) {
    char key[folder_order_key_size];
    return {key, folder_order_key(below, key)};
}

} // namespace

TEST(FolderHeaders, GiveTheFolderPathInEveryDirsForm) {
    // A null path marks a line that must be refused, such as one with two leading blanks or a
    // lower-case d. Expected paths carry no trailing mask, dot, separator or blanks, so "C:\."
    // comes out as "C:".
    const std::pair<const char*, const char*> lines[] = {
        {"Directory of C:\\WORK\\SUB", "C:\\WORK\\SUB"},            // FreeCOM /S, column 0
        {" Directory of C:\\WORK\\SUB", "C:\\WORK\\SUB"},           // MS-DOS 5+, Windows 9x
        {" Directory of  c:\\work\\sub\\*.*", "c:\\work\\sub"},     // 4DOS
        {" Directory of  c:\\work\\*.TXT", "c:\\work"},              // 4DOS, DIR /S *.TXT
        {" Directory of  C:\\WORK", "C:\\WORK"},                     // MS-DOS 4.00, DR-DOS
        {"Directory of C:\\WORK\\.", "C:\\WORK"},                    // DOSBox
        {"Directory of C:\\.", "C:"},                                // DOSBox, a root
        {" Directory of C:\\WORK\\", "C:\\WORK"},                    // DOSBox-X
        {" Directory of  c:\\*.*", "c:"},                            // 4DOS, a root
        {" Directory of C:\\WORK\\SUB  ", "C:\\WORK\\SUB"},
        // No header.
        {"Directory of", nullptr},
        {" Directory of ", nullptr},
        {"  Directory of C:\\WORK", nullptr},
        {"DIRECTOR Y   <DIR>", nullptr},
        {" Volume in drive C is DRIVE_C", nullptr},
        {"directory of C:\\WORK", nullptr},
    };
    for (auto [line, expected] : lines) {
        std::string_view path = "unset";
        bool header = is_folder_header(line, path);
        EXPECT_EQ(header, expected != nullptr) << line;
        // EXPECT_EQ lets the loop go on after a mismatch, so expected is tested again: comparing
        // path with a null pointer would be undefined.
        if (header && expected) {
            EXPECT_EQ(path, expected) << line;
        }
    }
}

TEST(Totals, AreFreeComsAndFourDossTotalLines) {
    // Leading blanks are allowed but the colon is required, and a file named TOTAL must not match.
    const std::pair<const char*, bool> lines[] = {
        {"Total files listed:", true},
        {"     Total files listed:", true},
        {"    Total for:  c:\\work\\sub\\*.*", true},
        {"         9 file(s)        127,856 bytes", false},
        {"Total    TXT        10  1-01-24  1:00a", false},
        {"Total files listed", false},
    };
    for (auto [line, totals] : lines)
        EXPECT_EQ(is_totals_line(line), totals) << line;
}

TEST(PathBelow, IsThePartBehindTheTopInAnyCase) {
    struct row {
        const char* top;
        const char* path;
        const char* below;   // null: not below
    };
    // The top itself is below with an empty part, yet the top with a bare separator behind it is
    // not. C:\WORKS shares its front with C:\WORK, so a match has to end at a separator.
    const row rows[] = {
        {"C:\\WORK", "C:\\WORK", ""},
        {"C:\\WORK", "C:\\WORK\\SUB\\DEEP", "SUB\\DEEP"},
        {"c:\\work", "c:\\work\\sub", "sub"},
        {"C:\\WORK", "c:\\work\\Sub", "Sub"},
        {"C:", "C:\\SUB", "SUB"},
        {"C:\\WORK", "C:\\WORKS", nullptr},
        {"C:\\WORK", "C:\\WOR", nullptr},
        {"C:\\WORK", "D:\\WORK\\SUB", nullptr},
        {"C:\\WORK", "C:\\WORK\\", nullptr},
    };
    for (const row& r : rows) {
        std::string_view below = "unset";
        bool is_below = path_below(r.top, r.path, below);
        EXPECT_EQ(is_below, r.below != nullptr) << r.path;
        if (is_below && r.below) {
            EXPECT_EQ(below, r.below) << r.path;
        }
    }
}

TEST(FolderOrder, PutsEachSubtreeWholeBehindItsFolder) {
    // In the order a tree sort leaves them.
    const std::vector<std::string> folders = {"",         "A",     "SUB", "sub\\a", "SUB\\DEEP",
                                              "SUB\\DEEP\\X", "SUB-X", "SUBA", "SUB_Y", "Z"};
    std::vector<std::string> keys;
    for (const std::string& folder : folders)
        keys.push_back(order_key(folder));
    // '-' is a lower byte than the separator, yet SUB-X has to come behind SUB\DEEP\X, so plain
    // path bytes would fail here.
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end())) << "in byte order";
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end()) << "each apart";
    EXPECT_EQ(order_key("sub\\deep"), order_key("SUB\\DEEP"));
    for (const std::string& key : keys) {
        // Byte 1 ends a key and stands nowhere else in it, so no key is the front of another. SUB
        // sorts ahead of SUB\DEEP because its key ends where the other goes on with a higher byte.
        EXPECT_EQ(key.back(), '\x01');
        EXPECT_TRUE(std::all_of(key.begin(), key.end() - 1, [](char c) { return static_cast<unsigned char>(c) > 1; }));
    }
    // A longer path is cut, within the key's room.
    EXPECT_EQ(order_key(std::string(200, 'A')).size(), folder_order_key_size);
    // A name made of byte 1 has to be told from the end mark and still sort behind the top.
    EXPECT_GT(order_key("\x01"), order_key(""));
}
