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
    case dos_write_protected:
        return "Read-only file system";
    case dos_drive_not_ready:
        return "No medium found";
    case dos_failed_on_critical_error:
        return "Input/output error";
    default:
        // The other errors of a device: unknown unit or command, CRC, seek,
        // media type, sector not found, out of paper, write or read fault,
        // general failure.
        if (error > dos_write_protected && error <= dos_general_failure)
            return "Input/output error";
        return "Unknown error";
    }
}

bool read_dos_upper_case_table(const unsigned char* answer, std::array<unsigned char, 128>& into) {
    unsigned size = answer[0] | static_cast<unsigned>(answer[1]) << 8;
    if (size != into.size())
        return false;
    for (std::size_t i = 0; i < into.size(); ++i)
        into[i] = answer[2 + i];
    return true;
}
