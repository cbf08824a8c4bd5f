// A DIR /S listing sorted folder by folder, the plain way, for the tests of
// lsort's tree sort and of gorbelat's tree listings.  Nothing shared with
// the program's own code.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The folder's path that a line heads, as DIR shows it, without a file
// pattern, "\." or a closing "\"; none if the line heads no folder.
std::optional<std::string> reference_folder_header(std::string_view characters);

// Whether a line begins a tree's totals.
bool reference_totals_line(std::string_view characters);

// The parts of a folder's path below top, upper-cased (none for top
// itself); none if it is not top or below it.
std::optional<std::vector<std::string>> reference_path_below(const std::string& top, const std::string& path);

// raw's lines sorted folder by folder, with CR LF line ends: the lines in
// front of the first header, sorted; each folder, in the order of its path
// below the top, part against part, its headers, then its other lines,
// each sorted; the totals and the lines behind them up to the next header,
// as they stand.
std::string reference_tree_sort(std::string_view raw);
