#!/bin/bash
# GORDAILY.BAT, the shipped routine, over six days in DOSBox, as a user runs
# it: GORBELAT.COM, LSORT.COM and GORDAILY.BAT on PATH, the directory C:\WORK
# backed up into D:\BACKUP (a host directory) and then A:\BACKUP (a 360 KB
# floppy disk image, which fills up).  Each day the host changes C:\WORK as
# a day's work would, DOSBox runs the routine, and the host checks the batch
# file it wrote, GORBELAT's notes and summary, and what the backup holds.
# DOSBox's COPY dates each copy today, so every file is copied on every run:
# what this shows is that nothing is lost, not that only changes are copied.
#   routine_days_test.sh DOS_BUILD SOURCE_DIR
set -euo pipefail
# Bounds for a fault that makes a program loop: no file past 64 MiB (ulimit
# counts KiB), no DOSBox session past two minutes.
ulimit -f 65536
dos_build=$(realpath "$1")
source_dir=$(realpath "$2")
dosbox_run=$source_dir/tools/dosbox-run
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "routine_days: day $day: $*" >&2; exit 1; }
day=0

c=$work/c   # C:, with BIN (the programs), WORK (the directory), R (results)
d=$work/d   # D:
floppy=$work/floppy.img
mkdir -p "$c/BIN" "$c/WORK" "$c/R" "$d"
cp "$dos_build/GORBELAT.COM" "$dos_build/LSORT.COM" "$dos_build/RUNCASES.COM" \
   "$source_dir/src/routine/GORDAILY.BAT" "$c/BIN/"
mkfs.fat -C "$floppy" 360 >/dev/null

file() {   # file NAME SIZE DATE: a file of C:\WORK, of SIZE bytes of its name
    head -c "$2" <(yes "$1") >"$c/WORK/$1"
    touch -d "$3" "$c/WORK/$1"
}
# Runs each command line in DOSBox, from C:\WORK, in a COMMAND /C of its
# own started by RUNCASES, as COMMAND.COM redirects no standard error:
# R\n.ERR holds what the programs wrote there (GORBELAT's notes and
# summary), in order.  DOSBox's COMMAND /C ends with the batch file that
# GORDAILY CALLs, so GORDAILY's closing words are not run here; what the
# routine does is all done by then.
#   run_days DRIVE COMMAND...
run_days() {
    local drive=$1 n=0 line
    shift
    : >"$c/R/CASES.TXT"
    for line in "$@"; do
        n=$((n + 1))
        printf 'C:\\R\\%d.ERR = C:\\R\\%d.RC /C %s\r\n' "$n" "$n" "$line" >>"$c/R/CASES.TXT"
    done
    rm -f "$c"/R/*.ERR
    DOSBOX_RUN_TIMEOUT=120 "$dosbox_run" "$c" "$drive" -- 'SET PATH=Z:\;C:\BIN' 'CD WORK' \
        'RUNCASES Z:\COMMAND.COM C:\R\CASES.TXT' 'COPY C:\WORK\GORCOPY.BAT C:\R\GORCOPY.BAT' ||
        fail "DOSBox did not run the routine"
}
# What GORBELAT and LSORT wrote to standard error on the Nth command, CR LF
# as LF.  DOSBox's shell writes there too, up to its first redirection, and
# to the console from then on.
#   notes_are N TEXT
notes_are() {
    local notes
    notes=$(tr -d '\r' <"$c/R/$1.ERR" | grep -E '^(gorbelat|lsort):' || true)
    [ "$notes" = "$2" ] || fail "GORBELAT wrote on standard error:"$'\n'"$notes"$'\n'"where it should write:"$'\n'"$2"
}
# The folders' notes, one for each subfolder of C:\WORK, in order, and then
# the summary.
#   summary_is N COUNTS
folders=()
summary_is() {
    local folder expected=
    for folder in "${folders[@]}"; do
        expected+="gorbelat: \"$folder\" is a folder: its files are not in this backup"$'\n'
    done
    notes_are "$1" "${expected}gorbelat:  $2"
}
# The last batch file GORDAILY wrote, CR LF as LF.
batch_is() {
    local batch
    batch=$(tr -d '\r' <"$c/WORK/GORCOPY.BAT")
    [ "$batch" = "$1" ] || fail "GORCOPY.BAT holds:"$'\n'"$batch"$'\n'"where it should hold:"$'\n'"$1"
}
# Every file of C:\WORK identical in BACKUP, and BACKUP's names exactly
# NAMES (the routine's own files, the subfolders and their files never).
#   backup_holds BACKUP NAMES
backup_holds() {
    local name names
    for name in $(cd "$c/WORK" && find . -maxdepth 1 -type f -printf '%P\n'); do
        case $name in GORHAVE.LST | GORNOW.LST | GORCOPY.BAT) continue ;; esac
        cmp -s "$c/WORK/$name" "$1/$name" || fail "the backup lacks $name, or holds another"
    done
    names=$(cd "$1" && LC_ALL=C ls | tr '\n' ' ')
    [ "$names" = "$2 " ] || fail "the backup holds $names, not $2"
}

# Day 1: the backup folder is made.  A folder whose parent is missing
# cannot be made, and a file in the place of the folder is no folder:
# neither gets a copy, and nothing is written there.
day=1
file A.TXT 1000 "1994-05-02 09:00"
file B.DOC 3000 "1994-05-02 09:10"
file NOEXT 200 "1994-05-02 09:20"
file 50%OFF.TXT 100 "1994-05-02 09:30"
mkdir "$c/WORK/SUB" && file SUB/S.TXT 10 "1994-05-02 09:40"
folders=(SUB)
printf 'not a folder\r\n' >"$d/FILE"
run_days "$d" 'GORDAILY D:\NOPE\BACKUP' 'GORDAILY D:\FILE' 'GORDAILY D:\BACKUP'
for n in 1 2; do
    notes_are $n ""
    grep -F 'Nothing was copied: D:\' "$c/R/$n.ERR" | grep -F "is no folder and could not be made" >/dev/null ||
        fail "GORDAILY did not say that it copied nothing: $(cat "$c/R/$n.ERR")"
done
[ "$(LC_ALL=C ls "$d" | tr '\n' ' ')" = "BACKUP FILE " ] || fail "D: holds $(ls "$d")"
[ "$(cat "$d/FILE")" = $'not a folder\r' ] || fail "D:\\FILE was overwritten"
summary_is 3 "4 added, 0 deleted, 0 changed"
batch_is 'COPY 50%%OFF.TXT D:\BACKUP\
COPY A.TXT D:\BACKUP\
COPY B.DOC D:\BACKUP\
COPY NOEXT D:\BACKUP\'
backup_holds "$d/BACKUP" "50%OFF.TXT A.TXT B.DOC NOEXT"

# Day 2: nothing changed.  DOSBox's copies bear today's date, so each file
# differs from its copy, and is copied again.
day=2
run_days "$d" 'GORDAILY D:\BACKUP'
summary_is 1 "0 added, 0 deleted, 4 changed"
backup_holds "$d/BACKUP" "50%OFF.TXT A.TXT B.DOC NOEXT"

# Day 3: a file changed, one added, one gone, a new subdirectory.  The gone
# file stays on the backup, named by an ECHO on every run until it is
# pruned there.
day=3
file A.TXT 1500 "1994-05-03 10:00"
file C.TXT 700 "1994-05-03 10:05"
rm "$c/WORK/B.DOC"
mkdir "$c/WORK/NEWSUB" && file NEWSUB/N.TXT 10 "1994-05-03 10:10"
folders=(NEWSUB SUB)
run_days "$d" 'GORDAILY D:\BACKUP' 'GORDAILY D:\BACKUP' 'DEL D:\BACKUP\B.DOC' 'GORDAILY D:\BACKUP'
summary_is 1 "1 added, 1 deleted, 3 changed"
summary_is 2 "0 added, 1 deleted, 4 changed"
summary_is 4 "0 added, 0 deleted, 4 changed"
backup_holds "$d/BACKUP" "50%OFF.TXT A.TXT C.TXT NOEXT"

# Day 4: a new backup on a floppy disk, which two big files fill up.  A
# COPY that fails leaves nothing, or (in DOSBox) the start of the file; the
# routine goes on, and the backup then lacks a whole copy of it.
day=4
file BIG1.DAT 250000 "1994-05-04 11:00"
file BIG2.DAT 150000 "1994-05-04 11:05"
a=$work/a   # what the floppy's A:\BACKUP holds, copied out by DOSBox
floppy_backup() {   # copies A:\BACKUP to $a, in a session of its own
    rm -rf "$a" && mkdir "$a"
    "$dosbox_run" "$a" "A:$floppy" -- 'COPY A:\BACKUP\*.* C:\ >NUL' || fail "DOSBox did not copy the floppy"
}
run_days "A:$floppy" 'GORDAILY A:\BACKUP'
summary_is 1 "6 added, 0 deleted, 0 changed"
floppy_backup
cmp -s "$c/WORK/BIG1.DAT" "$a/BIG1.DAT" || fail "the floppy lacks BIG1.DAT, which fits"
cmp -s "$c/WORK/BIG2.DAT" "$a/BIG2.DAT" && fail "BIG2.DAT fitted on the floppy: the disk did not fill"

# Day 5: BIG1.DAT is gone from the directory; the floppy is still full, and
# BIG2.DAT's COPY fails again, until BIG1.DAT is pruned on the floppy: then
# the same routine copies what the full disk refused.
day=5
rm "$c/WORK/BIG1.DAT"
run_days "A:$floppy" 'GORDAILY A:\BACKUP' 'DEL A:\BACKUP\BIG1.DAT' 'GORDAILY A:\BACKUP'
summary_is 1 "0 added, 1 deleted, 5 changed"
summary_is 3 "0 added, 0 deleted, 5 changed"
batch_is 'COPY 50%%OFF.TXT A:\BACKUP\
COPY A.TXT A:\BACKUP\
COPY BIG2.DAT A:\BACKUP\
COPY C.TXT A:\BACKUP\
COPY NOEXT A:\BACKUP\'
floppy_backup
backup_holds "$a" "50%OFF.TXT A.TXT BIG2.DAT C.TXT NOEXT"

# Day 6: nothing changed; the hard disk's backup is brought up to date too.
# Nothing is lost on either.
day=6
run_days "$d" 'GORDAILY D:\BACKUP'
summary_is 1 "1 added, 0 deleted, 4 changed"
backup_holds "$d/BACKUP" "50%OFF.TXT A.TXT BIG2.DAT C.TXT NOEXT"
echo "routine_days: six days of GORDAILY in DOSBox: every file identical on both backups at the end"
