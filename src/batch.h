// The batch file being written: its COPY and ECHO commands, and the notes
// on standard error, each in its place among them, for what it leaves out.
#pragma once

#include "listing_reader.h"
#include "text_stream.h"

#include <array>
#include <cstddef>
#include <string_view>

struct batch {
    text_output& commands;
    text_output& notes;
    std::string_view drive;   // where COPY copies to, written as it was given
};

// Why a command line cannot carry a name as it stands and mean that file.
enum class name_fault {
    none,
    length,          // longer than DOS names are: DOS would cut it
    blank,           // a command line would cut it at the blank
    not_dos_name,    // a byte DOS allows in no name, or a control byte
    command_byte,    // a byte that a command interpreter takes for its own
    device,          // a device, which COPY would read from or write to
    other_case,      // DOS upper-cases it to another name (COPY alone)
    echo_switch,     // ON or OFF, which ECHO takes for its switch (ECHO alone)
};

// The file that an entry names, worked out once.  Its columns are in DIR's
// layout (name in 0 to 7, extension in 9 to 11) or in 4DOS's (name, dot
// and extension from column 0 on, blanks behind).
struct file_name {
    // As a command writes it: "%" doubled, as the interpreter expands it.
    std::array<char, 2 * key_size> written;
    std::size_t written_length;
    // As a note shows it: bytes that a terminal would act on as \xHH.
    std::array<char, 4 * key_size> shown;
    std::size_t shown_length;
    name_fault fault;          // of the name itself, for either command
    bool other_case;           // a lookup would upper-case it to another name
    bool switches_echo;        // ON or OFF

    std::string_view command_text() const { return {written.data(), written_length}; }
    std::string_view note_text() const { return {shown.data(), shown_length}; }
};

file_name file_name_of(const entry_key& key);

// Write the COPY or the ECHO command for the entry with this key.  An entry
// whose name a command line cannot carry gets a note instead, and the call
// returns false.
bool write_copy(batch& out, const entry_key& key);
bool write_echo(batch& out, const entry_key& key);

// Notes on a listing that cannot be compared as it stands: `which` is
// "old" or "new".
void note_unsorted(batch& out, std::string_view which, const entry_key& entry, const entry_key& after);
void note_odd_lines(batch& out, std::string_view which);

void note_not_whole(batch& out, std::string_view which, missing_part missing, const dir_tally& tally);
