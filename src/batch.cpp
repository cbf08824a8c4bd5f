#include "batch.h"

#include <algorithm>
#include <initializer_list>

namespace {

// Columns 0 to 7 hold the name, 9 to 11 the extension; column 8 is a blank.
constexpr std::size_t name_width = 8;
constexpr std::size_t extension_column = name_width + 1;

std::string_view without_trailing_blanks(std::string_view text) {
    std::size_t end = text.find_last_not_of(' ');
    return {text.data(), end == std::string_view::npos ? 0 : end + 1};
}

bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return ascii_upper(x) == ascii_upper(y); });
}

// Names that DOS takes for a device whatever the extension: those of every
// DOS, the memory managers' and DOS 7's, and the ports that drivers add.
bool is_device(std::string_view name) {
    constexpr std::string_view devices[] = {"CON", "PRN", "AUX", "NUL", "CLOCK$", "CONFIG$",
                                            "EMMXXXX0", "EMMQXXX0", "XMSXXXX0"};
    if (std::any_of(std::begin(devices), std::end(devices),
                    [&](std::string_view device) { return same_letters(name, device); }))
        return true;
    if (name.size() != 4 || name[3] < '1' || name[3] > '9')
        return false;
    std::string_view port(name.data(), 3);
    return same_letters(port, "COM") || same_letters(port, "LPT");
}


// What each byte of a name or extension makes of it.
struct byte_faults {
    bool not_dos_name = false;
    bool command_byte = false;
};

void check_bytes(std::string_view text, byte_faults& faults) {
    for (char c : text) {
        switch (c) {
        // The interpreter takes the bytes DOS forbids in file names for its
        // own syntax (redirections, pipes, switches, COPY's "+" and ","), and
        // a second dot makes a path DOS refuses.
        case '"': case '*': case '+': case ',': case '/': case ':': case ';': case '<':
        case '=': case '>': case '?': case '[': case '\\': case ']': case '|': case '.':
            faults.not_dos_name = true;
            break;
        // cmd.exe ends a command at "&", 4DOS at "^", and 4DOS removes
        // back-quotes.
        case '&': case '^': case '`':
            faults.command_byte = true;
            break;
        default:
            // A control byte breaks or ends the command line.
            faults.not_dos_name |= static_cast<unsigned char>(c) < ' ';
        }
    }
}

// A byte that DOS's upper-case table (code page 437, MS-DOS's and DOSBox's
// default) maps to another: a lookup of a name holding it finds another
// name, or none.
bool upper_cases_to_other(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 0x81 && c <= 0x8d) || c == 0x91 || (c >= 0x93 && c <= 0x98) ||
           (c >= 0xa0 && c <= 0xa4);
}

bool has_other_case(std::string_view text, bool letters_shown_lower) {
    return std::any_of(text.begin(), text.end(), [&](char c) {
        auto byte = static_cast<unsigned char>(c);
        return upper_cases_to_other(byte) && !(letters_shown_lower && byte < 0x80);
    });
}

// What an entry's columns say of its file: the name and the extension, and
// the extension as a command writes it.
struct name_parts {
    std::string_view name;
    std::string_view extension;
    std::string_view written_extension;
    bool dotted;   // in 4DOS's layout, which shows the letters a to z in lower case
    char column_8;
};

// 4DOS writes "name.ext" from column 0: 1 to 8 characters, a dot, 1 to 3
// characters and blanks.  DIR's own layout never has a dot behind column 0
// of its name field, and a name without a dot reads alike in both.
bool split_dotted(std::string_view columns, name_parts& parts) {
    std::size_t dot = columns.find('.');
    std::size_t end = std::min(columns.find(' '), columns.size());
    if (dot == 0 || dot > name_width || end < dot + 2 || end > dot + 4 ||
        columns.find_first_not_of(' ', end) != std::string_view::npos)
        return false;
    parts.name = {columns.data(), dot};
    parts.extension = {columns.data() + dot + 1, end - dot - 1};
    parts.written_extension = parts.extension;
    parts.dotted = true;
    parts.column_8 = ' ';
    return true;
}

name_parts parts_of(const entry_key& key) {
    std::string_view columns(key.data(), key.size());
    name_parts parts;
    if (split_dotted(columns, parts))
        return parts;
    std::string_view extension_field(columns.data() + extension_column, key_size - extension_column);
    parts.name = without_trailing_blanks({columns.data(), name_width});
    parts.extension = without_trailing_blanks(extension_field);
    // The field as DIR shows it, its filling blanks kept.
    parts.written_extension = extension_field;
    parts.dotted = false;
    parts.column_8 = key[name_width];
    return parts;
}

// name and extension: without their filling blanks, so that a blank left in
// either has something behind it.
name_fault fault_of(const name_parts& parts) {
    if (parts.column_8 != ' ')
        return name_fault::length;
    if (parts.name.find(' ') != std::string_view::npos || parts.extension.find(' ') != std::string_view::npos)
        return name_fault::blank;
    byte_faults faults;
    check_bytes(parts.name, faults);
    check_bytes(parts.extension, faults);
    if (faults.not_dos_name)
        return name_fault::not_dos_name;
    // 4DOS reads "@NAME" as a file that lists the files to copy.
    if (faults.command_byte || parts.name.starts_with('@'))
        return name_fault::command_byte;
    if (is_device(parts.name))
        return name_fault::device;
    return name_fault::none;
}

void append_written(file_name& file, std::string_view text) {
    for (char c : text) {
        file.written[file.written_length++] = c;
        if (c == '%')
            file.written[file.written_length++] = '%';
    }
}

// Every byte that a terminal could take for a control, the backslash and the
// double quote as \xHH, so that a note shows every byte and sends none.
void append_shown(file_name& file, std::string_view text) {
    constexpr std::string_view hex = "0123456789ABCDEF";
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (byte < ' ' || byte > '~' || c == '\\' || c == '"') {
            file.shown[file.shown_length++] = '\\';
            file.shown[file.shown_length++] = 'x';
            file.shown[file.shown_length++] = hex[byte >> 4];
            file.shown[file.shown_length++] = hex[byte & 0xf];
        } else {
            file.shown[file.shown_length++] = c;
        }
    }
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

// Notes a fault that leaves the command out; true where it does.
bool left_out(batch& out, std::string_view command, name_fault fault, const file_name& file) {
    if (fault == name_fault::none)
        return false;
    put_note(out, {"gorbelat: No ", command, " command written for \"", file.note_text(), "\": ", reason(fault),
                   "\n"});
    return true;
}

} // namespace

file_name file_name_of(const entry_key& key) {
    name_parts parts = parts_of(key);
    file_name file;
    file.written_length = 0;
    file.shown_length = 0;
    file.fault = fault_of(parts);
    file.other_case = has_other_case(parts.name, parts.dotted) || has_other_case(parts.extension, parts.dotted);
    file.switches_echo =
        parts.extension.empty() && (same_letters(parts.name, "ON") || same_letters(parts.name, "OFF"));
    append_written(file, parts.name);
    if (!parts.extension.empty()) {
        append_written(file, ".");
        append_written(file, parts.written_extension);
    }
    // No DOS name can be made of such columns: shown as they stand.
    if (file.fault == name_fault::length || file.fault == name_fault::blank) {
        append_shown(file, without_trailing_blanks(std::string_view(key.data(), key.size())));
    } else {
        append_shown(file, parts.name);
        if (!parts.extension.empty()) {
            append_shown(file, ".");
            append_shown(file, parts.extension);
        }
    }
    return file;
}

// The command and its name as one piece of text.
struct command_line {
    std::array<char, 5 + 2 * key_size + 1> text;
    std::size_t length;

    command_line(std::string_view command, const file_name& file, char behind) : length(0) {
        for (std::string_view piece : {command, file.command_text(), std::string_view(&behind, 1)}) {
            std::copy(piece.begin(), piece.end(), text.begin() + static_cast<std::ptrdiff_t>(length));
            length += piece.size();
        }
    }
    std::string_view view() const { return {text.data(), length}; }
};

bool write_copy(batch& out, const entry_key& key) {
    file_name file = file_name_of(key);
    name_fault fault = file.fault != name_fault::none ? file.fault
                       : file.other_case             ? name_fault::other_case
                                                     : name_fault::none;
    if (left_out(out, "COPY", fault, file))
        return false;
    put_text(out.commands, command_line("COPY ", file, ' ').view());
    put_text(out.commands, out.drive);
    put_text(out.commands, "\n");
    return true;
}

bool write_echo(batch& out, const entry_key& key) {
    file_name file = file_name_of(key);
    // Every interpreter shows "ECHO.ON" as ON, but FreeCOM and cmd.exe take
    // any separator in front of ON or OFF for the switch: no form shows the
    // name on all of them.  A name that a lookup would upper-case is shown
    // as it stands, which is what ECHO is for.
    name_fault fault = file.fault != name_fault::none ? file.fault
                       : file.switches_echo          ? name_fault::echo_switch
                                                     : name_fault::none;
    if (left_out(out, "ECHO", fault, file))
        return false;
    put_text(out.commands, command_line("ECHO ", file, '\n').view());
    return true;
}

void note_unsorted(batch& out, std::string_view which, const entry_key& entry, const entry_key& after) {
    file_name shown_entry = file_name_of(entry);
    file_name shown_after = file_name_of(after);
    put_note(out, {"gorbelat: \"", which, "\" directory file is not sorted: \"", shown_entry.note_text(),
                   "\" after \"", shown_after.note_text(), "\"\n"});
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
