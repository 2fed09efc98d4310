#!/bin/sh
# Runs a test program with a real IBus daemon and a real Fcitx 5 on this (private) session bus:
#   dbus-run-session -- sh run-with-input-methods.sh PROGRAM
set -u
home=$(mktemp -d)
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
ibus-daemon --xim=false --panel=disable --config=disable >/dev/null 2>&1 &
ibus_pid=$!
fcitx5 --disable=all --enable=dbus,dbusfrontend,keyboard >/dev/null 2>&1 &
fcitx_pid=$!
trap 'kill $ibus_pid $fcitx_pid 2>/dev/null; wait 2>/dev/null; rm -rf "$home"' EXIT

ready() {
    ibus address 2>/dev/null | grep -q '^unix:' &&
        dbus-send --session --print-reply --dest=org.fcitx.Fcitx5 /controller \
            org.fcitx.Fcitx.Controller1.CurrentInputMethod >/dev/null 2>&1
}
for _ in $(seq 100); do
    ready && break
    sleep 0.1
done
ready || { echo "the input method daemons did not start" >&2; exit 1; }
"$@"
