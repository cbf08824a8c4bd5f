// The order of a DIR /S listing sorted folder by folder: each folder's
// header in front of its lines, which are sorted as any lines are, the
// folders in the order of their paths below the tree's top (the first
// folder listed), part by part, so that a folder's subtree follows it
// whole; the lines in front of the first header in front; and the totals
// (dir_tree.h) behind everything, in the order DIR wrote them, so that each
// folder's count stays its own.
//
// The sort itself knows nothing of folders: each line goes into it behind
// the bytes that order it so (tree_order_source), which come off again as
// the sorted lines go out (tree_order_sink).  Nothing here calls the
// system.
#pragma once

#include "dir_tree.h"
#include "line_sort.h"
#include "text_stream.h"

#include <cstddef>
#include <cstdint>

// The most bytes put in front of a line: a byte for what the line is, a
// folder's order key and a byte for header or line.
constexpr std::size_t longest_order_prefix = 2 + folder_order_key_size;
// The longest line a tree sort takes: with its prefix, no longer than the
// sort takes.  No DIR writes a line of more than some 300 characters.
constexpr std::size_t longest_tree_line = 900;
static_assert(longest_tree_line + longest_order_prefix <= longest_sorted_line);
// The error tree_order_source gives for a longer line.
constexpr int tree_line_too_long = -100;

// What the source knows as it reads: the tree's top, the folder it is in,
// and the line it hands out, behind its prefix.
struct tree_reader {
    text_input* input;
    char top[longest_folder_path + 1];
    std::size_t top_length;
    bool have_top;
    char folder_key[folder_order_key_size];
    std::size_t folder_key_length;
    bool in_totals;
    std::uint32_t totals_number;   // orders the totals as DIR wrote them
    // The line handed out: [start, end) of line, its prefix in front.
    char line[longest_order_prefix + longest_sorted_line + 3];
    std::size_t start;
    std::size_t end;
};

// The lines of input, each behind its prefix, with CR LF line ends.
byte_source tree_order_source(tree_reader& reader, text_input& input);

// Where the sort's lines go out, behind what takes their prefixes off.
struct tree_writer {
    byte_sink out;
    // In the prefix of the line going out: how many of its bytes are still
    // to come off, or, for a folder's line, whether its key ends further on.
    std::size_t prefix_left;
    bool in_folder_key;
    bool at_line_start;
};

byte_sink tree_order_sink(tree_writer& writer, byte_sink out);
