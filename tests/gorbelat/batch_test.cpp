// The batch commands for single entries, and the notes in place of those a
// command line cannot carry.

#include "batch.h"
#include "test_streams.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>

namespace {

entry_key key(std::string_view columns) {
    entry_key k;
    std::copy_n(columns.begin(), key_size, k.begin());
    return k;
}

struct written {
    std::string commands;
    std::string notes;
    bool command_written;
};

written copy_of(std::string_view columns, std::string_view drive = "A:", bool shown_by_4dos = false) {
    captured_output commands;
    captured_output notes;
    batch out{commands.out, notes.out, drive};
    bool done = write_copy(out, {}, key(columns), shown_by_4dos);
    return {commands.text(), notes.text(), done};
}

written echo_of(std::string_view columns) {
    captured_output commands;
    captured_output notes;
    batch out{commands.out, notes.out, "A:"};
    bool done = write_echo(out, {}, key(columns));
    return {commands.text(), notes.text(), done};
}

std::string repeated(const std::string& text, int times) {
    std::string all;
    while (times-- > 0)
        all += text;
    return all;
}

const std::string not_dos = "not a DOS file name";
const std::string too_long = "a name longer than 8 characters, which DOS would cut";
const std::string blank = "a blank inside the name, where a command line would cut it";
const std::string command_byte = "a command line takes a byte of it for its own";
const std::string device = "the name of a device";

} // namespace

TEST(BatchCommands, NameTheFileOfAnEntry) {
    struct example {
        std::string columns;   // the 12 columns of name and extension
        std::string copy;
        std::string echo;
    };
    const example examples[] = {
        {"BUDGET   WKS", "COPY BUDGET.WKS A:", "ECHO BUDGET.WKS"},
        {"LONGNAME TXT", "COPY LONGNAME.TXT A:", "ECHO LONGNAME.TXT"},
        // The extension field as DIR shows it, its filling blanks kept.
        {"READ     ME ", "COPY READ.ME  A:", "ECHO READ.ME "},
        {"C        X  ", "COPY C.X   A:", "ECHO C.X  "},
        {"README      ", "COPY README A:", "ECHO README"},
        // Upper-case letters of code page 437, and bytes that have no other case.
        {"\x8e" "BER     \x7f" "XY", "COPY \x8e" "BER.\x7f" "XY A:", "ECHO \x8e" "BER.\x7f" "XY"},
        {"\x9b" "CENT    \xe1" "\xa5" "\x9a", "COPY \x9b" "CENT.\xe1" "\xa5" "\x9a A:", "ECHO \x9b" "CENT.\xe1" "\xa5" "\x9a"},
        // Percent signs are doubled, or the batch file would expand them.
        {"50%OFF   TXT", "COPY 50%%OFF.TXT A:", "ECHO 50%%OFF.TXT"},
        {"%1%      %% ", "COPY %%1%%.%%%%  A:", "ECHO %%1%%.%%%% "},
        {"%%%%%%%% %%%", "COPY " + std::string(16, '%') + "." + std::string(6, '%') + " A:",
         "ECHO " + std::string(16, '%') + "." + std::string(6, '%')},
        {"COM0     TXT", "COPY COM0.TXT A:", "ECHO COM0.TXT"},
        {"CONS        ", "COPY CONS A:", "ECHO CONS"},
        {"A@B      TXT", "COPY A@B.TXT A:", "ECHO A@B.TXT"},
        {"OFF      TXT", "COPY OFF.TXT A:", "ECHO OFF.TXT"},
        {"ONE         ", "COPY ONE A:", "ECHO ONE"},
        // 4DOS's layout: written as it stands, which DOS upper-cases on lookup.
        {"a.txt       ", "COPY a.txt A:", "ECHO a.txt"},
        {"longname.txt", "COPY longname.txt A:", "ECHO longname.txt"},
        {"mix-_$~!.#%@", "COPY mix-_$~!.#%%@ A:", "ECHO mix-_$~!.#%%@"},
        {"OLD.DIR     ", "COPY OLD.DIR A:", "ECHO OLD.DIR"},
        {"x.y         ", "COPY x.y A:", "ECHO x.y"},
        {"on.txt      ", "COPY on.txt A:", "ECHO on.txt"},
        {"\x9b" "cent.txt   ", "COPY \x9b" "cent.txt A:", "ECHO \x9b" "cent.txt"},
    };
    for (const example& e : examples) {
        written copy = copy_of(e.columns);
        EXPECT_EQ(copy.commands, e.copy + "\r\n") << e.columns;
        EXPECT_EQ(copy.notes, "") << e.columns;
        EXPECT_TRUE(copy.command_written) << e.columns;
        written echo = echo_of(e.columns);
        EXPECT_EQ(echo.commands, e.echo + "\r\n") << e.columns;
        EXPECT_EQ(echo.notes, "") << e.columns;
        EXPECT_TRUE(echo.command_written) << e.columns;
    }
}

TEST(BatchCommands, DriveIsWrittenUnchanged) {
    for (auto [drive, expected] : {std::pair{"%1", "COPY BUDGET.WKS %1\r\n"},
                                   std::pair{"B:\\BACKUP\\", "COPY BUDGET.WKS B:\\BACKUP\\\r\n"},
                                   std::pair{"", "COPY BUDGET.WKS \r\n"}})
        EXPECT_EQ(copy_of("BUDGET   WKS", drive).commands, expected);
}

TEST(BatchCommands, NamesACommandLineCannotCarryGetANoteInstead) {
    struct example {
        std::string columns;
        std::string shown;    // how the note names it
        std::string reason;
    };
    std::vector<example> examples = {
        // Devices, with or without an extension, in any case.
        {"CON      TXT", "CON.TXT", device},
        {"nul         ", "nul", device},
        {"aux      DAT", "aux.DAT", device},
        {"Clock$      ", "Clock$", device},
        {"LPT9     PRN", "LPT9.PRN", device},
        // Control bytes and every byte outside ASCII's printable ones, shown
        // as escapes.
        {"AB\tCD    TXT", "AB\\x09CD.TXT", not_dos},
        {"NAME     E\rX", "NAME.E\\x0DX", not_dos},
        {std::string("ZER\0     TXT", 12), "ZER\\x00.TXT", not_dos},
        {"\x7f" "D\x9b" "      T>T", "\\x7FD\\x9B.T>T", not_dos},
        {"X.Y      Z  ", "X.Y.Z", not_dos},
        {"a.b.c       ", "a.b.c", not_dos},
        {"a>b.txt     ", "a>b.txt", not_dos},
        // The longest name a note shows, every byte of it escaped.
        {"\\\t\t\t\t\t\t\t \t\t\t", "\\x5C" + repeated("\\x09", 7) + "." + repeated("\\x09", 3), not_dos},
        // What cmd.exe and 4DOS take for their own.
        {"A&B      TXT", "A&B.TXT", command_byte},
        {"A^B      TXT", "A^B.TXT", command_byte},
        {"A`B      TXT", "A`B.TXT", command_byte},
        {"NAME     T&T", "NAME.T&T", command_byte},
        {"@LIST    TXT", "@LIST.TXT", command_byte},
        {"a&b.txt     ", "a&b.txt", command_byte},
        {"@at.txt     ", "@at.txt", command_byte},
        {"con.txt     ", "con.txt", device},
        // Columns that no DOS name can be made of, shown as they stand.
        {"AB CD    TXT", "AB CD    TXT", blank},
        {"NAME     E X", "NAME     E X", blank},
        {"NAME      XY", "NAME      XY", blank},
        {"LONGNAMEX TX", "LONGNAMEX TX", too_long},
        {"Directory of", "Directory of", too_long},
        {"LONGFILENAME", "LONGFILENAME", too_long},
        {"\x84" "BCDEFGH\x84   ", "\\x84BCDEFGH\\x84", too_long},
        // Neither layout: a dot behind column 8, or more than 3 characters behind it.
        {"abcdefghi.tx", "abcdefghi.tx", too_long},
        {"a.text      ", "a.text", not_dos},
    };
    for (std::string_view name : {"EMMXXXX0", "EMMQXXX0", "XMSXXXX0", "CONFIG$ ", "PRN     ", "COM1    ",
                                  "com9    ", "LPT1    "})
        examples.push_back({std::string(name) + " SYS", std::string(name.substr(0, name.find(' '))) + ".SYS", device});
    for (char c : std::string_view("\"*+,/:;<=>?[\\]|")) {
        std::string shown = c == '"' ? "\\x22" : c == '\\' ? "\\x5C" : std::string(1, c);
        examples.push_back({"A" + std::string(1, c) + "B      TXT", "A" + shown + "B.TXT", not_dos});
    }
    for (const example& e : examples) {
        for (auto [command, w] : {std::pair{"COPY", copy_of(e.columns)}, std::pair{"ECHO", echo_of(e.columns)}}) {
            EXPECT_EQ(w.commands, "") << e.columns;
            EXPECT_EQ(w.notes, "gorbelat: No " + std::string(command) + " command written for \"" + e.shown +
                                   "\": " + e.reason + "\r\n")
                << e.columns;
            EXPECT_FALSE(w.command_written) << e.columns;
        }
    }
}

TEST(BatchCommands, OneCommandOfTwoCannotMeanTheFile) {
    // COPY of a name that DOS upper-cases to another opens another file, or
    // none; ECHO shows it as it stands.  ECHO takes ON and OFF for its
    // switch, whatever comes between it and them; COPY takes them as names.
    struct example {
        std::string columns;
        std::string shown;
        std::string copy;   // written, or empty where noted
        std::string echo;
    };
    std::vector<example> examples = {
        {"lc       txt", "lc.txt", "", "ECHO lc.txt"},
        {"Lc       TXT", "Lc.TXT", "", "ECHO Lc.TXT"},
        {"M\x81LL     TXT", "M\\x81LL.TXT", "", "ECHO M\x81LL.TXT"},
        {"NAME     t  ", "NAME.t", "", "ECHO NAME.t  "},
        // In 4DOS's layout a to z are only how it shows the names.
        {"m\x81ll.txt    ", "m\\x81ll.txt", "", "ECHO m\x81ll.txt"},
        {"stra\xe1" "e.txt  ", "stra\\xE1e.txt", "COPY stra\xe1" "e.txt A:", "ECHO stra\xe1" "e.txt"},
        {"OFF         ", "OFF", "COPY OFF A:", ""},
        {"ON          ", "ON", "COPY ON A:", ""},
        {"On          ", "On", "", ""},
        {"off         ", "off", "", ""},
    };
    for (char c : std::string_view("\x81\x82\x83\x84\x85\x86\x87\x88\x89\x8a\x8b\x8c\x8d\x91\x93\x94\x95\x96\x97\x98"
                                   "\xa0\xa1\xa2\xa3\xa4")) {
        char shown[16];
        std::snprintf(shown, sizeof shown, "a\\x%02X.txt", static_cast<unsigned>(static_cast<unsigned char>(c)));
        std::string dotted = "a" + std::string(1, c) + ".txt      ";
        examples.push_back({dotted, shown, "", "ECHO a" + std::string(1, c) + ".txt"});
    }
    const std::string other_case = "DOS upper-cases it to another name, so no command line can open it as listed";
    for (const example& e : examples) {
        written copy = copy_of(e.columns);
        written echo = echo_of(e.columns);
        if (e.copy.empty()) {
            EXPECT_EQ(copy.notes, "gorbelat: No COPY command written for \"" + e.shown + "\": " + other_case + "\r\n")
                << e.columns;
            EXPECT_FALSE(copy.command_written) << e.columns;
        } else {
            EXPECT_EQ(copy.commands, e.copy + "\r\n") << e.columns;
            EXPECT_TRUE(copy.command_written) << e.columns;
        }
        if (e.echo.empty()) {
            EXPECT_EQ(echo.notes, "gorbelat: No ECHO command written for \"" + e.shown +
                                      "\": ECHO would take it for its switch\r\n")
                << e.columns;
            EXPECT_FALSE(echo.command_written) << e.columns;
        } else {
            EXPECT_EQ(echo.commands, e.echo + "\r\n") << e.columns;
            EXPECT_TRUE(echo.command_written) << e.columns;
        }
    }
}

TEST(BatchCommands, InAListingThat4DosWroteLowerCaseIsHowItShowsNames) {
    // Its count line says 4DOS wrote it: a name without a dot is in its
    // layout too, and its letters a to z are only shown in lower case.
    EXPECT_EQ(copy_of("noext       ", "A:", true).commands, "COPY noext A:\r\n");
    EXPECT_EQ(copy_of("lc       txt", "A:", true).commands, "COPY lc.txt A:\r\n");
    // The code page's letters are shown as they are stored.
    EXPECT_EQ(copy_of("m\x81ll        ", "A:", true).notes,
              "gorbelat: No COPY command written for \"m\\x81ll\": DOS upper-cases it to another name, so no "
              "command line can open it as listed\r\n");
}

TEST(BatchNotes, NameTheListingAndWhatIsWrongWithIt) {
    captured_output commands;
    captured_output notes;
    batch out{commands.out, notes.out, "A:"};
    put_text(commands.out, "COPY A.TXT A:\n");
    note_unsorted(out, "new", key("A        TXT"), key("A-B      TXT"));
    // Written in its place: the commands before it are out first.
    EXPECT_EQ(commands.written, "COPY A.TXT A:\r\n");
    note_unsorted(out, "old", key("NAME     E X"), key("\x84" "BER     \\  "));
    // The bytes 0x20 and 0x7E, the last shown as they are, as Windows 9x's
    // aliases hold the tilde.
    note_unsorted(out, "old", key("MYLONG~1 DOC"), key("MYLONG~2 DOC"));
    note_odd_lines(out, "old");
    EXPECT_EQ(notes.text(), "gorbelat: \"new\" directory file is not sorted: \"A.TXT\" after \"A-B.TXT\"\r\n"
                            "gorbelat: \"old\" directory file is not sorted: \"NAME     E X\" after \"\\x84BER.\\x5C\"\r\n"
                            "gorbelat: \"old\" directory file is not sorted: \"MYLONG~1.DOC\" after \"MYLONG~2.DOC\"\r\n"
                            "gorbelat: \"old\" directory file has lines that no DIR writes\r\n");
}

TEST(BatchNotes, ANoteThatCannotBeWrittenStopsNoLaterOne) {
    // Standard error a full pipe that will not wait (EAGAIN) for the first
    // note alone: there is nowhere to report it, and the next note goes out.
    struct flaky {
        std::string written;
        int writes = 0;
    } stream;
    byte_sink sink{[](void* state, const char* data, std::size_t size) {
                       auto* s = static_cast<flaky*>(state);
                       if (s->writes++ == 0)
                           return EAGAIN;
                       s->written.append(data, size);
                       return 0;
                   },
                   &stream};
    char buffer[256];
    text_output notes;
    open_text_output(notes, sink, buffer, sizeof buffer);
    captured_output commands;
    batch out{commands.out, notes, "A:"};
    note_odd_lines(out, "old");
    note_folder(out, key("SUB         "));
    EXPECT_EQ(stream.written, "gorbelat: \"SUB\" is a folder: its files are not in this backup\r\n");
    EXPECT_EQ(notes.error, 0);
}

TEST(BatchCommands, NamesThatDosUpperCasesToOthersFollowItsTable) {
    // Code page 850's maps 80h (C with cedilla) to C, and leaves 81h as it
    // is: a lookup of the name finds CA.TXT, or none.
    upper_case_table cp850 = code_page_437_upper_case;
    cp850[0] = 'C';
    cp850[1] = 0x81;
    const std::string other_case =
        "DOS upper-cases it to another name, so no command line can open it as listed\r\n";
    struct example {
        std::string columns;
        const upper_case_table* table;
        std::string commands;
        std::string notes;
    };
    const example examples[] = {
        {"\x80" "A       TXT", &code_page_437_upper_case, "COPY \x80" "A.TXT A:\r\n", ""},
        {"\x80" "A       TXT", &cp850, "", "gorbelat: No COPY command written for \"\\x80A.TXT\": " + other_case},
        {"\x81" "A       TXT", &code_page_437_upper_case, "",
         "gorbelat: No COPY command written for \"\\x81A.TXT\": " + other_case},
        {"\x81" "A       TXT", &cp850, "COPY \x81" "A.TXT A:\r\n", ""},
        {"a.txt       ", &cp850, "COPY a.txt A:\r\n", ""},
    };
    for (const example& e : examples) {
        captured_output commands;
        captured_output notes;
        batch out{commands.out, notes.out, "A:", e.table};
        write_copy(out, {}, key(e.columns), false);
        EXPECT_EQ(commands.text(), e.commands) << e.columns;
        EXPECT_EQ(notes.text(), e.notes) << e.columns;
    }
}
