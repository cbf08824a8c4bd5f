// RUNCASES.COM, the DOS side of the dos_corpus test:
//   RUNCASES PROGRAM CASES [HELD]
// runs PROGRAM once for each line of the file CASES, with HELD handles of
// its own open on NUL if given (which PROGRAM inherits, so that it has that
// many fewer free), with its standard
// output and standard error sent to files and its exit code written to a
// third: what COMMAND.COM cannot do, as it redirects no handle but 0 and 1.
// Each line (CR LF) reads
//   OUT ERR CODE TAIL
// with single blanks between the three file names, and TAIL the rest of
// the line from the blank behind CODE on, blank included: PROGRAM's command
// tail byte for byte, as COMMAND.COM would pass it.  ERR "=" sends standard
// error into OUT with standard output, at one file position, so that OUT
// shows where each message falls among the output.  At the first case that
// cannot be run, a message on RUNCASES's own standard output says why, and
// it ends with status 1.

#include "dos_call.h"
#include "dos_conventions.h"
#include "host.h"
#include "host_streams.h"
#include "text_stream.h"

#include <cstdint>
#include <string_view>

// The paragraphs of memory the program needs, from src/host/dos/dos.ld.
extern "C" char dos_paragraphs[];

namespace {

// All the cases, read at once.
char cases[24 * 1024];

// Standard output and error as RUNCASES found them, kept while each case
// has them redirected; messages go to the first.
host_file output_kept;
host_file error_kept;
host_file own_output = host_standard_output;

void say(std::string_view text) {
    host_write(own_output, text.data(), text.size());
}

[[noreturn]] void give_up(std::string_view what, std::string_view name, host_error error) {
    say("RUNCASES: ");
    say(what);
    say(" ");
    say(name);
    if (error != 0) {
        say(": ");
        say(host_error_text(error));
    }
    say("\r\n");
    dos_exit(1);
}

host_error create_file(const char* path, host_file& file) {
    unsigned ax = 0x3C00;   // create or truncate, no attributes
    if (!dos_call(ax, 0, 0, path))
        return static_cast<host_error>(ax);
    file = static_cast<host_file>(ax);
    return 0;
}

host_error duplicate(host_file file, host_file& copy) {
    unsigned ax = 0x4500;
    if (!dos_call(ax, static_cast<unsigned>(file), 0, nullptr))
        return static_cast<host_error>(ax);
    copy = static_cast<host_file>(ax);
    return 0;
}

// Makes handle `onto` refer to what `file` refers to, closing what it
// referred to before.
host_error duplicate_onto(host_file file, host_file onto) {
    unsigned ax = 0x4600;
    return dos_call(ax, static_cast<unsigned>(file), static_cast<unsigned>(onto), nullptr)
               ? 0
               : static_cast<host_error>(ax);
}

// Puts a new file at path on handle `onto`.
void redirect(host_file onto, const char* path) {
    host_file file = -1;   // set where error is 0
    host_error error = create_file(path, file);
    if (error == 0)
        error = duplicate_onto(file, onto);
    if (error == 0)
        error = host_close(file);
    if (error != 0)
        give_up("cannot write", path, error);
}

// What INT 21h AX=4B00h takes.
struct [[gnu::packed]] exec_parameters {
    std::uint16_t environment;    // 0: a copy of this program's
    std::uint16_t tail_offset;
    std::uint16_t tail_segment;
    std::uint16_t fcb1_offset;
    std::uint16_t fcb1_segment;
    std::uint16_t fcb2_offset;
    std::uint16_t fcb2_segment;
};

std::uint16_t this_segment() {
    std::uint16_t segment;
    asm("movw %%cs, %0" : "=r"(segment));
    return segment;
}

std::uint16_t offset_of(const void* p) {
    return static_cast<std::uint16_t>(reinterpret_cast<std::uintptr_t>(p));
}

// The stack pointer across EXEC: DOS 2 did not keep SS:SP.
std::uint32_t stack_across_exec;

// Runs program with the command tail; returns its exit code, or minus how
// it ended if it did not end normally (by Ctrl-C, say).
int run(const char* program, std::string_view tail) {
    // Length, text and CR, as the PSP holds it.
    static char command_tail[1 + command_tail_room];
    static char blank_fcb[16];
    if (tail.size() > command_tail_room - 1)
        give_up("tail longer than DOS takes:", tail, 0);
    command_tail[0] = static_cast<char>(tail.size());
    for (std::size_t i = 0; i < tail.size(); ++i)
        command_tail[1 + i] = tail[i];
    command_tail[1 + tail.size()] = '\r';

    std::uint16_t segment = this_segment();
    exec_parameters parameters{0, offset_of(command_tail), segment,
                               offset_of(blank_fcb), segment, offset_of(blank_fcb), segment};
    unsigned ax = 0x4B00;
    unsigned bx = offset_of(&parameters);
    unsigned dx = offset_of(program);
    bool failed;
    asm volatile("pushl %%ebp\n\t"
                 "movl %%esp, %%cs:%[saved]\n\t"
                 "int $0x21\n\t"
                 // CS is the one segment of this program; mov keeps the
                 // flags, and no interrupt comes between setting SS and ESP.
                 "movw %%cs, %%bp\n\t"
                 "movw %%bp, %%ss\n\t"
                 "movl %%cs:%[saved], %%esp\n\t"
                 "movw %%bp, %%ds\n\t"
                 "movw %%bp, %%es\n\t"
                 "popl %%ebp"
                 : "+a"(ax), "+b"(bx), "+d"(dx), "=@ccc"(failed), [saved] "=m"(stack_across_exec)
                 : "m"(parameters)
                 : "ecx", "esi", "edi", "memory");
    if (failed)
        give_up("cannot run", program, static_cast<host_error>(ax & 0xFFFF));

    ax = 0x4D00;   // the exit code in AL, how it ended in AH
    dos_call(ax, 0, 0, nullptr);
    return (ax >> 8) == 0 ? static_cast<int>(ax & 0xFF) : -static_cast<int>(ax >> 8);
}

void write_code(const char* path, int code) {
    host_file file = -1;   // set where error is 0
    host_error error = create_file(path, file);
    if (error == 0) {
        char buffer[8];
        text_output out;
        open_text_output(out, host_file_sink(file), buffer, sizeof buffer);
        if (code < 0)
            put_text(out, "-");
        put_decimal(out, static_cast<unsigned long>(code < 0 ? -code : code));
        flush_text(out);
        error = out.error;
    }
    if (error == 0)
        error = host_close(file);
    if (error != 0)
        give_up("cannot write", path, error);
}

// Takes the field at p, up to a blank or the NUL at the line's end, puts a
// NUL behind it and moves p past that blank.
char* take_field(char*& p) {
    char* field = p;
    while (*p != ' ' && *p != '\0')
        ++p;
    if (*p == ' ')
        *p++ = '\0';
    return field;
}

void run_case(const char* program, char* line) {
    char* out = take_field(line);
    char* err = take_field(line);
    char* code = line;
    // CODE ends at the blank that begins the tail, which is kept.
    while (*line != ' ' && *line != '\0')
        ++line;
    static char code_path[80];
    std::size_t code_length = static_cast<std::size_t>(line - code);
    if (*out == '\0' || *err == '\0' || code_length == 0 || code_length >= sizeof code_path)
        give_up("a case is not OUT ERR CODE TAIL:", out, 0);
    for (std::size_t i = 0; i < code_length; ++i)
        code_path[i] = code[i];
    code_path[code_length] = '\0';

    redirect(host_standard_output, out);
    if (err[0] == '=' && err[1] == '\0') {
        if (host_error error = duplicate_onto(host_standard_output, host_standard_error))
            give_up("cannot send standard error to", out, error);
    } else {
        redirect(host_standard_error, err);
    }
    int status = run(program, line);
    if (duplicate_onto(output_kept, host_standard_output) != 0 ||
        duplicate_onto(error_kept, host_standard_error) != 0)
        give_up("cannot restore", "standard output and error", 0);
    write_code(code_path, status);
}

} // namespace

int main(int argc, char* argv[]) {
    // A .COM program owns all free memory; the program it runs needs it back.
    unsigned ax = 0x4A00;
    unsigned bx = static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(dos_paragraphs));
    bool failed;
    asm volatile("int $0x21" : "+a"(ax), "+b"(bx), "=@ccc"(failed) : : "memory");
    if (failed)
        give_up("cannot give back", "memory", static_cast<host_error>(ax & 0xFFFF));
    if (argc != 3 && argc != 4)
        give_up("usage:", "RUNCASES PROGRAM CASES [HELD]", 0);
    unsigned held = 0;
    for (const char* digit = argc == 4 ? argv[3] : ""; *digit >= '0' && *digit <= '9'; ++digit)
        held = held * 10 + static_cast<unsigned>(*digit - '0');
    for (unsigned i = 0; i < held; ++i) {
        host_file nul;
        if (host_error error = host_open_for_reading("NUL", nul))
            give_up("cannot hold a handle on", "NUL", error);
    }

    host_file file = -1;   // set where error is 0
    host_error error = host_open_for_reading(argv[2], file);
    std::size_t size = 0;
    for (std::size_t got = 1; error == 0 && got != 0 && size < sizeof cases; size += got)
        error = host_read(file, cases + size, sizeof cases - size, got);
    if (error != 0)
        give_up("cannot read", argv[2], error);
    if (size == sizeof cases)
        give_up("too many cases in", argv[2], 0);
    host_close(file);

    if (duplicate(host_standard_output, output_kept) != 0 ||
        duplicate(host_standard_error, error_kept) != 0)
        give_up("cannot keep", "standard output and error", 0);
    own_output = output_kept;

    // Each line ends in CR LF; the CR becomes the NUL that ends its last field.
    for (std::size_t start = 0, i = 0; i < size; ++i)
        if (cases[i] == '\r') {
            cases[i] = '\0';
            if (i > start)
                run_case(argv[1], cases + start);
            start = i + 2;
        }
    return 0;
}
