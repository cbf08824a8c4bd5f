#include "byte_scans.h"

std::size_t alike_bytes(const char* a, const char* b, std::size_t size) {
    // In ever smaller steps, each one ending inside the step before; a loop
    // of its own for each, so that each compare has a fixed size, which the
    // compiler makes a few word compares.
    std::size_t same = 0;
    while (same + 256 <= size && std::memcmp(a + same, b + same, 256) == 0)
        same += 256;
    while (same + 32 <= size && std::memcmp(a + same, b + same, 32) == 0)
        same += 32;
    while (same + 8 <= size && std::memcmp(a + same, b + same, 8) == 0)
        same += 8;
    while (same < size && a[same] == b[same])
        ++same;
    return same;
}
