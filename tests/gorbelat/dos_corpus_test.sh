#!/bin/bash
# GORBELAT.COM in DOSBox against the host program, over one corpus: the
# examples, every fuzz seed and regression, each usage form and open failure
# that DOS can produce, text read across the DOS read block's edges, long
# lines and lines that no DIR writes, listings with a long-name column and
# listings out of order, names that a batch line cannot carry, listings in
# 4DOS's layout, listings that are not whole (empty, cut off, short of the
# count that DIR wrote, in each DIR's form), the listing files' own entries
# under names that DOS cuts, a pair of listings of over 1 MB, and a write
# to a full floppy disk.  For every case both programs get
# the same command tail; standard output, standard error and the exit code
# must agree byte for byte.  As that cannot catch a fault both programs
# share, some cases' results are also held against the texts they must be.
# All DOS cases run in one DOSBox session, by RUNCASES.COM.
#   dos_corpus_test.sh GORBELAT DOS_BUILD_DIR MAKE_LISTINGS DOSBOX_RUN SOURCE_DIR
corpus=dos_corpus
dos_program=GORBELAT.COM
source "$(dirname "$0")/../support/dos-corpus-start.sh"
gorbelat=$host_program
expected=$work/expected   # what some cases must give, as R\ holds it
mkdir "$expected"

# The cases, in the file RUNCASES.COM reads: "OUT ERR CODE" and the command
# tail, all in R\ on C:.  OUT may be a device, NUL or CON, whose output is
# not compared; ERR "=" puts standard error into OUT, where each message
# shows in its place among the commands.
cases=$c/CASES.TXT
: >"$cases"
count=0
last_case=
case_tail() {   # case_tail TAIL [OUT [ERR]]: a run with that command tail
    count=$((count + 1))
    last_case=$(printf 'C%03d' "$count")
    printf '%s %s R\\%s.RC%s\r\n' "${2:-R\\$last_case.OUT}" "${3:-R\\$last_case.ERR}" "$last_case" "$1" >>"$cases"
}
case_args() {   # case_args ARG...: the tail COMMAND.COM passes, a blank before each
    local tail=
    for argument; do tail+=" $argument"; done
    case_tail "$tail"
}
entry() {   # entry NAME EXT SIZE: an entry line as DIR writes it
    printf '%-8s %-3s %9s 01-01-94  12:00a\r\n' "$1" "$2" "$3"
}
repeat() {   # repeat CHARACTER COUNT
    head -c "$2" /dev/zero | tr '\0' "$1"
}
expect() {   # expect KIND PRINTF_FORMAT [ARG...]: what the last case must write (OUT, ERR) or end with (RC)
    local kind=$1; shift
    printf "$@" >"$expected/$last_case.$kind"
}
usage_text='gorbelat usage:  olist nlist drive >output\r\n\r\nwhere olist:\tSorted old directory listing\r\n      nlist:\tSorted new directory listing\r\n      drive:\tOutput drive in generated COPY commands\r\n\r\nSorted directory listings may be generated via DIR | SORT >GLOP\r\n'

# The examples, and the tail as COMMAND.COM may leave it.
cp "$source/examples/OLD.LST" "$source/examples/NEW.LST" .
case_args OLD.LST NEW.LST A:
case_args NEW.LST OLD.LST 'B:\SAVE'
case_tail $' OLD.LST\tNEW.LST\tA:'
case_tail $'   OLD.LST \t NEW.LST    A:  \t'

# The usage forms, and every open failure DOS can produce.  Where standard
# output is not the console, a file (GORBELAT OLD.LST NEW.LST >BACKUP.BAT,
# the drive forgotten) or NUL, the usage goes to standard error and leaves
# the batch file empty; on the console it goes to standard output alone.
case_tail ""
case_args OLD.LST
case_args OLD.LST NEW.LST
expect OUT ''
expect ERR "$usage_text"
expect RC 1
case_args OLD.LST NEW.LST A: B:
case_tail " OLD.LST NEW.LST" NUL
case_tail " OLD.LST NEW.LST" CON
expect ERR ''
expect RC 1
console_case=$last_case
case_args GONE.LST NEW.LST A:
case_args OLD.LST GONE.LST A:
case_args GONE.LST LOST.LST A:
case_args 'NODIR\OLD.LST' NEW.LST A:
case_args OLD.LST 'NODIR\NEW.LST' A:
# A path through a file, "Not a directory" on the host, is a path DOS does
# not find.
case_args OLD.LST/X NEW.LST A:
expect ERR 'gorbelat: Unable to open "old" directory file: No such file or directory\r\n'
expect RC 1
case_args SUBDIR NEW.LST A:
case_args OLD.LST SUBDIR A:
case_args . NEW.LST A:
case_args NEW.LST NEW.LST A:

# Drive texts: no blanks in them, as the tail has no quoting; the longest
# taken, 96 characters, which makes a COPY line of a 23-character name the
# 127 characters (CR LF included) that COMMAND.COM reads of a batch line;
# one more, and a Ctrl-Z, which would end the batch file: both refused.
case_args OLD.LST NEW.LST %1
case_args OLD.LST NEW.LST '%%A'
case_args OLD.LST NEW.LST 'D:\BACKUP\WORK\'
case_args OLD.LST NEW.LST 'A:&ECHO'
longest_drive="A:$(repeat D 94)"
case_args OLD.LST NEW.LST "$longest_drive"
case_args OLD.LST NEW.LST "${longest_drive}D"
expect OUT ''
expect ERR 'gorbelat: drive "%sD" is too long for a batch line\r\n' "$longest_drive"
expect RC 1
case_args OLD.LST NEW.LST $'A:\032'
expect OUT ''
expect ERR 'gorbelat: drive "A:\\x1A" holds a control character\r\n'
expect RC 1

# Every fuzz seed and regression, split into its two listings as the fuzz
# target splits it: a 2-byte little-endian length, then the old listing.
fuzz_count=0
for input in "$source"/tests/gorbelat/fuzz/seeds/* "$source"/tests/gorbelat/fuzz/regressions/*; do
    [ -f "$input" ] && [ "$(stat -c %s "$input")" -ge 2 ] || continue
    fuzz_count=$((fuzz_count + 1))
    name=$(printf 'F%03d' "$fuzz_count")
    read -r low high < <(od -An -tu1 -N2 "$input")
    length=$((low + 256 * high))
    tail -c +3 "$input" | head -c "$length" >"$name.OLD"
    tail -c +$((3 + length)) "$input" >"$name.NEW"
    case_args "$name.OLD" "$name.NEW" A:
done

# Text conventions, each as the new listing against an old one that holds
# a header line alone: whole, and no entry in it.  (A listing with no line
# at all is not whole: see below.)
printf ' Directory of C:\\WORK\r\n' >HEADER.LST
text_case() {   # text_case NAME PRINTF_FORMAT
    printf "$2" >"$1.LST"
    case_args HEADER.LST "$1.LST" A:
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

# Lines that no DIR writes, each as the new listing: longer than 1,024
# characters (also longer than a read block: 16 KiB on DOS, 128 KiB on the
# host), a lone CR in the part behind the 79 characters that is passed
# over, a header line of either; exit status 3.  A line of 1,024
# characters, and a lone CR among the first 79, DIR may write.
odd_case() {   # odd_case NAME STATUS PRINTF_FORMAT
    text_case "$1" "$3"
    expect RC "$2"
}
long=LONG$(repeat ' ' 5)TXT   # an entry's first 12 characters
odd_case T14 0 "$long$(repeat x 1012)\r\nNEXT\r\n"
odd_case T15 3 "$long$(repeat x 1013)\r\nNEXT\r\n"
odd_case T16 3 "$long$(repeat x 20000)\r\nNEXT\r\n"
odd_case T17 3 "$long$(repeat x 140000)\r\nNEXT\r\n"
odd_case T18 0 "$long$(repeat x 66)\r$(repeat y 10)\r\nNEXT\r\n"
odd_case T19 3 "$long$(repeat x 67)\r$(repeat y 10)\r\nNEXT\r\n"
odd_case T20 3 " $(repeat x 1100)\r\nNEXT\r\n"
# CR line ends make one line of a listing: its first entry is read and the
# rest passed over, and each listing says so, once; as that line has no LF,
# the listing is cut off, too.
printf 'ALPHA    TXT       120 03-01-98  9:00a\rBETA     TXT       300 03-01-98  9:00a\rGAMMA    TXT        10 03-01-98  9:00a\r' >CR.LST
case_args HEADER.LST CR.LST A:
expect OUT 'COPY ALPHA.TXT A:\r\n'
expect ERR 'gorbelat: "new" directory file has lines that no DIR writes\r\ngorbelat: "new" directory file is not whole: its last line has no line end\r\ngorbelat:  1 added, 0 deleted, 0 changed'
expect RC 3
case_args CR.LST T15.LST A:
expect ERR 'gorbelat: "old" directory file has lines that no DIR writes\r\ngorbelat: "new" directory file has lines that no DIR writes\r\ngorbelat: "old" directory file is not whole: its last line has no line end\r\ngorbelat:  2 added, 1 deleted, 0 changed'

# The edge of the first read block (16 KiB on DOS, 128 KiB on the host):
# the same lines in front of it in both listings, then a CR LF, a Ctrl-Z or
# a long line on each byte around the edge.
block=16384
for i in $(seq 1 398); do entry "$(printf 'E%07d' "$i")" TXT "$i"; done >FILL.LST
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

# Listings with a long-name column, as Windows 9x's DIR (from column 44)
# and DOSBox-X's with long names (from column 50) write them, against the
# same directory a day later: MYLONG~1.DOC deleted, BUDGET~1.XLS changed,
# NEWPLA~1.TXT added, and MYLONG~2.DOC with a long name that differs behind
# column 79 alone, which is no change.
long_document='My long document about the yearly budget and the plans for'
layout_pair() {   # layout_pair NAME FORMAT: FORMAT of name, extension, size, date, time, long name
    local format="$2\r\n" listing
    for listing in OLD NEW; do
        { printf '\r\n Volume in drive C is MYDISK\r\n Volume Serial Number is 1A2B-3C4D\r\n'
          printf ' Directory of C:\\WORK\r\n\r\n'
          printf "$format" . '' '<DIR>' 03-16-96 8:31a .
          printf "$format" .. '' '<DIR>' 03-16-96 8:31a ..
          printf "$format" ALPHA TXT 120 03-01-98 9:00a ALPHA.TXT
          if [ $listing = OLD ]; then
              printf "$format" BUDGET~1 XLS 14,336 03-02-98 10:30a 'Budget for 1998, with the figures of every department.xls'
              printf "$format" MYLONG~1 DOC 12,345 03-04-98 9:15a "$long_document 1998.doc"
              printf "$format" MYLONG~2 DOC 2,048 03-05-98 4:40p "$long_document 1999.doc"
          else
              printf "$format" BUDGET~1 XLS 15,360 03-09-98 8:05a 'Budget for 1998, with the figures of every department.xls'
              printf "$format" MYLONG~2 DOC 2,048 03-05-98 4:40p "$long_document 1999, as agreed.doc"
              printf "$format" NEWPLA~1 TXT 512 03-09-98 8:10a 'New plans for the year 1999 and the years after it.txt'
          fi
          printf "$format" ZETA TXT 300 03-06-98 11:11a ZETA.TXT
          printf '         5 file(s)         29,169 bytes\r\n         2 dir(s)     262,111,744 bytes free\r\n'
        } >"$1.$listing"
    done
    case_args "$1.OLD" "$1.NEW" A:
    expect OUT 'COPY BUDGET~1.XLS A:\r\nECHO MYLONG~1.DOC\r\nCOPY NEWPLA~1.TXT A:\r\n'
    expect ERR 'gorbelat:  1 added, 1 deleted, 1 changed'
    expect RC 0
}
layout_pair W9X '%-8s %-3s%14s  %8s %6s %s'
layout_pair DBX '%-8s %-3s%19s %10s %6s %s'

# Listings out of order, with standard error among the commands.  DOSBox
# ignores the pipe of DIR | SORT and writes its own order: directories
# first, then NAME.EXT as a string, REPORT-2.DOC before REPORT.DOC; its
# "Directory of" line in column 0 is DIR's own.  A host's sort in a
# language's order sets REPORT-2 before REPORT too.  Each listing says so
# once, at its first entry out of order, also in a stretch both listings
# share; the walk goes on, and the exit status is 3.
dosbox_dir() { printf '%-15s<DIR>            16-03-1996  8:31\r\n' "$1"; }
dosbox_file() { printf '%-8s %-3s%19s %s\r\n' "$@"; }
dosbox_listing() {   # dosbox_listing FILE...: each NAME EXT SIZE DATE_AND_TIME
    printf 'Directory of C:\\WORK\\.\r\n'
    for name in . .. GAMES SUB; do dosbox_dir $name; done
    while [ $# -gt 0 ]; do dosbox_file "$1" "$2" "$3" "$4"; shift 4; done
    printf '    4 File(s)            60,821 Bytes.\r\n    4 Dir(s)        262,111,744 Bytes free.\r\n'
}
dosbox_listing AUTOEXEC BAT 10 '02-01-1999  0:01' COMMAND COM 54,645 '31-05-1994  6:22' \
               REPORT-2 DOC 4,096 '21-12-2026  9:30' REPORT DOC 2,048 '21-12-2026  9:10' >DOSBOX.OLD
dosbox_listing AUTOEXEC BAT 10 '02-01-1999  0:01' COMMAND COM 54,645 '31-05-1994  6:22' \
               NOTES TXT 300 '22-12-2026  8:40' \
               REPORT-2 DOC 4,096 '21-12-2026  9:30' REPORT DOC 2,560 '22-12-2026  8:55' >DOSBOX.NEW
case_tail " DOSBOX.OLD DOSBOX.NEW A:" '' =
expect OUT 'gorbelat: "old" directory file is not sorted: "AUTOEXEC.BAT" after "SUB"\r\ngorbelat: "new" directory file is not sorted: "AUTOEXEC.BAT" after "SUB"\r\nCOPY NOTES.TXT A:\r\nCOPY REPORT.DOC A:\r\ngorbelat:  1 added, 0 deleted, 1 changed'
expect RC 3
{ entry ALPHA TXT 120; entry REPORT-2 DOC 4096; entry REPORT DOC 2048; entry ZETA TXT 300; } >REPORT.OLD
{ entry ALPHA TXT 121; entry REPORT-2 DOC 4096; entry REPORT DOC 2048; entry ZETA TXT 300
  entry ZZTOP TXT 1; } >REPORT.NEW
case_tail " REPORT.OLD REPORT.NEW A:" '' =
expect OUT 'COPY ALPHA.TXT A:\r\ngorbelat: "old" directory file is not sorted: "REPORT.DOC" after "REPORT-2.DOC"\r\ngorbelat: "new" directory file is not sorted: "REPORT.DOC" after "REPORT-2.DOC"\r\nCOPY ZZTOP.TXT A:\r\ngorbelat:  1 added, 0 deleted, 1 changed'
expect RC 3
# A name's byte 0x9B, CSI to an 8-bit terminal, goes into the command as it
# is and into a note as \x9B.
{ entry $'\x9bCSI' TXT 1; entry ZETA TXT 300; } >CSI.LST
case_args HEADER.LST CSI.LST A:
expect OUT 'COPY \x9bCSI.TXT A:\r\nCOPY ZETA.TXT A:\r\n'
expect ERR 'gorbelat: "new" directory file is not sorted: "ZETA.TXT" after "\\x9BCSI.TXT"\r\ngorbelat:  2 added, 0 deleted, 0 changed'

# The kinds of name that get no command, beside those above, and names
# next to them that do, all added and all deleted, in order.  Each row is
# the line's columns as DIR writes them up to the size, and what the entry
# gets: its COPY line, or the name its note shows and the kind of fault.  A
# name that DOS upper-cases to another gets its ECHO alone, ON and OFF
# their COPY alone.
names=(
    '@LIST    TXT'            '"@LIST.TXT" byte'
    'A&B      TXT'            '"A&B.TXT" byte'
    'A@B      TXT'            'COPY A@B.TXT A:'
    'AB CD    TXT'            '"AB CD    TXT" blank'
    'A^B      TXT'            '"A^B.TXT" byte'
    'A`B      TXT'            '"A`B.TXT" byte'
    'CLOCK    TXT'            'COPY CLOCK.TXT A:'
    'CLOCK$   TXT'            '"CLOCK$.TXT" device'
    'COM0     TXT'            'COPY COM0.TXT A:'
    'COM5     TXT'            '"COM5.TXT" device'
    'CONFIG$  SYS'            '"CONFIG$.SYS" device'
    'EMMQXXX0'                '"EMMQXXX0" device'
    'EMMXXXX'                 'COPY EMMXXXX A:'
    'EMMXXXX0'                '"EMMXXXX0" device'
    'Emmxxxx0 sys'            '"Emmxxxx0.sys" device'
    'GOOD     TX`'            '"GOOD.TX`" byte'
    'LC       TXt'            '"LC.TXt" case'
    'LONGNAMEX TXT'           '"LONGNAMEX TX" length'
    'LPT10    TXT'            'COPY LPT10.TXT A:'
    'LPT9     DOC'            '"LPT9.DOC" device'
    $'M\x81LL     TXT'         '"M\x81LL.TXT" case'
    $'M\x9aLL     TXT'         $'COPY M\x9aLL.TXT A:'
    'OFF'                     '"OFF" switch'
    'OFF      BAK'            'COPY OFF.BAK A:'
    'ON'                      '"ON" switch'
    'ON       TXT'            'COPY ON.TXT A:'
    $'STRA\xe1E   TXT'        $'COPY STRA\xe1E.TXT A:'
    'XMSXXXX0 SYS'            '"XMSXXXX0.SYS" device'
    'com9     txt'            '"com9.txt" device'
    'lc       txt'            '"lc.txt" case'
    $'\x9b&CSI    TXT'        '"\x9B&CSI.TXT" byte'
    $'\x9bB CD    TXT'        '"\x9BB CD    TXT" blank'
    $'\xa4ANDU    TXT'        '"\xA4ANDU.TXT" case'
)
declare -A reasons=(
    [length]='a name longer than 8 characters, which DOS would cut'
    [blank]='a blank inside the name, where a command line would cut it'
    [byte]='a command line takes a byte of it for its own'
    [device]='the name of a device'
    [case]='DOS upper-cases it to another name, so no command line can open it as listed'
    [switch]='ECHO would take it for its switch')
: >NAMES.LST
added_out= added_err= deleted_out= deleted_err=
for ((i = 0; i < ${#names[@]}; i += 2)); do
    printf '%-24s 1 01-01-94  12:00a\r\n' "${names[i]}" >>NAMES.LST
    gets=${names[i + 1]}
    if [ "${gets:0:5}" = 'COPY ' ]; then
        added_out+="$gets"$'\r\n'
        deleted_out+="ECHO ${gets:5:-3}"$'\r\n'
    else
        shown=${gets% *} kind=${gets##* }
        listed=${shown:1:-1}
        reason=${reasons[$kind]}
        if [ "$kind" = switch ]; then
            added_out+="COPY $listed A:"$'\r\n'
        else
            added_err+="gorbelat: No COPY command written for $shown: $reason"$'\r\n'
        fi
        if [ "$kind" = case ]; then
            deleted_out+="ECHO $(printf '%b' "$listed")"$'\r\n'
        else
            deleted_err+="gorbelat: No ECHO command written for $shown: $reason"$'\r\n'
        fi
    fi
done
case_args HEADER.LST NAMES.LST A:
expect OUT '%s' "$added_out"
expect ERR '%sgorbelat:  %s added, 0 deleted, 0 changed' "$added_err" $((${#names[@]} / 2))
expect RC 2
case_args NAMES.LST HEADER.LST A:
expect OUT '%s' "$deleted_out"
expect ERR '%sgorbelat:  0 added, %s deleted, 0 changed' "$deleted_err" $((${#names[@]} / 2))
expect RC 2

# Listings in 4DOS's layout, as 4DOS 8.00's DIR | LSORT writes them: name,
# dot and extension from column 0, in lower case (upper case after
# SETDOS /U1), a description behind column 39, and the count line, which
# the entries meet.  A day's changes, in each case: each entry gets its
# COPY or ECHO with the name as written, and a note where DOS would
# upper-case a byte to another (0x81) or ECHO take the name for its switch;
# the listing files' own entries (as DIR >OLDL.LST lists it: oldl.lst) are
# passed over in 4DOS's form, in either case.
dos4_listing() {   # dos4_listing FILE: the entries on standard input, with DIR's header and count, sorted
    cat >"$work/entries"
    local dirs files
    dirs=$(grep -ac '<DIR>' "$work/entries" || true)
    files=$(($(wc -l <"$work/entries") - dirs))
    { printf '\r\n Volume in drive C is DRIVE_C        Serial number is 1C1C:1C1C\r\n'
      printf ' Directory of  c:\\work\\*.*\r\n\r\n'
      cat "$work/entries"
      printf '      3,814,391 bytes in %d files and %d dirs    3,834,368 bytes allocated\r\n' "$files" "$dirs"
      printf '     16,337,408 bytes free\r\n'
    } | sort >"$1"
}
dos4_entry() {   # dos4_entry NAME SIZE DATE TIME [DESCRIPTION]
    printf '%-12s%10s  %8s %6s %s\r\n' "$@"
}
dos4_entries() {   # dos4_entries OLD|NEW OLD_LISTING NEW_LISTING
    local name
    for name in . .. OLD.DIR SUBDIR; do printf '%-12s <DIR>       1-10-24   9:00 \r\n' "$name"; done
    dos4_entry '!bang.txt' 33 5-01-24 1:01
    dos4_entry a.b 3 6-11-24 18:00
    dos4_entry noext 123456 6-08-24 15:00
    dos4_entry notes.txt 300 6-02-24 9:30 'Notes of the meeting'
    dos4_entry $'\x9bcent.txt' 11 6-07-24 14:00
    if [ "$1" = OLD ]; then
        dos4_entry 50%off.txt 38 5-06-24 6:06
        dos4_entry 'a&b.txt' 40 5-08-24 8:08
        dos4_entry a.txt 15 1-15-24 10:30
        dos4_entry abc.def 5 6-13-24 20:00
        dos4_entry longname.txt 99999 6-09-24 16:00
        dos4_entry off 7 6-16-24 23:00
        dos4_entry "$2" 0 6-20-24 8:00
        dos4_entry on 6 6-15-24 22:00
        dos4_entry on.txt 9 6-15-24 22:10
        dos4_entry readme.txt 2500 6-14-24 21:00 'Read this first'
        dos4_entry $'stra\xe1e.txt' 8000 6-04-24 11:00
        dos4_entry $'\x81ber.doc' 7000 6-03-24 10:00
    else
        dos4_entry 50%off.txt 41 6-21-24 9:10
        dos4_entry a.txt 16 6-21-24 9:12
        dos4_entry longname.txt 99999 6-21-24 9:20
        dos4_entry $'m\x81ll.txt' 7100 6-21-24 9:30
        dos4_entry 'mix-_$~!.#%@' 13 6-21-24 9:31
        dos4_entry "$3" 0 6-21-24 10:00
        dos4_entry "$2" 2350 6-20-24 8:00
        dos4_entry readme.txt 2500 6-14-24 21:00 'Read this first, then the notes'
        dos4_entry $'stra\xe1e.txt' 8100 6-21-24 9:40
        dos4_entry zz.z 9 6-21-24 9:50
        dos4_entry $'\x81ber.doc' 7200 6-21-24 9:45
    fi
}
# dos4_pair OLD NEW FILTER NOTED...: listings OLD and NEW through FILTER,
# and what they must give; NOTED, the names that the notes show.
dos4_pair() {
    local old=$1 new=$2 filter=$3
    shift 3
    dos4_entries OLD "$old" "$new" | $filter | dos4_listing "$old"
    dos4_entries NEW "$old" "$new" | $filter | dos4_listing "$new"
    case_args "$old" "$new" A:
    printf '%s\r\n' 'COPY 50%%off.txt A:' 'COPY a.txt A:' 'ECHO abc.def' 'COPY longname.txt A:' \
        'COPY mix-_$~!.#%%@ A:' 'ECHO on.txt' 'COPY readme.txt A:' $'COPY stra\xe1e.txt A:' 'COPY zz.z A:' |
        $filter >"$expected/$last_case.OUT"
    expect ERR "gorbelat: No ECHO command written for \"%s\": ${reasons[byte]}\r\n\
gorbelat: No COPY command written for \"%s\": ${reasons[case]}\r\n\
gorbelat: No ECHO command written for \"%s\": ${reasons[switch]}\r\n\
gorbelat: No ECHO command written for \"%s\": ${reasons[switch]}\r\n\
gorbelat: No COPY command written for \"%s\": ${reasons[case]}\r\n\
gorbelat:  3 added, 5 deleted, 6 changed" "$@"
    expect RC 2
}
dos4_pair oldl.lst newl.lst cat 'a&b.txt' 'm\x81ll.txt' off on '\x81ber.doc'
dos4_pair OLDU.LST NEWU.LST 'tr a-z A-Z' 'A&B.TXT' 'M\x81LL.TXT' OFF ON '\x81BER.DOC'

# Listings that are not whole, each noted once, where the read that finds
# its end is, with exit status 3; the walk goes on as for a whole listing.
# Empty, as MS-DOS's SORT leaves a listing larger than it holds, or a
# Ctrl-Z alone; cut off at a line's end or inside a line, as DIR | LSORT
# leaves it when the pipe's file fills the disk.  A line without its line
# end differs from the whole line, and its file is copied.
{ printf ' Directory of C:\\WORK\r\n'; entry GONE TXT 20; entry KEEP TXT 10; } >WHOLE.LST
: >EMPTY.LST
printf '\032' >CTRLZ.LST
head -c -2 WHOLE.LST >ENDLESS.LST
head -c -12 WHOLE.LST >CUT.LST
no_line='directory file is not whole: it holds no line at all\r\n'
no_end='directory file is not whole: its last line has no line end\r\n'
case_tail " EMPTY.LST WHOLE.LST A:" '' =
expect OUT "gorbelat: \"old\" $no_line"'COPY GONE.TXT A:\r\nCOPY KEEP.TXT A:\r\ngorbelat:  2 added, 0 deleted, 0 changed'
expect RC 3
case_args WHOLE.LST CTRLZ.LST A:
expect OUT 'ECHO GONE.TXT\r\nECHO KEEP.TXT\r\n'
expect ERR "gorbelat: \"new\" $no_line"'gorbelat:  0 added, 2 deleted, 0 changed'
expect RC 3
case_args EMPTY.LST CTRLZ.LST A:
expect OUT ''
expect ERR "gorbelat: \"old\" ${no_line}gorbelat: \"new\" $no_line"'gorbelat:  0 added, 0 deleted, 0 changed'
expect RC 3
case_args WHOLE.LST ENDLESS.LST A:
expect OUT 'COPY KEEP.TXT A:\r\n'
expect ERR "gorbelat: \"new\" $no_end"'gorbelat:  0 added, 0 deleted, 1 changed'
expect RC 3
case_args ENDLESS.LST WHOLE.LST A:
expect OUT 'COPY KEEP.TXT A:\r\n'
expect ERR "gorbelat: \"old\" $no_end"'gorbelat:  0 added, 0 deleted, 1 changed'
case_tail " WHOLE.LST CUT.LST A:" '' =
expect OUT "COPY KEEP.TXT A:\r\ngorbelat: \"new\" $no_end"'gorbelat:  0 added, 0 deleted, 1 changed'
expect RC 3
# 4DOS's listing, cut inside a line by a full disk, short of its count too
# (noted once), and the 514 bytes of one that DIR | LSORT left.
head -c $(($(grep -abo '^a\.txt' newl.lst | cut -d: -f1) + 30)) newl.lst >D4CUT.NEW
case_tail " oldl.lst D4CUT.NEW A:" '' =
head -c 514 newl.lst >D4514.NEW
case_args oldl.lst D4514.NEW A:

# Listings short of the count that DIR wrote into them, in the form of
# each DIR: MS-DOS's files and directories in one count, FreeDOS's and
# DOSBox's two lines, 4DOS's one line of both, DR-DOS's with "System files
# exist".  Whole and sorted in byte order, each meets its count (with .,
# .., the directories and the listing files' own entries; DOSBox's
# "Directory of" and DR-DOS's line in column 0 are DIR's own words, which
# count for nothing); with two entries left out, it is short.
dir_line() {   # dir_line FORM head | dir NAME | file NAME EXT SIZE | counts FILES DIRS
    local form=$1 kind=$2
    shift 2
    case $form.$kind in
        msdos.head) printf '\r\n Volume in drive C is DRIVE_C    \r\n Volume Serial Number is 1C1C-1C1C\r\n Directory of  C:\\WORK\r\n\r\n' ;;
        msdos.dir) printf '%-12s <DIR>     01-10-24   9:00a\r\n' "$1" ;;
        msdos.file) printf '%-8s %-3s %9s 03-01-24   9:15a\r\n' "$@" ;;
        msdos.counts) printf '       %d File(s)   16335360 bytes free\r\n' $(($1 + $2)) ;;
        freecom.head) printf ' Volume in drive C is DRIVE_C\r\n Volume Serial Number is 1C1C-1C1C\r\n Directory of C:\\WORK\r\n\r\n' ;;
        freecom.dir) printf '%-21s<DIR>  01-10-24  9:00a\r\n' "$1" ;;
        freecom.file) printf '%-8s %-3s %13s  03-01-24  9:15a\r\n' "$@" ;;
        freecom.counts) printf '        %d file(s)      3,814,391 bytes\r\n         %d dir(s)      16,334,848 bytes free\r\n' "$@" ;;
        4dos.head) printf '\r\n Volume in drive C is DRIVE_C        Serial number is 1C1C:1C1C\r\n Directory of  c:\\work\\*.*\r\n\r\n' ;;
        4dos.dir) printf '%-12s <DIR>       1-10-24   9:00 \r\n' "$1" ;;
        4dos.file) printf '%-12s%10s   3-01-24   9:15 \r\n' "$(printf '%s.%s' "$1" "$2" | tr A-Z a-z)" "$3" ;;
        4dos.counts) printf '      3,814,391 bytes in %d files and %d dirs    3,834,368 bytes allocated\r\n     16,337,408 bytes free\r\n' "$@" ;;
        dosbox.head) printf 'Directory of C:\\WORK\\.\r\n' ;;
        dosbox.dir) printf '%-15s<DIR>            10-01-2024  9:00\r\n' "$1" ;;
        dosbox.file) printf '%-8s %-3s%19s 01-03-2024  9:15\r\n' "$@" ;;
        dosbox.counts) printf '    %d File(s)         1,301,575 Bytes.\r\n    %d Dir(s)        262,111,744 Bytes free.\r\n' "$@" ;;
        drdos.head) printf '\r\n Volume in drive C is MYDISK\r\n Directory of  C:\\WORK\r\n\r\n' ;;
        drdos.dir) printf '%-12s <DIR>     1-10-24  9:00a\r\n' "$1" ;;
        drdos.file) printf '%-8s %-3s%9s  3-01-24  9:15a\r\n' "$@" ;;
        drdos.counts) printf '       %d File(s) 262111744 bytes free\r\nSystem files exist\r\n' $(($1 + $2)) ;;
    esac
}
# counted_listing FORM FILE OWN [LEFT_OUT...]: C:\WORK as FORM's DIR lists
# it, sorted, with the entry of OWN, the old listing, in it.
counted_listing() {
    local form=$1 file=$2 own=$3 name extension size
    shift 3
    { dir_line "$form" head
      for name in . .. SUBDIR; do dir_line "$form" dir "$name"; done
      while read -r name extension size; do
          [[ " $* " == *" $name "* ]] || dir_line "$form" file "$name" "$extension" "$size"
      done <<<"ALPHA TXT 120"$'\n'"BETA TXT 300"$'\n'"GAMMA TXT 10"$'\n'"${own%.*} ${own#*.} 0"$'\n'"ZETA TXT 512"
      dir_line "$form" counts 5 3
    } | sort >"$file"
}
short='directory file is not whole: it holds %d of the 8 entries that DIR counted\r\n'
for form in msdos:6 freecom:6 4dos:6 dosbox:6 drdos:6; do
    held=${form#*:} form=${form%:*}
    name=$(printf 'N%s' "$form" | tr a-z A-Z)
    counted_listing "$form" "$name.OLD" "$name.OLD"
    counted_listing "$form" "$name.NEW" "$name.OLD" BETA GAMMA
    case_args "$name.OLD" "$name.NEW" A:
    if [ "$form" = 4dos ]; then expect OUT 'ECHO beta.txt\r\nECHO gamma.txt\r\n'
    else expect OUT 'ECHO BETA.TXT\r\nECHO GAMMA.TXT\r\n'; fi
    expect ERR "gorbelat: \"new\" ${short}gorbelat:  0 added, 2 deleted, 0 changed" "$held"
    expect RC 3
done
case_args N4DOS.NEW N4DOS.OLD A:
expect OUT 'COPY beta.txt A:\r\nCOPY gamma.txt A:\r\n'
expect ERR "gorbelat: \"old\" ${short}gorbelat:  2 added, 0 deleted, 0 changed" 6
expect RC 3

# The listing files' own entries, under names that DOS cuts: for
# OLDLISTING.LST DOS opens OLDLISTI.LST (the host, a file of the long name
# with the same bytes), and both pass over the entries OLDLISTI LST and
# NEWLISTI LST.
{ printf ' Directory of C:\\WORK\r\n\r\n'; entry KEEP TXT 10; entry OLDLISTI LST 0; } >OLDLISTI.LST
{ printf ' Directory of C:\\WORK\r\n\r\n'; entry KEEP TXT 10; entry NEWLISTI LST 0; entry OLDLISTI LST 52
  entry ZNEW TXT 5; } >NEWLISTI.LST
cp OLDLISTI.LST OLDLISTING.LST
cp NEWLISTI.LST NEWLISTING.LST
case_args OLDLISTING.LST NEWLISTING.LST A:
expect OUT 'COPY ZNEW.TXT A:\r\n'
expect ERR 'gorbelat:  1 added, 0 deleted, 0 changed'
expect RC 0

# A pair of listings of over 1 MB each, and the whole of one of them as new.
"$make_listings" 26000 BIG.OLD BIG.NEW >/dev/null
[ "$(stat -c %s BIG.NEW)" -ge 1000000 ] || fail "BIG.NEW is smaller than 1 MB"
case_args BIG.OLD BIG.NEW A:
case_args HEADER.LST BIG.NEW A:
whole_case=$last_case

# The same, with standard output on a floppy disk that fills up: on the
# host, /dev/full.
case_tail " HEADER.LST BIG.NEW A:" 'A:\FULL.OUT'
full_case=$last_case

# The host program on every case, in the same directory, with the command
# tail split as the DOS program splits it: at blanks and tabs.  On the
# console only the DOS program runs: the host program's terminal is the
# unit tests' part.
while IFS= read -r line; do
    split_case "$line"
    [ "$name" != "$console_case" ] || continue
    IFS=$' \t' read -r -a arguments <<<"$tail" || true
    case $out in
        'A:\FULL.OUT') stdout=/dev/full ;;
        NUL) stdout=/dev/null ;;
        *) stdout=$host/$name.OUT ;;
    esac
    status=0
    if [ "$err" = = ]; then
        timeout 60 "$gorbelat" ${arguments[@]+"${arguments[@]}"} >"$stdout" 2>&1 || status=$?
    else
        timeout 60 "$gorbelat" ${arguments[@]+"${arguments[@]}"} >"$stdout" 2>"$host/$name.ERR" || status=$?
    fi
    printf '%s' "$status" >"$host/$name.RC"
done <"$cases"

# The DOS program on every case, in one DOSBox session at full speed; the
# part of the batch file that fitted on the floppy is copied back.
run_dosbox "RUNCASES GORBELAT.COM CASES.TXT >R\\RUNCASES.LOG" "COPY A:\\FULL.OUT R\\$full_case.OUT >NUL"
check_logs R/RUNCASES.LOG

while IFS= read -r line; do
    split_case "$line"
    [ "$name" != "$console_case" ] || continue
    kinds=RC
    [ "$err" = = ] || kinds+=" ERR"
    [ "$name" = "$full_case" ] || [ "$out" = NUL ] || kinds+=" OUT"
    for kind in $kinds; do
        compare "$name ($tail): $kind" "R/$name.$kind" "$host/$name.$kind"
    done
done <"$cases"

# The texts some cases must give, on DOS (the host's are the same, or
# differ above).
checked=0
for file in "$expected"/*; do
    checked=$((checked + 1))
    kind=${file##*.}; name=${file##*/}; name=${name%.*}
    compare "$name ($(grep -F "R\\$name.RC" "$cases" | sed 's/^[^ ]* [^ ]* [^ ]*//' | tr -d '\r')): $kind" \
        "R/$name.$kind" "$file" "what it must be"
done

# On the full floppy: a part of the batch file, cut where the disk ended.
written=$(stat -c %s "R/$full_case.OUT")
whole=$(stat -c %s "$host/$whole_case.OUT")
[ "$written" -gt 0 ] && [ "$written" -lt "$whole" ] ||
    fail "$written bytes on the floppy of a $whole-byte batch file: the disk did not fill"
cmp -s -n "$written" "R/$full_case.OUT" "$host/$whole_case.OUT" ||
    fail "what the floppy holds is not the front of the batch file"

[ "$differences" -eq 0 ] || fail "$differences results of $count cases differ or are wrong"
corpus=$(du -cb -- *.LST *.OLD *.NEW | tail -1 | cut -f1)
echo "dos_corpus: $count cases, $corpus bytes of listings, alike on DOS and host," \
     "$checked results as they must be; DOSBox ran them in $seconds s;" \
     "the full floppy took $written of $whole bytes"
