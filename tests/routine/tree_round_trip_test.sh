#!/bin/bash
# A tree backed up in DOSBox by GORBELAT.COM's batch file: it makes the
# folders and copies into them.  DOSBox's DIR /S lists the current folder
# alone, so the listings of C:\WORK and of D:\BACKUP are made here, as
# FreeCOM's and 4DOS's DIR /S write them, in the order their DIR gives
# (FreeCOM's as stored, here reversed), and LSORT.COM /T sorts them in
# DOSBox.  Yesterday's backup holds the tree as it was; since then a folder
# was added (with an empty folder in it), one has gone, a file moved from
# one folder to another, and of a name in two folders one file changed.
#   tree_round_trip_test.sh DOS_BUILD SOURCE_DIR
set -euo pipefail
ulimit -f 65536
dos_build=$(realpath "$1")
source_dir=$(realpath "$2")
dosbox_run=$source_dir/tools/dosbox-run
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
form=
fail() { echo "tree_round_trip: $form: $*" >&2; exit 1; }

put() {   # put DIR NAME TEXT: a file of that text, dated
    mkdir -p "$(dirname "$1/$2")"
    printf '%s\r\n' "$3" >"$1/$2"
    touch -d '2024-03-01 10:00' "$1/$2"
}

# DIR /S of DIR as FORM writes it, the top named TOP: each folder's
# header, "." and ".." below the top, its entries, a count line; the totals.
dir_s() {   # dir_s FORM DIR TOP
    python3 - "$@" <<'PY'
import os, sys, time
form, root, top = sys.argv[1], sys.argv[2], sys.argv[3]
out = [" Volume in drive C is WORK", " Volume Serial Number is 1234-ABCD", ""]
files_total = dirs_total = 0
def entry(name, is_dir, size, mtime):
    t = time.localtime(mtime)
    base, _, ext = name.partition(".")
    if form == "4dos":
        shown = name if is_dir else name.lower()
        what = "<DIR>    " if is_dir else "%9d" % size
        return "%-12s %s %2d-%02d-%02d  %2d:%02d " % (shown, what, t.tm_mon, t.tm_mday, t.tm_year % 100, t.tm_hour, t.tm_min)
    what = "        <DIR>" if is_dir else "%13s" % "{:,}".format(size)
    return "%-8s %-3s %s  %02d-%02d-%02d %2d:%02d%s" % (base, ext, what, t.tm_mon, t.tm_mday, t.tm_year % 100,
                                                       (t.tm_hour - 1) % 12 + 1, t.tm_min, "a" if t.tm_hour < 12 else "p")
def walk(path, below):
    global files_total, dirs_total
    shown_top = top.lower() if form == "4dos" else top
    folder = shown_top + ("\\" + below if below else "")
    out.append(" Directory of  %s\\*.*" % folder.lower() if form == "4dos" else "Directory of " + folder)
    out.append("")
    names = sorted(os.listdir(path), reverse=True)
    lines, files, dirs, size_sum = [], 0, 0, 0
    if below:
        lines += [entry(".", True, 0, os.path.getmtime(path)), entry("..", True, 0, os.path.getmtime(path))]
        dirs += 2
    for n in names:
        p = os.path.join(path, n)
        if os.path.isdir(p):
            lines.append(entry(n, True, 0, os.path.getmtime(p))); dirs += 1
        else:
            lines.append(entry(n, False, os.path.getsize(p), os.path.getmtime(p))); files += 1
            size_sum += os.path.getsize(p)
    out.extend(lines)
    out.append("%15s bytes in %d files and %d dirs" % ("{:,}".format(size_sum), files, dirs) if form == "4dos"
               else "%10d file(s) %14s bytes" % (files, "{:,}".format(size_sum)))
    out.append("")
    files_total += files; dirs_total += dirs
    for n in names:
        if os.path.isdir(os.path.join(path, n)):
            walk(os.path.join(path, n), (below + "\\" if below else "") + n)
walk(root, "")
if form == "4dos":
    out += ["    Total for:  %s\\*.*" % top.lower(), "%15s bytes in %d files and %d dirs" % ("0", files_total, dirs_total)]
else:
    out += ["Total files listed:", "%10d file(s) %14s bytes" % (files_total, "0"), "%10d dir(s)" % dirs_total]
sys.stdout.buffer.write(("\r\n".join(out) + "\r\n").encode("latin-1"))
PY
}

for form in freecom 4dos; do
    c=$work/$form/c
    d=$work/$form/d
    rm -rf "$c" "$d"
    mkdir -p "$c/WORK" "$d/BACKUP"
    cp "$dos_build/GORBELAT.COM" "$dos_build/LSORT.COM" "$c/"
    # Yesterday's tree, which the backup holds.
    for tree in "$c/WORK" "$d/BACKUP"; do
        put "$tree" A.TXT 'the top A'
        put "$tree" SUB/A.TXT 'the A in SUB'
        put "$tree" SUB/MOVED.DOC 'moved out of SUB'
        put "$tree" SUB/DEEP/A.TXT 'the deep A'
        put "$tree" OLD/GONE.TXT 'gone with its folder'
    done
    # Today's.
    rm -r "$c/WORK/OLD"
    mv "$c/WORK/SUB/MOVED.DOC" "$c/WORK/MOVED.DOC"
    put "$c/WORK" SUB/DEEP/A.TXT 'the deep A, changed today'
    touch -d '2024-03-02 11:00' "$c/WORK/SUB/DEEP/A.TXT"
    put "$c/WORK" NEW/X.TXT 'new in a new folder'
    mkdir -p "$c/WORK/NEW/EMPTY"
    dir_s "$form" "$d/BACKUP" 'D:\BACKUP' >"$c/HAVE.LST"
    dir_s "$form" "$c/WORK" 'C:\WORK' >"$c/NOW.LST"
    cd "$c"
    DOSBOX_RUN_TIMEOUT=120 "$dosbox_run" "$c" "$d" -- \
        'LSORT /T HAVE.LST HAVE.LST' 'LSORT /T NOW.LST NOW.LST' \
        'GORBELAT HAVE.LST NOW.LST D:\BACKUP\ >TREE.BAT' 'CD WORK' 'CALL ..\TREE.BAT' ||
        fail "DOSBox did not run the batch file"
    batch=$(tr -d '\r' <TREE.BAT)
    # 4DOS shows the paths in lower case, and its file names.
    new=NEW; empty=EMPTY; gone='OLD\GONE.TXT'; moved='SUB\MOVED.DOC'
    [ "$form" = freecom ] || { new=new; empty=empty; gone='old\gone.txt'; moved='sub\moved.doc'; }
    for line in "IF NOT EXIST D:\\BACKUP\\$new\\NUL MD D:\\BACKUP\\$new" \
                "IF NOT EXIST D:\\BACKUP\\$new\\$empty\\NUL MD D:\\BACKUP\\$new\\$empty" "ECHO $gone" \
                "ECHO $moved"; do
        grep -qxF "$line" <<<"$batch" || fail "the batch file lacks $line: $batch"
    done
    # What arrived: every file of the tree as it is today, the empty folder
    # too; the gone folder kept, as the backup keeps what has gone.
    for f in A.TXT MOVED.DOC SUB/A.TXT SUB/DEEP/A.TXT NEW/X.TXT; do
        found=$(find "$d/BACKUP" -ipath "$d/BACKUP/$f")
        [ -n "$found" ] && cmp -s "$c/WORK/$f" "$found" || fail "$f on D: is not today's: $batch"
    done
    [ -n "$(find "$d/BACKUP" -type d -ipath "$d/BACKUP/NEW/EMPTY")" ] || fail "NEW\\EMPTY was not made"
    [ -n "$(find "$d/BACKUP" -ipath "$d/BACKUP/OLD/GONE.TXT")" ] || fail "the backup lost OLD\\GONE.TXT"
    copies=$(grep -c '^COPY ' <<<"$batch")
    [ "$copies" = 3 ] || fail "$copies COPY lines, not 3 (MOVED.DOC, SUB\\DEEP\\A.TXT, NEW\\X.TXT): $batch"
    echo "tree_round_trip: $form: DOSBox made NEW and NEW\\EMPTY and copied MOVED.DOC, SUB\\DEEP\\A.TXT, NEW\\X.TXT"
done
