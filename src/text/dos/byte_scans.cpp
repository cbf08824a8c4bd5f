#include "byte_scans.h"

// The same string instruction as memcmp, which gives the place where the
// bytes differ.
std::size_t alike_bytes(const char* a, const char* b, std::size_t size) {
    if (size == 0)
        return 0;
    const char* p = a;
    const char* q = b;
    bool alike;
    // Stops one byte behind the first that differs, or behind the end.
    asm("repe cmpsb" : "+S"(p), "+D"(q), "+c"(size), "=@ccz"(alike) : : "memory");
    return static_cast<std::size_t>(p - a) - (alike ? 0 : 1);
}
