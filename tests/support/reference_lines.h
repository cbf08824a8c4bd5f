// The lines of a DOS text read the plain way, for every test that needs to
// know them: the oracle, and the tests of the text streams and of lsort.
// Nothing shared with the program's own code.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct reference_line {
    std::string characters; // the line without its line end
    bool ends_in_lf;        // false only for a last line without LF
};

// What DOS text reading makes of raw bytes: the text up to the first
// Ctrl-Z, cut behind each LF, a CR in front of the LF belonging to the line
// end; a last line without LF counts unless it is empty.
std::vector<reference_line> reference_text_lines(std::string_view raw);

// Each line's characters alone, in order.
std::vector<std::string> reference_lines(std::string_view raw);
