// The call into DOS, INT 21h, for the DOS programs' own code: the host layer
// and the test runner.  Built with -m16 only.
#pragma once

// INT 21h with AX, BX, CX and DX in, AX out; false, with the error code in
// AX, where DOS sets the carry flag.
inline bool dos_call(unsigned& ax, unsigned bx, unsigned cx, const void* dx) {
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "=@ccc"(failed)
                 : "b"(bx), "c"(cx), "d"(dx)
                 : "memory");
    ax &= 0xFFFF;
    return !failed;
}

// INT 21h with AX, BX, CX and DX in, AX and DX out: the calls that answer
// in DX.
inline bool dos_call(unsigned& ax, unsigned bx, unsigned cx, unsigned& dx) {
    bool failed;
    asm volatile("int $0x21"
                 : "+a"(ax), "+d"(dx), "=@ccc"(failed)
                 : "b"(bx), "c"(cx)
                 : "memory");
    ax &= 0xFFFF;
    dx &= 0xFFFF;
    return !failed;
}

[[noreturn]] inline void dos_exit(int status) {
    asm volatile("int $0x21" : : "a"(0x4C00 | (status & 0xFF)));
    __builtin_unreachable();
}
