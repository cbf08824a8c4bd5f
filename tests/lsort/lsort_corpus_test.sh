#!/bin/bash
# LSORT.COM in DOSBox against the host program, over one corpus: the
# examples, every fuzz seed and regression, text conventions, the longest
# line and one too long, every byte value, a listing of over 64 KB and one
# of about 1 MB, sorted into another file, in place and as a filter, and the
# usage and open failures.  Sorted files, standard output, standard error
# and exit codes must agree byte for byte.  Then, with TEMP on C:, a sort
# whose output fills a floppy disk: the old outfile there stays whole, and
# no temporary file is left on either drive; a floppy disk whose root
# directory is full; and TEMP naming no directory, or a drive not there.  All DOS runs are in one DOSBox
# session, from one batch file, by RUNCASES.COM.
#   lsort_corpus_test.sh LSORT DOS_BUILD_DIR MAKE_LISTINGS DOSBOX_RUN SOURCE_DIR
corpus=lsort_corpus
dos_program=LSORT.COM
source "$(dirname "$0")/../support/dos-corpus-start.sh"
lsort=$host_program
mkdir "$c/TMP"

# Each case sorts one file of C: into R\NAME.SRT on DOS, into host/NAME.SRT
# on the host; CASES.TXT holds "OUT ERR CODE" and LSORT.COM's command tail.
cases=$c/CASES.TXT
: >"$cases"
count=0
declare -A host_tail
case_tail() {   # case_tail DOS_TAIL HOST_TAIL
    count=$((count + 1))
    local name
    name=$(printf 'C%03d' "$count")
    printf 'R\\%s.OUT R\\%s.ERR R\\%s.RC%s\r\n' "$name" "$name" "$name" "$1" >>"$cases"
    host_tail[$name]=$2
}
sort_case() {   # sort_case FILE: FILE sorted into another
    local name
    name=$(printf 'C%03d' $((count + 1)))
    case_tail " $1 R\\$name.SRT" "$1 $host/$name.SRT"
}

cp "$source"/examples/*.LST .
for f in *.LST; do sort_case "$f"; done
fuzz_count=0
for input in "$source"/tests/gorbelat/fuzz/seeds/* "$source"/tests/gorbelat/fuzz/regressions/*; do
    [ -f "$input" ] || continue
    fuzz_count=$((fuzz_count + 1))
    name=$(printf 'F%03d.TXT' "$fuzz_count")
    cp "$input" "$name"
    sort_case "$name"
done
text_case() {   # text_case NAME PRINTF_FORMAT
    printf "$2" >"$1.TXT"
    sort_case "$1.TXT"
}
text_case T01 'B\r\nA\r\nC\r\n'
text_case T02 'B\nA\nC'
text_case T03 'B\rA\r\nA\r\r\nA\r'
text_case T04 'B\r\n\032A\r\n'
text_case T05 ''
text_case T06 '\032'
text_case T07 'A\tB\r\nA\r\nA B\r\nAB\r\nA\r\n'
text_case T08 "$(printf 'L%.0s' {1..1024})\r\n$(printf 'L%.0s' {1..1023})\r\nA\r\n"
awk 'BEGIN { for (i = 255; i >= 0; i--) if (i != 10 && i != 13 && i != 26) printf "%c%c\r\n", i, 65 + i % 7 }' >T09.TXT
sort_case T09.TXT

# Listings in DIR's layout, shuffled: one of over 64 KB, one of about 1 MB.
"$make_listings" 25000 BIG.OLD BIG.NEW >/dev/null
shuffled() {   # shuffled FILE LINES: that many of its lines in random order, CR LF kept
    head -n "$2" "$1" | tr -d '\032' | awk 'BEGIN { srand(15) } { print rand() "\t" $0 }' | sort | cut -f2-
}
shuffled BIG.OLD 1800 >MID.RAW
shuffled BIG.OLD 30000 >BIG.RAW
[ "$(stat -c %s MID.RAW)" -gt 65536 ] || fail "MID.RAW is not over 64 KB"
[ "$(stat -c %s BIG.RAW)" -gt 1000000 ] || fail "BIG.RAW is smaller than 1 MB"
sort_case MID.RAW
sort_case BIG.RAW
big_case=C$(printf '%03d' "$count")

# In place: each program sorts its own copy.
cp MID.RAW INPLACE.RAW
cp MID.RAW "$host/INPLACE.RAW"
case_tail " INPLACE.RAW INPLACE.RAW" "$host/INPLACE.RAW $host/INPLACE.RAW"

# Failures, and the usage: with one argument, with three.
text_case LONG "A\r\n$(printf 'L%.0s' {1..1025})\r\nB\r\n"
case_tail " GONE.TXT R\\GONE.SRT" "GONE.TXT $host/GONE.SRT"
case_tail " SUBDIR R\\SUBDIR.SRT" "SUBDIR $host/SUBDIR.SRT"
case_tail " T01.TXT" "T01.TXT"
case_tail " T01.TXT R\\X.SRT R\\Y.SRT" "T01.TXT $host/X.SRT $host/Y.SRT"
# No argument, with the console as standard input: the usage.
case_tail "" ""
console_case=C$(printf '%03d' "$count")

# The floppy case, with TEMP on C: (written with a separator at its end,
# which DOS looks up without).  The old outfile takes half the disk,
# the new one more than is left: the runs on C: fit, the output does not.
shuffled BIG.OLD 6000 >FLOPPY.RAW
head -c 180000 BIG.OLD >OLDOUT.LST
floppy_cases=$c/FLOPPY.TXT
printf 'R\\FLOPPY.OUT R\\FLOPPY.ERR R\\FLOPPY.RC FLOPPY.RAW A:\\OUT.LST\r\n' >"$floppy_cases"
# A floppy disk whose root directory is full: its 112 entries, in the
# sectors behind the boot sector and two FATs of 2 sectors, hold empty files.
full_root=$work/full-root.img
mkfs.fat -C "$full_root" 360 >/dev/null
for i in $(seq 0 111); do printf 'F%07dTXT ' "$i"; head -c 20 /dev/zero; done |
    dd of="$full_root" bs=512 seek=5 conv=notrunc status=none
printf 'R\\ROOT.OUT R\\ROOT.ERR R\\ROOT.RC T01.TXT B:\\OUT.LST\r\n' >ROOT.TXT
# LSORT IN OUT with three handles free beside the standard ones (FILES=8
# under a caller that holds two): RUNCASES holds its own two and ten more of
# the twenty a program has, so that the runs of about 1 MB, the input and the
# new outfile take the last three.  With two free the sort fails, whole.
cp BIG.RAW HANDLES.RAW
printf 'R\\HANDLES.OUT R\\HANDLES.ERR R\\HANDLES.RC HANDLES.RAW HANDLES.RAW\r\n' >HANDLES.TXT
cp MID.RAW TWO.RAW
printf 'R\\TWO.OUT R\\TWO.ERR R\\TWO.RC TWO.RAW TWO.RAW\r\n' >TWO.TXT
# And TEMP naming no directory, or the root of a drive that is not there.
printf 'R\\NOTEMP.OUT R\\NOTEMP.ERR R\\NOTEMP.RC T01.TXT R\\NOTEMP.SRT\r\n' >NOTEMP.TXT
printf 'R\\NODRIVE.OUT R\\NODRIVE.ERR R\\NODRIVE.RC T01.TXT R\\NODRIVE.SRT\r\n' >NODRIVE.TXT

# The host program on every case, with the same arguments.
while IFS= read -r line; do
    split_case "$line"
    read -r -a arguments <<<"${host_tail[$name]}" || true
    status=0
    if [ "$name" = "$console_case" ]; then
        # The host's counterpart of the console: the usage, as with one argument.
        timeout 60 "$lsort" T01.TXT >"$host/$name.OUT" 2>"$host/$name.ERR" || status=$?
    else
        timeout 60 "$lsort" ${arguments[@]+"${arguments[@]}"} >"$host/$name.OUT" 2>"$host/$name.ERR" </dev/null ||
            status=$?
    fi
    printf '%s' "$status" >"$host/$name.RC"
done <"$cases"

# One batch file for the whole DOS side: the cases, the filter, the floppy.
printf '%s\r\n' \
    'RUNCASES LSORT.COM CASES.TXT >R\RUNCASES.LOG' \
    'RUNCASES LSORT.COM HANDLES.TXT 10 >R\RUNHANDL.LOG' \
    'RUNCASES LSORT.COM TWO.TXT 11 >R\RUNTWO.LOG' \
    'LSORT <BIG.RAW >R\FILTER.SRT' \
    'COPY OLDOUT.LST A:\OUT.LST >NUL' \
    'SET TEMP=C:\TMP\' \
    'RUNCASES LSORT.COM FLOPPY.TXT >R\RUNFLOP.LOG' \
    'RUNCASES LSORT.COM ROOT.TXT >R\RUNROOT.LOG' \
    'SET TEMP=C:\NODIR' \
    'RUNCASES LSORT.COM NOTEMP.TXT >R\RUNNOTMP.LOG' \
    'SET TEMP=Q:\' \
    'RUNCASES LSORT.COM NODRIVE.TXT >R\RUNNODRV.LOG' \
    'SET TEMP=' \
    'COPY A:\OUT.LST R\FLOPPY.OLD >NUL' \
    'DIR A:\ >R\FLOPPY.DIR' >RUN.BAT
run_dosbox "imgmount b $full_root -t floppy" "CALL RUN.BAT"
check_logs R/RUNCASES.LOG R/RUNHANDL.LOG R/RUNTWO.LOG R/RUNFLOP.LOG R/RUNROOT.LOG R/RUNNOTMP.LOG R/RUNNODRV.LOG

while IFS= read -r line; do
    split_case "$line"
    for kind in OUT ERR RC; do
        compare "$name ($tail): $kind" "R/$name.$kind" "$host/$name.$kind"
    done
    if [ -e "$host/$name.SRT" ] || [ -e "R/$name.SRT" ]; then
        compare "$name ($tail): the sorted file" "R/$name.SRT" "$host/$name.SRT"
    fi
done <"$cases"
compare "in place" INPLACE.RAW "$host/INPLACE.RAW"
compare "the filter" R/FILTER.SRT "$host/$big_case.SRT"
compare "in place with three handles free" HANDLES.RAW "$host/$big_case.SRT"
[ "$(cat R/HANDLES.RC)" = 0 ] && [ ! -s R/HANDLES.ERR ] ||
    fail "three handles free: exit code $(cat R/HANDLES.RC), $(cat -A R/HANDLES.ERR)"
[ "$(cat R/TWO.RC)" = 1 ] && cmp -s TWO.RAW MID.RAW &&
    [ "$(cat R/TWO.ERR)" = $'lsort: Unable to write a temporary file in ".": Too many open files\r' ] ||
    fail "two handles free: exit code $(cat R/TWO.RC), $(cat -A R/TWO.ERR)"

# The full floppy.
[ "$(cat R/FLOPPY.RC)" = 1 ] || fail "the full floppy: exit code $(cat R/FLOPPY.RC), not 1"
[ "$(cat R/FLOPPY.ERR)" = $'lsort: Unable to write output: No space left on device\r' ] ||
    fail "the full floppy: $(cat -A R/FLOPPY.ERR)"
cmp -s R/FLOPPY.OLD OLDOUT.LST || fail "the full floppy: the old outfile was not left whole"
! grep -q '^LS[0-9A-F]\{6\} *TMP' R/FLOPPY.DIR || fail "the full floppy: a temporary file left on A: $(cat R/FLOPPY.DIR)"
# DOS refuses a file in a full root directory as access denied, DOSBox as
# not found: either way the message says that it may be full.
[ "$(cat R/ROOT.RC)" = 1 ] &&
    [ "$(cat R/ROOT.ERR)" = $'lsort: Unable to write "B:\\OUT.LST": No such file or directory (or the directory is full)\r' ] ||
    fail "a full root directory: exit code $(cat R/ROOT.RC), $(cat -A R/ROOT.ERR)"
[ "$(cat R/NOTEMP.RC)" = 1 ] && [ ! -e R/NOTEMP.SRT ] &&
    [ "$(cat R/NOTEMP.ERR)" = $'lsort: TEMP "C:\\NODIR" names no directory\r' ] ||
    fail "TEMP naming no directory: exit code $(cat R/NOTEMP.RC), $(cat -A R/NOTEMP.ERR)"
[ "$(cat R/NODRIVE.RC)" = 1 ] && [ ! -e R/NODRIVE.SRT ] &&
    [ "$(cat R/NODRIVE.ERR)" = $'lsort: TEMP "Q:\\" names no directory\r' ] ||
    fail "TEMP on a drive that is not there: exit code $(cat R/NODRIVE.RC), $(cat -A R/NODRIVE.ERR)"
left=$(find "$c" -name 'LS??????.TMP')
[ -z "$left" ] || fail "temporary files left on C: $left"

[ "$differences" -eq 0 ] || fail "$differences results of $count cases differ"
corpus=$(du -cb -- *.LST *.TXT *.RAW | tail -1 | cut -f1)
echo "lsort_corpus: $count cases, $corpus bytes of input, alike on DOS and host, in place and as a filter;" \
     "the full floppy kept its old outfile; DOSBox ran them in $seconds s"
