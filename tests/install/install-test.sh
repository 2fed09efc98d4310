#!/bin/sh
# Installs the build into a temporary prefix and starts the installed program from another
# folder, without a display: it must find its skin and help text in the installed data folder
# and keep its settings in the user's configuration folder, never beside itself. The installed
# launcher entry and metainfo are validated where the validators are installed, and the Debian
# package made of the build is checked with lintian where lintian is installed.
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

# No window system: --check-data needs none.
headless() { env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" \
    XDG_CONFIG_HOME="$work/config" "$@"; }
headless "$prefix/bin/velmo" --check-data >"$work/data.txt" 2>"$work/err.txt" ||
    { cat "$work/data.txt" "$work/err.txt" >&2; fail "velmo --check-data"; }
cat "$work/data.txt"
grep -qx "mxp1.qss	$prefix/share/velmo/mxp1.qss" "$work/data.txt" || fail "skin not from the prefix"
grep -qx "help.txt	$prefix/share/velmo/help.txt" "$work/data.txt" || fail "help not from the prefix"
grep -q "^org.velmo.Velmo.svg	." "$work/data.txt" || fail "no icon"
grep -qx "translations/velmo_en.qm	$prefix/share/velmo/translations/velmo_en.qm" "$work/data.txt" ||
    fail "English translation not from the prefix"

# The installed program keeps its settings in the user's configuration folder, even for root,
# who could write beside it; without XDG_CONFIG_HOME that is ~/.config.
grep -qx "velmo.ini	$work/config/velmo/velmo.ini" "$work/data.txt" ||
    fail "installed settings not in XDG_CONFIG_HOME"
env -u XDG_CONFIG_HOME -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM HOME="$work/home" \
    "$prefix/bin/velmo" --check-data 2>/dev/null |
    grep -qx "velmo.ini	$work/home/.config/velmo/velmo.ini" || fail "installed settings not in ~/.config"
[ ! -e "$prefix/bin/velmo.ini" ] || fail "velmo.ini written beside the installed program"
[ ! -e "$work/config/velmo" ] || fail "--check-data made the configuration folder"

# A skin in the current folder comes first.
echo "QWidget {}" >mxp1.qss
headless "$prefix/bin/velmo" --check-data 2>/dev/null |
    grep -qx "mxp1.qss	$work/elsewhere/mxp1.qss" || fail "skin of the current folder not first"

# --version and --help answer on standard output without a window system.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/velmo" --version 2>/dev/null |
    grep -q "^velmo [0-9]" || fail "velmo --version"
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prefix/bin/velmo" --help 2>/dev/null |
    grep -q "PACK" || fail "velmo --help"

# The language follows the locale: English when the first preferred language is English, Chinese
# otherwise, Qt's own texts included ("用法" is Qt's "Usage").
help_in() { env -u LC_ALL -u LC_MESSAGES -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$@" \
    "$prefix/bin/velmo" --help 2>/dev/null; }
help_in LANG=en_US.UTF-8 LANGUAGE= | grep -q "The data pack (\*.pak) to open." || fail "English --help"
help_in LANG=zh_CN.UTF-8 LANGUAGE=en:zh_CN | grep -q "^Usage:" || fail "LANGUAGE=en --help"
help_in LANG=en_US.UTF-8 LANGUAGE=zh_CN | grep -q "要打开的数据包" || fail "LANGUAGE=zh_CN --help"
help_in LANG=C.UTF-8 LANGUAGE= | grep -q "^用法：" || fail "Chinese --help without Qt's translation"

for f in share/applications/org.velmo.Velmo.desktop \
    share/icons/hicolor/scalable/apps/org.velmo.Velmo.svg \
    share/mime/packages/org.velmo.Velmo.xml share/metainfo/org.velmo.Velmo.metainfo.xml \
    share/man/man1/velmo.1.gz share/man/man1/velmo-pack.1.gz bin/velmo-pack \
    share/doc/velmo/copyright share/doc/velmo/changelog.gz; do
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
gzip -t "$prefix/share/man/man1/velmo.1.gz" "$prefix/share/doc/velmo/changelog.gz" ||
    fail "compressed files"
grep -qx "License: MIT" "$prefix/share/doc/velmo/copyright" || fail "licence in the copyright file"
grep -q "<project_license>MIT</project_license>" \
    "$prefix/share/metainfo/org.velmo.Velmo.metainfo.xml" || fail "licence in the metainfo"

# The Debian package: every error and warning of lintian fails the test.
if command -v lintian >/dev/null && command -v dpkg-deb >/dev/null; then
    (cd "$build" && cpack -G DEB -B "$work/deb" >"$work/cpack.txt" 2>&1) ||
        { cat "$work/cpack.txt" >&2; fail "cpack -G DEB"; }
    deb=$(ls "$work"/deb/velmo_*.deb)
    dpkg-deb --field "$deb" Section Recommends
    [ "$(dpkg-deb --field "$deb" Section)" = utils ] || fail "section"
    dpkg-deb --field "$deb" Recommends | grep -q "qt6-translations-l10n" || fail "Recommends"
    status=0
    lintian --fail-on error,warning "$deb" >"$work/lintian.txt" 2>&1 || status=$?
    cat "$work/lintian.txt"
    [ "$status" -eq 0 ] || fail "lintian ended with $status"
    ! grep -q "^[EW]: " "$work/lintian.txt" || fail "lintian reports errors or warnings"
fi
echo "installed and started from $prefix"
