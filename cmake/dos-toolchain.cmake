# The DOS program from the host's own compilers: g++ makes 16-bit code for
# a 386 (-m16; the 32-bit headers come with g++-multilib), with nothing from
# a C or C++ runtime, and ld links it by src/host/dos/dos.ld into a flat .COM image.
#   cmake --preset dos && cmake --build --preset dos
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR i386)
set(GORBELAT_HOST dos)

set(CMAKE_CXX_COMPILER g++)
set(CMAKE_ASM_COMPILER gcc)
# -fno-pie: a .COM has no global offset table to find itself by.
# -mregparm=3: the first three arguments of every call travel in EAX, EDX
# and ECX, not on the stack, which makes the program a tenth smaller;
# host_dos_start.S calls main so too.
set(CMAKE_CXX_FLAGS_INIT
    "-m16 -march=i386 -mregparm=3 -ffreestanding -fno-pie -fno-exceptions -fno-rtti \
-fno-asynchronous-unwind-tables -fno-threadsafe-statics -fno-stack-protector \
-ffunction-sections -fdata-sections")
set(CMAKE_ASM_FLAGS_INIT "-m16")
# There is nothing to link a test program against.
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)

set(GORBELAT_DOS_LINKER_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/../src/host/dos/dos.ld)
# Linked as ELF, and then made the flat image: ld drops no unused section
# (--gc-sections) where it writes a flat image itself.  The one segment is
# code, data and stack at once: it is writable and executable by design.
set(CMAKE_CXX_LINK_EXECUTABLE
    "ld -m elf_i386 --gc-sections -z noexecstack --no-warn-rwx-segments -T ${GORBELAT_DOS_LINKER_SCRIPT} -o <TARGET>.elf <OBJECTS> <LINK_LIBRARIES>"
    "objcopy -O binary <TARGET>.elf <TARGET>")
