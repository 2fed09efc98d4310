#!/bin/sh
# Runs a test program with a real IBus daemon and a real Fcitx 5 on this (private) session bus:
#   dbus-run-session -- sh run-with-input-methods.sh PROGRAM
# Each framework has, beside its keyboard layouts, two Chinese input methods of the tests' own
# (never started: the tests only list them), as a user with pinyin and zhuyin installed has.
set -u
home=$(mktemp -d)
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
export XDG_DATA_HOME="$home/.local/share"

components="$home/ibus-components"
mkdir -p "$components" "$XDG_DATA_HOME/fcitx5/inputmethod"
cp /usr/share/ibus/component/*.xml "$components/"
engine() { # name language long-name
    printf '<engine><name>%s</name><language>%s</language><license>GPL</license>' "$1" "$2"
    printf '<author>velmo</author><layout>us</layout><longname>%s</longname>' "$3"
    printf '<description>%s</description><rank>99</rank></engine>\n' "$3"
}
{
    echo '<?xml version="1.0" encoding="utf-8"?>'
    echo '<component><name>org.velmo.TestChinese</name><description>tests</description>'
    echo '<exec>/bin/false</exec><version>1</version><author>velmo</author>'
    echo '<license>GPL</license><textdomain>ibus</textdomain><engines>'
    engine test-pinyin zh_CN '智能拼音（测试）'
    engine test-zhuyin zh_TW '注音（测试）'
    echo '</engines></component>'
} >"$components/velmo-test-chinese.xml"
export IBUS_COMPONENT_PATH="$components"
fcitx_method() { # name display-name language
    printf '[InputMethod]\nName=%s\nIcon=input-keyboard\nLabel=%s\nLangCode=%s\nAddon=keyboard\n' \
        "$2" "$1" "$3" >"$XDG_DATA_HOME/fcitx5/inputmethod/$1.conf"
}
fcitx_method testwubi '五笔（测试）' zh_CN
fcitx_method testcangjie '仓颉（测试）' zh_HK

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
