/*
 * Adapts host_read and host_write to the callbacks of byte_source and byte_sink: the host_file's
 * address travels as the untyped state, and each call casts it back.
 */
#include "host_streams.h"

namespace {

int read_host_file(void* state, char* into, std::size_t room, std::size_t& got) {
    return host_read(*static_cast<const host_file*>(state), into, room, got);
}

int write_host_file(void* state, const char* data, std::size_t size) {
    return host_write(*static_cast<const host_file*>(state), data, size);
}

} // namespace

byte_source host_file_source(host_file& file) {
    return {read_host_file, &file};
}

byte_sink host_file_sink(host_file& file) {
    return {write_host_file, &file};
}
