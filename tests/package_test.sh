#!/bin/bash
# Installs with cmake --install and builds the Debian package with CPack,
# unpacks it, and runs the packaged program on the bundled examples.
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

timeout 300 cmake --install "$build" --prefix "$work/prefix" >/dev/null
for f in bin/gorbelat share/man/man1/gorbelat.1 share/gorbelat/dos/GORBELAT.COM \
         bin/lsort share/man/man1/lsort.1 share/gorbelat/dos/LSORT.COM; do
    [ -f "$work/prefix/$f" ] || fail "cmake --install left no $f"
done

(cd "$work" && timeout 300 cpack --config "$build/CPackConfig.cmake" -B "$work/package" >/dev/null) ||
    fail "cpack could not build the package"
deb=$(ls "$work"/package/gorbelat_*.deb)
echo "package_test: built $(basename "$deb")"
dpkg-deb -f "$deb" Package Version Depends
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "the package declares no dependency on libc6"

dpkg-deb -x "$deb" "$work/root"
(cd "$work/root" && find . -type f | sort)
for f in usr/bin/gorbelat usr/share/man/man1/gorbelat.1 usr/share/gorbelat/dos/GORBELAT.COM \
         usr/bin/lsort usr/share/man/man1/lsort.1 usr/share/gorbelat/dos/LSORT.COM; do
    [ -f "$work/root/$f" ] || fail "the package holds no $f"
done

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
