// compare_keys with 32-bit registers, the DOS build's branch, against the
// order of memcmp: built with -m32 on the host, where GoogleTest (64-bit
// only on Debian) is not there to link.  Exit status 0 where every pair of
// keys is ordered alike.

#include "dir_layout.h"

#include <cstdio>
#include <cstring>
#include <random>

static_assert(sizeof(void*) == 4, "build with -m32: the 32-bit branch is what this checks");

int main() {
    std::mt19937 random(1990);
    // Few byte values, so that keys often agree in a word and differ in the
    // next, at every byte, and bytes of 0x80 and above sort last.
    const unsigned char bytes[] = {' ', 'A', 'B', 0x7F, 0x80, 0xFF};
    int wrong = 0;
    for (int round = 0; round < 200000; ++round) {
        entry_key a;
        entry_key b;
        for (std::size_t i = 0; i < key_size; ++i) {
            a[i] = static_cast<char>(bytes[random() % sizeof bytes]);
            b[i] = random() % 3 == 0 ? static_cast<char>(bytes[random() % sizeof bytes]) : a[i];
        }
        int want = std::memcmp(a.data(), b.data(), key_size);
        int got = compare_keys(a, b);
        if ((want < 0) != (got < 0) || (want > 0) != (got > 0)) {
            if (++wrong <= 5)
                std::fprintf(stderr, "compare_keys_32: %.12s against %.12s: %d, memcmp %d\n", a.data(), b.data(),
                             got, want);
        }
    }
    return wrong == 0 ? 0 : 1;
}
