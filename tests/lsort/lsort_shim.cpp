// Stand-ins for the system's open and openat, preloaded into lsort by its
// program test (LD_PRELOAD), for what no real directory shows at will.  A
// path given to openat is taken whole, its folder's path in front.  Each
// acts only where its variable is set:
//   LSORT_SHIM_WAIT_AT=N, LSORT_SHIM_MARK=PATH  the Nth exclusive creation
//       of a temporary file (LS*.TMP) makes the file, writes its path into
//       PATH, and waits a second before it returns: a wide window between
//       the file's making and the return of the call that makes it.
//   LSORT_SHIM_TAKEN=all  every temporary file's name is taken (EEXIST);
//   LSORT_SHIM_TAKEN=N  the first N tried are.
//   LSORT_SHIM_FULL=PATH  every write into the file at PATH fails as on a
//       full disk (ENOSPC).
//   LSORT_SHIM_NO_ATTRIBUTES=1  no extended attribute can be set
//       (fsetxattr fails with EPERM).
//   LSORT_SHIM_SLOW=PATH, LSORT_SHIM_MARK=MARK  every write into the file
//       at PATH waits a tenth of a second first; the first makes MARK.

#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dlfcn.h>
#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

using open_call = int (*)(const char*, int, ...);
using openat_call = int (*)(int, const char*, int, ...);

// The real call, on the path as it was given.
struct real_open {
    open_call open = nullptr;
    openat_call openat = nullptr;
    int folder = AT_FDCWD;
    const char* given = nullptr;
    int operator()(int flags, mode_t mode) const {
        return open ? open(given, flags, mode) : openat(folder, given, flags, mode);
    }
};

bool is_temporary(const char* path) {
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    return std::strlen(name) == 12 && std::strncmp(name, "LS", 2) == 0 && std::strcmp(name + 8, ".TMP") == 0;
}

int exclusive_creations = 0;
int names_tried = 0;

int shim_open(const real_open& real, const char* path, int flags, mode_t mode) {
    static auto plain_open = reinterpret_cast<open_call>(dlsym(RTLD_NEXT, "open"));
    const bool exclusive = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
    if (exclusive && is_temporary(path)) {
        const char* taken = std::getenv("LSORT_SHIM_TAKEN");
        if (taken && (std::strcmp(taken, "all") == 0 || ++names_tried <= std::atoi(taken))) {
            errno = EEXIST;
            return -1;
        }
        const char* wait_at = std::getenv("LSORT_SHIM_WAIT_AT");
        const char* mark = std::getenv("LSORT_SHIM_MARK");
        if (wait_at && mark && ++exclusive_creations == std::atoi(wait_at)) {
            int fd = real(flags, mode);
            int marked = plain_open(mark, O_WRONLY | O_CREAT | O_TRUNC, 0600);
            write(marked, path, std::strlen(path));
            close(marked);
            timespec second{1, 0};
            while (nanosleep(&second, &second) != 0 && errno == EINTR) {
            }
            return fd;
        }
    }
    return real(flags, mode);
}

} // namespace

extern "C" int open(const char* path, int flags, ...) {
    static auto real = reinterpret_cast<open_call>(dlsym(RTLD_NEXT, "open"));
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
    va_end(arguments);
    return shim_open({real, nullptr, AT_FDCWD, path}, path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    static auto real = reinterpret_cast<open_call>(dlsym(RTLD_NEXT, "open64"));
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
    va_end(arguments);
    return shim_open({real, nullptr, AT_FDCWD, path}, path, flags, mode);
}

namespace {

int shim_openat(openat_call real, int folder, const char* name, int flags, mode_t mode) {
    char whole[8192];
    if (folder == AT_FDCWD || name[0] == '/') {
        std::snprintf(whole, sizeof whole, "%s", name);
    } else {
        char link[64];
        std::snprintf(link, sizeof link, "/proc/self/fd/%d", folder);
        ssize_t length = readlink(link, whole, sizeof whole - 1);
        whole[length < 0 ? 0 : length] = '\0';
        std::snprintf(whole + std::strlen(whole), sizeof whole - std::strlen(whole), "/%s", name);
    }
    return shim_open({nullptr, real, folder, name}, whole, flags, mode);
}

} // namespace

extern "C" int openat(int folder, const char* name, int flags, ...) {
    static auto real = reinterpret_cast<openat_call>(dlsym(RTLD_NEXT, "openat"));
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
    va_end(arguments);
    return shim_openat(real, folder, name, flags, mode);
}

extern "C" int openat64(int folder, const char* name, int flags, ...) {
    static auto real = reinterpret_cast<openat_call>(dlsym(RTLD_NEXT, "openat64"));
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
    va_end(arguments);
    return shim_openat(real, folder, name, flags, mode);
}

namespace {

// Whether fd is open on the file at the path in variable.
bool open_on(int fd, const char* variable) {
    const char* path = std::getenv(variable);
    if (!path)
        return false;
    char link[64];
    char whole[8192];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t length = readlink(link, whole, sizeof whole - 1);
    whole[length < 0 ? 0 : length] = '\0';
    return std::strcmp(whole, path) == 0;
}

// Whether a write into fd fails, after the wait it asks for.
bool fails(int fd) {
    static bool marked = false;
    if (open_on(fd, "LSORT_SHIM_SLOW")) {
        if (!marked) {
            static auto plain_open = reinterpret_cast<open_call>(dlsym(RTLD_NEXT, "open"));
            close(plain_open(std::getenv("LSORT_SHIM_MARK"), O_WRONLY | O_CREAT | O_TRUNC, 0600));
            marked = true;
        }
        timespec tenth{0, 100 * 1000 * 1000};
        while (nanosleep(&tenth, &tenth) != 0 && errno == EINTR) {
        }
    }
    return open_on(fd, "LSORT_SHIM_FULL");
}

using pwrite_call = ssize_t (*)(int, const void*, size_t, off_t);

} // namespace

namespace {

ssize_t write_at(const char* call, int fd, const void* data, size_t size, off_t offset) {
    auto real = reinterpret_cast<pwrite_call>(dlsym(RTLD_NEXT, call));
    if (fails(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return real(fd, data, size, offset);
}

} // namespace

extern "C" ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    return write_at("pwrite", fd, data, size, offset);
}

extern "C" ssize_t pwrite64(int fd, const void* data, size_t size, off_t offset) {
    return write_at("pwrite64", fd, data, size, offset);
}

extern "C" int fsetxattr(int fd, const char* name, const void* value, size_t size, int flags) {
    using fsetxattr_call = int (*)(int, const char*, const void*, size_t, int);
    static auto real = reinterpret_cast<fsetxattr_call>(dlsym(RTLD_NEXT, "fsetxattr"));
    if (std::getenv("LSORT_SHIM_NO_ATTRIBUTES")) {
        errno = EPERM;
        return -1;
    }
    return real(fd, name, value, size, flags);
}
