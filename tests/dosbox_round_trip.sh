#!/bin/bash
# Round trip through a real DOS command interpreter: DIR in DOSBox makes both
# listings, gorbelat makes the batch file, DOSBox runs it, and the host checks
# what arrived on the second drive.  GORBELAT is the host program, or
# GORBELAT.COM, which DOSBox's shell then runs as a user would.
#   dosbox_round_trip.sh GORBELAT DOSBOX_RUN
set -euo pipefail
gorbelat=$(realpath "$1")
dosbox_run=$(realpath "$2")
on_dos=false
case $gorbelat in *.COM) on_dos=true ;; esac
[ -f "$gorbelat" ] || { echo "dosbox_round_trip: no $gorbelat" >&2; exit 1; }
# Nothing written here comes near 1 MiB.
ulimit -f 1024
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
# Listed from the start, so that it is no difference of its own.
if $on_dos; then cp "$gorbelat" GORBELAT.COM; fi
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

if $on_dos; then
    # COMMAND.COM redirects no standard error: the summary shows on the
    # screen, and the exit code is checked here.  DOSBox's shell makes
    # FAILED.TXT whether or not the IF holds: it is empty if it does not.
    dos "GORBELAT OLD.LST NEW.LST D: >COPYNEW.BAT" "IF ERRORLEVEL 1 ECHO failed >FAILED.TXT"
    [ ! -s FAILED.TXT ] || fail "GORBELAT.COM did not end with ERRORLEVEL 0: $(cat -A COPYNEW.BAT)"
    summary="run by DOSBox's shell"
else
    "$gorbelat" OLD.LST NEW.LST D: >COPYNEW.BAT 2>"$work/summary" || fail "gorbelat failed: $(cat "$work/summary")"
    summary=$(cat "$work/summary")
    [ "$summary" = "gorbelat:  4 added, 1 deleted, 1 changed" ] || fail "summary: $summary"
fi
grep -q $'^ECHO GONE.TXT\r$' COPYNEW.BAT || fail "no ECHO for the deleted file in: $(cat -A COPYNEW.BAT)"

dos "CALL COPYNEW.BAT"

expected="50%OFF.TXT ADDED.TXT GROWS.DAT NOEXT ZZZZZZZZ.ZZZ"
arrived=$(cd "$d" && LC_ALL=C ls | tr '\n' ' ' | sed 's/ $//')
[ "$arrived" = "$expected" ] || fail "arrived on D: '$arrived', expected '$expected'"
for f in $expected; do
    cmp -s "$c/$f" "$d/$f" || fail "$f on D: differs from its source"
done
echo "dosbox_round_trip: DOSBox copied $expected; $summary"
