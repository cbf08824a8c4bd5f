// The two scans that the walk runs over nearly every byte of both listings,
// on DOS: the build has the C library's memory functions only as calls, and
// its memcmp gives no place, so each is a single string instruction.  The
// build puts this folder or src/text/posix on the include path.
#pragma once

#include <cstddef>

// The number of bytes at the fronts of a and b that are alike, of at most
// size.
std::size_t alike_bytes(const char* a, const char* b, std::size_t size);

// The first of size bytes at text that is an LF, or null.
inline const char* find_lf(const char* text, std::size_t size) {
    if (size == 0)
        return nullptr;
    bool found;
    // Stops one byte behind the first LF, or behind the end.
    asm("repne scasb" : "+D"(text), "+c"(size), "=@ccz"(found) : "a"('\n') : "memory");
    return found ? text - 1 : nullptr;
}

// Whether text[length] is an LF and none of the bytes in front of it is
// one.  A search costs no more here than a check, so checks_line_ends is
// false and the walk does not ask.
// Precondition: 16 <= length, and length + 1 bytes at text.
inline constexpr bool checks_line_ends = false;
inline bool line_ends_at(const char* text, std::size_t length) {
    return find_lf(text, length + 1) == text + length;
}
