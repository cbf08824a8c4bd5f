// The POSIX host: what it says of errors, and writes that arrive whole.

#include "host.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <string>

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

TEST(HostErrors, OpenErrorsHaveTheSameWordsOnEveryHost) {
    EXPECT_EQ(host_error_text(ENOENT), "No such file or directory");
    // DOS finds no such path either.
    EXPECT_EQ(host_error_text(ENOTDIR), "No such file or directory");
    EXPECT_EQ(host_error_text(EACCES), "Permission denied");
    EXPECT_EQ(host_error_text(EMFILE), "Too many open files");
    EXPECT_EQ(host_error_text(ENOSPC), "No space left on device");
    EXPECT_EQ(host_error_text(123456), "Unknown error 123456");
}

TEST(HostErrors, NoFreeHandleIsTooManyOpenFiles) {
    rlimit before{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    // Only the soft limit drops to 0, which leaves no descriptor to hand out; an unprivileged
    // process could not raise a lowered hard limit again.
    rlimit none{0, before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &none), 0);
    host_file file = -1;
    host_error error = host_open_for_reading("/dev/null", file);
    setrlimit(RLIMIT_NOFILE, &before);
    EXPECT_EQ(error, EMFILE);
}

TEST(HostWrite, APipeThatTakesPartOfAWriteGetsTheRestAfterIt) {
    // A write blocked on a full pipe returns what it has written so far when
    // a signal reaches the writer.
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    std::string data(200000, '\0');
    // The letters repeat every 23 bytes and 4096 % 23 is 2, so a 4096-byte block lost or sent
    // twice shifts the letters after it.
    for (std::size_t i = 0; i < data.size(); ++i)
        data[i] = static_cast<char>('A' + i % 23);
    pid_t writer = fork();
    if (writer == 0) {
        close(ends[0]);
        struct sigaction on_signal {};
        // SIGUSR1 needs a handler, even an empty one: by default it would end the writer, and
        // ignored it would not interrupt the write.
        on_signal.sa_handler = [](int) {};
        sigaction(SIGUSR1, &on_signal, nullptr);
        _exit(host_write(ends[1], data.data(), data.size()) == 0 ? 0 : 1);
    }
    // With a writing end still open here, the read loop below would never meet the end of the
    // data.
    close(ends[1]);
    int capacity = fcntl(ends[0], F_GETPIPE_SZ);
    // Once the pipe is full, the writer has its handler in place and part of its data written, so
    // the signal cannot come too early.
    for (int queued = 0; queued < capacity;)
        ioctl(ends[0], FIONREAD, &queued);
    kill(writer, SIGUSR1);
    std::string arrived;
    char block[4096];
    for (ssize_t n; (n = read(ends[0], block, sizeof block)) > 0;)
        arrived.append(block, static_cast<std::size_t>(n));
    close(ends[0]);
    int status = 0;
    waitpid(writer, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(arrived, data);
}
