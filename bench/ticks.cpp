// TICKS.COM, for the DOS side of the benchmark: writes the BIOS tick count
// since midnight (INT 1Ah, about 18.2 a second) and a CR LF to standard
// output.  A batch file runs it before and after a command; the difference
// is the command's time in DOSBox's emulated clock.

#include "host.h"
#include "host_streams.h"
#include "text_stream.h"

int main() {
    unsigned cx;
    unsigned dx;
    asm volatile("int $0x1a" : "=c"(cx), "=d"(dx) : "a"(0) : "memory");
    host_file output_file = host_standard_output;
    char buffer[16];
    text_output out;
    open_text_output(out, host_file_sink(output_file), buffer, sizeof buffer);
    put_decimal(out, (cx & 0xFFFFul) << 16 | (dx & 0xFFFFul));
    put_text(out, "\n");
    flush_text(out);
    return out.error != 0;
}
