// The two scans that the walk runs over nearly every byte of both listings,
// on a POSIX host: the C library's memchr, and a bulk compare made of
// fixed-size memcmps.  The build puts this folder or src/text/dos on the
// include path, so that each host's scans are inline where they pay.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// The number of bytes at the fronts of a and b that are alike, of at most
// size.
std::size_t alike_bytes(const char* a, const char* b, std::size_t size);

// The first of size bytes at text that is an LF, or null.
inline const char* find_lf(const char* text, std::size_t size) {
    return static_cast<const char*>(std::memchr(text, '\n', size));
}

// Whether text[length] is an LF and none of the bytes in front of it is
// one: most lines of a listing are as long as the one before, and where 16
// bytes are compared at once, that costs less than a search.  Where it does
// not, or where the build turns fast paths off, checks_line_ends is false
// and the walk does not ask.  It pays: 53.0 instructions a listing line
// without it, 51.1 with it, on a pair of 1M-entry listings.
// Precondition: 16 <= length, and length + 1 bytes at text.
#if defined(__SSE2__) && !defined(GORBELAT_NO_FAST_PATHS)
inline constexpr bool checks_line_ends = true;
inline bool line_ends_at(const char* text, std::size_t length) {
    assert(length >= 16);
    if (text[length] != '\n')
        return false;
    const __m128i lf = _mm_set1_epi8('\n');
    auto lfs_in = [&](std::size_t at) {
        return _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at)), lf);
    };
    // The last 16 in front of the LF, and every 16 in front of them.
    __m128i found = lfs_in(length - 16);
    for (std::size_t at = 0; at + 16 < length; at += 16)
        found = _mm_or_si128(found, lfs_in(at));
    return _mm_movemask_epi8(found) == 0;
}
#else
inline constexpr bool checks_line_ends = false;
inline bool line_ends_at(const char* text, std::size_t length) {
    return find_lf(text, length + 1) == text + length;
}
#endif
