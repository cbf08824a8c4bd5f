#!/bin/bash
# Checks GORBELAT.ZIP, the FreeDOS package of the DOS build: its names, its
# LSM, its manuals and licence as DOS text, its sources against what git
# tracks, that it is made the same twice over, and BIN's programs in DOSBox
# on the examples.
#   freedos_package_test.sh DOS_BUILD SOURCE_DIR DOSBOX_RUN VERSION
set -euo pipefail
ulimit -f 65536
dos_build=$(realpath "$1")
source_dir=$(realpath "$2")
dosbox_run=$(realpath "$3")
version=$4
fail() { echo "freedos_package: $*" >&2; exit 1; }

for tool in unzip:unzip zip:zip groff:groff-base git:git dosbox:dosbox; do
    command -v "${tool%%:*}" >/dev/null 2>&1 ||
        fail "the test needs ${tool%%:*}: apt-get install -y ${tool#*:}"
done
zip=$dos_build/GORBELAT.ZIP
[ -f "$zip" ] || fail "no $zip: build it with cmake --build --preset dos"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Exactly these names, and each part of each an upper-case 8.3 name.
expected_names='APPINFO/GORBELAT.LSM
BIN/GORBELAT.COM
BIN/GORDAILY.BAT
BIN/LSORT.COM
DOC/GORBELAT/GORBELAT.TXT
DOC/GORBELAT/LICENSE.TXT
DOC/GORBELAT/LSORT.TXT
SOURCE/GORBELAT/SOURCES.ZIP'
names=$(unzip -Z1 "$zip" | LC_ALL=C sort)
[ "$names" = "$expected_names" ] || fail "the package holds other names:"$'\n'"$names"
unzip -Z1 "$zip" | tr / '\n' | grep -Evx '[A-Z0-9_]{1,8}(\.[A-Z0-9_]{1,3})?' &&
    fail "a name above is not an 8.3 name"
# Deflate, or stored where deflating would not make it smaller: the methods
# every unzip for DOS reads.
unzip -Zs "$zip" | awk 'NF >= 9 && $1 ~ /^-/ && $6 !~ /^def/ && !($6 == "stor" && $NF ~ /\.ZIP$/) {
    print "freedos_package: " $NF " is not deflated: " $6; bad = 1 } END { exit bad }' >&2 ||
    exit 1

mkdir "$work/c"
(cd "$work/c" && unzip -q "$zip")
doc=$work/c/DOC/GORBELAT

# DOS text: every line ends in CR LF, holds only printable ASCII, and fits
# in 79 columns.
for text in APPINFO/GORBELAT.LSM DOC/GORBELAT/LICENSE.TXT DOC/GORBELAT/GORBELAT.TXT DOC/GORBELAT/LSORT.TXT; do
    LC_ALL=C awk -v name="$text" '
        !/\r$/ { print name ":" NR ": no CR LF"; bad = 1; exit }
        { sub(/\r$/, "") }
        /[^ -~]/ { print name ":" NR ": a byte outside printable ASCII"; bad = 1; exit }
        length($0) > 79 { print name ":" NR ": longer than 79 columns"; bad = 1; exit }
        /[A-Za-z]-$/ { print name ":" NR ": a word broken across lines: " $0; bad = 1; exit }
        END { exit bad }' "$work/c/$text" >&2 || exit 1
done
tr -d '\r' <"$doc/LICENSE.TXT" | cmp -s - "$source_dir/LICENSE" || fail "LICENSE.TXT is not LICENSE"
cmp -s "$work/c/BIN/GORDAILY.BAT" "$source_dir/src/routine/GORDAILY.BAT" || fail "BIN/GORDAILY.BAT is not the routine's"
# The manuals are the man pages: their names, a message and the licence,
# read with the blanks that justify a line squeezed.  Each grep here reads
# to the end, as grep -q would stop at the first match and could end the
# writer with SIGPIPE, which pipefail takes for a failure.
manual_has() { tr -s ' ' <"$doc/$1" | grep "$2" >/dev/null || fail "$1 lacks \"$2\""; }
manual_has GORBELAT.TXT "gorbelat - write a DOS batch file that copies what changed"
manual_has GORBELAT.TXT "gorbelat: Unable to write output: reason"
manual_has GORBELAT.TXT "MIT licence"
manual_has LSORT.TXT "lsort usage: lsort infile outfile"
manual_has LSORT.TXT "MIT licence"

# The LSM: Begin3, each field once with a value, End.
lsm=$(tr -d '\r' <"$work/c/APPINFO/GORBELAT.LSM")
[ "$(head -n1 <<<"$lsm")" = Begin3 ] && [ "$(tail -n1 <<<"$lsm")" = End ] ||
    fail "the LSM does not run from Begin3 to End"
field() { sed -n "s/^$1: *//p" <<<"$lsm"; }
for name in Title Version Entered-date Description Keywords Author Primary-site Platforms Copying-policy; do
    [ "$(grep -c "^$name:" <<<"$lsm")" = 1 ] && [ -n "$(field "$name")" ] ||
        fail "the LSM holds no single $name with a value"
done
[ "$(field Title)" = gorbelat ] || fail "LSM Title: $(field Title)"
[ "$(field Version)" = "$version" ] || fail "LSM Version: $(field Version), not $version"
[[ $(field Entered-date) =~ ^[0-9]{4}-[0-9]{2}-[0-9]{2}$ ]] || fail "LSM Entered-date: $(field Entered-date)"
field Platforms | grep DOS >/dev/null || fail "LSM Platforms: $(field Platforms)"
[ "$(field Copying-policy)" = MIT ] || fail "LSM Copying-policy: $(field Copying-policy)"

# The sources: every file git tracks, under its own name, as it stands.
unzip -Z1 "$work/c/SOURCE/GORBELAT/SOURCES.ZIP" | LC_ALL=C sort >"$work/source-names"
git -C "$source_dir" ls-files | LC_ALL=C sort | diff - "$work/source-names" >&2 ||
    fail "SOURCES.ZIP holds other files than git tracks (< tracked, > in the archive)"
mkdir "$work/sources"
(cd "$work/sources" && unzip -q "$work/c/SOURCE/GORBELAT/SOURCES.ZIP")
while IFS= read -r name; do
    cmp -s "$source_dir/$name" "$work/sources/$name" ||
        fail "SOURCES.ZIP's $name differs from the checkout's (cmake --build --preset dos makes it again)"
done <"$work/source-names"
[ -x "$work/sources/tools/dosbox-run" ] || fail "SOURCES.ZIP's tools/dosbox-run is not executable"

# Made twice with one SOURCE_DATE_EPOCH: the same bytes, entered on its
# date; made without it: entered on the last commit's date.
make_package() { bash "$source_dir/cmake/freedos-package" "$source_dir" "$dos_build" "$version" site "$1"; }
SOURCE_DATE_EPOCH=1000000000 make_package "$work/one.zip"
sleep 2   # zip's clock counts even seconds
SOURCE_DATE_EPOCH=1000000000 make_package "$work/two.zip"
cmp -s "$work/one.zip" "$work/two.zip" || fail "two packages made with one SOURCE_DATE_EPOCH differ"
unzip -p "$work/one.zip" APPINFO/GORBELAT.LSM | grep $'^Entered-date: *2001-09-09\r$' >/dev/null ||
    fail "a package made with SOURCE_DATE_EPOCH=1000000000 is not entered on 2001-09-09"
unzip -Zs "$work/one.zip" | grep ' 01-Sep-09 01:46 BIN/LSORT.COM$' >/dev/null ||
    fail "BIN/LSORT.COM's time stamp is not SOURCE_DATE_EPOCH's"
(unset SOURCE_DATE_EPOCH && make_package "$work/commit.zip")
commit_date=$(TZ=UTC git -C "$source_dir" log -1 --format=%cd --date=format-local:%Y-%m-%d)
unzip -p "$work/commit.zip" APPINFO/GORBELAT.LSM | grep "^Entered-date: *$commit_date"$'\r$' >/dev/null ||
    fail "a package made without SOURCE_DATE_EPOCH is not entered on the last commit's date, $commit_date"

# BIN's programs in DOSBox: GORBELAT.COM on the examples, and LSORT.COM on
# a listing with its lines reversed, against LC_ALL=C sort.
c=$work/c
cp "$source_dir/examples/OLD.LST" "$source_dir/examples/NEW.LST" "$c/"
tr -d '\032' <"$source_dir/examples/NEW.LST" | tr -d '\r' | tac | sed 's/$/\r/' >"$c/RAW.LST"
"$dosbox_run" "$c" -- 'BIN\GORBELAT OLD.LST NEW.LST A: >OUT.BAT' 'BIN\LSORT RAW.LST SORTED.LST' ||
    fail "DOSBox did not run BIN's programs"
cmp -s "$c/OUT.BAT" "$source_dir/examples/expected.bat" ||
    fail "BIN\\GORBELAT.COM wrote another batch file: $(cat -A "$c/OUT.BAT")"
tr -d '\r' <"$c/RAW.LST" | LC_ALL=C sort | sed 's/$/\r/' | cmp -s - "$c/SORTED.LST" ||
    fail "BIN\\LSORT.COM sorted into: $(cat -A "$c/SORTED.LST")"
echo "freedos_package: $(basename "$zip") holds the names, the LSM, the manuals and the sources;" \
     "its programs run in DOSBox"
