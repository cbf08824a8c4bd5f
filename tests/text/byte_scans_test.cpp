// The byte scans the walk runs over nearly every byte of both listings.

#include "byte_scans.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

TEST(ByteScans, ALineEndsAtALengthOnlyWhereItsFirstLfStandsThere) {
    // Every length the walk asks about, with no other LF, and with one more
    // at each place in front of it or just behind.
    for (std::size_t length = 16; length < 80; ++length) {
        std::string text(length, 'x');
        text += "\nyy";
        EXPECT_TRUE(line_ends_at(text.data(), length)) << length;
        if (length > 16) {
            EXPECT_FALSE(line_ends_at(text.data(), length - 1)) << length;
        }
        for (std::size_t at = 0; at < length; ++at) {
            std::string early = text;
            early[at] = '\n';
            EXPECT_FALSE(line_ends_at(early.data(), length)) << length << " " << at;
            EXPECT_EQ(find_lf(early.data(), early.size()), early.data() + at);
        }
    }
}

TEST(ByteScans, AlikeBytesStopAtTheFirstThatDiffersInEveryStepOfTheCompare) {
    // Past each step of 256, 32 and 8 bytes and the bytes one by one, a
    // difference at every place, bounded by sizes at and around it.
    const std::string a(600, 'x');
    for (std::size_t at = 0; at < a.size(); ++at) {
        std::string b = a;
        b[at] = 'y';
        EXPECT_EQ(alike_bytes(a.data(), b.data(), a.size()), at) << at;
        EXPECT_EQ(alike_bytes(a.data(), b.data(), at), at) << at;
    }
}
