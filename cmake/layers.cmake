# The layers that are the same on every host, from the bottom up; each host
# adds its host layer and the programs (CMakeLists.txt, cmake/dos.cmake).
#   text              text streams over sources and sinks that the caller
#                     gives, with no system call; the byte scans come from
#                     src/text/posix or src/text/dos, as GORBELAT_HOST says
#   host              the system calls, and the host's files as the text
#                     streams' sources and sinks: text
#   dir_layout        how DIRs lay out a listing, for both programs: nothing
#   gorbelat_modules  gorbelat's modules but its main: dir_layout, text
#   lsort_modules     lsort's modules but its main: text
#   lsort_files       lsort's temporary files, its run file and the
#                     replacement of its outfile: lsort_modules, host
#   each program      its main: its modules, host
# A library's include directory is its own folder alone; what it links
# brings the folders of the layers below.  A module that both programs use
# gets a library of its own here, over text, which each program's modules
# link.

add_library(text STATIC src/text/text_stream.cpp src/text/${GORBELAT_HOST}/byte_scans.cpp)
target_include_directories(text PUBLIC src/text src/text/${GORBELAT_HOST})

add_library(dir_layout STATIC src/layout/dir_layout.cpp src/layout/dir_count.cpp src/layout/upper_case.cpp)
target_include_directories(dir_layout PUBLIC src/layout)

add_library(gorbelat_modules STATIC
    src/gorbelat/listing_reader.cpp src/gorbelat/batch.cpp src/gorbelat/comparison.cpp)
target_include_directories(gorbelat_modules PUBLIC src/gorbelat)
target_link_libraries(gorbelat_modules PUBLIC dir_layout text)

add_library(lsort_modules STATIC src/lsort/line_sort.cpp)
target_include_directories(lsort_modules PUBLIC src/lsort)
target_link_libraries(lsort_modules PUBLIC text)

# lsort's files use the host layer, which each host's build adds.
set(LSORT_FILES src/lsort/temporary_files.cpp src/lsort/run_file.cpp src/lsort/outfile.cpp)
