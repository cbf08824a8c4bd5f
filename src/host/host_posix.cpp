// The host layer on a POSIX system, with POSIX.1 calls only.

#include "host.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif

void host_open_standard_files() {
    for (int fd = 0; fd <= 2; ++fd)
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF)
            open("/dev/null", O_RDWR);   // the lowest free number: fd
}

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

host_error host_create_new(const char* path, bool owner_only, host_file& file) {
    int fd;
    do
        fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, owner_only ? 0600 : 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    file = fd;
    return 0;
}

host_error host_open_for_writing(const char* path, host_file& file) {
    int fd;
    do
        fd = open(path, O_WRONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    file = fd;
    return 0;
}

host_error host_open_for_rewriting(const char* path, host_file& file) {
    int fd;
    do
        fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return errno;
    file = fd;
    return 0;
}

host_error host_close(host_file file) {
    // Not tried again after EINTR: the descriptor is gone either way.
    return close(file) == 0 ? 0 : errno;
}

host_error host_rename(const char* from, const char* to) {
    return std::rename(from, to) == 0 ? 0 : errno;
}

host_error host_remove(const char* path) {
    return unlink(path) == 0 ? 0 : errno;
}

host_error host_look_at(const char* path, host_path_facts& facts) {
    struct stat st;
    facts = {host_path_kind::missing, false, false, false};
    if (stat(path, &st) != 0) {
        if (errno != ENOENT)
            return errno;
        if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode))
            facts.kind = host_path_kind::dangling_link;
        return 0;
    }
    struct stat output;
    facts.standard_output =
        fstat(host_standard_output, &output) == 0 && output.st_dev == st.st_dev && output.st_ino == st.st_ino;
    if (S_ISREG(st.st_mode)) {
        facts.kind = host_path_kind::regular;
        // Write bits count, not only access(): the superuser may write
        // anything, yet a file no one may write is meant to stay as it is.
        facts.read_only = (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || access(path, W_OK) != 0;
        facts.more_names = st.st_nlink > 1;
    } else {
        facts.kind = S_ISDIR(st.st_mode) ? host_path_kind::directory : host_path_kind::device;
    }
    return 0;
}

host_error host_keep_permissions(const char* old_path, host_file new_file) {
    struct stat old_file;
    if (stat(old_path, &old_file) != 0)
        return errno;
    // Only the superuser may give a file away; a user may give it a group
    // of their own.  Failing both, the file stays the user's.
    if (fchown(new_file, old_file.st_uid, old_file.st_gid) != 0)
        fchown(new_file, static_cast<uid_t>(-1), old_file.st_gid);
    struct stat made;
    if (fstat(new_file, &made) != 0)
        return errno;
    // Set after the owner, as a change of owner clears the set-ID bits;
    // each kept only with what it gives its power to, as cp -p does.
    mode_t mode = old_file.st_mode & 07777;
    if (made.st_uid != old_file.st_uid)
        mode &= ~static_cast<mode_t>(S_ISUID);
    if (made.st_gid != old_file.st_gid)
        mode &= ~static_cast<mode_t>(S_ISGID);
    return fchmod(new_file, mode) == 0 ? 0 : errno;
}

bool host_follow_links(const char* path, char* into) {
    static_assert(host_path_size >= PATH_MAX, "realpath writes up to PATH_MAX bytes");
    return realpath(path, into) != nullptr;
}

std::size_t host_temporary_directory(char* into, std::size_t size) {
    const char* value = std::getenv("TMPDIR");
    std::size_t length = value ? std::strlen(value) : 0;
    if (length >= size)
        length = size - 1;
    std::memcpy(into, value ? value : "", length);
    into[length] = '\0';
    return length;
}

std::uint32_t host_process_number() {
    // Process IDs a step apart start 4096 numbers apart.
    return static_cast<std::uint32_t>(getpid()) * 4096u + static_cast<std::uint32_t>(std::time(nullptr));
}

bool host_may_mean_full_directory(host_error) {
    return false;   // a full file system is ENOSPC, as it says
}

namespace {

void (*interruption_cleanup)(void*);
void* interruption_state;

constexpr int interruptions[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGXCPU, SIGXFSZ};

sigset_t interruption_set() {
    sigset_t set;
    sigemptyset(&set);
    for (int signal_number : interruptions)
        sigaddset(&set, signal_number);
    return set;
}

extern "C" void on_interruption(int signal_number) {
    interruption_cleanup(interruption_state);
    // Ended by the signal itself, as the shell expects; it is blocked
    // until the handler returns.
    signal(signal_number, SIG_DFL);
    raise(signal_number);
}

} // namespace

void host_on_interruption(void (*cleanup)(void* state), void* state) {
    interruption_cleanup = cleanup;
    interruption_state = state;
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = on_interruption;
    // One cleanup at a time.
    action.sa_mask = interruption_set();
    for (int signal_number : interruptions) {
        struct sigaction before;
        // A signal ignored when the program started (nohup) stays ignored.
        if (sigaction(signal_number, nullptr, &before) == 0 && before.sa_handler != SIG_IGN)
            sigaction(signal_number, &action, nullptr);
    }
}

void host_hold_interruptions() {
    sigset_t set = interruption_set();
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

void host_release_interruptions() {
    sigset_t set = interruption_set();
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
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

bool host_file_name_upper_case(std::array<unsigned char, 128>&) {
    return false;
}
