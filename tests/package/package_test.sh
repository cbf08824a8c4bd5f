#!/bin/bash
# Installs with cmake --install and builds the Debian package with CPack,
# unpacks it, and runs the packaged program on the bundled examples; then
# builds the package again with no DOS build (GORBELAT_DOS_BUILD naming an
# empty directory), which holds no DOS directory and says nothing of DOS
# programs.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
# Bounds for a fault that makes a program loop: no file past 64 MiB (ulimit
# counts KiB), no step past a few minutes.
ulimit -f 65536
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "package_test: $*" >&2; exit 1; }
# The DOS build this tree was configured with.
unset GORBELAT_DOS_BUILD

timeout 300 cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in bin/gorbelat share/man/man1/gorbelat.1 share/gorbelat/dos/GORBELAT.COM share/gorbelat/dos/GORDAILY.BAT \
         bin/lsort share/man/man1/lsort.1 share/gorbelat/dos/LSORT.COM; do
    [ -f "$work/prefix/$f" ] || fail "cmake --install left no $f"
done

(cd "$work" && timeout 300 cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null) ||
    fail "cpack could not build the package"
deb=$(ls "$work"/package/gorbelat_*.deb)
echo "package_test: built $(basename "$deb")"
dpkg-deb -f "$deb" Package Version Depends
dpkg-deb -f "$deb" Depends | grep libc6 >/dev/null || fail "the package declares no dependency on libc6"
dpkg-deb -f "$deb" Description | grep "Both come as DOS programs too" >/dev/null ||
    fail "the package's description does not say that the DOS programs come too"

dpkg-deb -x "$deb" "$work/root"
(cd "$work/root" && find . -type f | sort)
for f in usr/bin/gorbelat usr/share/man/man1/gorbelat.1 usr/share/gorbelat/dos/GORBELAT.COM \
         usr/share/gorbelat/dos/GORDAILY.BAT usr/bin/lsort usr/share/man/man1/lsort.1 usr/share/gorbelat/dos/LSORT.COM; do
    [ -f "$work/root/$f" ] || fail "the package holds no $f"
done
# The copyright file: the machine-readable format, the MIT (Expat) licence
# with LICENSE's text, each line indented, an empty one as " .".
copyright=$work/root/usr/share/doc/gorbelat/copyright
[ -f "$copyright" ] || fail "the package holds no usr/share/doc/gorbelat/copyright"
grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/$' "$copyright" &&
    grep -q '^Copyright: 2026 the gorbelat developers$' "$copyright" && grep -q '^License: Expat$' "$copyright" ||
    fail "the copyright file lacks its format, copyright or licence line: $(cat "$copyright")"
sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//' | cmp -s - "$source/LICENSE" ||
    fail "the copyright file does not hold LICENSE's text"

cd "$source/examples"
timeout 60 "$work/root/usr/bin/gorbelat" OLD.LST NEW.LST A: >"$work/out.bat" 2>"$work/summary" ||
    fail "the packaged program failed: $(cat "$work/summary")"
cmp -s "$work/out.bat" expected.bat || fail "the packaged program wrote another batch file"
echo "package_test: packaged gorbelat on examples/: $(cat "$work/summary")"

printf 'B\r\nA\r\n' >"$work/unsorted.lst"
timeout 60 "$work/root/usr/bin/lsort" "$work/unsorted.lst" "$work/sorted.lst" ||
    fail "the packaged lsort failed"
[ "$(cat "$work/sorted.lst")" = $'A\r\nB\r' ] || fail "the packaged lsort sorted into: $(cat -A "$work/sorted.lst")"
echo "package_test: packaged lsort sorted a file"

# Without a DOS build: the package says nothing of DOS programs and holds
# no directory for them.
mkdir "$work/no-dos-build"
(cd "$work" && GORBELAT_DOS_BUILD=$work/no-dos-build timeout 300 \
    cpack --config "$build/CPackConfig.cmake" -B "$work/no-dos-package" >/dev/null) ||
    fail "cpack could not build the package without a DOS build"
deb=$(ls "$work"/no-dos-package/gorbelat_*.deb)
dpkg-deb -f "$deb" Description | grep DOS.programs >/dev/null && fail "the package without DOS programs says they come"
dpkg-deb -c "$deb" | grep /dos/ >/dev/null && fail "the package without DOS programs holds: $(dpkg-deb -c "$deb" | grep /dos/)"
echo "package_test: a package without a DOS build holds and names no DOS program"
