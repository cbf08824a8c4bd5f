// Stand-ins for the system's open, preloaded into lsort by its program
// test (LD_PRELOAD), for what no real directory shows at will.  Each acts
// only where its variable is set:
//   LSORT_SHIM_WAIT_AT=N, LSORT_SHIM_MARK=PATH  the Nth exclusive creation
//       of a temporary file (LS*.TMP) makes the file, writes its path into
//       PATH, and waits a second before it returns: a wide window between
//       the file's making and the return of the call that makes it.
//   LSORT_SHIM_TAKEN=1  every temporary file's name is taken (EEXIST).
//   LSORT_SHIM_FULL=PATH  a file opened for writing at PATH is the full
//       device, /dev/full, in its place.

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

using open_call = int (*)(const char*, int, ...);

bool is_temporary(const char* path) {
    const char* name = std::strrchr(path, '/');
    name = name ? name + 1 : path;
    return std::strlen(name) == 12 && std::strncmp(name, "LS", 2) == 0 && std::strcmp(name + 8, ".TMP") == 0;
}

int exclusive_creations = 0;

int shim_open(open_call real, const char* path, int flags, mode_t mode) {
    const bool exclusive = (flags & (O_CREAT | O_EXCL)) == (O_CREAT | O_EXCL);
    if (exclusive && is_temporary(path)) {
        if (std::getenv("LSORT_SHIM_TAKEN")) {
            errno = EEXIST;
            return -1;
        }
        const char* wait_at = std::getenv("LSORT_SHIM_WAIT_AT");
        const char* mark = std::getenv("LSORT_SHIM_MARK");
        if (wait_at && mark && ++exclusive_creations == std::atoi(wait_at)) {
            int fd = real(path, flags, mode);
            int marked = real(mark, O_WRONLY | O_CREAT | O_TRUNC, 0600);
            write(marked, path, std::strlen(path));
            close(marked);
            timespec second{1, 0};
            while (nanosleep(&second, &second) != 0 && errno == EINTR) {
            }
            return fd;
        }
    }
    const char* full = std::getenv("LSORT_SHIM_FULL");
    if (full && (flags & O_ACCMODE) != O_RDONLY && std::strcmp(path, full) == 0)
        return real("/dev/full", O_WRONLY, 0);
    return real(path, flags, mode);
}

} // namespace

extern "C" int open(const char* path, int flags, ...) {
    static auto real = reinterpret_cast<open_call>(dlsym(RTLD_NEXT, "open"));
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
    va_end(arguments);
    return shim_open(real, path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    static auto real = reinterpret_cast<open_call>(dlsym(RTLD_NEXT, "open64"));
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = (flags & O_CREAT) != 0 ? static_cast<mode_t>(va_arg(arguments, int)) : 0;
    va_end(arguments);
    return shim_open(real, path, flags, mode);
}
