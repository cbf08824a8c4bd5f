# Sourced by the DOS corpus scripts (tests/gorbelat/dos_corpus_test.sh,
# tests/lsort/lsort_corpus_test.sh), which set corpus (the name their
# messages begin with) and dos_program (the program they hold against the
# host's) first, and take the same arguments:
#   HOST_PROGRAM DOS_BUILD_DIR MAKE_LISTINGS DOSBOX_RUN SOURCE_DIR
# Gives host_program, dos_build, make_listings, dosbox_run and source, a
# fail function, the bounds of every run, and the scratch folders: $c
# (drive C: in DOSBox, and the host program's directory, with R\ for the
# results and SUBDIR) and $host (the host program's results).
set -euo pipefail
export LC_ALL=C   # bytes are bytes, in printf's widths too
host_program=$(realpath "$1")
dos_build=$(realpath "$2")
make_listings=$(realpath "$3")
dosbox_run=$(realpath "$4")
source=$(realpath "$5")

fail() { echo "$corpus: $*" >&2; exit 1; }
for program in "$dos_program" RUNCASES.COM; do
    [ -f "$dos_build/$program" ] ||
        fail "no $dos_build/$program: build it first (cmake --preset dos && cmake --build --preset dos)"
done
# mkfs.fat lies in /usr/sbin, which a user's PATH may lack.
PATH=$PATH:/usr/sbin:/sbin
command -v mkfs.fat >/dev/null || fail "mkfs.fat is missing (apt-get install -y dosfstools)"

# Bounds for a fault that makes a program loop: no file past 64 MiB (ulimit
# counts KiB; the largest file here is a listing of about 1 MB), no DOSBox
# session past the time each script gives.
ulimit -f 65536
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c=$work/c
host=$work/host
mkdir "$c" "$c/R" "$c/SUBDIR" "$host"
