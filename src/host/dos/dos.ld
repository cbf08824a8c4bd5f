/* A DOS .COM program: a flat image loaded at offset 0x100 of its segment,
 * dos_start (host_dos_start.S) first.  .bss and the stack behind it take no
 * room in the file; all of it must fit in the one 64 KiB segment.  Linked
 * as ELF, which objcopy makes the flat image (cmake/dos-toolchain.cmake). */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(dos_start)

/* The deepest call chain of either program takes under 3 KiB of it
 * (g++ -fstack-usage: gorbelat's main, the walk, a COPY with a folder's
 * path). */
dos_stack_size = 4096;

/* The command tail and the environment's segment in the PSP, which DOS puts
 * in front of the image. */
dos_command_tail = 0x80;
dos_environment_segment = 0x2C;

SECTIONS
{
    . = 0x100;
    .text : { *(.start) *(.text .text.*) }
    .rodata : { *(.rodata .rodata.*) }
    .data : { *(.data .data.*) }
    /* The start-up code runs no constructors: a static object that needs
     * one would be left unmade, so none may be. */
    .init_array : { *(.init_array .init_array.* .ctors .ctors.*) }
    ASSERT(SIZEOF(.init_array) == 0, "a static object needs a constructor, which DOS start-up does not run")
    /* What the .COM file holds.  Speed comes first, but nothing grows
     * without a reason: each program stays within 25 KiB (20 KiB before
     * trees of folders: their headers, totals and commands with paths, and
     * the refusal of a backup inside the tree it backs up). */
    dos_image_size = . - 0x100;
    ASSERT(dos_image_size <= 25 * 1024, "the program is larger than 25 KiB")
    .bss (NOLOAD) : {
        __bss_start = .;
        *(.bss .bss.* COMMON)
        __bss_end = .;
    }
    __bss_size = __bss_end - __bss_start;
    dos_stack_top = ALIGN(__bss_end, 16) + dos_stack_size;
    dos_paragraphs = (dos_stack_top + 15) / 16;
    ASSERT(dos_stack_top < 0x10000, "code, data and stack do not fit in one 64 KiB segment")
    /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}
