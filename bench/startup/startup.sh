#!/usr/bin/env bash
# Start-up of the editor with a known pack against a minimal Qt Widgets window, in one run:
#   bash bench/startup/startup.sh [RUNS]
# Both are started RUNS times in turn on the offscreen platform; prints the mean wall time and
# the peak resident memory of each, and the editor's for a pack four times as large.
set -euo pipefail
cd "$(dirname "$0")/../.."
runs=${1:-30}
bin=build/bench/startup
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
build/tools/fixture/velmo-make-fixture "$work/small.pak" --settings "$work/small.ini" >/dev/null
build/tools/fixture/velmo-make-fixture "$work/large.pak" --directory-at 400000000 \
    --settings "$work/large.ini" >/dev/null
export QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$work"

mean_ms() { # command...
    local total=0 start end
    for _ in $(seq "$runs"); do
        start=$(date +%s%N)
        "$@" >/dev/null 2>&1
        end=$(date +%s%N)
        total=$((total + end - start))
    done
    echo "scale=1; $total / $runs / 1000000" | bc
}
peak_kib() { /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -n 1; }

"$bin/velmo_startup_minimal" >/dev/null 2>&1 # warm the caches once
"$bin/velmo_startup_editor" "$work/small.ini" >/dev/null 2>&1
minimal=$(mean_ms "$bin/velmo_startup_minimal")
withText=$(mean_ms "$bin/velmo_startup_minimal" text)
editor=$(mean_ms "$bin/velmo_startup_editor" "$work/small.ini")
echo "minimal Qt window: ${minimal} ms, peak $(peak_kib "$bin/velmo_startup_minimal") KiB"
echo "minimal Qt window with a line of text: ${withText} ms"
echo "editor, known pack: ${editor} ms, peak $(peak_kib "$bin/velmo_startup_editor" "$work/small.ini") KiB"
echo "editor, pack 4x larger: peak $(peak_kib "$bin/velmo_startup_editor" "$work/large.ini") KiB"
echo "ratio to the bare window: $(echo "scale=2; $editor / $minimal" | bc)"
echo "ratio to the window with text: $(echo "scale=2; $editor / $withText" | bc)"
