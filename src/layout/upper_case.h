// How DOS upper-cases the bytes 80h to FFh of a name before it looks it
// up: a name that holds one it maps to another cannot be opened as listed.
#pragma once

#include <array>

// Entry c - 80h is what c becomes.  a to z become A to Z on every DOS,
// whatever the table.
using upper_case_table = std::array<unsigned char, 128>;

// Code page 437's, which MS-DOS 4.00 and FreeDOS give with no COUNTRY line,
// and which every host but DOS takes: it maps exactly the lower-case letters
// 81h to 8Dh, 91h, 93h to 98h and A0h to A4h to others.
extern const upper_case_table code_page_437_upper_case;
