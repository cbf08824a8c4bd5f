// The batch file being written: its COPY and ECHO commands, and the notes
// on standard error, each in its place among them, for what it leaves out.
#pragma once

#include "listing_reader.h"
#include "text_stream.h"
#include "upper_case.h"

#include <array>
#include <cstddef>
#include <string_view>

struct batch {
    text_output& commands;
    text_output& notes;
    std::string_view drive;   // where COPY copies to, written as it was given
    // How DOS upper-cases bytes of 80h and above in a name it looks up.
    const upper_case_table* upper_case = &code_page_437_upper_case;
    // A command needed a folder behind drive, and drive cannot take one:
    // noted once, and no command with a path is written.
    bool drive_refused = false;
};

// COMMAND.COM's longest batch line, CR LF included: past it the line is
// cut or run in pieces, or ends the batch file, by the interpreter.  And
// DOS's longest path of a folder, the drive included.
constexpr std::size_t longest_batch_line = 127;
constexpr std::size_t longest_dos_path = 64;

// The longest name a command writes: a name field and an extension
// (key_size less the blank between them, or the dot of 4DOS's layout),
// every character a "%" doubled, and the dot between: 23 characters.
constexpr std::size_t longest_written_name = 2 * (key_size - 1) + 1;

// Write the COPY or the ECHO command for the entry with this key, in the
// folder at this path below the listings' top ("" for the top itself,
// "SUB\DEEP"): "COPY SUB\DEEP\B.TXT D:\BACKUP\SUB\DEEP\", the file into
// the same folder below drive.  An entry whose name or path a command line
// cannot carry gets a note instead, and the call returns false.
// shown_by_4dos: the entry is of a listing that 4DOS wrote, whose letters
// a to z are only how 4DOS shows names.
//
// How drive takes a folder: "D:\BACKUP\SUB\" behind "D:\BACKUP\" (or
// "D:\BACKUP"), the form FreeCOM and 4DOS take; "D:\BACKUP\SUB\." behind
// "D:\BACKUP\.", the form MS-DOS takes; "A:SUB\" behind "A:".  A drive
// with a byte that no DOS path holds (a blank, "%", a redirection) takes
// none.
bool write_copy(batch& out, std::string_view folder, const entry_key& key, bool shown_by_4dos);
bool write_echo(batch& out, std::string_view folder, const entry_key& key);

// Refuses drive, as write_copy does one that cannot take a folder, where
// it names the new tree's top or a folder below it (D:\WORK\BACKUP behind
// the top D:\WORK, letters in either case): each run would copy the
// backup into itself, a level deeper every time.  Returns whether drive is
// refused, now or before.
bool refuse_drive_in_tree(batch& out, std::string_view top);

// The line that makes the folder at this path below drive where it is
// missing, every level of it made by such a line before:
// "IF NOT EXIST D:\BACKUP\SUB\NUL MD D:\BACKUP\SUB".  Returns false
// where a note takes its place.
bool write_make_folder(batch& out, std::string_view folder, bool shown_by_4dos);

// In place of the COPY of a directory's entry, which would copy the files
// in it into drive, beside each other and over files of the same names: a
// note that its files are not in this backup.  It leaves out nothing that a
// user could copy by hand with the batch file's own commands, and a listing
// of the folder backs its files up.
void note_folder(batch& out, const entry_key& key);
// The same note for this many more directories, past those named.
void note_more_folders(batch& out, unsigned long more);

// Writes text as the messages show it: every byte outside 0x20 to 0x7E as
// \xHH, so that a terminal acts on none; a backslash as it is, as in a path.
void put_shown(text_output& out, std::string_view text);

// Notes on a listing that cannot be compared as it stands: `which` is
// "old" or "new".
void note_unsorted(batch& out, std::string_view which, const entry_key& entry, const entry_key& after);
void note_odd_lines(batch& out, std::string_view which);

void note_not_whole(batch& out, std::string_view which, missing_part missing, const dir_tally& tally);
void note_not_by_folder(batch& out, std::string_view which);
