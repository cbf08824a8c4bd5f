/*
 * Scans forward once over the bytes in front of any Ctrl-Z and cuts them at each LF; the plain
 * strings are taken from the flagged lines, so both forms follow the same rules.
 */
#include "reference_lines.h"

std::vector<reference_line> reference_text_lines(std::string_view raw) {
    std::size_t ctrl_z = raw.find('\x1a');
    if (ctrl_z != std::string_view::npos)
        raw = raw.substr(0, ctrl_z);
    std::vector<reference_line> lines;
    std::size_t start = 0;
    while (start < raw.size()) {
        std::size_t lf = raw.find('\n', start);
        if (lf == std::string_view::npos) {
            lines.push_back({std::string(raw.substr(start)), false});
            break;
        }
        std::size_t end = lf;
        // The first test keeps end - 1 inside this line, even where an empty line opens the text.
        if (end > start && raw[end - 1] == '\r')
            --end; // the CR belongs to the line end
        lines.push_back({std::string(raw.substr(start, end - start)), true});
        start = lf + 1;
    }
    return lines;
}

std::vector<std::string> reference_lines(std::string_view raw) {
    std::vector<std::string> characters;
    for (const reference_line& line : reference_text_lines(raw))
        characters.push_back(line.characters);
    return characters;
}
