# Sourced by the DOS corpus scripts (tests/gorbelat/dos_corpus_test.sh,
# tests/lsort/lsort_corpus_test.sh), which set corpus (the name their
# messages begin with) and dos_program (the program they hold against the
# host's) first, and take the same arguments:
#   HOST_PROGRAM DOS_BUILD_DIR MAKE_LISTINGS DOSBOX_RUN SOURCE_DIR
# Gives host_program, dos_build, make_listings, dosbox_run and source, a
# fail function, the bounds of every run, and the scratch folders: $c
# (drive C: in DOSBox, and the host program's directory, with R\ for the
# results, SUBDIR, the DOS program and RUNCASES.COM; the current directory)
# and $host (the host program's results); $floppy, a blank 360 KB floppy
# disk image; and the functions below, that read the cases, run DOSBox and
# compare what it wrote.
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
cp "$dos_build/$dos_program" "$dos_build/RUNCASES.COM" "$c/"
cd "$c"
floppy=$work/floppy.img
mkfs.fat -C "$floppy" 360 >/dev/null

# A line of the cases that RUNCASES.COM reads, "OUT ERR CODE" and the
# command tail: sets out, err, code, tail and name (CODE's file name
# without .RC).
#   split_case LINE
split_case() {
    local rest line=${1%$'\r'}
    out=${line%% *}; rest=${line#* }
    err=${rest%% *}; rest=${rest#* }
    code=${rest%% *}; tail=${rest:${#code}}
    name=${code##*\\}; name=${name%.RC}
}

# Runs the COMMANDs in one DOSBox session at full speed, drive C: on $c and
# A: on $floppy; sets seconds to the time it took.
#   run_dosbox COMMAND...
run_dosbox() {
    local started
    started=$(date +%s)
    DOSBOX_RUN_TIMEOUT=240 "$dosbox_run" "$c" -- "config -set cpu cycles=max" "imgmount a $floppy -t floppy" "$@" ||
        fail "DOSBox did not run the cases"
    seconds=$(($(date +%s) - started))
}

# Fails where RUNCASES.COM wrote to its LOG, naming a case it could not
# run, or left no LOG at all.
#   check_logs LOG...
check_logs() {
    local log
    for log; do
        [ -f "$log" ] || fail "$log missing: DOSBox did not get that far"
        [ ! -s "$log" ] || fail "RUNCASES: $(cat "$log")"
    done
}

# Where DOS_FILE and OTHER_FILE differ, counts it in differences and shows
# the front of both.  OTHER names what OTHER_FILE is: the host's, or what it
# must be.
#   compare WHAT DOS_FILE OTHER_FILE [OTHER]
differences=0
show() { head -c 600 "$1" | cat -A; echo; }
compare() {
    cmp -s "$2" "$3" && return 0
    differences=$((differences + 1))
    echo "$corpus: $1: DOS and ${4:-host} differ"
    echo "  DOS:"; show "$2"
    echo "  ${4:-host}:"; show "$3"
}
