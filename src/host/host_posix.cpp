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
#if defined(__has_include)
#if __has_include(<sys/file.h>)
#include <sys/file.h>
#endif
#if __has_include(<sys/random.h>)
#include <sys/random.h>
#define GORBELAT_HAS_GETRANDOM 1
#endif
#endif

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

namespace {

// Writes all size bytes into file: where offset is given, from there on
// (the file's own place left as it is), else where the file stands.  A pipe
// may take part of a write (a process stopped and continued while it waits,
// say): the rest follows.
host_error write_all(host_file file, const char* data, std::size_t size, const std::uint64_t* offset) {
    std::uint64_t at = offset ? *offset : 0;
    while (size > 0) {
        ssize_t n = offset ? pwrite(file, data, size, static_cast<off_t>(at)) : write(file, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return ENOSPC;
        data += n;
        at += static_cast<std::uint64_t>(n);
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

} // namespace

host_error host_write(host_file file, const char* data, std::size_t size) {
    return write_all(file, data, size, nullptr);
}

bool host_is_terminal(host_file file) {
    return isatty(file) == 1;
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

std::size_t host_temporary_directory(char* into, std::size_t size) {
    const char* value = std::getenv("TMPDIR");
    std::size_t length = value ? std::strlen(value) : 0;
    if (length >= size)
        length = size - 1;
    std::memcpy(into, value ? value : "", length);
    into[length] = '\0';
    return length;
}

bool host_may_mean_full_directory(host_error) {
    return false;   // a full file system is ENOSPC, as it says
}

namespace {

void (*interruption_cleanup)(void*);
void* interruption_state;

// Every signal whose default ends the program without a core file, and
// those that stop it with one where a user sends them (QUIT) or a limit does
// (XCPU, XFSZ).
constexpr int interruptions[] = {SIGHUP,  SIGINT,    SIGQUIT, SIGPIPE, SIGTERM, SIGXCPU, SIGXFSZ,
                                 SIGALRM, SIGVTALRM, SIGPROF, SIGUSR1, SIGUSR2,
#if defined(SIGIO)
                                 SIGIO,
#elif defined(SIGPOLL)
                                 SIGPOLL,
#endif
};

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

// ---- lsort's files ----

namespace {

// Whether error, from a call that may be cut short by a signal, asks for the
// call again.
int retried(int result) {
    return result < 0 && errno == EINTR;
}

} // namespace

host_error host_open_folder(const char* path, host_folder& folder) {
    int fd;
    do
        fd = open(path[0] == '\0' ? "." : path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    while (retried(fd));
    if (fd < 0)
        return errno;
    folder = fd;
    return 0;
}

void host_close_folder(host_folder folder) {
    close(folder);
}

host_error host_create_in(host_folder folder, const char* name, bool owner_only, host_file& file) {
    int fd;
    do
        fd = openat(folder, name, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, owner_only ? 0600 : 0666);
    while (retried(fd));
    if (fd < 0)
        return errno;
    file = fd;
    return 0;
}

host_error host_remove_in(host_folder folder, const char* name) {
    return unlinkat(folder, name, 0) == 0 ? 0 : errno;
}

host_error host_rename_in(host_folder folder, const char* from, const char* to) {
    return renameat(folder, from, folder, to) == 0 ? 0 : errno;
}

host_error host_read_at(host_file file, std::uint64_t offset, char* into, std::size_t room, std::size_t& got) {
    ssize_t n;
    do
        n = pread(file, into, room, static_cast<off_t>(offset));
    while (retried(static_cast<int>(n)));
    if (n < 0)
        return errno;
    got = static_cast<std::size_t>(n);
    return 0;
}

host_error host_write_at(host_file file, std::uint64_t offset, const char* data, std::size_t size) {
    return write_all(file, data, size, &offset);
}

host_error host_truncate(host_file file, std::uint64_t size) {
    int result;
    do
        result = ftruncate(file, static_cast<off_t>(size));
    while (retried(result));
    return result == 0 ? 0 : errno;
}

std::uint32_t host_unforeseen_number() {
    std::uint32_t number = 0;
#if defined(GORBELAT_HAS_GETRANDOM)
    // No descriptor needed, where every one may be taken.
    bool read_whole = getrandom(&number, sizeof number, 0) == static_cast<ssize_t>(sizeof number);
#else
    // Read anew each time, so that the descriptor lives no longer than the
    // call: a name is made only a few times in a run.
    int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    bool read_whole = fd >= 0 && read(fd, &number, sizeof number) == static_cast<ssize_t>(sizeof number);
    if (fd >= 0)
        close(fd);
#endif
    if (!read_whole) {
        // No such device: then a number from the process and the clock,
        // which O_EXCL still keeps from any file made ahead.
        static std::uint32_t count = 0;
        number = static_cast<std::uint32_t>(getpid()) * 4096u + static_cast<std::uint32_t>(std::time(nullptr)) +
                 count++ * 2654435761u;
    }
    return number;
}

namespace {

// Links followed, at most, as the system follows them.
constexpr int most_links = 40;

std::size_t text_length(const char* text) {
    return std::strlen(text);
}

// Puts the folder part of path (up to its last '/', kept) and its name apart
// into out; false where a part does not fit.
bool split_path(const char* path, host_outfile& out) {
    const char* slash = std::strrchr(path, '/');
    std::size_t folder_length = slash ? static_cast<std::size_t>(slash - path) + 1 : 0;
    std::size_t name_length = text_length(path) - folder_length;
    if (folder_length >= sizeof out.folder_path || name_length >= sizeof out.name)
        return false;
    std::memcpy(out.folder_path, path, folder_length);
    out.folder_path[folder_length] = '\0';
    std::memcpy(out.name, path + folder_length, name_length + 1);
    return true;
}

// Whether Linux's rule for links in sticky folders that all may write
// refuses to follow the link at name in folder, with facts link.
bool refused_link(int folder, const struct stat& link) {
    struct stat place;
    if (fstat(folder, &place) != 0)
        return true;
    const bool open_to_all = (place.st_mode & S_ISVTX) != 0 && (place.st_mode & S_IWOTH) != 0;
    return open_to_all && link.st_uid != geteuid() && link.st_uid != place.st_uid;
}

// Follows path's links into out's folder and name: the folder opened, the
// name one that no link is at.
host_error find_outfile(const char* path, host_outfile& out) {
    char at[host_path_size];
    if (text_length(path) >= sizeof at)
        return ENAMETOOLONG;
    std::memcpy(at, path, text_length(path) + 1);
    for (int followed = 0;; ++followed) {
        if (!split_path(at, out))
            return ENAMETOOLONG;
        if (out.name[0] == '\0')
            return host_permission_denied;   // a folder
        if (host_error error = host_open_folder(out.folder_path, out.folder))
            return error;
        struct stat st;
        if (fstatat(out.folder, out.name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                return errno;
            out.kind = host_path_kind::missing;
            return 0;
        }
        if (!S_ISLNK(st.st_mode)) {
            out.kind = S_ISREG(st.st_mode)   ? host_path_kind::regular
                       : S_ISDIR(st.st_mode) ? host_path_kind::directory
                                             : host_path_kind::device;
            return 0;
        }
        if (followed == most_links)
            return ELOOP;
        if (refused_link(out.folder, st))
            return host_permission_denied;
        // A link to what is no regular file (the system's own links for
        // an open descriptor among them: /dev/stdout on a pipe names no
        // path) is a device, opened through the link.
        struct stat named;
        if (fstatat(out.folder, out.name, &named, 0) == 0 && !S_ISREG(named.st_mode) && !S_ISDIR(named.st_mode)) {
            out.kind = host_path_kind::device;
            return 0;
        }
        char target[host_path_size];
        ssize_t length = readlinkat(out.folder, out.name, target, sizeof target);
        if (length < 0)
            return errno;
        if (static_cast<std::size_t>(length) >= sizeof target)
            return ENAMETOOLONG;
        target[length] = '\0';
        // A relative link is read from the folder it is in.
        std::size_t folder_length = target[0] == '/' ? 0 : text_length(out.folder_path);
        if (folder_length + static_cast<std::size_t>(length) >= sizeof at)
            return ENAMETOOLONG;
        std::memcpy(at, out.folder_path, folder_length);
        std::memcpy(at + folder_length, target, static_cast<std::size_t>(length) + 1);
        host_close_folder(out.folder);
        out.folder = -1;
    }
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool is_standard_output(const struct stat& st) {
    struct stat output;
    return fstat(host_standard_output, &output) == 0 && same_file(output, st);
}

void lock(int fd) {
#if defined(LOCK_EX)
    // Held by the open file, which no other descriptor's close releases
    // (one on the input, the same file, among them), as fcntl's would be.
    while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
    }
#else
    struct flock whole{};
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    while (fcntl(fd, F_SETLKW, &whole) != 0 && errno == EINTR) {
    }
#endif
}

// Opens the regular file at out's name for writing and locks it.  Sets
// moved where, once it is locked, the name names another file: another
// lsort has put its own in place, and the caller looks again.
host_error open_regular(host_outfile& out, bool& moved) {
    int fd;
    do
        fd = openat(out.folder, out.name, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC);
    while (retried(fd));
    if (fd < 0)
        return errno == ELOOP ? host_file_changed : errno;
    struct stat st;
    if (fstat(fd, &st) != 0) {
        host_error error = errno;
        close(fd);
        return error;
    }
    if (!S_ISREG(st.st_mode)) {
        close(fd);
        return host_file_changed;
    }
    // Write bits count, not only the open: the superuser may write
    // anything, yet a file no one may write is meant to stay as it is.
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        close(fd);
        return host_permission_denied;
    }
    out.file = fd;
    out.standard_output = is_standard_output(st);
    if (out.standard_output)
        return 0;
    lock(fd);
    struct stat now;
    moved = fstatat(out.folder, out.name, &now, AT_SYMLINK_NOFOLLOW) != 0 || !same_file(now, st);
    if (fstat(fd, &st) != 0)
        return errno;
    out.more_names = st.st_nlink > 1;
    out.device = static_cast<std::uint64_t>(st.st_dev);
    out.inode = static_cast<std::uint64_t>(st.st_ino);
    out.owner = static_cast<std::uint32_t>(st.st_uid);
    out.group = static_cast<std::uint32_t>(st.st_gid);
    out.mode = static_cast<std::uint32_t>(st.st_mode & 07777);
    return 0;
}

} // namespace

host_error host_take_outfile(const char* path, host_outfile& out) {
    // Another lsort that replaces the file while this one waits for its
    // lock moves it away; each such turn is another's whole sort.
    constexpr int most_turns = 1000;
    for (int turn = 0; turn < most_turns; ++turn) {
        out = {};
        out.file = -1;
        out.folder = -1;
        if (host_error error = find_outfile(path, out))
            return error;
        if (out.kind == host_path_kind::directory)
            return host_permission_denied;
        if (out.kind == host_path_kind::missing)
            return 0;
        if (out.kind == host_path_kind::device) {
            // As a shell's redirection opens it, waiting for a reader.
            int fd;
            do
                fd = openat(out.folder, out.name, O_WRONLY | O_CLOEXEC);
            while (retried(fd));
            if (fd < 0)
                return errno;
            struct stat st;
            out.file = fd;
            out.standard_output = fstat(fd, &st) == 0 && is_standard_output(st);
            return 0;
        }
        bool moved = false;
        if (host_error error = open_regular(out, moved))
            return error;
        if (!moved)
            return 0;
        host_release_outfile(out);
    }
    return host_file_changed;
}

void host_release_outfile(host_outfile& out) {
    if (out.file >= 0)
        close(out.file);
    if (out.folder >= 0)
        close(out.folder);
    out.file = -1;
    out.folder = -1;
}

host_error host_give_owner(const host_outfile& old, host_file new_file, bool& kept) {
    // Only the superuser may give a file away; a user may give it a group
    // of their own.
    if (fchown(new_file, old.owner, old.group) != 0)
        fchown(new_file, static_cast<uid_t>(-1), old.group);
    struct stat made;
    if (fstat(new_file, &made) != 0)
        return errno;
    kept = made.st_uid == old.owner && made.st_gid == old.group;
    return 0;
}

host_error host_give_attributes(const host_outfile& old, host_file new_file) {
    if (host_error error = host_copy_attributes(old.file, new_file))
        return error;
    return host_give_mode(old, new_file);
}

host_error host_give_mode(const host_outfile& old, host_file new_file) {
    struct stat made;
    if (fstat(new_file, &made) != 0)
        return errno;
    // Set after the owner, as a change of owner clears the set-ID bits;
    // as cp -p keeps them: none of the three where the owner is not kept,
    // set-group-ID only with the group.  Set after the access control
    // list, whose mask the group's bits then are.
    auto mode = static_cast<mode_t>(old.mode);
    if (made.st_uid != old.owner)
        mode &= ~static_cast<mode_t>(S_ISUID | S_ISGID | S_ISVTX);
    else if (made.st_gid != old.group)
        mode &= ~static_cast<mode_t>(S_ISGID);
    return fchmod(new_file, mode) == 0 ? 0 : errno;
}

host_error host_still_names(host_folder folder, const char* name, host_file file) {
    struct stat there;
    if (fstatat(folder, name, &there, AT_SYMLINK_NOFOLLOW) != 0)
        return file < 0 && errno == ENOENT ? 0 : errno == ENOENT ? host_file_changed : errno;
    struct stat st;
    if (file < 0)
        return host_file_changed;
    if (fstat(file, &st) != 0)
        return errno;
    return same_file(there, st) ? 0 : host_file_changed;
}

bool host_file_name_upper_case(std::array<unsigned char, 128>&) {
    return false;
}
