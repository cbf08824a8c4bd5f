// The host layer's extended attributes (access control lists among them),
// with Linux's calls beside POSIX.1's: built where the host has them.

#include "host.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <string_view>

#include <sys/xattr.h>

namespace {

// The most a name list and a value may hold on Linux.
std::array<char, 65536> names;
std::array<char, 65536> new_names;
std::array<char, 65536> value;
std::array<char, 65536> new_value;

// The names of file's attributes, each NUL-ended, in list: their bytes.
host_error list_of(host_file file, std::array<char, 65536>& list, std::size_t& size) {
    ssize_t got = flistxattr(file, list.data(), list.size());
    if (got < 0) {
        size = 0;
        // A file system that keeps none has none.
        return errno == ENOTSUP ? 0 : errno;
    }
    size = static_cast<std::size_t>(got);
    return 0;
}

bool listed(const std::array<char, 65536>& list, std::size_t size, const char* name) {
    for (std::size_t at = 0; at < size; at += std::strlen(list.data() + at) + 1)
        if (std::strcmp(list.data() + at, name) == 0)
            return true;
    return false;
}

// The security labels that the system gives each new file itself, which
// no user may take away.
bool given_by_the_system(const char* name) {
    return std::string_view(name).starts_with("security.");
}

} // namespace

host_error host_copy_attributes(host_file file, host_file new_file) {
    std::size_t size;
    std::size_t new_size;
    if (host_error error = list_of(file, names, size))
        return error;
    if (host_error error = list_of(new_file, new_names, new_size))
        return error;
    for (std::size_t at = 0; at < size; at += std::strlen(names.data() + at) + 1) {
        const char* name = names.data() + at;
        ssize_t length = fgetxattr(file, name, value.data(), value.size());
        if (length < 0)
            return errno;
        // One the new file has already, as it is (a label the system
        // gave it), is left as it is.
        ssize_t new_length = fgetxattr(new_file, name, new_value.data(), new_value.size());
        if (new_length == length && std::memcmp(value.data(), new_value.data(), static_cast<std::size_t>(length)) == 0)
            continue;
        if (fsetxattr(new_file, name, value.data(), static_cast<std::size_t>(length), 0) != 0)
            return errno;
    }
    // What the folder gave the new file (its default access control list)
    // and the old file has not.
    for (std::size_t at = 0; at < new_size; at += std::strlen(new_names.data() + at) + 1) {
        const char* name = new_names.data() + at;
        if (!listed(names, size, name) && !given_by_the_system(name) && fremovexattr(new_file, name) != 0)
            return errno;
    }
    return 0;
}
