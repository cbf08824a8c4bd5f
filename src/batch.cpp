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

// name and extension: the fields without their filling blanks, so that a
// blank left in either has something behind it.
name_fault fault_of(char column_8, std::string_view name, std::string_view extension) {
    if (column_8 != ' ')
        return name_fault::length;
    if (name.find(' ') != std::string_view::npos || extension.find(' ') != std::string_view::npos)
        return name_fault::blank;
    byte_faults faults;
    check_bytes(name, faults);
    check_bytes(extension, faults);
    if (faults.not_dos_name)
        return name_fault::not_dos_name;
    // 4DOS reads "@NAME" as a file that lists the files to copy.
    if (faults.command_byte || name.starts_with('@'))
        return name_fault::command_byte;
    if (is_device(name))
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
    case name_fault::none: break;
    }
    return "";
}

// A note on standard error, in its place among the commands.
void put_note(batch& out, std::initializer_list<std::string_view> pieces) {
    flush_text(out.commands);
    for (std::string_view piece : pieces)
        put_text(out.notes, piece);
    flush_text(out.notes);
    // There is nowhere left to report a failed write to standard error.
    out.notes.error = 0;
}

bool left_out(batch& out, std::string_view command, const file_name& file) {
    if (file.fault == name_fault::none)
        return false;
    put_note(out, {"gorbelat: No ", command, " command written for \"", file.note_text(), "\": ",
                   reason(file.fault), "\n"});
    return true;
}

} // namespace

file_name file_name_of(const entry_key& key) {
    std::string_view columns(key.data(), key.size());
    std::string_view name_field(key.data(), name_width);
    std::string_view extension_field(key.data() + extension_column, key_size - extension_column);
    std::string_view name = without_trailing_blanks(name_field);
    std::string_view extension = without_trailing_blanks(extension_field);

    file_name file;
    file.written_length = 0;
    file.shown_length = 0;
    file.fault = fault_of(key[name_width], name, extension);
    file.switches_echo = extension.empty() && (same_letters(name, "ON") || same_letters(name, "OFF"));
    append_written(file, name);
    if (!extension.empty()) {
        // The field as DIR shows it, its filling blanks kept.
        append_written(file, ".");
        append_written(file, extension_field);
    }
    // No DOS name can be made of such columns: shown as they stand.
    if (file.fault == name_fault::length || file.fault == name_fault::blank) {
        append_shown(file, without_trailing_blanks(columns));
    } else {
        append_shown(file, name);
        if (!extension.empty()) {
            append_shown(file, ".");
            append_shown(file, extension);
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
    if (left_out(out, "COPY", file))
        return false;
    put_text(out.commands, command_line("COPY ", file, ' ').view());
    put_text(out.commands, out.drive);
    put_text(out.commands, "\n");
    return true;
}

bool write_echo(batch& out, const entry_key& key) {
    file_name file = file_name_of(key);
    if (left_out(out, "ECHO", file))
        return false;
    // Behind a dot, ECHO shows any text, also ON and OFF.
    put_text(out.commands, command_line(file.switches_echo ? "ECHO." : "ECHO ", file, '\n').view());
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
