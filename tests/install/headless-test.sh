#!/bin/sh
# The program in the build folder, with no window system at all (no DISPLAY, no WAYLAND_DISPLAY,
# no QT_QPA_PLATFORM): --version, --help and --check-data answer on standard output and end with
# 0, and the settings are kept beside the program.
# usage: headless-test.sh VELMO VERSION
set -eu
velmo=$1
version=$2
folder=$(cd "$(dirname "$velmo")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
fail() { echo "FAIL: $*" >&2; cat "$work/out" "$work/err" >&2; exit 1; }

# Runs the program headless in Chinese; its output goes to out, its errors to err.
run() {
    status=0
    env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LC_ALL -u LC_MESSAGES \
        LANG=C.UTF-8 LANGUAGE= XDG_CONFIG_HOME="$work/config" "$velmo" "$@" \
        >"$work/out" 2>"$work/err" || status=$?
    [ "$status" -eq 0 ] || fail "velmo $* ended with $status"
}

run --version
[ "$(cat "$work/out")" = "velmo $version" ] || fail "--version"

run --help
grep -q "^用法：.*velmo.* \[PACK\]" "$work/out" || fail "--help: usage"
grep -q -- "--check-data" "$work/out" || fail "--help: --check-data"

run --check-data
cat "$work/out"
grep -qx "mxp1.qss	$folder/mxp1.qss" "$work/out" || fail "--check-data: skin"
grep -qx "help.txt	$folder/help.txt" "$work/out" || fail "--check-data: help text"
grep -q "^org.velmo.Velmo.svg	." "$work/out" || fail "--check-data: icon"
grep -q "^translations/velmo_en.qm	." "$work/out" || fail "--check-data: translation"
grep -qx "velmo.ini	$folder/velmo.ini" "$work/out" || fail "--check-data: settings beside the program"
[ "$(wc -l <"$work/out")" -eq 5 ] || fail "--check-data: five lines"
[ ! -e "$work/config" ] || fail "the configuration folder was made"
echo "headless: ok"
