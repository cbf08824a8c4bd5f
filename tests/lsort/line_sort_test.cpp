// The sort module against the plain order of the lines: each input cut into
// lines by the tests' plain reading of the DOS text rules, put in order by
// std::sort and written with CR LF.  Runs are kept in memory, with tiny run
// sizes and merge widths, and failures are injected through the input, the
// output and the run store.

#include "line_sort.h"
#include "reference_lines.h"
#include "reference_tree.h"
#include "test_streams.h"
#include "text_stream.h"
#include "tree_order.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

std::string plain_order(const std::string& text) {
    std::vector<std::string> lines = reference_lines(text);
    std::sort(lines.begin(), lines.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return static_cast<unsigned char>(x) <
                                                                        static_cast<unsigned char>(y); });
    });
    std::string sorted;
    for (const std::string& line : lines)
        sorted += line + "\r\n";
    return sorted;
}

constexpr int injected = 1234;   // the error every injected failure gives
constexpr int too_much = 4321;   // a sort that writes without end stops here
constexpr std::size_t most_bytes = 16 << 20;
constexpr int no_more_open = 99; // the store's "too many open files"

// Runs in memory, with failures on the nth create or open (counted from 1)
// or once so many bytes have been written to or read from runs in all, and
// at most max_open runs open at once.
struct memory_runs {
    struct run {
        memory_runs* store;
        std::string bytes;
        std::size_t read_at = 0;
        bool open = false;
        std::uint64_t most = 0;   // what the sort said it would hold at most
    };
    std::map<unsigned, run> runs;
    unsigned next_id = 0;
    unsigned creates = 0;
    unsigned opens = 0;
    std::size_t written = 0;
    std::size_t read = 0;
    unsigned fail_create = 0;
    unsigned fail_open = 0;
    std::size_t fail_write_after = std::string::npos;
    std::size_t fail_read_after = std::string::npos;
    unsigned max_open = 1000;
    unsigned most_kept = 0;

    unsigned open_count() const {
        return static_cast<unsigned>(std::count_if(runs.begin(), runs.end(), [](auto& r) { return r.second.open; }));
    }

    static int write(void* state, const char* data, std::size_t size) {
        auto& r = *static_cast<run*>(state);
        if (r.store->written + size > r.store->fail_write_after)
            return injected;
        if (r.bytes.size() + size > most_bytes)
            return too_much;
        EXPECT_LE(r.bytes.size() + size, r.most) << "a run holds more than the sort said it would";
        r.store->written += size;
        r.bytes.append(data, size);
        return 0;
    }
    static int read_run(void* state, char* into, std::size_t room, std::size_t& got) {
        auto& r = *static_cast<run*>(state);
        got = std::min(room, r.bytes.size() - r.read_at);
        if (r.store->read + got > r.store->fail_read_after)
            return injected;
        r.store->read += got;
        r.bytes.copy(into, got, r.read_at);
        r.read_at += got;
        return 0;
    }
    static int create(void* state, std::uint64_t most, unsigned& id, byte_sink& sink) {
        auto& s = *static_cast<memory_runs*>(state);
        if (++s.creates == s.fail_create)
            return injected;
        if (s.open_count() >= s.max_open)
            return no_more_open;
        id = s.next_id++;
        run& r = s.runs[id];
        r = {&s, {}, 0, true, most};
        sink = {write, &r};
        s.most_kept = std::max(s.most_kept, static_cast<unsigned>(s.runs.size()));
        return 0;
    }
    static int close(void* state, unsigned id) {
        auto& s = *static_cast<memory_runs*>(state);
        EXPECT_TRUE(s.runs.count(id) && s.runs[id].open) << "run " << id << " closed but not open";
        s.runs[id].open = false;
        return 0;
    }
    static int open(void* state, unsigned id, byte_source& source) {
        auto& s = *static_cast<memory_runs*>(state);
        EXPECT_TRUE(s.runs.count(id) && !s.runs[id].open) << "run " << id << " opened but missing or open";
        if (++s.opens == s.fail_open)
            return injected;
        if (s.open_count() >= s.max_open)
            return no_more_open;
        run& r = s.runs[id];
        r.open = true;
        r.read_at = 0;
        source = {read_run, &r};
        return 0;
    }
    static void remove(void* state, unsigned id) {
        auto& s = *static_cast<memory_runs*>(state);
        EXPECT_EQ(s.runs.erase(id), 1u) << "run " << id << " removed but missing";
    }
    run_store store() {
        return {create, close, open, remove, this, no_more_open};
    }
};

struct sort_run {
    sort_outcome outcome;
    std::string output;
};

sort_run sort_text(const std::string& text, memory_runs& runs, std::size_t run_size, unsigned width,
                   std::size_t input_fail_after = std::string::npos, std::size_t output_fail_after = std::string::npos) {
    memory_input source(text, 1500, 7, input_fail_after, injected);
    limited_sink output{{}, output_fail_after, injected};
    alignas(std::max_align_t) static char work[16 * 1024];
    char output_buffer[100];
    run_store store = runs.store();
    sort_outcome outcome = sort_lines(source.in, output.sink(), store,
                                      {work, sizeof work, output_buffer, sizeof output_buffer}, {run_size, width});
    return {outcome, output.written};
}

// The same, folder by folder, through the prefixes of the tree order.
sort_run sort_tree(const std::string& text, memory_runs& runs, std::size_t run_size, unsigned width) {
    memory_input source(text, 1500, 7);
    static tree_reader reader;
    std::vector<char> prefixed_block(1500);
    text_input prefixed;
    open_text_input(prefixed, tree_order_source(reader, source.in), prefixed_block.data(), prefixed_block.size());
    limited_sink output{{}, std::string::npos, injected};
    tree_writer writer;
    alignas(std::max_align_t) static char work[16 * 1024];
    char output_buffer[100];
    run_store store = runs.store();
    sort_outcome outcome =
        sort_lines(prefixed, tree_order_sink(writer, output.sink()), store,
                   {work, sizeof work, output_buffer, sizeof output_buffer}, {run_size, width});
    return {outcome, output.written};
}

// Lines of random bytes, many of them copies or prefixes of one another,
// some of the longest length sorted, with random line ends.
std::string random_text(std::mt19937& random) {
    std::vector<std::string> lines;
    std::size_t count = random() % 400u;
    for (std::size_t i = 0; i < count; ++i) {
        auto kind = random() % 10;
        std::string line;
        if (kind == 0 && !lines.empty()) {
            line = lines[random() % lines.size()];
        } else if (kind == 1 && !lines.empty()) {
            line = lines[random() % lines.size()];
            line.resize(random() % (line.size() + 1));
        } else {
            std::size_t length = kind == 2 ? longest_sorted_line : random() % 60;
            for (std::size_t c = 0; c < length; ++c) {
                // Mostly few distinct bytes, so that lines share prefixes.
                line += random() % 4 == 0 ? static_cast<char>(random() % 256) : static_cast<char>('A' + random() % 3);
                if (line.back() == '\x1a' || line.back() == '\n')
                    line.back() = '\r';
            }
        }
        lines.push_back(line);
    }
    std::string text;
    std::size_t joined = 0;   // characters since the last LF
    for (const std::string& line : lines) {
        // Lines that lone CRs join stay within the longest, with a CR that
        // a cut behind them would keep.  The longest end in LF alone, so
        // that no cut leaves a CR behind them.
        if (joined + line.size() + 1 > longest_sorted_line) {
            text += '\n';
            joined = 0;
        }
        auto end = line.size() == longest_sorted_line ? 0 : random() % 8;
        text += line + (end == 0 ? "\n" : end == 1 ? "\r" : "\r\n");
        joined = end == 1 ? joined + line.size() + 1 : 0;
    }
    if (random() % 4 == 0 && !text.empty())
        text.insert(random() % text.size(), "\x1a");
    if (random() % 4 == 0 && !text.empty())
        text.pop_back();   // the last line without its line end, or its LF alone
    return text;
}

struct sort_shape {
    std::size_t run_size;
    unsigned width;
};

TEST(LineSort, RandomTextsComeOutInPlainOrder) {
    // Tiny runs and the narrowest merge, many levels of merging; wider
    // merges; runs that hold a whole text; and runs that end only where
    // work is full, as lsort's do.
    const sort_shape shapes[] = {{256, 2}, {256, 3}, {1000, 10}, {256, 10}, {12000, 2}, {1 << 20, 2}};
    std::mt19937 random(15);
    for (int round = 0; round < 60; ++round) {
        std::string text = random_text(random);
        for (sort_shape shape : shapes) {
            memory_runs runs;
            sort_run result = sort_text(text, runs, shape.run_size, shape.width);
            ASSERT_EQ(result.outcome.stage, sort_stage::done) << "round " << round;
            ASSERT_EQ(result.output, plain_order(text))
                << "round " << round << ", runs of " << shape.run_size << ", width " << shape.width;
            EXPECT_TRUE(runs.runs.empty()) << "runs left behind";
        }
    }
}

TEST(LineSort, OrdersBytesAsUnsignedPrefixFirstAndKeepsEveryCopy) {
    struct sort_case {
        std::string text;
        std::string sorted;
    };
    const sort_case cases[] = {
        {"", ""},
        {"\x1a" "B\r\nA\r\n", ""},
        {"B\r\nA", "A\r\nB\r\n"},
        {"AB\r\nA\r\nA\r\n\r\n", "\r\nA\r\nA\r\nAB\r\n"},
        {"\x80\r\n\x7f\r\n\x01\r\n", "\x01\r\n\x7f\r\n\x80\r\n"},
        {"A\tB\r\nA\r\n", "A\r\nA\tB\r\n"},
        {"B\rA\nA\r\r\nA\r", "A\r\r\nA\r\r\nB\rA\r\n"},
        {std::string("B\0\r\nB\r\n", 7), std::string("B\r\nB\0\r\n", 7)},
    };
    for (const sort_case& c : cases) {
        memory_runs runs;
        sort_run result = sort_text(c.text, runs, 256, 2);
        EXPECT_EQ(result.outcome.stage, sort_stage::done);
        EXPECT_EQ(result.output, c.sorted) << "sorting " << testing::PrintToString(c.text);
    }
}

TEST(LineSort, KeepsFewRunsHowManySoEver) {
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += std::to_string(i * 7919 % 20000) + "\r\n";
    memory_runs runs;
    sort_run result = sort_text(text, runs, 256, 2);
    ASSERT_EQ(result.output, plain_order(text));
    // Well over a thousand runs, each level of merging keeping one.
    EXPECT_GT(runs.next_id, 2000u);
    EXPECT_LE(runs.most_kept, 16u);
}

TEST(LineSort, MergesFewerAfterTooManyOpenButNeverFewerThanTwo) {
    std::mt19937 random(23);
    std::string text;
    while (text.size() < 20000)
        text += random_text(random);
    text.erase(std::remove(text.begin(), text.end(), '\x1a'), text.end());
    for (unsigned max_open : {3u, 5u}) {
        memory_runs runs;
        runs.max_open = max_open;
        sort_run result = sort_text(text, runs, 256, 10);
        EXPECT_EQ(result.outcome.stage, sort_stage::done) << max_open << " open at most";
        EXPECT_EQ(result.output, plain_order(text)) << max_open << " open at most";
        EXPECT_TRUE(runs.runs.empty());
    }
    memory_runs runs;
    runs.max_open = 2;   // a new run and one to read: no merge
    sort_run result = sort_text(text, runs, 256, 10);
    EXPECT_EQ(result.outcome.stage, sort_stage::reading_run);
    EXPECT_EQ(result.outcome.error, no_more_open);
    EXPECT_TRUE(runs.runs.empty()) << "runs left behind";
}

TEST(LineSort, RefusesALineLongerThanTheLongestAndWritesNothing) {
    for (std::string line_end : {"\r\n", ""}) {
        std::string text = "B\r\n" + std::string(3000, 'x') + "\r\nA\r\n" + std::string(longest_sorted_line + 1, 'L') +
                           line_end + "C\r\n";
        memory_runs runs;
        sort_run result = sort_text(text, runs, 256, 2);
        EXPECT_EQ(result.outcome.stage, sort_stage::line_too_long);
        EXPECT_EQ(result.output, "");
        EXPECT_TRUE(runs.runs.empty()) << "runs left behind";
    }
}

TEST(LineSort, AFailureAtAnyStageIsReportedAndLeavesNoRun) {
    std::mt19937 random(42);
    std::string text;
    while (text.size() < 8000)
        text += random_text(random);
    text.erase(std::remove(text.begin(), text.end(), '\x1a'), text.end());
    const std::size_t lots = std::string::npos;
    struct failure_case {
        const char* what;
        std::size_t input_fails_after;
        unsigned create_fails;
        std::size_t run_write_fails_after;
        unsigned open_fails;
        std::size_t run_read_fails_after;
        std::size_t output_fails_after;
        sort_stage stage;
    };
    const failure_case cases[] = {
        {"the first read", 0, 0, lots, 0, lots, lots, sort_stage::reading_input},
        {"a read well into the input", 5000, 0, lots, 0, lots, lots, sort_stage::reading_input},
        {"making the first run", lots, 1, lots, 0, lots, lots, sort_stage::writing_run},
        {"making a merged run", lots, 12, lots, 0, lots, lots, sort_stage::writing_run},
        {"writing the first run", lots, 0, 10, 0, lots, lots, sort_stage::writing_run},
        {"writing a merged run", lots, 0, 3000, 0, lots, lots, sort_stage::writing_run},
        {"opening a run", lots, 0, lots, 1, lots, lots, sort_stage::reading_run},
        {"opening a run for the last merge", lots, 0, lots, 30, lots, lots, sort_stage::reading_run},
        {"reading a run", lots, 0, lots, 0, 2000, lots, sort_stage::reading_run},
        {"the first output", lots, 0, lots, 0, lots, 0, sort_stage::writing_output},
        {"output well on", lots, 0, lots, 0, lots, 5000, sort_stage::writing_output},
    };
    for (const failure_case& c : cases) {
        memory_runs runs;
        runs.fail_create = c.create_fails;
        runs.fail_write_after = c.run_write_fails_after;
        runs.fail_open = c.open_fails;
        runs.fail_read_after = c.run_read_fails_after;
        sort_run result = sort_text(text, runs, 256, 2, c.input_fails_after, c.output_fails_after);
        EXPECT_EQ(result.outcome.stage, c.stage) << c.what;
        EXPECT_EQ(result.outcome.error, injected) << c.what;
        EXPECT_TRUE(runs.runs.empty()) << c.what << ": runs left behind";
        if (c.stage != sort_stage::writing_output) {
            EXPECT_EQ(result.output, "") << c.what << ": output written";
        }
    }
    // All in one run, nothing kept: the output alone can fail.
    memory_runs runs;
    sort_run result = sort_text("B\r\nA\r\n", runs, 256, 2, lots, 0);
    EXPECT_EQ(result.outcome.stage, sort_stage::writing_output);
    EXPECT_EQ(runs.creates, 0u);
}

} // namespace

namespace {

std::string tree_fixture(const char* name) {
    std::ifstream in(std::string(TREES_DIR) + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// The lines of text that head a folder or begin the totals, in order.
std::vector<std::string> landmarks(const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& line : reference_lines(text))
        if (reference_folder_header(line) || reference_totals_line(line))
            found.push_back(line);
    return found;
}

// A DIR /S listing of random folders, as a DIR that lists them in stored
// order writes it: names that share their fronts (SUB, SUB-X, SUB\DEEP),
// in either case, the header forms of every DIR, lines in front of the
// first header, totals behind folders and at the end.
std::string random_tree(std::mt19937& random) {
    const char* names[] = {"SUB", "sub", "SUB-X", "SUBA", "SUB_Y", "A", "DEEP", "Z", "\x8E" "BC", "\x02"};
    const char* forms[] = {"Directory of %s", " Directory of %s", " Directory of  %s\\*.*"};
    const char* form = forms[random() % 3];
    auto header = [form](const std::string& path) {
        char line[200];
        std::snprintf(line, sizeof line, form, path.c_str());
        return std::string(line);
    };
    std::string text = " Volume in drive C is X\r\n\r\n";
    std::vector<std::string> folders = {"C:\\WORK"};
    auto count = random() % 24;
    for (unsigned i = 0; i < count; ++i)
        folders.push_back(folders[random() % folders.size()] + "\\" + names[random() % 10]);
    for (const std::string& folder : folders) {
        text += header(folder) + "\r\n\r\n";
        auto lines = random() % 6;
        for (unsigned i = 0; i < lines; ++i) {
            std::string line(1, static_cast<char>('A' + random() % 4));
            line += std::string(random() % 40, "AB. \t"[random() % 5]);
            text += line + (random() % 5 == 0 ? "\n" : "\r\n");
        }
        text += "         " + std::to_string(lines) + " file(s)\r\n";
        if (random() % 3 == 0)
            text += "\r\n    Total for:  " + folder + "\\*.*\r\n   " + std::to_string(random() % 99) + " bytes in\r\n";
    }
    if (random() % 2)
        text += "Total files listed:\r\n         9 file(s)\r\n         1 file(s)\r\n";
    return text;
}

} // namespace

TEST(TreeSort, PutsTheRealTreeListingsInOrderFolderByFolder) {
    // The folders of each, as DIR /S listed them, and in the tree's order.
    const std::vector<std::string> freecom = {"Directory of C:\\WORK", "Directory of C:\\WORK\\EMPTY",
                                              "Directory of C:\\WORK\\SUB", "Directory of C:\\WORK\\SUB\\DEEP",
                                              "Total files listed:"};
    const std::vector<std::string> four_dos = {
        " Directory of  c:\\work\\*.*",       " Directory of  c:\\work\\empty\\*.*",
        " Directory of  c:\\work\\sub\\*.*",  " Directory of  c:\\work\\sub\\deep\\*.*",
        "    Total for:  c:\\work\\empty\\*.*", "    Total for:  c:\\work\\sub\\deep\\*.*",
        "    Total for:  c:\\work\\sub\\*.*",  "    Total for:  c:\\work\\*.*"};
    const std::pair<const char*, std::vector<std::string>> listings[] = {
        {"FREECOM.TRE", freecom}, {"4DOS.TRE", four_dos}, {"4DOSJ.TRE", four_dos}};
    for (const auto& [name, expected] : listings) {
        SCOPED_TRACE(name);
        std::string text = tree_fixture(name);
        ASSERT_FALSE(text.empty());
        memory_runs runs;
        sort_run result = sort_tree(text, runs, 256, 2);
        ASSERT_EQ(result.outcome.stage, sort_stage::done);
        EXPECT_EQ(landmarks(result.output), expected);
        EXPECT_EQ(result.output, reference_tree_sort(text));
        // Every line is kept, and the totals end the listing as DIR wrote them.
        EXPECT_EQ(reference_lines(result.output).size(), reference_lines(text).size());
        EXPECT_TRUE(result.output.ends_with(text.substr(text.rfind(expected.back()))));
    }
}

TEST(TreeSort, RandomTreesComeOutFolderByFolderInRunsOfAnySize) {
    const sort_shape shapes[] = {{256, 2}, {1000, 10}, {1 << 20, 2}};
    std::mt19937 random(28);
    for (int round = 0; round < 200; ++round) {
        std::string text = random_tree(random);
        std::string expected = reference_tree_sort(text);
        for (sort_shape shape : shapes) {
            memory_runs runs;
            sort_run result = sort_tree(text, runs, shape.run_size, shape.width);
            ASSERT_EQ(result.outcome.stage, sort_stage::done) << "round " << round;
            ASSERT_EQ(result.output, expected) << "round " << round << ", runs of " << shape.run_size << "\n" << text;
            EXPECT_TRUE(runs.runs.empty()) << "runs left behind";
        }
    }
}

TEST(TreeSort, KeepsHundredsOfTotalsLinesInTheOrderDirWroteThem) {
    // 4DOS's DIR /S of a top with a hundred folders: three lines of totals
    // behind each, 303 in all, the top's last.
    std::string text = " Directory of  c:\\work\\*.*\r\n         0 bytes in 0 files and 100 dirs\r\n";
    std::string totals;
    for (int i = 99; i >= 0; --i) {
        const std::string folder = "c:\\work\\f" + std::to_string(100 + i);
        text += " Directory of  " + folder + "\\*.*\r\n.            <DIR>      12-26-26   0:34 \r\n";
        totals += "    Total for:  " + folder + "\\*.*\r\n   " + std::to_string(i) + " bytes in 0 files and 1 dirs\r\n\r\n";
    }
    totals += "    Total for:  c:\\work\\*.*\r\n   4,950 bytes in 0 files and 200 dirs\r\n";
    memory_runs runs;
    sort_run result = sort_tree(text + totals, runs, 1 << 20, 2);
    ASSERT_EQ(result.outcome.stage, sort_stage::done);
    EXPECT_TRUE(result.output.ends_with(totals));
    EXPECT_EQ(result.output, reference_tree_sort(text + totals));
}

TEST(TreeSort, KeepsTheFrontSortedAndAPlainListingWhole) {
    struct tree_case {
        std::string text;
        std::string sorted;
    };
    const tree_case cases[] = {
        {"", ""},
        // No header: sorted as any lines are.
        {"B\r\nA\r\n", "A\r\nB\r\n"},
        // A CR that ends a line's characters stays the line's.
        {"Directory of C:\\W\r\nB\r\r\nA\r\n", "Directory of C:\\W\r\nA\r\nB\r\r\n"},
        {"Z\r\n Directory of C:\\W\r\n\x01\r\n\r\nY\r\n", "Z\r\n Directory of C:\\W\r\n\r\n\x01\r\nY\r\n"},
        // A folder not below the top, ordered by its whole path ("B:", "X"
        // in front of "S").
        {"Directory of C:\\W\r\nA\r\nDirectory of C:\\W\\S\r\nC\r\nDirectory of B:\\X\r\nB\r\n",
         "Directory of C:\\W\r\nA\r\nDirectory of B:\\X\r\nB\r\nDirectory of C:\\W\\S\r\nC\r\n"},
        // The longest line it takes.
        {"Directory of C:\\W\r\n" + std::string(longest_tree_line, 'L') + "\r\n",
         "Directory of C:\\W\r\n" + std::string(longest_tree_line, 'L') + "\r\n"},
    };
    for (const tree_case& c : cases) {
        memory_runs runs;
        sort_run result = sort_tree(c.text, runs, 256, 2);
        EXPECT_EQ(result.outcome.stage, sort_stage::done);
        EXPECT_EQ(result.output, c.sorted) << testing::PrintToString(c.text);
    }
    memory_runs runs;
    sort_run result = sort_tree("Directory of C:\\W\r\n" + std::string(longest_tree_line + 1, 'L') + "\r\n", runs, 256, 2);
    EXPECT_EQ(result.outcome.stage, sort_stage::reading_input);
    EXPECT_EQ(result.outcome.error, tree_line_too_long);
    EXPECT_TRUE(runs.runs.empty());
}
