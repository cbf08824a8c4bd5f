// How DIR /S lists a tree of folders: a header in front of each folder's
// lines, and the totals of the tree (or of each subtree) apart from them.
//
// FreeCOM writes "Directory of C:\WORK\SUB" in column 0 and, at the end,
// "Total files listed:" with the lines of the totals behind it; MS-DOS 5 and
// later and Windows 9x write " Directory of C:\WORK\SUB"; 4DOS writes
// " Directory of  c:\work\sub\*.*", its file pattern behind the path, and
// behind each folder's subtree "    Total for:  c:\work\sub\*.*" and a line
// with that subtree's sums.  A plain listing has one header of these forms.
#pragma once

#include <cstddef>
#include <string_view>

// Whether a line is a folder's header; if so, sets path to the folder's
// path as DIR shows it (in 4DOS's lower case too), without a file pattern,
// "\." or a closing "\" behind it ("C:\WORK", "c:\work\sub", "C:").
// characters: the line without its line end.
bool is_folder_header(std::string_view characters, std::string_view& path);

// Whether a line begins the totals of a tree: FreeCOM's (and MS-DOS's)
// "Total files listed:" and 4DOS's "Total for:".  The lines behind it up to
// the next folder's header are totals too, no folder's lines.
bool is_totals_line(std::string_view characters);
// The same, setting path to the folder whose subtree the totals sum, as
// for is_folder_header: 4DOS's; empty for the whole tree (FreeCOM's).
bool is_totals_line(std::string_view characters, std::string_view& path);

// Whether path is top or lies below it, its letters a to z and A to Z
// alike; if so, sets below to the part behind top and its "\" ("" for top
// itself, "SUB\DEEP").
bool path_below(std::string_view top, std::string_view path, std::string_view& below);

// The longest folder path below a tree's top that folder_order_key orders
// as it is: DOS's paths hold 64 characters at most; a longer one is cut.
constexpr std::size_t longest_folder_path = 80;
// folder_order_key's room: a byte for each byte of the path, and one more.
constexpr std::size_t folder_order_key_size = longest_folder_path + 1;

// Writes into key, of folder_order_key_size bytes, the bytes that order
// folders by their path below the top, byte by byte as unsigned values:
// part against part, each in byte order of its letters upper-cased, a
// folder in front of the folders below it, and those (its subtree) in
// front of the next folder ("SUB", "SUB\DEEP", "SUB-X").  Every byte is
// above 0x02: parts are parted by 0x02 and the key ends with 0x01.  Returns
// the key's length.
std::size_t folder_order_key(std::string_view below, char* key);
