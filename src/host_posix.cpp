// The host layer on a POSIX system, with POSIX.1 calls only.

#include "host.h"

#include <cerrno>
#include <cstdlib>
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

void host_exit(int status) {
    std::exit(status);
}

std::string_view host_error_text(host_error error) {
    // Fixed for these, so that every C library gives the same words.
    switch (error) {
    case ENOENT: return "No such file or directory";
    case EACCES: return "Permission denied";
    case EMFILE: return "Too many open files";
    }
    const char* text = std::strerror(error);
    return text ? text : "Unknown error";
}
