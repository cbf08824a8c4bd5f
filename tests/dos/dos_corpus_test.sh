#!/bin/bash
# GORBELAT.COM in DOSBox against the host program, over one corpus: the
# examples, every fuzz seed and regression, each usage form and open failure
# that DOS can produce, text read across the DOS read block's edges, names
# that a batch line cannot carry, a pair of listings of over 1 MB, and a
# write to a full floppy disk.  For every case both programs get the same
# command tail; standard output, standard error and the exit code must agree
# byte for byte.  All DOS cases run in one DOSBox session, by RUNCASES.COM.
#   dos_corpus_test.sh GORBELAT DOS_BUILD_DIR MAKE_LISTINGS DOSBOX_RUN SOURCE_DIR
set -euo pipefail
export LC_ALL=C   # bytes are bytes, in printf's widths too
gorbelat=$(realpath "$1")
dos_build=$(realpath "$2")
make_listings=$(realpath "$3")
dosbox_run=$(realpath "$4")
source=$(realpath "$5")

fail() { echo "dos_corpus: $*" >&2; exit 1; }
for program in GORBELAT.COM RUNCASES.COM; do
    [ -f "$dos_build/$program" ] ||
        fail "no $dos_build/$program: build it first (cmake --preset dos && cmake --build --preset dos)"
done
# mkfs.fat lies in /usr/sbin, which a user's PATH may lack.
PATH=$PATH:/usr/sbin:/sbin
command -v mkfs.fat >/dev/null || fail "mkfs.fat is missing (apt-get install -y dosfstools)"

# Bounds for a fault that makes a program loop: no file past 64 MiB (ulimit
# counts KiB; the largest file here is a listing of about 1 MB), no DOSBox
# session past the time given below.
ulimit -f 65536
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c=$work/c         # drive C: in DOSBox, and the host program's directory
host=$work/host   # the host program's results
mkdir "$c" "$c/R" "$c/SUBDIR" "$host"
cp "$dos_build/GORBELAT.COM" "$dos_build/RUNCASES.COM" "$c/"
cd "$c"

# The cases, in the file RUNCASES.COM reads: "OUT ERR CODE" and the command
# tail, all in R\ on C:.
cases=$c/CASES.TXT
: >"$cases"
count=0
last_case=
case_tail() {   # case_tail TAIL [OUT]: a run with that command tail
    count=$((count + 1))
    last_case=$(printf 'C%03d' "$count")
    printf '%s R\\%s.ERR R\\%s.RC%s\r\n' "${2:-R\\$last_case.OUT}" "$last_case" "$last_case" "$1" >>"$cases"
}
case_args() {   # case_args ARG...: the tail COMMAND.COM passes, a blank before each
    local tail=
    for argument; do tail+=" $argument"; done
    case_tail "$tail"
}
entry() {   # entry NAME EXT SIZE: an entry line as DIR writes it
    printf '%-8s %-3s %9s 01-01-94  12:00a\r\n' "$1" "$2" "$3"
}

# The examples, and the tail as COMMAND.COM may leave it.
cp "$source/examples/OLD.LST" "$source/examples/NEW.LST" .
case_args OLD.LST NEW.LST A:
case_args NEW.LST OLD.LST 'B:\SAVE'
case_tail $' OLD.LST\tNEW.LST\tA:'
case_tail $'   OLD.LST \t NEW.LST    A:  \t'

# The usage forms, and every open failure DOS can produce ("Not a
# directory" it cannot: it finds no path).
case_tail ""
case_args OLD.LST
case_args OLD.LST NEW.LST
case_args OLD.LST NEW.LST A: B:
case_args GONE.LST NEW.LST A:
case_args OLD.LST GONE.LST A:
case_args GONE.LST LOST.LST A:
case_args 'NODIR\OLD.LST' NEW.LST A:
case_args OLD.LST 'NODIR\NEW.LST' A:
case_args SUBDIR NEW.LST A:
case_args OLD.LST SUBDIR A:
case_args . NEW.LST A:
case_args NEW.LST NEW.LST A:

# Drive texts: no blanks in them, as the tail has no quoting, and the
# longest that fills the 126 bytes COMMAND.COM can pass.
case_args OLD.LST NEW.LST %1
case_args OLD.LST NEW.LST '%%A'
case_args OLD.LST NEW.LST 'D:\BACKUP\WORK\'
case_args OLD.LST NEW.LST 'A:&ECHO'
in_front=" OLD.LST NEW.LST "
longest_drive='A:'
while [ ${#longest_drive} -lt $((126 - ${#in_front})) ]; do longest_drive+='\D'; done
case_tail "$in_front${longest_drive:0:$((126 - ${#in_front}))}"

# Every fuzz seed and regression, split into its two listings as the fuzz
# target splits it: a 2-byte little-endian length, then the old listing.
: >EMPTY.LST
fuzz_count=0
for input in "$source"/tests/fuzz/seeds/* "$source"/tests/fuzz/regressions/*; do
    [ -f "$input" ] && [ "$(stat -c %s "$input")" -ge 2 ] || continue
    fuzz_count=$((fuzz_count + 1))
    name=$(printf 'F%03d' "$fuzz_count")
    read -r low high < <(od -An -tu1 -N2 "$input")
    length=$((low + 256 * high))
    tail -c +3 "$input" | head -c "$length" >"$name.OLD"
    tail -c +$((3 + length)) "$input" >"$name.NEW"
    case_args "$name.OLD" "$name.NEW" A:
done

# Text conventions, each as the new listing against an empty old one.
text_case() {   # text_case NAME PRINTF_FORMAT
    printf "$2" >"$1.LST"
    case_args EMPTY.LST "$1.LST" A:
}
text_case T01 'ONE\r\nTWO\r\n'
text_case T02 'ONE\nTWO\n'
text_case T03 'A\rB\r\nA\r\r\n'
text_case T04 'ONE\r\nLAST\r'
text_case T05 'ONE\r\nLAST'
text_case T06 'ONE\r\n\032TWO\r\n'
text_case T07 'ON\032E\r\nTWO\r\n'
text_case T08 'ONE\r\032\nTWO\r\n'
text_case T09 '\r\n\r\nONE\r\n'
text_case T10 '\032'
text_case T11 "$(printf 'X%.0s' {1..200})\r\nAFTER\r\n"
text_case T12 "$(printf 'X%.0s' {1..78})\r\n$(printf 'Y%.0s' {1..79})\r\nAFTER\r\n"
text_case T13 'A\000B     TXT\r\nNEXT\r\n'

# The edge of the first read block (8 KiB on DOS, 128 KiB on the host):
# the same lines in front of it in both listings, then a CR LF, a Ctrl-Z or
# a long line on each byte around the edge.
block=8192
for i in $(seq 1 198); do entry "$(printf 'E%07d' "$i")" TXT "$i"; done >FILL.LST
fill_size=$(stat -c %s FILL.LST)
edge=0
for at in $(seq $((block - 3)) $((block + 1))); do
    for ending in '\r\n' '\r\n\032' '\032' '\r\032\n' "$(printf 'L%.0s' {1..90})\\r\\n"; do
        edge=$((edge + 1))
        name=$(printf 'E%03d.LST' "$edge")
        # The last entry's name runs up to the byte at `at`.
        { cat FILL.LST; printf 'ZEDGE%*s' $((at - fill_size - 5)) '' | tr ' ' X
          printf "$ending"; entry ZZLAST TXT 1; } >"$name"
        case_args FILL.LST "$name" A:
    done
done

# Lines of every length around the 79-character limit with stray CRs and
# LFs, across many blocks; the new listing has every 7th line changed.
awk 'BEGIN {
    srand(20261222)
    while (size < 160 * 1024) {
        n = int(rand() * 90); line = ""
        for (i = 0; i < n; i++) {
            r = int(rand() * 40)
            line = line (r == 0 ? "\r" : r == 1 ? "\n" : sprintf("%c", 65 + r % 26))
        }
        line = line (rand() < 0.125 ? "\n" : "\r\n")
        printf "%s", line > "AWK.OLD"
        if (++count % 7 == 0) line = "CHANGED " line
        printf "%s", line > "AWK.NEW"
        size += length(line)
    }
}'
case_args AWK.OLD AWK.NEW A:

# Names that a batch line cannot carry as they are, deleted and added.
safety_names() {   # safety_names SIZE
    for name in '50%OFF' '%1' 'A&B' 'A>B' 'A<B' 'A|B' 'A^B' 'A+B' 'A,B' 'A;B' 'A=B' 'A"B' \
                'CON' 'NUL' 'com1' 'LPT1' 'ON' 'OFF' 'A.B' 'A*B' 'A?B' $'A\tB' $'\204BER' $'\177DEL'; do
        entry "$name" TXT "$1"
    done
    entry ON '' "$1"
    entry OFF '' "$1"
    entry 'GOOD' 'A B' "$1"
    entry 'GOOD' $'\001' "$1"
}
safety_names 1 >SAFE.OLD
entry KEPT TXT 1 >SAFE.NEW
case_args SAFE.OLD SAFE.NEW A:
case_args SAFE.NEW SAFE.OLD A:

# A pair of listings of over 1 MB each, and the whole of one of them as new.
"$make_listings" 26000 BIG.OLD BIG.NEW >/dev/null
[ "$(stat -c %s BIG.NEW)" -ge 1000000 ] || fail "BIG.NEW is smaller than 1 MB"
case_args BIG.OLD BIG.NEW A:
case_args EMPTY.LST BIG.NEW A:
whole_case=$last_case

# The same, with standard output on a floppy disk that fills up: on the
# host, /dev/full.
case_tail " EMPTY.LST BIG.NEW A:" 'A:\FULL.OUT'
full_case=$last_case

# The host program on every case, in the same directory, with the command
# tail split as the DOS program splits it: at blanks and tabs.
while IFS= read -r line; do
    line=${line%$'\r'}
    out=${line%% *}; rest=${line#* }
    rest=${rest#* }
    code=${rest%% *}; tail=${rest:${#code}}
    name=${code##*\\}; name=${name%.RC}
    IFS=$' \t' read -r -a arguments <<<"$tail" || true
    [ "$out" = 'A:\FULL.OUT' ] && stdout=/dev/full || stdout=$host/$name.OUT
    status=0
    timeout 60 "$gorbelat" ${arguments[@]+"${arguments[@]}"} >"$stdout" 2>"$host/$name.ERR" || status=$?
    printf '%s' "$status" >"$host/$name.RC"
done <"$cases"

# The DOS program on every case, in one DOSBox session at full speed; the
# part of the batch file that fitted on the floppy is copied back.
floppy=$work/floppy.img
mkfs.fat -C "$floppy" 360 >/dev/null
started=$(date +%s)
DOSBOX_RUN_TIMEOUT=240 "$dosbox_run" "$c" -- \
    "config -set cpu cycles=max" \
    "imgmount a $floppy -t floppy" \
    "RUNCASES GORBELAT.COM CASES.TXT >R\\RUNCASES.LOG" \
    "COPY A:\\FULL.OUT R\\$full_case.OUT >NUL" ||
    fail "DOSBox did not run the cases"
seconds=$(($(date +%s) - started))
[ ! -s R/RUNCASES.LOG ] || fail "RUNCASES: $(cat R/RUNCASES.LOG)"

show() { head -c 600 "$1" | cat -A; echo; }
differences=0
while IFS= read -r line; do
    line=${line%$'\r'}
    code=${line#* }; code=${code#* }; code=${code%% *}
    name=${code##*\\}; name=${name%.RC}
    tail=${line#*.RC}
    for kind in ERR RC $([ "$name" = "$full_case" ] || echo OUT); do
        if ! cmp -s "R/$name.$kind" "$host/$name.$kind"; then
            differences=$((differences + 1))
            echo "dos_corpus: $name ($tail): $kind differs"
            echo "  DOS:";  show "R/$name.$kind"
            echo "  host:"; show "$host/$name.$kind"
        fi
    done
done <"$cases"

# On the full floppy: a part of the batch file, cut where the disk ended.
written=$(stat -c %s "R/$full_case.OUT")
whole=$(stat -c %s "$host/$whole_case.OUT")
[ "$written" -gt 0 ] && [ "$written" -lt "$whole" ] ||
    fail "$written bytes on the floppy of a $whole-byte batch file: the disk did not fill"
cmp -s -n "$written" "R/$full_case.OUT" "$host/$whole_case.OUT" ||
    fail "what the floppy holds is not the front of the batch file"

[ "$differences" -eq 0 ] || fail "$differences results of $count cases differ"
corpus=$(du -cb -- *.LST *.OLD *.NEW | tail -1 | cut -f1)
echo "dos_corpus: $count cases, $corpus bytes of listings, alike on DOS and host;" \
     "DOSBox ran them in $seconds s; the full floppy took $written of $whole bytes"
