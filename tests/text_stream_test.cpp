// The text streams: reading as DOS text mode does, writing CR LF lines.

#include "reference.h"
#include "support.h"
#include "text_stream.h"

#include <gtest/gtest.h>

#include <random>

namespace {

constexpr std::size_t line_size = 80;

std::vector<std::string> read_all_lines(text_input& in) {
    std::vector<std::string> lines;
    char line[line_size];
    while (std::size_t n = read_text_line(in, line, sizeof line)) {
        EXPECT_EQ(line[n], '\0');
        lines.emplace_back(line, n);
    }
    // Once at the end, it stays there.
    EXPECT_EQ(read_text_line(in, line, sizeof line), 0u);
    return lines;
}

std::vector<std::string> read_in_place(std::string_view text) {
    text_input in;
    open_text_memory(in, text);
    return read_all_lines(in);
}

std::vector<std::string> read_through_block(std::string_view text, std::size_t block_size, std::size_t step) {
    memory_input input(text, block_size, step);
    return read_all_lines(input.in);
}

} // namespace

TEST(TextReading, FollowsTextModeConventions) {
    struct example {
        const char* what;
        std::string raw;
        std::vector<std::string> lines;
    };
    const example examples[] = {
        {"CR LF becomes a newline", "ONE\r\nTWO\r\n", {"ONE\n", "TWO\n"}},
        {"a bare LF ends a line too", "ONE\nTWO\n", {"ONE\n", "TWO\n"}},
        {"a lone CR stays in the line", "A\rB\r\n", {"A\rB\n"}},
        {"CR CR LF keeps the first CR", "A\r\r\n", {"A\r\n"}},
        {"a CR at the very end stays", "LAST\r", {"LAST\r"}},
        {"a last line without newline is read", "ONE\r\nLAST", {"ONE\n", "LAST"}},
        {"Ctrl-Z ends the text", "ONE\r\n\x1aTWO\r\n", {"ONE\n"}},
        {"Ctrl-Z inside a line", "ON\x1a" "E\r\n", {"ON"}},
        {"Ctrl-Z between CR and LF", "ONE\r\x1a\n", {"ONE\r"}},
        {"empty lines", "\r\n\r\n", {"\n", "\n"}},
        {"an empty text", "", {}},
        {"only Ctrl-Z", "\x1a", {}},
        {"a long line is cut every 79 characters",
         std::string(200, 'X') + "\r\n", {std::string(79, 'X'), std::string(79, 'X'), std::string(42, 'X') + "\n"}},
        {"78 characters and CR LF fill the line exactly",
         std::string(78, 'X') + "\r\n", {std::string(78, 'X') + "\n"}},
        {"79 characters leave the newline for the next line",
         std::string(79, 'X') + "\r\n", {std::string(79, 'X'), "\n"}},
        {"a NUL byte is an ordinary character", std::string("A\0B\r\n", 5), {std::string("A\0B\n", 4)}},
    };
    for (const example& e : examples) {
        EXPECT_EQ(read_in_place(e.raw), e.lines) << e.what;
        for (std::size_t step : {1, 3, 1000})
            EXPECT_EQ(read_through_block(e.raw, line_size, step), e.lines) << e.what << ", step " << step;
    }
}

TEST(TextReading, EveryEdgeOfABlockFallsAnywhere) {
    // Each ending of a line, and the end of the text, at every offset
    // against the edges of blocks of a few sizes, from sources that hand out
    // bytes one, two and seven at a time: a CR LF split by a block edge or
    // by a pause of the source is still one newline.
    const std::string endings[] = {"\r\n", "\n", "\r", "\x1a" "BEHIND\r\n", "\r\x1a\n"};
    for (std::size_t block_size : {line_size, line_size + 1, line_size + 7})
        for (std::size_t step : {1, 2, 7})
            for (const std::string& ending : endings)
                for (std::size_t lead = 0; lead < 2 * block_size; ++lead) {
                    std::string text = std::string(lead % 79, 'L') + "\r\n" + std::string(lead / 79, 'M') +
                                       std::string(78, 'X') + ending + "TAIL" + ending;
                    ASSERT_EQ(read_through_block(text, block_size, step), dos_text_mode_lines(text))
                        << "block " << block_size << ", step " << step << ", lead " << lead;
                }
}

TEST(TextReading, LongTextThroughLargeBlocksMatchesTextMode) {
    // Lines of all lengths around the 79-character limit, with stray CRs and
    // LFs, across many blocks.
    std::mt19937 random(20261221);
    std::string text;
    while (text.size() < 300 * 1024) {
        std::size_t length = random() % 90;
        for (std::size_t i = 0; i < length; ++i) {
            auto pick = random() % 40;
            text += pick == 0 ? '\r' : pick == 1 ? '\n' : static_cast<char>('A' + pick % 26);
        }
        text += random() % 8 == 0 ? "\n" : "\r\n";
    }
    EXPECT_EQ(read_through_block(text, 128 * 1024, 100000), dos_text_mode_lines(text));
    EXPECT_EQ(read_through_block(text, 4096, 4096), dos_text_mode_lines(text));
}

TEST(TextWriting, EveryNewlineGoesOutAsCrLf) {
    captured_output capture(7);
    put_text(capture.out, "COPY A.TXT A:\nECHO B\n\n");
    put_text(capture.out, "no newline, ");
    put_text(capture.out, "then one\n");
    EXPECT_EQ(capture.text(), "COPY A.TXT A:\r\nECHO B\r\n\r\nno newline, then one\r\n");
    EXPECT_EQ(capture.out.error, 0);
}

TEST(TextWriting, TheFirstFailedWriteIsKeptAndTheRestDropped) {
    struct failing_sink {
        int writes = 0;
        static int write(void* state, const char*, std::size_t) {
            return ++static_cast<failing_sink*>(state)->writes == 1 ? 28 : 5;
        }
    } sink;
    char buffer[10];
    text_output out;
    open_text_output(out, {failing_sink::write, &sink}, buffer, sizeof buffer);
    put_text(out, std::string(100, 'X'));
    flush_text(out);
    EXPECT_EQ(out.error, 28);
    EXPECT_EQ(sink.writes, 1);
}

namespace {

struct skipped {
    std::size_t a;
    std::size_t b;
    bool operator==(const skipped&) const = default;
};

// Skips what a and b share at their fronts, then reads one line from each
// and skips again, as the walk does; returns how far each got.
skipped skip_twice(std::string_view a_text, std::string_view b_text) {
    text_input a;
    text_input b;
    open_text_memory(a, a_text);
    open_text_memory(b, b_text);
    common_text known{};
    skip_common_lines(a, b, known, line_size);
    char line[line_size];
    read_text_line(a, line, sizeof line);
    read_text_line(b, line, sizeof line);
    skip_common_lines(a, b, known, line_size);
    return {a.consumed, b.consumed};
}

} // namespace

TEST(CommonLines, OnlyWholeLinesBothHoldAreSkipped) {
    const std::string x(79, 'X');
    struct example {
        const char* what;
        std::string a;
        std::string b;
        skipped got;
    };
    const example examples[] = {
        {"up to the last newline both share", "ONE\r\nTWO\r\nTHREE\r\n", "ONE\r\nTWO\r\nTHREX\r\n", {10 + 7, 10 + 7}},
        {"nothing where the first line differs", "ONE\r\n", "ONF\r\n", {5, 5}},
        {"not into the shorter text", "ONE\r\nTWO\r\n", "ONE\r\nTWO", {10, 8}},
        // A long line is read in pieces; what both hold of it is known alike
        // while both read it in step.
        {"a long shared line once it ends", x + x + "\n" + "A\n", x + x + "\n" + "B\n", {161, 161}},
        {"a long line that differs at its end", x + x + "A\n", x + x + "B\n", {158, 158}},
        {"the pieces of a line without newline", x + x + x + "A", x + x + x + "B", {237, 237}},
        {"not a piece whose next byte differs", std::string(78, 'X') + "\r\n", std::string(78, 'X') + "\rZ", {80, 79}},
        {"a newline far behind the front", "ONE\n" + x + x, "ONE\n" + x + x + "Y", {4 + 158, 4 + 158}},
        {"not behind the end of the text", "AB", "AB", {2, 2}},
    };
    for (const example& e : examples)
        EXPECT_EQ(skip_twice(e.a, e.b), e.got) << e.what;
}
