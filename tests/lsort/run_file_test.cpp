// lsort's run file: runs made, written, read back and removed in the order
// a sort might, each read back as written, in a file that has no name and
// reuses the room of the runs removed.

#include "run_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>

#include <sys/stat.h>

namespace {

run_file runs{};

TEST(RunFile, KeepsEachRunApartAndReusesTheRoomOfRemovedOnes) {
    char pattern[] = "/tmp/lsort-run-file-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string folder = std::string(pattern) + "/";
    const run_store store = run_store_on(runs, folder.c_str());
    std::mt19937 random(1994);
    std::map<unsigned, std::string> kept;
    std::size_t written = 0;
    for (int step = 0; step < 3000; ++step) {
        if (kept.size() < max_runs_kept && (kept.empty() || random() % 2 == 0)) {
            std::string bytes(random() % 5000 + 1, static_cast<char>('a' + step % 26));
            bytes[0] = static_cast<char>(step);
            unsigned id;
            byte_sink sink;
            // Given more room than it takes, as a merge of fewer runs is.
            ASSERT_EQ(store.create(store.state, bytes.size() + random() % 100, id, sink), 0);
            ASSERT_EQ(kept.count(id), 0u) << "an id given twice";
            std::size_t half = bytes.size() / 2;
            ASSERT_EQ(sink.write(sink.state, bytes.data(), half), 0);
            ASSERT_EQ(sink.write(sink.state, bytes.data() + half, bytes.size() - half), 0);
            ASSERT_EQ(store.close(store.state, id), 0);
            kept[id] = bytes;
            written += bytes.size();
        } else {
            auto run = std::next(kept.begin(), static_cast<long>(random() % kept.size()));
            byte_source source;
            ASSERT_EQ(store.open(store.state, run->first, source), 0);
            std::string read;
            char block[700];
            for (std::size_t got = 1; got > 0;) {
                ASSERT_EQ(source.read(source.state, block, sizeof block, got), 0);
                read.append(block, got);
            }
            ASSERT_EQ(read, run->second) << "run " << run->first;
            store.remove(store.state, run->first);
            kept.erase(run);
        }
    }
    struct stat st;
    ASSERT_EQ(fstat(runs.file.file, &st), 0);
    EXPECT_LT(static_cast<std::size_t>(st.st_size), written / 10) << "the room of removed runs is not reused";
    EXPECT_TRUE(std::filesystem::is_empty(pattern)) << "the run file has a name";
    remove_temporary(runs.file);
    std::filesystem::remove_all(pattern);
}

} // namespace
