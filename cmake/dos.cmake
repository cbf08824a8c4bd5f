# The DOS build: GORBELAT.COM and LSORT.COM from the programs' own sources
# with the DOS host layer, and RUNCASES.COM, which the DOS corpus tests run
# in DOSBox.
# Its tests run from the host build.

# g++ makes 16-bit code against the 32-bit headers that come with
# g++-multilib.  Without them the build would stop half-way, at some
# bits/c++config.h or gnu/stubs-32.h, with no word of the package.  A failed
# check is not kept in the cache, so that the next configure checks again.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles([[
#include <array>
#include <cstddef>
std::array<std::size_t, 2> sizes{};
int main() { return static_cast<int>(sizes[1]); }
]] GORBELAT_DOS_HEADERS)
if(NOT GORBELAT_DOS_HEADERS)
    unset(GORBELAT_DOS_HEADERS CACHE)
    message(FATAL_ERROR "The DOS build needs g++-multilib: apt-get install -y g++-multilib")
endif()

enable_language(ASM)
add_compile_definitions(GORBELAT_HOST_DOS)

# Every 32-bit access to the stack frame costs a prefix, and one past 127
# bytes a 4-byte offset: no frame pointer, no padding of the stack, and
# functions whose steps are not folded into one large frame keep them short.
# Nothing in a DOS program needs the stack aligned beyond 4 bytes.
set(dos_program_options -fomit-frame-pointer -mpreferred-stack-boundary=2 -fno-inline-functions-called-once)

include(cmake/layers.cmake)
foreach(layer text dir_layout gorbelat_modules lsort_modules)
    target_compile_options(${layer} PRIVATE ${dos_program_options})
endforeach()

# The host layer: INT 21h and the start-up, the host's files as the text
# streams' sources and sinks.
add_library(dos_host OBJECT
    src/host/dos/host_dos_start.S
    src/host/dos/host_dos.cpp
    src/host/dos/dos_conventions.cpp
    src/host/host_streams.cpp)
target_include_directories(dos_host PUBLIC src/host src/host/dos)
target_link_libraries(dos_host PUBLIC text)

# A DOS program of the sources given, over the host layer.
function(add_dos_program target name)
    add_executable(${target} ${ARGN})
    target_link_libraries(${target} PRIVATE dos_host)
    set_target_properties(${target} PROPERTIES
        OUTPUT_NAME ${name} SUFFIX .COM
        RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}
        LINK_DEPENDS ${GORBELAT_DOS_LINKER_SCRIPT})
endfunction()

add_dos_program(run_cases RUNCASES tests/host/dos/run_cases.cpp)
add_dos_program(gorbelat_dos GORBELAT src/gorbelat/main.cpp)
target_link_libraries(gorbelat_dos PRIVATE gorbelat_modules)
add_dos_program(lsort_dos LSORT src/lsort/main.cpp ${LSORT_FILES})
target_link_libraries(lsort_dos PRIVATE lsort_modules)
# GORBELAT.COM and LSORT.COM must stay within 20 KiB (src/host/dos/dos.ld).
foreach(program gorbelat_dos lsort_dos)
    target_compile_options(${program} PRIVATE ${dos_program_options})
endforeach()

# TICKS.COM, which the benchmark's DOSBox timings run, and FLOOR.COM, which
# reads two listings and does nothing more: GORBELAT.COM's time is measured
# against its (bench/dos-ticks).
add_dos_program(ticks TICKS bench/ticks.cpp)
add_dos_program(floor FLOOR bench/floor.cpp)

# GORBELAT.ZIP, the FreeDOS package of both programs, their manuals, the
# licence and the sources (cmake/freedos-package).  It is made on every
# build, and left as it is when nothing in it changed.  Without a tool it
# needs, the programs are built all the same, and the package's target
# fails, naming the package to install (so does its test).
set(missing_package_tools "")
foreach(tool zip:zip groff:groff-base git:git)
    string(REPLACE ":" ";" tool ${tool})
    list(GET tool 0 program)
    list(GET tool 1 package)
    find_program(GORBELAT_PACKAGE_TOOL_${program} ${program})
    if(NOT GORBELAT_PACKAGE_TOOL_${program})
        unset(GORBELAT_PACKAGE_TOOL_${program} CACHE)
        string(APPEND missing_package_tools " ${program} (apt-get install -y ${package})")
    endif()
endforeach()
set(GORBELAT_PRIMARY_SITE "not yet published" CACHE STRING
    "Where the FreeDOS package is published, for its LSM's Primary-site")
if(missing_package_tools)
    message(WARNING "The FreeDOS package needs${missing_package_tools}")
    add_custom_target(freedos_package
        COMMAND ${CMAKE_COMMAND} -E echo "The FreeDOS package needs${missing_package_tools}"
        COMMAND ${CMAKE_COMMAND} -E false)
    return()
endif()
add_custom_target(freedos_package ALL
    COMMAND bash ${PROJECT_SOURCE_DIR}/cmake/freedos-package ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR}
            ${PROJECT_VERSION} ${GORBELAT_PRIMARY_SITE} ${PROJECT_BINARY_DIR}/GORBELAT.ZIP
    BYPRODUCTS ${PROJECT_BINARY_DIR}/GORBELAT.ZIP
    COMMENT "FreeDOS package GORBELAT.ZIP"
    VERBATIM)
add_dependencies(freedos_package gorbelat_dos lsort_dos)
