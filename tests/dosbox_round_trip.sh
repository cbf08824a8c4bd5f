#!/bin/bash
# Round trip through a real DOS command interpreter: DIR in DOSBox makes both
# listings, gorbelat makes the batch file, DOSBox runs it, and the host checks
# what arrived on the second drive.
#   dosbox_round_trip.sh GORBELAT DOSBOX_RUN
set -euo pipefail
# Bounds for a fault that makes a program loop: no file past 64 MiB (ulimit
# counts KiB), no run of the program past a minute.
ulimit -f 65536
gorbelat=$1
dosbox_run=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c=$work/c
d=$work/d
mkdir "$c" "$d"

fail() { echo "dosbox_round_trip: $*" >&2; exit 1; }
dos() { "$dosbox_run" "$c" "$d" -- "$@" || fail "DOSBox did not run: $*"; }
sorted_listing() {   # as DIR | SORT leaves it; DOSBox has no SORT
    LC_ALL=C sort "$c/$1" >"$work/sorted" && mv "$work/sorted" "$c/$1"
}

cd "$c"
printf 'kept as it was\r\n' >KEEP.TXT
printf 'short\r\n' >GROWS.DAT
printf 'soon gone\r\n' >GONE.TXT
head -c 5000 /dev/urandom >BINARY.BIN
dos "DIR >OLD.LST"
sorted_listing OLD.LST

printf 'short no longer: it has grown\r\n' >GROWS.DAT
rm GONE.TXT
printf 'added\r\n' >ADDED.TXT
printf 'a percent sign in the name\r\n' >'50%OFF.TXT'
printf 'no extension\r\n' >NOEXT
printf 'sorts behind every other entry\r\n' >ZZZZZZZZ.ZZZ
dos "DIR >NEW.LST"
sorted_listing NEW.LST

timeout 60 "$gorbelat" OLD.LST NEW.LST D: >COPYNEW.BAT 2>"$work/summary" || fail "gorbelat failed: $(cat "$work/summary")"
summary=$(cat "$work/summary")
[ "$summary" = "gorbelat:  4 added, 1 deleted, 1 changed" ] || fail "summary: $summary"
grep -q $'^ECHO GONE.TXT\r$' COPYNEW.BAT || fail "no ECHO for the deleted file in: $(cat -A COPYNEW.BAT)"

dos "CALL COPYNEW.BAT"

expected="50%OFF.TXT ADDED.TXT GROWS.DAT NOEXT ZZZZZZZZ.ZZZ"
arrived=$(cd "$d" && LC_ALL=C ls | tr '\n' ' ' | sed 's/ $//')
[ "$arrived" = "$expected" ] || fail "arrived on D: '$arrived', expected '$expected'"
for f in $expected; do
    cmp -s "$c/$f" "$d/$f" || fail "$f on D: differs from its source"
done
echo "dosbox_round_trip: DOSBox copied $expected; $summary"
