#include "upper_case.h"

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

