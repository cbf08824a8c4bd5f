// The program's rules done the plain way, for tests and the fuzzer to hold
// the real code against: whole texts in memory, no blocks, no shortcuts.
#pragma once

#include "comparison.h"

#include <string>
#include <string_view>
#include <vector>

// What DOS text mode makes of raw bytes, read 79 characters at the most.
std::vector<std::string> dos_text_mode_lines(std::string_view raw);

struct walk {
    std::string out;
    change_counts counts;
};

// Every line of both listings filtered, then merged to the end of both, the
// commands written with drive A:.
walk plain_merge(std::string_view olist, std::string_view nlist);
