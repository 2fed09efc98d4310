#!/bin/sh
# Installs the build into a temporary prefix and starts the installed program from another
# folder, offscreen: it must find its skin and help text in the installed data folder. The
# installed launcher entry and metainfo are validated where the validators are installed.
# usage: install-test.sh BUILD_DIR
set -eu
build=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
mkdir -p "$work/elsewhere"

cmake --install "$build" --prefix "$prefix" >/dev/null

cd "$work/elsewhere"
fail() { echo "FAIL: $*" >&2; exit 1; }

QT_QPA_PLATFORM=offscreen "$prefix/bin/velmo" --check-data >"$work/data.txt" 2>"$work/err.txt" ||
    { cat "$work/data.txt" "$work/err.txt" >&2; fail "velmo --check-data"; }
cat "$work/data.txt"
grep -qx "mxp1.qss	$prefix/share/velmo/mxp1.qss" "$work/data.txt" || fail "skin not from the prefix"
grep -qx "help.txt	$prefix/share/velmo/help.txt" "$work/data.txt" || fail "help not from the prefix"
grep -q "^org.velmo.Velmo.svg	." "$work/data.txt" || fail "no icon"

# A skin in the current folder comes first.
echo "QWidget {}" >mxp1.qss
QT_QPA_PLATFORM=offscreen "$prefix/bin/velmo" --check-data 2>/dev/null |
    grep -qx "mxp1.qss	$work/elsewhere/mxp1.qss" || fail "skin of the current folder not first"

# --version and --help answer on standard output without a window system.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/velmo" --version 2>/dev/null |
    grep -q "^velmo [0-9]" || fail "velmo --version"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/velmo" --help 2>/dev/null |
    grep -q "PACK" || fail "velmo --help"

for f in share/applications/org.velmo.Velmo.desktop \
    share/icons/hicolor/scalable/apps/org.velmo.Velmo.svg \
    share/mime/packages/org.velmo.Velmo.xml share/metainfo/org.velmo.Velmo.metainfo.xml \
    share/man/man1/velmo.1 share/man/man1/velmo-pack.1 bin/velmo-pack; do
    [ -f "$prefix/$f" ] || fail "$f not installed"
done

if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$prefix/share/applications/org.velmo.Velmo.desktop" ||
        fail "desktop file"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$prefix/share/metainfo/org.velmo.Velmo.metainfo.xml" ||
        fail "metainfo"
fi
echo "installed and started from $prefix"
