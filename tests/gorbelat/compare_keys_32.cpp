// compare_keys built for 32-bit registers, the branch the DOS program takes,
// run on the host (-m32): every key pair whose first difference lies at each
// place, with bytes at the edges of signed and unsigned order, a later
// difference that points the other way, and keys at every alignment, ordered
// as memcmp orders them.  Without GoogleTest, which has no 32-bit build here.

#include "dir_layout.h"

#include <cstdio>
#include <cstring>

static_assert(sizeof(void*) == 4, "built with -m32, for the 32-bit branch");

namespace {

int sign(int order) {
    return (order > 0) - (order < 0);
}

} // namespace

int main() {
    const unsigned char bytes[] = {0x00, 0x01, 0x20, 0x41, 0x7F, 0x80, 0xFE, 0xFF};
    const char base[key_size + 1] = "NAME1234 TXT";
    alignas(8) char buffer[2][key_size + 8];
    int failures = 0;
    for (std::size_t at = 0; at < key_size; ++at)
        for (unsigned char x : bytes)
            for (unsigned char y : bytes)
                for (std::size_t later = at; later < key_size; ++later)
                    for (std::size_t offset = 0; offset < 4; ++offset) {
                        char* a = buffer[0] + offset;
                        char* b = buffer[1] + (offset + later) % 4;
                        std::memcpy(a, base, key_size);
                        std::memcpy(b, base, key_size);
                        a[at] = static_cast<char>(x);
                        b[at] = static_cast<char>(y);
                        if (later > at) {
                            a[later] = static_cast<char>(y);
                            b[later] = static_cast<char>(x);
                        }
                        int expected = sign(std::memcmp(a, b, key_size));
                        if (sign(compare_keys(a, b)) != expected || sign(compare_keys(b, a)) != -expected) {
                            if (++failures <= 10)
                                std::fprintf(stderr, "keys differing at %zu (%02X against %02X) and %zu: %d, not %d\n",
                                             at, x, y, later, compare_keys(a, b), expected);
                        }
                    }
    if (failures != 0)
        std::fprintf(stderr, "%d key pairs out of order\n", failures);
    return failures == 0 ? 0 : 1;
}
