// The text streams: reading as DOS text mode does, one line at a time with
// long lines kept in part; lines two inputs share; writing CR LF lines.

#include "reference_lines.h"
#include "test_streams.h"
#include "text_stream.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <random>

namespace {

constexpr std::size_t line_size = 80;

struct line_read {
    std::string text;          // what read_text_line stored
    std::size_t characters;    // of the whole line
    bool lone_cr_behind;
    bool operator==(const line_read&) const = default;
};

void PrintTo(const line_read& l, std::ostream* os) {
    *os << testing::PrintToString(l.text) << " of " << l.characters << (l.lone_cr_behind ? ", lone CR" : "");
}

std::vector<line_read> read_all_lines(text_input& in) {
    std::vector<line_read> lines;
    char line[line_size];
    for (text_line l; (l = read_text_line(in, line, sizeof line)).stored != 0;) {
        EXPECT_EQ(line[l.stored], '\0');
        lines.push_back({{line, l.stored}, l.line_characters, l.lone_cr_behind});
    }
    // Once at the end, it stays there.
    EXPECT_EQ(read_text_line(in, line, sizeof line).stored, 0u);
    return lines;
}

std::vector<line_read> read_in_place(std::string_view text) {
    text_input in;
    open_text_memory(in, text);
    return read_all_lines(in);
}

std::vector<line_read> read_through_block(std::string_view text, std::size_t block_size, std::size_t step) {
    memory_input input(text, block_size, step);
    return read_all_lines(input.in);
}

// The lines of raw text as DOS text mode gives them: each line's characters
// and newline cut to 79.
std::vector<line_read> text_mode_lines(std::string_view raw) {
    std::vector<line_read> lines;
    for (const reference_line& line : reference_text_lines(raw)) {
        std::string kept = line.characters + (line.ends_in_lf ? "\n" : "");
        bool lone_cr = line.characters.size() > 79 && line.characters.find('\r', 79) != std::string::npos;
        lines.push_back({kept.substr(0, 79), line.characters.size(), lone_cr});
    }
    return lines;
}

} // namespace

TEST(TextReading, FollowsTextModeConventions) {
    const std::string x(79, 'X');
    struct example {
        const char* what;
        std::string raw;
        std::vector<line_read> lines;
    };
    const example examples[] = {
        {"CR LF becomes a newline", "ONE\r\nTWO\r\n", {{"ONE\n", 3, false}, {"TWO\n", 3, false}}},
        {"a bare LF ends a line too", "ONE\nTWO\n", {{"ONE\n", 3, false}, {"TWO\n", 3, false}}},
        {"a lone CR stays in the line", "A\rB\r\n", {{"A\rB\n", 3, false}}},
        {"CR CR LF keeps the first CR", "A\r\r\n", {{"A\r\n", 2, false}}},
        {"a CR at the very end stays", "LAST\r", {{"LAST\r", 5, false}}},
        {"a last line without newline is read", "ONE\r\nLAST", {{"ONE\n", 3, false}, {"LAST", 4, false}}},
        {"Ctrl-Z ends the text", "ONE\r\n\x1aTWO\r\n", {{"ONE\n", 3, false}}},
        {"Ctrl-Z inside a line", "ON\x1a" "E\r\n", {{"ON", 2, false}}},
        {"Ctrl-Z between CR and LF", "ONE\r\x1a\n", {{"ONE\r", 4, false}}},
        {"empty lines", "\r\n\r\n", {{"\n", 0, false}, {"\n", 0, false}}},
        {"an empty text", "", {}},
        {"only Ctrl-Z", "\x1a", {}},
        // Behind a line of one byte, the block holds the next but for its LF.
        {"a CR LF just past the block", "\n" + std::string(78, 'X') + "\r\nNEXT",
         {{"\n", 0, false}, {std::string(78, 'X') + "\n", 78, false}, {"NEXT", 4, false}}},
        {"a NUL byte is an ordinary character", std::string("A\0B\r\n", 5), {{std::string("A\0B\n", 4), 3, false}}},
        // A long line is one line: its first 79 characters, the rest passed over.
        {"78 characters and CR LF fill the line exactly", std::string(78, 'X') + "\r\n",
         {{std::string(78, 'X') + "\n", 78, false}}},
        {"79 characters leave out the newline", x + "\r\nNEXT\r\n", {{x, 79, false}, {"NEXT\n", 4, false}}},
        {"a long line is passed over to its end", x + std::string(1200, 'Y') + "\r\nNEXT",
         {{x, 1279, false}, {"NEXT", 4, false}}},
        {"a long line without newline ends the text", x + "YYYY", {{x, 83, false}}},
        {"a lone CR behind the kept characters", x + "A\rB\r\n", {{x, 82, true}}},
        {"a lone CR among them", "A\rB" + x + "\r\n", {{"A\rB" + x.substr(3), 82, false}}},
        {"lines ended by CR alone", x.substr(0, 39) + "\r" + x.substr(0, 39) + "\r" + "THIRD\r",
         {{x.substr(0, 39) + "\r" + x.substr(0, 39), 86, true}}},
    };
    for (const example& e : examples) {
        EXPECT_EQ(text_mode_lines(e.raw), e.lines) << e.what << " (the plain reading)";
        EXPECT_EQ(read_in_place(e.raw), e.lines) << e.what;
        for (std::size_t step : {1, 3, 1000})
            EXPECT_EQ(read_through_block(e.raw, line_size, step), e.lines) << e.what << ", step " << step;
    }
}

TEST(TextReading, EveryEdgeOfABlockFallsAnywhere) {
    // Each ending of a line, and the end of the text, at every offset
    // against the edges of blocks of a few sizes, from sources that hand out
    // bytes one, two and seven at a time: a CR LF split by a block edge or
    // by a pause of the source is still one newline, and a long line's rest
    // is passed over however the blocks cut it.
    const std::string endings[] = {"\r\n", "\n", "\r", "\x1a" "BEHIND\r\n", "\r\x1a\n", "\rX\r\n"};
    for (std::size_t block_size : {line_size, line_size + 1, line_size + 7})
        for (std::size_t step : {1, 2, 7})
            for (const std::string& ending : endings)
                for (std::size_t lead = 0; lead < 2 * block_size; ++lead) {
                    std::string text = std::string(lead % 79, 'L') + "\r\n" + std::string(lead, 'M') + ending +
                                       "TAIL" + ending;
                    ASSERT_EQ(read_through_block(text, block_size, step), text_mode_lines(text))
                        << "block " << block_size << ", step " << step << ", lead " << lead;
                }
}

TEST(TextReading, LongTextThroughLargeBlocksMatchesTextMode) {
    // Lines of all lengths around the 79-character limit and far beyond it,
    // with stray CRs and LFs, across many blocks.
    std::mt19937 random(20261221);
    std::string text;
    while (text.size() < 300 * 1024) {
        std::size_t length = random() % 16 == 0 ? random() % 3000 : random() % 90;
        for (std::size_t i = 0; i < length; ++i) {
            auto pick = random() % 40;
            text += pick == 0 ? '\r' : pick == 1 ? '\n' : static_cast<char>('A' + pick % 26);
        }
        text += random() % 8 == 0 ? "\n" : "\r\n";
    }
    EXPECT_EQ(read_through_block(text, 128 * 1024, 100000), text_mode_lines(text));
    EXPECT_EQ(read_through_block(text, 4096, 4096), text_mode_lines(text));
    EXPECT_EQ(read_through_block(text, line_size, 61), text_mode_lines(text));
}

TEST(TextReading, AFailedReadIsKeptAndNothingMoreIsHandedOut) {
    const std::string text = dos_lines({"FIRST", "SECOND", std::string(200, 'L'), "LAST"});
    struct example {
        const char* what;
        std::size_t fail_after;
        std::vector<std::string> lines;
    };
    const example examples[] = {
        {"before anything", 0, {}},
        // The block is filled ahead, so the failure comes before the lines
        // that the last good reads brought in part.
        {"inside the rest of a long line", 100, {"FIRST\n", "SECOND\n"}},
        {"behind the last line", text.size(), {"FIRST\n", "SECOND\n", std::string(79, 'L')}},
    };
    for (const example& e : examples) {
        memory_input input(text, line_size, 5, e.fail_after, EIO);
        std::vector<std::string> lines;
        for (const line_read& l : read_all_lines(input.in))
            lines.push_back(l.text);
        EXPECT_EQ(lines, e.lines) << e.what;
        EXPECT_EQ(input.in.error, EIO) << e.what;
    }
}

TEST(TextWriting, EveryNewlineGoesOutAsCrLf) {
    captured_output capture(7);
    put_text(capture.out, "COPY A.TXT A:\nECHO B\n\n");
    put_text(capture.out, "no newline, ");
    put_text(capture.out, "then one ");
    put_decimal(capture.out, 0);
    put_text(capture.out, " ");
    put_decimal(capture.out, 4294967295UL);
    put_text(capture.out, "\n");
    EXPECT_EQ(capture.text(), "COPY A.TXT A:\r\nECHO B\r\n\r\nno newline, then one 0 4294967295\r\n");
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

// Skips every line a and b share at their fronts, then reads one line from
// each; returns the lines skipped and the two lines read.
struct skip_result {
    std::vector<std::string> skipped;
    std::string a_next;
    std::string b_next;
};

// Passes over every line of the text a and b hold alike; returns each
// line's characters.
std::vector<std::string> skip_common_lines(text_input& a, text_input& b) {
    std::vector<std::string> skipped;
    common_text common = find_common_text(a, b);
    common_line line;
    while (next_common_line(common, line_size, line))
        skipped.emplace_back(line.characters);
    pass_over_common_lines(a, b, common);
    return skipped;
}

skip_result skip_then_read(text_input& a, text_input& b) {
    skip_result r;
    r.skipped = skip_common_lines(a, b);
    char text[line_size];
    r.a_next.assign(text, read_text_line(a, text, sizeof text).stored);
    r.b_next.assign(text, read_text_line(b, text, sizeof text).stored);
    return r;
}

} // namespace

TEST(CommonLines, OnlyLinesBothHoldWholeAreSkipped) {
    const std::string x(79, 'X');
    struct example {
        const char* what;
        std::string a;
        std::string b;
        std::size_t skipped;
        std::string a_next;
        std::string b_next;
    };
    const example examples[] = {
        {"up to the first line that differs", "ONE\r\nTWO\r\nTHREE\r\n", "ONE\r\nTWO\r\nTHREX\r\n", 2, "THREE\n",
         "THREX\n"},
        {"nothing where the first line differs", "ONE\r\n", "ONF\r\n", 0, "ONE\n", "ONF\n"},
        {"not a line one input holds without its end", "ONE\r\nTWO\r\n", "ONE\r\nTWO", 1, "TWO\n", "TWO"},
        {"not a line whose ends differ", "ONE\r\nTWO\r\n", "ONE\r\nTWO\n", 1, "TWO\n", "TWO\n"},
        {"a long line both hold whole", x + x + "\n" + "A\n", x + x + "\n" + "B\n", 1, "A\n", "B\n"},
        {"not a long line that differs in its rest", x + x + "A\n", x + x + "B\n", 0, x, x},
        {"a newline one line's room before a difference", std::string(78, 'X') + "\nA\n",
         std::string(78, 'X') + "\nB\n", 1, "A\n", "B\n"},
        {"not behind the end of the text", "AB", "AB", 0, "AB", "AB"},
    };
    for (const example& e : examples) {
        text_input a;
        text_input b;
        open_text_memory(a, e.a);
        open_text_memory(b, e.b);
        skip_result r = skip_then_read(a, b);
        EXPECT_EQ(r.skipped.size(), e.skipped) << e.what;
        EXPECT_EQ(r.a_next, e.a_next) << e.what;
        EXPECT_EQ(r.b_next, e.b_next) << e.what;
    }
}

namespace {

// Reads a and b in step as the walk does, skipping what both share before
// each pair of lines; returns the lines each input yielded, skipped or read.
std::pair<std::vector<std::string>, std::vector<std::string>> read_in_step(text_input& a, text_input& b) {
    std::vector<std::string> a_lines;
    std::vector<std::string> b_lines;
    char a_text[line_size];
    char b_text[line_size];
    for (;;) {
        for (const std::string& characters : skip_common_lines(a, b)) {
            std::string kept = (characters + "\n").substr(0, 79);
            a_lines.push_back(kept);
            b_lines.push_back(kept);
        }
        std::size_t a_length = read_text_line(a, a_text, sizeof a_text).stored;
        std::size_t b_length = read_text_line(b, b_text, sizeof b_text).stored;
        if (a_length == 0 && b_length == 0)
            return {a_lines, b_lines};
        if (a_length != 0)
            a_lines.emplace_back(a_text, a_length);
        if (b_length != 0)
            b_lines.emplace_back(b_text, b_length);
    }
}

std::vector<std::string> texts_of(std::string_view raw) {
    std::vector<std::string> texts;
    for (const line_read& l : text_mode_lines(raw))
        texts.push_back(l.text);
    return texts;
}

} // namespace

TEST(CommonLines, SkippingChangesNoLineThatEitherInputReads) {
    const std::string shared_stretch = [] {
        std::string lines;
        while (lines.size() < 300)
            lines += "SAME     TXT        10 12-03-90   3:15p\r\n";
        return lines;
    }();
    const std::string x(79, 'X');
    const std::pair<std::string, std::string> pairs[] = {
        // Lines that differ within their first 79 characters right behind
        // a shared stretch longer than a block.
        {shared_stretch + "DIFF" + std::string(30, 'X') + "A" + std::string(90, 'Y') + "\r\n",
         shared_stretch + "DIFF" + std::string(30, 'X') + "B" + std::string(90, 'Y') + "\r\n"},
        // A newline exactly one line's room before a difference.
        {shared_stretch + std::string(78, 'X') + "\nA\r\n", shared_stretch + std::string(78, 'X') + "\nB\r\n"},
        {shared_stretch + x + "\nA" + x + "\r\n", shared_stretch + x + "\nB" + x + "\r\n"},
        // A long shared line across the edge of a block.
        {shared_stretch + x + x + x + "\r\nA\r\n", shared_stretch + x + x + x + "\r\nB\r\n"},
        // A shared Ctrl-Z, which ends both texts wherever the skip left
        // each input's look for one.
        {shared_stretch + "\x1a" "A\r\n", shared_stretch + "\x1a" "B\r\n"},
        {shared_stretch + "END\x1a" "A\r\n", shared_stretch + "END\x1a" "B\r\n"},
    };
    for (const auto& [a_text, b_text] : pairs)
        for (auto [block_size, step] : {std::pair<std::size_t, std::size_t>{128, 1}, {128, 7}, {128, 64},
                                        {128, 1000}, {4096, 4096}}) {
            memory_input a(a_text, block_size, step);
            memory_input b(b_text, block_size, step);
            auto [a_lines, b_lines] = read_in_step(a.in, b.in);
            EXPECT_EQ(a_lines, texts_of(a_text)) << "step " << step;
            EXPECT_EQ(b_lines, texts_of(b_text)) << "step " << step;
        }
}
