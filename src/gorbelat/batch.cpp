#include "batch.h"

#include <algorithm>
#include <initializer_list>

// Literals as "...sv", whose length the compiler knows: the DOS build has no
// builtin strlen, and would count each at every use.
using namespace std::string_view_literals;

namespace {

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
    line_too_long,   // the command with its path is longer than DOS reads a line
    path_too_long,   // the folder it names below drive is longer than DOS's paths
};

std::string_view without_trailing_blanks(std::string_view text) {
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

// Names that DOS takes for a device whatever the extension: those of every
// DOS, the memory managers' and DOS 7's, and the ports that drivers add.
bool is_device(std::string_view name) {
    // Most names are none: every device name has 3 to 8 characters and
    // begins with one of these letters.
    if (name.size() < 3)
        return false;
    switch (ascii_upper(name[0])) {
    case 'A': case 'C': case 'E': case 'L': case 'N': case 'P': case 'X':
        break;
    default:
        return false;
    }
    constexpr std::string_view devices[] = {"CON"sv, "PRN"sv, "AUX"sv, "NUL"sv, "CLOCK$"sv, "CONFIG$"sv,
                                            "EMMXXXX0"sv, "EMMQXXX0"sv, "XMSXXXX0"sv};
    if (std::any_of(std::begin(devices), std::end(devices),
                    [&](std::string_view device) { return same_letters(name, device); }))
        return true;
    if (name.size() != 4 || name[3] < '1' || name[3] > '9')
        return false;
    std::string_view port(name.data(), 3);
    return same_letters(port, "COM"sv) || same_letters(port, "LPT"sv);
}


// What a byte of a name or an extension makes of it, as bits.
enum : unsigned char {
    byte_blank = 16,         // a command line is cut at it
    byte_not_dos_name = 1,   // DOS allows it in no name
    byte_command = 2,        // a command interpreter takes it for its own
    byte_lower_letter = 4,   // a to z, which DOS upper-cases on lookup
    byte_lower_in_page = 8,  // a letter of the code page that DOS upper-cases to another
};

constexpr std::array<unsigned char, 256> byte_classes = [] {
    std::array<unsigned char, 256> classes{};
    auto mark = [&](std::string_view bytes, unsigned char bits) {
        for (char c : bytes)
            classes[static_cast<unsigned char>(c)] |= bits;
    };
    // A control byte breaks or ends the command line.
    for (unsigned c = 0; c < ' '; ++c)
        classes[c] = byte_not_dos_name;
    // The interpreter takes the bytes DOS forbids in file names for its own
    // syntax (redirections, pipes, switches, COPY's "+" and ","), and a
    // second dot makes a path DOS refuses.
    mark("\"*+,/:;<=>?[\\]|."sv, byte_not_dos_name);
    // cmd.exe ends a command at "&", 4DOS at "^", and 4DOS removes
    // back-quotes.
    mark("&^`"sv, byte_command);
    mark(" "sv, byte_blank);
    mark("abcdefghijklmnopqrstuvwxyz"sv, byte_lower_letter);
    return classes;
}();

// The bytes of 80h and above are classed by the table DOS looks names up
// with: one it maps to another makes a lookup find another name, or none.
unsigned classes_of(std::string_view text, const upper_case_table& upper_case) {
    unsigned bits = 0;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        bits |= byte_classes[byte];
        if (byte >= 0x80 && upper_case[byte - 0x80] != byte)
            bits |= byte_lower_in_page;
    }
    return bits;
}

// The file that an entry names, worked out once.
struct file_name {
    name_parts parts;
    // As a command writes it: "%" doubled, as the interpreter expands it.
    std::array<char, longest_written_name> written;
    std::size_t written_length;
    name_fault fault;          // of the name itself, for either command
    bool other_case;           // a lookup would upper-case it to another name
    bool switches_echo;        // ON or OFF

    std::string_view command_text() const { return {written.data(), written_length}; }
};

// Finds what keeps a command line from carrying the file's name.
void check_name(file_name& file, const upper_case_table& upper_case) {
    const name_parts& parts = file.parts;
    file.other_case = false;
    if (parts.column_8 != ' ') {
        file.fault = name_fault::length;
        return;
    }
    // Any blank left in a name or an extension without its filling blanks
    // has something behind it.
    unsigned bits = classes_of(parts.name, upper_case) | classes_of(parts.extension, upper_case);
    if (bits & byte_blank) {
        file.fault = name_fault::blank;
        return;
    }
    file.other_case = (bits & (parts.display_case ? byte_lower_in_page : byte_lower_letter | byte_lower_in_page)) != 0;
    // 4DOS reads "@NAME" as a file that lists the files to copy.
    file.fault = bits & byte_not_dos_name                              ? name_fault::not_dos_name
                 : bits & byte_command || parts.name.starts_with('@') ? name_fault::command_byte
                 : is_device(parts.name)                              ? name_fault::device
                                                                      : name_fault::none;
}

void append_written(file_name& file, std::string_view text) {
    char* at = file.written.data() + file.written_length;
    for (char c : text) {
        *at++ = c;
        if (c == '%')
            *at++ = '%';
    }
    file.written_length = static_cast<std::size_t>(at - file.written.data());
}

[[gnu::noinline]] file_name file_name_of(const entry_key& key, const upper_case_table& upper_case,
                                        bool shown_by_4dos = false) {
    file_name file;
    file.parts = parts_of(key, shown_by_4dos);
    file.written_length = 0;
    check_name(file, upper_case);
    const name_parts& parts = file.parts;
    file.switches_echo =
        parts.extension.empty() && (same_letters(parts.name, "ON"sv) || same_letters(parts.name, "OFF"sv));
    append_written(file, parts.name);
    if (!parts.extension.empty()) {
        append_written(file, ".");
        append_written(file, parts.written_extension);
    }
    return file;
}

constexpr std::string_view hex_digits = "0123456789ABCDEF";

// A byte as a message shows it, at into: as itself, or as \xHH where a
// terminal could take it for a control (outside 0x20 to 0x7E; 0x9B is CSI
// on an 8-bit terminal) or it is one of also_hex.  Returns how many
// characters that takes.
std::size_t show_byte(char c, std::string_view also_hex, char* into) {
    auto byte = static_cast<unsigned char>(c);
    if (byte >= ' ' && byte <= '~' && also_hex.find(c) == std::string_view::npos) {
        into[0] = c;
        return 1;
    }
    into[0] = '\\';
    into[1] = 'x';
    into[2] = hex_digits[byte >> 4];
    into[3] = hex_digits[byte & 0xf];
    return 4;
}

// A name as a note shows it, its backslashes and double quotes as \xHH
// too, so that a note shows every byte, sends none, and quotes the name
// plainly.  Made only for a note.
struct shown_name {
    std::array<char, 4 * key_size> text;
    std::size_t length = 0;

    void append(std::string_view piece) {
        for (char c : piece)
            length += show_byte(c, "\\\""sv, text.data() + length);
    }
    std::string_view view() const { return {text.data(), length}; }
};

shown_name shown_name_of(const entry_key& key, const file_name& file) {
    shown_name shown;
    // No DOS name can be made of such columns: shown as they stand.
    if (file.fault == name_fault::length || file.fault == name_fault::blank) {
        shown.append(without_trailing_blanks(std::string_view(key.data(), key.size())));
    } else {
        shown.append(file.parts.name);
        if (!file.parts.extension.empty()) {
            shown.append(".");
            shown.append(file.parts.extension);
        }
    }
    return shown;
}

std::string_view reason(name_fault fault) {
    switch (fault) {
    case name_fault::length: return "a name longer than 8 characters, which DOS would cut";
    case name_fault::blank: return "a blank inside the name, where a command line would cut it";
    case name_fault::not_dos_name: return "not a DOS file name";
    case name_fault::command_byte: return "a command line takes a byte of it for its own";
    case name_fault::device: return "the name of a device";
    case name_fault::other_case: return "DOS upper-cases it to another name, so no command line can open it as listed";
    case name_fault::echo_switch: return "ECHO would take it for its switch";
    case name_fault::line_too_long: return "a command line longer than DOS reads";
    case name_fault::path_too_long: return "a path longer than DOS's 64 characters";
    case name_fault::none: break;
    }
    return "";
}

// A note on standard error, in its place among the commands: those before it
// are out first.
void begin_note(batch& out) {
    flush_text(out.commands);
}

void end_note(batch& out) {
    flush_text(out.notes);
    // There is nowhere left to report a failed write to standard error.
    out.notes.error = 0;
}

void put_note(batch& out, std::initializer_list<std::string_view> pieces) {
    begin_note(out);
    for (std::string_view piece : pieces)
        put_text(out.notes, piece);
    end_note(out);
}

// A folder's path below the top as commands write it, and the first fault
// of its folders' names.
struct folder_text {
    std::array<char, 2 * longest_folder_path> written;   // each "%" doubled
    std::size_t written_length = 0;
    name_fault fault = name_fault::none;

    std::string_view command_text() const { return {written.data(), written_length}; }
};

// Each folder of the path holds a DOS name by the rules of an entry's: as
// 4DOS writes an entry ("old.dir") where it has a dot, else as a name alone.
[[gnu::noinline]] folder_text folder_text_of(std::string_view folder, const upper_case_table& upper_case, bool shown_by_4dos,
                           bool copied) {
    folder_text text;
    for (;;) {
        std::size_t end = std::min(folder.find('\\'), folder.size());
        std::string_view part(folder.data(), end);
        // A path that no DIR shows ("SUB\\\\X") has no name between two
        // separators.
        // A path's name is no DIR's columns: a blank in it is one that a
        // command line would cut it at.
        name_fault fault = part.empty()                                    ? name_fault::not_dos_name
                           : part.find(' ') != std::string_view::npos ? name_fault::blank
                                                                          : name_fault::length;
        if (fault == name_fault::length && part.size() <= key_size) {
            file_name file = file_name_of(key_of(part), upper_case, shown_by_4dos);
            fault = file.fault != name_fault::none ? file.fault
                    : copied && file.other_case    ? name_fault::other_case
                                                   : name_fault::none;
            std::string_view written = file.command_text();
            std::copy(written.begin(), written.end(), text.written.begin() + text.written_length);
            text.written_length += written.size();
        }
        if (text.fault == name_fault::none)
            text.fault = fault;
        if (end == folder.size())
            return text;
        text.written[text.written_length++] = '\\';
        folder.remove_prefix(end + 1);
    }
}

enum class path_command { copy, echo, make_folder };

// Notes why drive takes no folder, once; returns false, as no command with
// a path is written from here on.
bool refuse_drive(batch& out, std::string_view why) {
    out.drive_refused = true;
    begin_note(out);
    put_text(out.notes, "gorbelat: drive \"");
    put_shown(out.notes, out.drive);
    put_text(out.notes, why);
    end_note(out);
    return false;
}

// How drive stands in front of a folder: base, a separator where it ends
// in none, and what ends the folder's path in COPY ("\\" for FreeCOM and
// 4DOS, "\\." behind a drive that ends so, which MS-DOS takes).  False, and
// noted once, where drive holds a byte that no DOS path holds: a blank
// would cut the command line, a "%" stand for a batch file's parameter,
// others redirect the command.
[[gnu::noinline]] bool take_drive(batch& out, std::string_view (&front)[3]) {
    std::string_view base = out.drive;
    if (out.drive_refused)
        return false;
    if (base.empty() || base.find_first_of(" %<>|&^\"*?+,;=[]/`"sv) != std::string_view::npos)
        return refuse_drive(out, "\" cannot take a folder behind it: no command for a folder's files written\n"sv);
    front[1] = {};
    front[2] = "\\"sv;
    if (base.ends_with("\\."sv)) {
        base.remove_suffix(1);
        front[2] = "\\."sv;
    } else if (!base.ends_with('\\') && !base.ends_with(':')) {
        front[1] = "\\"sv;
    }
    front[0] = base;
    return true;
}

[[gnu::noinline]] void note_path_left_out(batch& out, std::string_view command, std::string_view folder_path,
                                          std::string_view shown_name, name_fault fault) {
    begin_note(out);
    put_text(out.notes, "gorbelat: No "sv);
    put_text(out.notes, command);
    put_text(out.notes, " command written for \""sv);
    // The path as it stands, its separators as they are.
    for (char c : folder_path) {
        char shown[4];
        put_text(out.notes, {shown, show_byte(c, "\""sv, shown)});
    }
    if (!shown_name.empty()) {
        put_text(out.notes, "\\"sv);
        put_text(out.notes, shown_name);
    }
    put_text_line(out.notes, {"\": "sv, reason(fault)});
    end_note(out);
}

// The pieces of each command, as indices into the texts that
// write_path_command gathers.
enum : unsigned char { none_, written_, backslash_, name_, blank_, base_, separator_, folder_end_, word_, md_ };
constexpr unsigned char command_pieces[3][9] = {
    {word_, written_, backslash_, name_, blank_, base_, separator_, written_, folder_end_},   // COPY
    {word_, written_, backslash_, name_, none_, none_, none_, none_, none_},                  // ECHO
    {word_, base_, separator_, written_, md_, base_, separator_, written_, none_},            // MD
};

// Writes the command for a file (key) in a folder below the top, or for the
// folder itself, or the note in its place; fault: the file's own.  drive
// stands in front of the folder's path as write_copy says.
bool write_path_command(batch& out, path_command command, std::string_view folder_path, const entry_key& key,
                        const file_name& file, name_fault fault, bool shown_by_4dos) {
    const auto kind = static_cast<unsigned>(command);
    std::string_view front[3];   // ECHO names no target
    if (command != path_command::echo && !take_drive(out, front))
        return true;
    folder_text folder = folder_text_of(folder_path, *out.upper_case, shown_by_4dos, command != path_command::echo);
    // NUL is in every folder there is, and in none that is missing.
    constexpr std::string_view words[3] = {"COPY "sv, "ECHO "sv, "IF NOT EXIST "sv};
    const std::string_view texts[] = {{},       folder.command_text(), "\\"sv, file.command_text(), " "sv,
                                      front[0], front[1],              front[2], words[kind],       "\\NUL MD "sv};
    std::string_view pieces[9];
    std::size_t line = 2;
    for (std::size_t i = 0; i < 9; ++i) {
        pieces[i] = texts[command_pieces[kind][i]];
        line += pieces[i].size();
    }
    if (fault == name_fault::none)
        fault = folder.fault;
    if (fault == name_fault::none)
        fault = line > longest_batch_line ? name_fault::line_too_long
                : front[0].size() + front[1].size() + folder_path.size() > longest_dos_path ? name_fault::path_too_long
                                                                                           : name_fault::none;
    if (fault != name_fault::none) {
        constexpr std::string_view names[3] = {"COPY"sv, "ECHO"sv, "MD"sv};
        note_path_left_out(out, names[kind], folder_path,
                           command == path_command::make_folder ? std::string_view() : shown_name_of(key, file).view(),
                           fault);
        return false;
    }
    put_text_line(out.commands,
                  {pieces[0], pieces[1], pieces[2], pieces[3], pieces[4], pieces[5], pieces[6], pieces[7], pieces[8]});
    return true;
}

// Notes a fault that leaves the command out; true where it does.
bool note_left_out(batch& out, std::string_view command, name_fault fault, const entry_key& key, const file_name& file) {
    if (fault == name_fault::none)
        return false;
    put_note(out, {"gorbelat: No ", command, " command written for \"", shown_name_of(key, file).view(), "\": ",
                   reason(fault), "\n"});
    return true;
}

} // namespace

void put_shown(text_output& out, std::string_view text) {
    for (char c : text) {
        char shown[4];
        put_text(out, {shown, show_byte(c, {}, shown)});
    }
}

bool write_copy(batch& out, std::string_view folder, const entry_key& key, bool shown_by_4dos) {
    file_name file = file_name_of(key, *out.upper_case, shown_by_4dos);
    name_fault fault = file.fault != name_fault::none ? file.fault
                       : file.other_case             ? name_fault::other_case
                                                     : name_fault::none;
    if (!folder.empty())
        return write_path_command(out, path_command::copy, folder, key, file, fault, shown_by_4dos);
    if (note_left_out(out, "COPY"sv, fault, key, file))
        return false;
    // Neither the name nor the drive holds a control byte, a newline least.
    put_text_line(out.commands, {"COPY "sv, file.command_text(), " "sv, out.drive});
    return true;
}

bool write_echo(batch& out, std::string_view folder_path, const entry_key& key) {
    file_name file = file_name_of(key, *out.upper_case);
    // Every interpreter shows "ECHO.ON" as ON, but FreeCOM and cmd.exe take
    // any separator in front of ON or OFF for the switch: no form shows the
    // name on all of them.  A name that a lookup would upper-case is shown
    // as it stands, which is what ECHO is for.
    name_fault fault = file.fault != name_fault::none ? file.fault
                       : file.switches_echo          ? name_fault::echo_switch
                                                     : name_fault::none;
    if (folder_path.empty()) {
        if (note_left_out(out, "ECHO"sv, fault, key, file))
            return false;
        put_text_line(out.commands, {"ECHO "sv, file.command_text()});
        return true;
    }
    // Behind a folder's path ECHO takes no name for its switch.
    return write_path_command(out, path_command::echo, folder_path, key, file,
                              fault == name_fault::echo_switch ? name_fault::none : fault, false);
}

bool refuse_drive_in_tree(batch& out, std::string_view top) {
    // path_below takes "C:\WORK\" for no path; "C:\WORK\." lies below
    // C:\WORK as it stands, as "." does.
    std::string_view target = out.drive;
    if (target.ends_with('\\'))
        target.remove_suffix(1);
    std::string_view below;
    if (out.drive_refused || !path_below(top, target, below))
        return out.drive_refused;
    return !refuse_drive(out, "\" lies inside the tree it backs up: no command for a folder's files written\n"sv);
}

bool write_make_folder(batch& out, std::string_view folder_path, bool shown_by_4dos) {
    const entry_key none{};
    return write_path_command(out, path_command::make_folder, folder_path, none, file_name_of(none, *out.upper_case),
                              name_fault::none, shown_by_4dos);
}

void note_folder(batch& out, const entry_key& key) {
    put_note(out, {"gorbelat: \"", shown_name_of(key, file_name_of(key, *out.upper_case)).view(),
                   "\" is a folder: its files are not in this backup\n"});
}

void note_more_folders(batch& out, unsigned long more) {
    begin_note(out);
    put_text(out.notes, "gorbelat: ");
    put_decimal(out.notes, more);
    put_text(out.notes, " more folders: their files are not in this backup\n");
    end_note(out);
}

void note_unsorted(batch& out, std::string_view which, const entry_key& entry, const entry_key& after) {
    put_note(out, {"gorbelat: \"", which, "\" directory file is not sorted: \"",
                   shown_name_of(entry, file_name_of(entry, *out.upper_case)).view(), "\" after \"",
                   shown_name_of(after, file_name_of(after, *out.upper_case)).view(), "\"\n"});
}

void note_not_by_folder(batch& out, std::string_view which) {
    put_note(out, {"gorbelat: \"", which,
                   "\" directory file lists folders that are not sorted folder by folder: no command for their files "
                   "written\n"});
}

void note_odd_lines(batch& out, std::string_view which) {
    put_note(out, {"gorbelat: \"", which, "\" directory file has lines that no DIR writes\n"});
}

void note_not_whole(batch& out, std::string_view which, missing_part missing, const dir_tally& tally) {
    begin_note(out);
    put_text(out.notes, "gorbelat: \"");
    put_text(out.notes, which);
    put_text(out.notes, "\" directory file is not whole: ");
    switch (missing) {
    case missing_part::every_line:
        put_text(out.notes, "it holds no line at all");
        break;
    case missing_part::line_end:
        put_text(out.notes, "its last line has no line end");
        break;
    case missing_part::entries:
        put_text(out.notes, "it holds ");
        put_decimal(out.notes, tally.listed);
        put_text(out.notes, " of the ");
        put_decimal(out.notes, tally.counted);
        put_text(out.notes, " entries that DIR counted");
        break;
    case missing_part::none:
        break;
    }
    put_text(out.notes, "\n");
    end_note(out);
}
