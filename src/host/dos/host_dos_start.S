// Start-up of a DOS .COM program.  DOS loads the file at offset 0x100 of
// one segment, sets CS = DS = ES = SS to it and jumps there; the PSP lies in
// the first 0x100 bytes.  The code the compiler makes for -m16 uses the
// whole of the 32-bit registers, ESP included, and calls with 32-bit return
// addresses (calll / retl), so this does the same.
    .code16
    .section .start, "ax"
    .globl dos_start
dos_start:
    cld
    // PSP:0x02 is the segment just past the memory DOS gave the program.
    // Code, data, .bss and stack must lie below it.
    movw 0x02, %ax
    movw %cs, %bx
    subw %bx, %ax
    cmpw $dos_paragraphs, %ax
    jb no_memory

    // The stack lies behind .bss; ESP as a whole, since the compiled code
    // addresses the stack through it.
    movl $dos_stack_top, %esp
    movw $__bss_start, %di
    movw $__bss_size, %cx
    xorb %al, %al
    rep stosb

    // Every program answers DOS's critical errors itself (below): a drive
    // not ready, a write-protected or unreadable disk fails the call, which
    // the program reports in its own words, and no "Abort, Retry, Fail?"
    // waits for a key in a run that no one watches.  DOS puts the vector it
    // found back when the program ends.
    movw $0x2524, %ax
    movw $dos_critical_error_handler, %dx
    int $0x21

    // main(dos_split_arguments(), dos_arguments.values), whose status
    // ends the program; host_dos.cpp asserts that the values come first.
    // The arguments travel in EAX and EDX (-mregparm=3).
    calll dos_split_arguments
    movl $dos_arguments, %edx
    calll main
    movb $0x4C, %ah
    int $0x21

no_memory:
    movw $0x4000, %ax
    movw $2, %bx
    movw $no_memory_text_end - no_memory_text, %cx
    movw $no_memory_text, %dx
    int $0x21
    movw $0x4C01, %ax
    int $0x21

    // INT 23h, Ctrl-C or Ctrl-Break, which DOS raises inside one of its
    // calls, with every register but the flags as the program called it:
    // CS = DS = ES = SS already, and ESP within the program's stack.  The
    // program's cleanup runs, and the program ends with status 1.
    .globl dos_break_handler
dos_break_handler:
    cld
    calll dos_run_interruption_cleanup
    movw $0x4C01, %ax
    int $0x21

    // INT 24h, a critical error: answered "Fail" (DOS 3.1 and later), so
    // that the call fails with an error that the program reports, after
    // its cleanup.  DOS's own stack is in use: nothing else is done here.
    .globl dos_critical_error_handler
dos_critical_error_handler:
    movb $3, %al
    iretw

no_memory_text:
    .ascii "Not enough memory\r\n"
no_memory_text_end:
