// The host layer on a POSIX system, with POSIX.1 calls only.

#include "host.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

host_error host_open_for_reading(const char* path, host_file& file) {
    int fd;
    do
        fd = open(path, O_RDONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    struct stat st;
    if (fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        close(fd);
        return ENOENT;
    }
    file = fd;
    return 0;
}

host_error host_read(host_file file, char* into, std::size_t room, std::size_t& got) {
    ssize_t n;
    do
        n = read(file, into, room);
    while (n < 0 && errno == EINTR);
    if (n < 0)
        return errno;
    got = static_cast<std::size_t>(n);
    return 0;
}

host_error host_write(host_file file, const char* data, std::size_t size) {
    // A pipe may take part of a write (a process stopped and continued while
    // it waits, say): the rest follows.
    while (size > 0) {
        ssize_t n = write(file, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

bool host_is_terminal(host_file file) {
    return isatty(file) == 1;
}

namespace {

// The words that every host gives for these, whatever its C library says.
// A path through a file is one that does not exist, as DOS sees it.
struct error_words {
    int error;
    std::string_view text;
};
constexpr error_words fixed_words[] = {
    {ENOENT, "No such file or directory"},
    {ENOTDIR, "No such file or directory"},
    {EACCES, "Permission denied"},
    {EMFILE, "Too many open files"},
    {ENOSPC, "No space left on device"},
};

} // namespace

std::string_view host_error_text(host_error error) {
    for (const error_words& words : fixed_words)
        if (words.error == error)
            return words.text;
    const char* text = std::strerror(error);
    return text ? text : "Unknown error";
}
