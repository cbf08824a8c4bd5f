// The DOS host: INT 21h for every call into the system, and what a
// freestanding build lacks besides (the memory functions the compiler and
// the sources call, the arguments from the command tail).  Built as a .COM
// program: one 64 KiB segment for code, data and stack, CS = DS = ES = SS,
// entered at host_dos_start.S.
//
// Every object lies inside that segment, so every size and offset below
// fits the 16-bit registers that INT 21h takes (the upper halves of the
// 32-bit registers the compiler uses are zero).

#include "dos_call.h"
#include "dos_conventions.h"
#include "host.h"

#include <cstddef>
#include <cstdint>

namespace {

// Attribute bits of a read-only file and a directory, from INT 21h AX=4300h.
constexpr unsigned read_only_attribute = 0x01;
constexpr unsigned directory_attribute = 0x10;
// Device information bits, from INT 21h AX=4400h.
constexpr unsigned device_bit = 0x80;
constexpr unsigned console_output_bit = 0x02;
constexpr unsigned console_input_bit = 0x01;

// INT 21h AX=4300h answers in CX, which dos_call does not hand back.
bool get_attributes(const char* path, unsigned& attributes) {
    unsigned ax = 0x4300;
    unsigned cx = 0;
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "+c"(cx), "=@ccc"(failed)
                 : "d"(path)
                 : "memory");
    attributes = cx & 0xFFFF;
    return !failed;
}

} // namespace

void host_open_standard_files() {
    // DOS hands every program its standard handles open, on the console.
}

host_error host_open_for_reading(const char* path, host_file& file) {
    unsigned ax = 0x3D00;   // open, read only
    if (dos_call(ax, 0, 0, path)) {
        file = static_cast<host_file>(ax);
        return 0;
    }
    // DOS opens no directory: it answers "access denied".  Told apart by
    // its attributes, a directory fails as a missing file, as on every host.
    unsigned attributes;
    if (static_cast<int>(ax) == dos_access_denied && get_attributes(path, attributes) &&
        (attributes & directory_attribute) != 0)
        return dos_file_not_found;
    return static_cast<host_error>(ax);
}

host_error host_read(host_file file, char* into, std::size_t room, std::size_t& got) {
    unsigned ax = 0x3F00;
    if (!dos_call(ax, static_cast<unsigned>(file), room, into))
        return static_cast<host_error>(ax);
    got = ax;
    return 0;
}

host_error host_write(host_file file, const char* data, std::size_t size) {
    // DOS takes a write of no bytes as an order to cut the file there.
    if (size == 0)
        return 0;
    unsigned ax = 0x4000;
    if (!dos_call(ax, static_cast<unsigned>(file), size, data))
        return static_cast<host_error>(ax);
    // Fewer bytes than asked means the disk is full.  Asking again would
    // only squeeze out a byte or none at a time.  That holds because neither
    // program ever writes a Ctrl-Z: a device in cooked mode, such as CON,
    // stops a write at one and reports it short.
    if (ax != size)
        return dos_disk_full;
    return 0;
}

bool host_is_terminal(host_file file) {
    unsigned ax = 0x4400;
    unsigned information = 0;
    return dos_call(ax, static_cast<unsigned>(file), 0, information) && (information & device_bit) != 0 &&
           (information & (console_output_bit | console_input_bit)) != 0;
}

host_error host_open_for_writing(const char* path, host_file& file) {
    unsigned ax = 0x3D01;
    if (!dos_call(ax, 0, 0, path))
        return static_cast<host_error>(ax);
    file = static_cast<host_file>(ax);
    return 0;
}

host_error host_close(host_file file) {
    unsigned ax = 0x3E00;
    return dos_call(ax, static_cast<unsigned>(file), 0, nullptr) ? 0 : static_cast<host_error>(ax);
}

host_error host_rename(const char* from, const char* to) {
    unsigned ax = 0x5600;   // DS:DX the old name, ES:DI the new (ES = DS)
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "=@ccc"(failed) : "d"(from), "D"(to) : "memory");
    return failed ? static_cast<host_error>(ax & 0xFFFF) : 0;
}

host_error host_remove(const char* path) {
    unsigned ax = 0x4100;
    return dos_call(ax, 0, 0, path) ? 0 : static_cast<host_error>(ax);
}

host_error host_look_at(const char* path, host_path_facts& facts) {
    // DOS has no links, and tells no file open as standard output from another.
    facts = {host_path_kind::directory, false, false, false};
    host_path_kind& kind = facts.kind;
    bool& read_only = facts.read_only;
    // A root directory has no attributes to look up, and DOS looks up no
    // other path with a separator at its end: it is left out.  A drive's
    // root, or current directory, is there where the drive is: INT 21h
    // AH=36h answers AX=FFFFh for a drive there is not.
    const bool has_drive = path[0] != '\0' && path[1] == ':';
    const char* rest = has_drive ? path + 2 : path;
    std::size_t length = 0;
    while (rest[length] != '\0')
        ++length;
    if (length == 0 || (length == 1 && (rest[0] == '\\' || rest[0] == '/'))) {
        unsigned ax = 0x3600;
        // Drive 1 is A:, in either case; 0 the current drive.
        unsigned dx = has_drive ? (static_cast<unsigned>(path[0]) | 0x20u) - 'a' + 1 : 0;
        dos_call(ax, 0, 0, dx);
        if (ax == 0xFFFF)
            kind = host_path_kind::missing;
        return 0;
    }
    char bare[host_path_size];
    std::size_t bare_length = static_cast<std::size_t>(rest - path) + length;
    if (bare_length >= sizeof bare)
        return dos_path_not_found;
    for (std::size_t i = 0; i < bare_length; ++i)
        bare[i] = path[i];
    if (bare[bare_length - 1] == '\\' || bare[bare_length - 1] == '/')
        --bare_length;
    bare[bare_length] = '\0';

    unsigned attributes;
    bool found = get_attributes(bare, attributes);
    if (found && (attributes & directory_attribute) != 0)
        return 0;
    read_only = found && (attributes & read_only_attribute) != 0;
    // A device (NUL, CON, PRN, also with an extension, in any directory)
    // opens, and IOCTL tells it from a file.
    unsigned ax = 0x3D00;
    if (!dos_call(ax, 0, 0, bare)) {
        kind = host_path_kind::missing;
        bool missing = static_cast<int>(ax) == dos_file_not_found || static_cast<int>(ax) == dos_path_not_found;
        return missing ? 0 : static_cast<host_error>(ax);
    }
    unsigned file = ax;
    ax = 0x4400;
    unsigned information = 0;
    bool device = dos_call(ax, file, 0, information) && (information & device_bit) != 0;
    host_close(static_cast<host_file>(file));
    kind = device ? host_path_kind::device : host_path_kind::regular;
    read_only = read_only && !device;
    return 0;
}

// The environment's segment, at PSP:0x2C (src/host/dos/dos.ld).
extern "C" const std::uint16_t dos_environment_segment;

namespace {

// A byte of another segment.
char far_byte(unsigned segment, unsigned offset) {
    char byte;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%2), %0" : "=q"(byte) : "r"(segment), "b"(offset) : "memory");
    return byte;
}

} // namespace

std::size_t host_temporary_directory(char* into, std::size_t size) {
    // NAME=value strings, NUL-ended, and an empty one behind the last; the
    // environment is at most 32 KiB.
    const unsigned segment = dos_environment_segment;
    constexpr std::string_view wanted = "TEMP=";
    std::size_t length = 0;
    for (unsigned at = 0; at < 0x8000 && far_byte(segment, at) != '\0';) {
        unsigned matched = 0;
        while (matched < wanted.size() && far_byte(segment, at + matched) == wanted[matched])
            ++matched;
        // The first counts, as in DOS's own lookup.
        if (matched == wanted.size()) {
            for (at += matched; length + 1 < size && far_byte(segment, at) != '\0'; ++at)
                into[length++] = far_byte(segment, at);
            break;
        }
        while (at < 0x8000 && far_byte(segment, at) != '\0')
            ++at;
        ++at;
    }
    into[length] = '\0';
    return length;
}

namespace {

void (*interruption_cleanup)(void*);
void* interruption_state;

} // namespace

// Called by dos_break_handler (host_dos_start.S), which then ends the program.
extern "C" void dos_run_interruption_cleanup() {
    interruption_cleanup(interruption_state);
}

extern "C" char dos_break_handler[];

void host_on_interruption(void (*cleanup)(void* state), void* state) {
    interruption_cleanup = cleanup;
    interruption_state = state;
    // DOS puts the handler it found back when the program ends.  Critical
    // errors are answered from the start on (host_dos_start.S).
    unsigned ax = 0x2523;
    dos_call(ax, 0, 0, dos_break_handler);
}

// DOS acts on Ctrl-C only inside its own calls, on their entry: none comes
// between a call's return and the program's next step, and nothing need
// wait.
void host_hold_interruptions() {}
void host_release_interruptions() {}

bool host_may_mean_full_directory(host_error error) {
    return error == dos_access_denied || error == dos_file_not_found || error == dos_path_not_found;
}

std::string_view host_error_text(host_error error) {
    return dos_error_text(error);
}

// The PSP's command tail: its length at 0x80, its text from 0x81 (src/host/dos/dos.ld).
extern "C" const unsigned char dos_command_tail[1 + command_tail_room];

// main's arguments, as host_dos_start.S hands them over.
extern "C" command_arguments dos_arguments;
constinit command_arguments dos_arguments{};
static_assert(offsetof(command_arguments, values) == 0, "host_dos_start.S passes the arguments' address as argv");

// Called by host_dos_start.S before main: the command tail as arguments.
// Returns their count.
extern "C" int dos_split_arguments() {
    split_command_tail({reinterpret_cast<const char*>(dos_command_tail + 1), dos_command_tail[0]}, dos_arguments);
    return dos_arguments.count;
}

// The memory functions that the compiler and the sources call, with the
// string instructions of the 8086 (ES = DS, so ES:DI and DS:SI reach the
// same bytes; DOS and the start-up code leave the direction flag clear).
// The 16-bit forms use SI, DI and CX, which hold the whole of every offset
// and count in the segment.  Written in assembly, as a loop written in C++
// could be compiled into a call to the very function it defines.
extern "C" {

void* memcpy(void* to, const void* from, std::size_t size) {
    void* d = to;
    asm volatile("rep movsb" : "+D"(d), "+S"(from), "+c"(size) : : "memory");
    return to;
}

void* memmove(void* to, const void* from, std::size_t size) {
    auto* d = static_cast<char*>(to);
    auto* s = static_cast<const char*>(from);
    if (d <= s || d >= s + size)
        return memcpy(to, from, size);
    // Overlapping with the source in front: copied from the last byte down.
    d += size - 1;
    s += size - 1;
    asm volatile("std\n\trep movsb\n\tcld" : "+D"(d), "+S"(s), "+c"(size) : : "memory");
    return to;
}

int memcmp(const void* a, const void* b, std::size_t size) {
    if (size == 0)
        return 0;
    auto* p = static_cast<const unsigned char*>(a);
    auto* q = static_cast<const unsigned char*>(b);
    // Stops one byte behind the first that differs, or behind the end.
    asm("repe cmpsb" : "+S"(p), "+D"(q), "+c"(size) : : "cc", "memory");
    return p[-1] - q[-1];
}

void* memchr(const void* in, int value, std::size_t size) {
    if (size == 0)
        return nullptr;
    auto* p = static_cast<const unsigned char*>(in);
    bool found;
    // Stops one byte behind the first match, or behind the end.
    asm("repne scasb" : "+D"(p), "+c"(size), "=@ccz"(found) : "a"(value) : "memory");
    return found ? const_cast<unsigned char*>(p - 1) : nullptr;
}

std::size_t strlen(const char* text) {
    const char* p = text;
    std::size_t left = 0xFFFF;
    // Stops one byte behind the NUL.
    asm("repne scasb" : "+D"(p), "+c"(left) : "a"(0) : "cc", "memory");
    return static_cast<std::size_t>(p - text - 1);
}

}

// ---- lsort's files ----

namespace {

// folder's path and name, joined: DOS names every file by its whole path.
char joined[host_path_size];

const char* join(host_folder folder, const char* name) {
    std::size_t at = 0;
    for (; folder[at] != '\0' && at + 1 < sizeof joined; ++at)
        joined[at] = folder[at];
    for (std::size_t i = 0; name[i] != '\0' && at + 1 < sizeof joined; ++i)
        joined[at++] = name[i];
    joined[at] = '\0';
    return joined;
}

// Moves file's place to offset (INT 21h AX=4200h, CX:DX).
host_error seek(host_file file, std::uint64_t offset) {
    unsigned ax = 0x4200;
    unsigned dx = static_cast<unsigned>(offset & 0xFFFF);
    return dos_call(ax, static_cast<unsigned>(file), static_cast<unsigned>(offset >> 16 & 0xFFFF), dx)
               ? 0
               : static_cast<host_error>(ax);
}

} // namespace

host_error host_open_folder(const char* path, host_folder& folder) {
    folder = path;
    return 0;
}

void host_close_folder(host_folder) {}

host_error host_create_in(host_folder folder, const char* name, bool, host_file& file) {
    unsigned ax = 0x5B00;   // create a new file, no attributes; fails if one is there
    if (!dos_call(ax, 0, 0, join(folder, name)))
        return static_cast<host_error>(ax);
    file = static_cast<host_file>(ax);
    return 0;
}

host_error host_remove_in(host_folder folder, const char* name) {
    return host_remove(join(folder, name));
}

host_error host_rename_in(host_folder folder, const char* from, const char* to) {
    char from_path[host_path_size];
    const char* from_joined = join(folder, from);
    for (std::size_t i = 0; (from_path[i] = from_joined[i]) != '\0'; ++i) {
    }
    return host_rename(from_path, join(folder, to));
}

host_error host_read_at(host_file file, std::uint64_t offset, char* into, std::size_t room, std::size_t& got) {
    if (host_error error = seek(file, offset))
        return error;
    return host_read(file, into, room, got);
}

host_error host_write_at(host_file file, std::uint64_t offset, const char* data, std::size_t size) {
    if (host_error error = seek(file, offset))
        return error;
    return host_write(file, data, size);
}

host_error host_truncate(host_file file, std::uint64_t size) {
    if (host_error error = seek(file, size))
        return error;
    // A write of no bytes cuts the file where it stands.
    unsigned ax = 0x4000;
    return dos_call(ax, static_cast<unsigned>(file), 0, "") ? 0 : static_cast<host_error>(ax);
}

namespace {

// The BIOS's clock ticks since midnight, at 0040:006Ch.
std::uint32_t clock_ticks() {
    std::uint32_t ticks = 0;
    for (unsigned i = 4; i-- > 0;)
        ticks = ticks << 8 | static_cast<unsigned char>(far_byte(0x40, 0x6C + i));
    return ticks;
}

} // namespace

std::uint32_t host_unforeseen_number() {
    // One user and one program at a time: the names need only differ from
    // those of an lsort that was ended before it removed its files.
    static std::uint32_t count = 0;
    return clock_ticks() + count++;
}

host_error host_take_outfile(const char* path, host_outfile& out) {
    out = {};
    out.file = -1;
    std::size_t length = 0;
    std::size_t folder_length = 0;
    for (; path[length] != '\0'; ++length)
        if (host_directory_ends.find(path[length]) != std::string_view::npos)
            folder_length = length + 1;
    if (length >= sizeof out.name)
        return dos_path_not_found;
    for (std::size_t i = 0; i < folder_length; ++i)
        out.folder_path[i] = path[i];
    for (std::size_t i = folder_length; i <= length; ++i)
        out.name[i - folder_length] = path[i];
    out.folder = out.folder_path;
    host_path_facts facts;
    if (host_error error = host_look_at(path, facts))
        return error;
    out.kind = facts.kind;
    if (facts.kind == host_path_kind::directory || facts.read_only)
        return dos_access_denied;
    if (facts.kind == host_path_kind::device)
        return host_open_for_writing(path, out.file);
    return 0;
}

void host_release_outfile(host_outfile& out) {
    if (out.file >= 0)
        host_close(out.file);
    out.file = -1;
}

host_error host_give_owner(const host_outfile&, host_file, bool& kept) {
    kept = true;   // DOS has no owners
    return 0;
}

host_error host_give_attributes(const host_outfile&, host_file) {
    return 0;
}

host_error host_give_mode(const host_outfile&, host_file) {
    return 0;   // a read-only outfile is refused before it is replaced
}

host_error host_still_names(host_folder, const char*, host_file) {
    return 0;   // one user, one program at a time
}

host_error host_copy_attributes(host_file, host_file) {
    return 0;
}

bool host_file_name_upper_case(std::array<unsigned char, 128>& table) {
    // Its answer: the number 4, then a far pointer to the table, offset
    // first, which lies outside the program's segment.
    unsigned char answer[5] = {};
    unsigned ax = 0x6504;
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(failed)
                 : "b"(0xFFFF), "c"(sizeof answer), "d"(0xFFFF), "D"(answer)
                 : "memory");
    if (failed || answer[0] != 4)
        return false;
    unsigned offset = answer[1] | static_cast<unsigned>(answer[2]) << 8;
    unsigned segment = answer[3] | static_cast<unsigned>(answer[4]) << 8;
    unsigned char copy[2 + sizeof table];
    unsigned char* into = copy;
    unsigned count = sizeof copy;
    // Copied from segment:offset into the program's segment, DS restored.
    asm volatile("push %%ds\n\t"
                 "mov %w3, %%ds\n\t"
                 "rep movsb\n\t"
                 "pop %%ds"
                 : "+S"(offset), "+D"(into), "+c"(count)
                 : "r"(segment)
                 : "memory");
    return read_dos_upper_case_table(copy, table);
}
