#!/bin/bash
# Round trip through a real DOS command interpreter: DIR in DOSBox makes both
# listings, gorbelat makes the batch file, DOSBox runs it, and the host checks
# what arrived on the second drive.  GORBELAT is the host program, or
# GORBELAT.COM, which DOSBox's shell then runs as a user would.  Three
# times: with the listings sorted on the host, as DOSBox's DIR | SORT leaves
# them, and in 4DOS's layout, made on the host.
# Then, for GORBELAT.COM, with LSORT.COM from beside it, a whole routine
# runs in DOSBox from one batch file, with no step on the host.
#   dosbox_round_trip.sh GORBELAT DOSBOX_RUN
set -euo pipefail
# Bounds for a fault that makes a program loop: no file past 64 MiB (ulimit
# counts KiB), no run of the program past a minute.
ulimit -f 65536
gorbelat=$(realpath "$1")
dosbox_run=$(realpath "$2")
on_dos=false
case $gorbelat in *.COM) on_dos=true ;; esac
[ -f "$gorbelat" ] || { echo "dosbox_round_trip: no $gorbelat" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c=$work/c
d=$work/d

fail() { echo "dosbox_round_trip: $*" >&2; exit 1; }
dos() { "$dosbox_run" "$c" "$d" -- "$@" || fail "DOSBox did not run: $*"; }
fresh_drives() {   # empty drives C: and D:, in C:, with GORBELAT.COM where it is the program
    rm -rf "$c" "$d"
    mkdir "$c" "$d"
    cd "$c"
    if $on_dos; then cp "$gorbelat" GORBELAT.COM; fi
}
# Checks that exactly the files EXPECTED arrived on D:, each as its source on C:.
#   arrived WHAT EXPECTED
arrived() {
    local arrived f
    arrived=$(cd "$d" && LC_ALL=C ls | tr '\n' ' ' | sed 's/ $//')
    [ "$arrived" = "$2" ] || fail "$1arrived on D: '$arrived', expected '$2'"
    for f in $2; do
        cmp -s "$c/$f" "$d/$f" || fail "$1$f on D: differs from its source"
    done
}
# Runs COPYNEW.BAT in DOSBox, and checks what arrived.
#   copied WHAT EXPECTED
copied() {
    dos "CALL COPYNEW.BAT"
    arrived "$@"
    echo "dosbox_round_trip: ${1}DOSBox copied $2; $summary"
}
sorted_listing() {   # as DIR | SORT leaves it; DOSBox has no SORT
    LC_ALL=C sort "$c/$1" >"$work/sorted" && mv "$work/sorted" "$c/$1"
}

# Runs gorbelat on OLD.LST and NEW.LST into COPYNEW.BAT and checks its exit
# status and, for the host program, its standard error; sets summary.
#   make_batch STATUS WHY STANDARD_ERROR
make_batch() {
    if $on_dos; then
        # COMMAND.COM redirects no standard error: the messages show on the
        # screen, and the exit status is checked here.  DOSBox's shell makes
        # STATUS.TXT whether or not the IFs hold: it is empty if they do not,
        # and its ECHO drops the blank in front of the redirection.
        dos "GORBELAT OLD.LST NEW.LST D: >COPYNEW.BAT" \
            "IF ERRORLEVEL $1 IF NOT ERRORLEVEL $(($1 + 1)) ECHO $1 >STATUS.TXT"
        [ "$(cat STATUS.TXT)" = "$1"$'\r' ] || fail "GORBELAT.COM did not end with ERRORLEVEL $1 $2"
        summary="run by DOSBox's shell"
    else
        local status=0
        timeout 60 "$gorbelat" OLD.LST NEW.LST D: >COPYNEW.BAT 2>"$work/summary" || status=$?
        summary=$(cat "$work/summary")
        [ "$status" = "$1" ] || fail "exit status $status, not $1 $2: $summary"
        [ "$summary" = "$3" ] || fail "standard error: $summary"
    fi
}

# Listed from the start, so that it is no difference of its own.
fresh_drives
printf 'kept as it was\r\n' >KEEP.TXT
printf 'short\r\n' >GROWS.DAT
printf 'soon gone\r\n' >GONE.TXT
printf 'a name the echo command would take for its switch\r\n' >OFF
printf 'must stay as it is\r\n' >Q
head -c 5000 /dev/urandom >BINARY.BIN
dos "DIR >OLD.LST"
sorted_listing OLD.LST

printf 'short no longer: it has grown\r\n' >GROWS.DAT
rm GONE.TXT OFF
# DOSBox lists this host file as it is: COPY P>Q D: would overwrite Q.
printf 'a name with a redirection in it\r\n' >'P>Q'
printf 'added\r\n' >ADDED.TXT
printf 'a percent sign in the name\r\n' >'50%OFF.TXT'
printf 'no extension\r\n' >NOEXT
printf 'sorts behind every other entry\r\n' >ZZZZZZZZ.ZZZ
dos "DIR >NEW.LST"
sorted_listing NEW.LST

make_batch 2 "for entries left out" \
    $'gorbelat: No ECHO command written for "OFF": ECHO would take it for its switch\r\ngorbelat: No COPY command written for "P>Q": not a DOS file name\r\ngorbelat:  5 added, 2 deleted, 1 changed'
grep -q $'^ECHO GONE.TXT\r$' COPYNEW.BAT || fail "no ECHO for the deleted file in: $(cat -A COPYNEW.BAT)"
grep -qi 'OFF\r$' COPYNEW.BAT && fail "a line for the deleted OFF in: $(cat -A COPYNEW.BAT)"

copied "" "50%OFF.TXT ADDED.TXT GROWS.DAT NOEXT ZZZZZZZZ.ZZZ"
[ "$(cat Q)" = $'must stay as it is\r' ] || fail "Q was changed by the batch file"

# DIR | SORT as DOSBox runs it, without SORT: directories first, then
# NAME.EXT as a string, so that REPORT-2.DOC comes before REPORT.DOC and
# A-B.TXT before A.B, the files behind the folder ARCHIVE.
# Each listing says so, the exit status is 3, and yet every file added or
# changed arrives, and no other: each entry of the new listing is either
# copied or matched by its name.  Fresh drives, so that the first round
# leaves no trace in these listings.
fresh_drives
mkdir ARCHIVE
printf 'the first report\r\n' >REPORT.DOC
printf 'the second report\r\n' >REPORT-2.DOC
printf 'soon gone\r\n' >NOTES.TXT
printf 'kept as it was\r\n' >'A!.TXT'
printf 'short\r\n' >A.B
printf 'kept as it was too\r\n' >ZETA.TXT
dos "DIR | SORT >OLD.LST"
# DOSBox shows the minute a file was written: each change changes a size.
printf 'the first report, grown longer\r\n' >REPORT.DOC
printf 'the second report, grown longer\r\n' >REPORT-2.DOC
printf 'short no longer\r\n' >A.B
rm NOTES.TXT
printf 'a third report\r\n' >REPORT-3.DOC
printf 'added\r\n' >A-B.TXT
dos "DIR | SORT >NEW.LST"
head -1 NEW.LST | grep '^Directory of C:\\\.' >/dev/null && grep -q '^A-B      TXT' NEW.LST ||
    fail "DIR | SORT did not leave DOSBox's own DIR in NEW.LST: $(cat -A NEW.LST)"

make_batch 3 "for listings out of order" \
    $'gorbelat: "old" directory file is not sorted: "A!.TXT" after "ARCHIVE"\r\ngorbelat: "new" directory file is not sorted: "A!.TXT" after "ARCHIVE"\r\ngorbelat:  4 added, 3 deleted, 1 changed'
copied "from listings in DOSBox's order, " "A-B.TXT A.B REPORT-2.DOC REPORT-3.DOC REPORT.DOC"

# Listings in 4DOS's layout, which DOSBox's DIR cannot write: made here to
# match the files, as 4DOS's DIR | LSORT writes them (name.ext in lower
# case, directories in upper case, a description behind column 39, the
# count line), in byte order.  The batch file names each file in lower
# case, which DOSBox's shell upper-cases on lookup, as DOS does; every file
# added or changed arrives, NOEXT too, which 4DOS shows in lower case as
# every name (its count line says that 4DOS wrote the listing), and no
# other.
declare -A descriptions
dos4_listing() {   # dos4_listing FILE: the current directory as 4DOS lists it, FILE in it (empty)
    : >"$1"
    local name
    { printf '\r\n Volume in drive C is DRIVE_C        Serial number is 1C1C:1C1C\r\n'
      printf ' Directory of  c:\\*.*\r\n\r\n'
      local files=0 dirs=0 bytes=0 size day minute
      for name in *; do
          day=$(date -d "@$(stat -c %Y "$name")" +%-m-%d-%y)
          minute=$(date -d "@$(stat -c %Y "$name")" +%-H:%M)
          if [ -d "$name" ]; then
              dirs=$((dirs + 1))
              printf '%-12s <DIR>      %8s %6s \r\n' "$name" "$day" "$minute"
          else
              files=$((files + 1))
              size=$(stat -c %s "$name")
              bytes=$((bytes + size))
              printf '%-12s%10s  %8s %6s %s\r\n' "$(printf '%s' "$name" | LC_ALL=C tr A-Z a-z)" "$size" "$day" \
                  "$minute" "${descriptions[$name]-}"
          fi
      done
      printf '      %d bytes in %d files and %d dirs    %d bytes allocated\r\n' "$bytes" "$files" "$dirs" "$bytes"
      printf '     16,337,408 bytes free\r\n'
    } | LC_ALL=C sort >"$work/listing"
    mv "$work/listing" "$1"
}
fresh_drives
mkdir ARCHIVE
printf 'kept as it was\r\n' >KEEP.TXT
printf 'short\r\n' >GROWS.DAT
printf 'soon gone\r\n' >GONE.TXT
printf 'a name the echo command would take for its switch\r\n' >OFF
printf 'read this first\r\n' >README.TXT
head -c 5000 /dev/urandom >BINARY.BIN
descriptions[README.TXT]='Read this first'
dos4_listing OLD.LST
printf 'short no longer: it has grown\r\n' >GROWS.DAT
rm GONE.TXT OFF
printf 'added\r\n' >ADDED.TXT
printf 'a percent sign in the name\r\n' >'50%OFF.TXT'
printf 'a short name\r\n' >A.B
printf 'no extension\r\n' >NOEXT
printf 'bytes that 4DOS names may hold\r\n' >'MIX-_$~!.#%@'
printf 'sorts behind every other entry\r\n' >ZZ.Z
descriptions[README.TXT]='Read this first, then the notes'
dos4_listing NEW.LST
grep -q $'^50%off\\.txt  ' NEW.LST && grep -q $'^readme\\.txt .* Read this first, then the notes\r$' NEW.LST ||
    fail "NEW.LST is not in 4DOS's layout: $(cat -A NEW.LST)"

make_batch 2 "for the entry left out of 4DOS's listings" \
    $'gorbelat: No ECHO command written for "off": ECHO would take it for its switch\r\ngorbelat:  6 added, 2 deleted, 2 changed'
grep -q $'^ECHO gone.txt\r$' COPYNEW.BAT || fail "no ECHO for the deleted file in: $(cat -A COPYNEW.BAT)"
grep -qi 'OFF\r$' COPYNEW.BAT && fail "a line for the deleted OFF in: $(cat -A COPYNEW.BAT)"
copied "from listings in 4DOS's layout, " '50%OFF.TXT A.B ADDED.TXT GROWS.DAT MIX-_$~!.#%@ NOEXT README.TXT ZZ.Z'
$on_dos || exit 0

# The routine as a DOSBox user has it, from one batch file: list, sort in
# place, work (each change changes a size, as DIR shows times to the
# minute), list and sort again, compare, copy.
lsort=$(dirname "$gorbelat")/LSORT.COM
[ -f "$lsort" ] || fail "no $lsort"
c=$work/routine-c
d=$work/routine-d
mkdir "$c" "$d"
cd "$c"
cp "$gorbelat" GORBELAT.COM
cp "$lsort" LSORT.COM
printf 'kept as it was\r\n' >KEEP.TXT
printf 'short\r\n' >GROWS.DAT
printf 'notes\r\n' >NOTES.TXT
printf 'soon gone\r\n' >GONE.TXT
head -c 5000 /dev/urandom >BINARY.BIN
printf '%s\r\n' \
    'DIR >OLD.LST' \
    'LSORT OLD.LST OLD.LST' \
    'IF ERRORLEVEL 1 GOTO END' \
    'ECHO and more >>GROWS.DAT' \
    'ECHO more notes >>NOTES.TXT' \
    'COPY KEEP.TXT ADDED.TXT' \
    'ECHO new >NEW.TXT' \
    'DEL GONE.TXT' \
    'DIR >NEW.LST' \
    'LSORT NEW.LST NEW.LST' \
    'IF ERRORLEVEL 1 GOTO END' \
    'GORBELAT OLD.LST NEW.LST D: >COPYNEW.BAT' \
    'IF ERRORLEVEL 1 GOTO END' \
    'CALL COPYNEW.BAT' \
    'ECHO done>STATUS.TXT' \
    ':END' >ROUTINE.BAT
dos "CALL ROUTINE.BAT"
[ "$(cat STATUS.TXT 2>/dev/null)" = $'done\r' ] ||
    fail "the routine stopped at a status other than 0: $(cat -A STATUS.TXT COPYNEW.BAT 2>&1)"
expected="ADDED.TXT GROWS.DAT NEW.TXT NOTES.TXT"
arrived "the routine: " "$expected"
echo "dosbox_round_trip: the routine in DOSBox alone copied $expected, status 0"
