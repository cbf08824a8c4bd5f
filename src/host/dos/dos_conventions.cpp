#include "dos_conventions.h"

namespace {

bool separates(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

void split_command_tail(std::string_view tail, command_arguments& arguments) {
    std::size_t length = tail.size() < command_tail_room ? tail.size() : command_tail_room;
    // Separators become NULs, so each argument ends where its text does;
    // the NUL at text[length] ends the last one.
    for (std::size_t i = 0; i < length; ++i)
        arguments.text[i] = separates(tail[i]) ? '\0' : tail[i];
    arguments.text[length] = '\0';

    static char no_name[] = "";
    arguments.values[0] = no_name;
    arguments.count = 1;
    for (std::size_t i = 0; i < length; ++i)
        if (arguments.text[i] != '\0' && (i == 0 || arguments.text[i - 1] == '\0'))
            arguments.values[static_cast<std::size_t>(arguments.count++)] = &arguments.text[i];
    arguments.values[static_cast<std::size_t>(arguments.count)] = nullptr;
}

std::string_view dos_error_text(int error) {
    switch (error) {
    case dos_file_not_found:
    case dos_path_not_found:
        return "No such file or directory";
    case dos_too_many_open_files:
        return "Too many open files";
    case dos_access_denied:
        return "Permission denied";
    case dos_disk_full:
        return "No space left on device";
    default:
        return "Unknown error";
    }
}

// Made when the program is built: DOS start-up runs no constructors.
constinit const upper_case_table code_page_437_upper_case = [] {
    upper_case_table table;
    for (unsigned i = 0; i < table.size(); ++i)
        table[i] = static_cast<unsigned char>(0x80 + i);
    // Lower-case letters to their capitals where the code page has one,
    // else to the bare letter.
    const unsigned char pairs[][2] = {
        {0x81, 0x9A}, {0x82, 0x90}, {0x83, 'A'}, {0x84, 0x8E}, {0x85, 'A'}, {0x86, 0x8F}, {0x87, 0x80},
        {0x88, 'E'},  {0x89, 'E'},  {0x8A, 'E'}, {0x8B, 'I'},  {0x8C, 'I'}, {0x8D, 'I'},  {0x91, 0x92},
        {0x93, 'O'},  {0x94, 0x99}, {0x95, 'O'}, {0x96, 'U'},  {0x97, 'U'}, {0x98, 'Y'},  {0xA0, 'A'},
        {0xA1, 'I'},  {0xA2, 'O'},  {0xA3, 'U'}, {0xA4, 0xA5},
    };
    for (const auto& pair : pairs)
        table[pair[0] - 0x80] = pair[1];
    return table;
}();

bool read_dos_upper_case_table(const unsigned char* answer, upper_case_table& into) {
    unsigned size = answer[0] | static_cast<unsigned>(answer[1]) << 8;
    if (size != into.size())
        return false;
    for (std::size_t i = 0; i < into.size(); ++i)
        into[i] = answer[2 + i];
    return true;
}
