// The entry reader: which lines of a listing are entries, and the name keys.

#include "listing_reader.h"
#include "support.h"

#include <gtest/gtest.h>

namespace {

// Copies key_size characters unchecked, so text must hold at least that many; callers pad with
// blanks.
entry_key key(std::string_view text) {
    entry_key k;
    std::copy_n(text.begin(), key_size, k.begin());
    return k;
}

// The one line is reused for each call, so every entry is copied out by its length. Asking once
// more after the end checks that next_entry goes on returning false.
std::vector<std::string> entries_of(std::string_view listing) {
    text_input in;
    open_text_memory(in, listing);
    std::vector<std::string> entries;
    entry_line line;
    while (next_entry(in, line))
        entries.emplace_back(line.text.data(), line.length);
    EXPECT_FALSE(next_entry(in, line)) << "the end does not stay";
    return entries;
}

// Sets the keys of the two listing files, by which next_entry leaves those files out of the
// entries.
struct named_listings : testing::Test {
    void SetUp() override {
        make_name_key(olist_key, "old.lst");
        make_name_key(nlist_key, "new.lst");
    }
};

} // namespace

TEST(NameKey, IsTheFileNameAsDirShowsIt) {
    // The first dot moves what follows to the last three columns, and the name before it may fill
    // nine: verylongname.txt gives VERYLONGN and TXT. Later dots are kept as characters, as in
    // a.b.c. A colon or slash makes the whole key blank, and only a to z are raised, not their
    // neighbours in the character table.
    const std::pair<const char*, const char*> cases[] = {
        {"old.lst", "OLD      LST"},
        {"listing", "LISTING     "},
        {"OLD.LST", "OLD      LST"},
        {"a.b.c", "A        B.C"},
        {"x.", "X           "},
        {".hidden", "         HID"},
        {"verylongname.txt", "VERYLONGNTXT"},
        {"twelvecharsxx", "TWELVECHARSX"},
        {"\\LISTS\\OLD.LST", "\\LISTS\\OLLST"},
        {"a:old.lst", "            "},
        {"lists/old.lst", "            "},
        {"\x84" "ber.lst", "\x84" "BER     LST"},
        {"zap.lst", "ZAP      LST"},
        {"az{`@[.lst", "AZ{`@[   LST"},
    };
    for (auto [name, expected] : cases) {
        entry_key k;
        k.fill('?');
        make_name_key(k, name);
        EXPECT_EQ(std::string(k.data(), k.size()), expected) << name;
    }
}

TEST_F(named_listings, PassesOverAllButTheEntries) {
    // OLD.LST and NEW.LST are passed over, but the lower-case line is kept, since names are
    // matched byte for byte. The line starting with 0x84 would be lost if that byte were compared
    // with a blank as a signed char.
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
        "old      lst       512 12-03-90   3:16p",
        "SUB          <DIR>     12-03-90   3:15p",
        "\x7f" "DEL     TXT         1 12-03-90   3:15p",
        "\x84" "BER     TXT         1 12-03-90   3:15p",
    });
    EXPECT_EQ(entries_of(listing), (std::vector<std::string>{
        "BUDGET   WKS      1024 12-03-90   3:15p\n",
        "old      lst       512 12-03-90   3:16p\n",
        "SUB          <DIR>     12-03-90   3:15p\n",
        "\x7f" "DEL     TXT         1 12-03-90   3:15p\n",
        "\x84" "BER     TXT         1 12-03-90   3:15p\n",
    }));
}

TEST_F(named_listings, SplitsLongLinesAndFiltersTheirTails) {
    std::string tail_entry = "TAILFILE TXT";
    // Each first piece is 12 + 67 = 79 characters and comes out without an LF. The rest is read as
    // a line of its own: the one starting with a blank is dropped, the other is an entry.
    std::string listing = dos_lines({
        "LONG     TXT" + std::string(67, 'x') + " BLANK LEADS THE TAIL",
        "WIDE     TXT" + std::string(67, 'x') + tail_entry,
    });
    EXPECT_EQ(entries_of(listing), (std::vector<std::string>{
        "LONG     TXT" + std::string(67, 'x'),
        "WIDE     TXT" + std::string(67, 'x'),
        tail_entry + "\n",
    }));
}

TEST_F(named_listings, EmptyAndHeaderOnlyListingsHaveNoEntries) {
    EXPECT_TRUE(entries_of("").empty());
    // The Ctrl-Z behind the last line must not come out as an entry.
    EXPECT_TRUE(entries_of(dos_lines({"", " Directory of C:\\", "    0 File(s)"}) + "\x1a").empty());
}

TEST(EntryKey, ColumnsBehindTheTextReadAsBlanks) {
    entry_line line;
    line.text.fill('Z');   // what an earlier, longer line left behind
    for (auto [text, expected] : {std::pair{"SHORT\n", "SHORT       "},
                                  std::pair{"SHORT", "SHORT       "},
                                  std::pair{"NAME     EX\n", "NAME     EX "},
                                  std::pair{"NAME     EXT\n", "NAME     EXT"},
                                  std::pair{"NAME     EXT  12\n", "NAME     EXT"}}) {
        std::string_view t(text);
        std::copy(t.begin(), t.end(), line.text.begin());
        // The NUL ends the text where no LF does, and key_of must give blanks from either one on,
        // not the Zs behind it. With the extension EX, the LF falls in the twelfth column and
        // reads as a blank.
        line.text[t.size()] = '\0';
        line.length = t.size();
        EXPECT_EQ(key_of(line), key(expected)) << text;
    }
}
