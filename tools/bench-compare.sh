#!/usr/bin/env bash
# The headline figures of a git revision beside those of the working tree, measured in turn
# (base, new, base, new, ...) on this machine:
#
#   bash tools/bench-compare.sh BASE [--reps N] [--quick] [--only FIGURES]
#
# BASE is built from a scratch git worktree in a temporary folder (removed at exit), the working
# tree into build-compare/new (so that build/ is left alone); both RelWithDebInfo with the
# benchmarks and without the tests. A figure that one side has no program or benchmark for shows
# n/a. The measuring and the table are in tools/bench-compare.py.
set -euo pipefail

usage() {
    cat <<'EOF'
usage: tools/bench-compare.sh BASE [--reps N] [--quick] [--only FIGURES]

Builds git revision BASE (any commit-ish) and the working tree, runs the headline benchmarks of
both in turn, N times each (default 3), and prints each figure's median for BASE and for the
working tree, new/base, and "<< worse" where the working tree is more than 5 % worse.

  --reps N   repetitions of each side (default 3)
  --quick    fewer runs and shorter benchmarks, for trying the script out
  --only F   only these figures, comma-separated, of: encoding, locate, version, startup,
             conversion, modding, browser, data, history, find, import, table, window
             (default all)
  --help     this text
Environment: JOBS (parallel build jobs, default 2).
EOF
}

die() {
    echo "bench-compare: $*" >&2
    exit 2
}
say() { echo "bench-compare: $*" >&2; }

command_line="tools/bench-compare.sh$(printf ' %q' "$@")"
base=""
reps=3
quick=false
all_figures="encoding locate version startup conversion modding browser data history find import table window"
figures=$all_figures
while [ $# -gt 0 ]; do
    case "$1" in
    -h | --help)
        usage
        exit 0
        ;;
    --reps)
        [ $# -ge 2 ] || die "--reps needs a number"
        reps=$2
        shift 2
        ;;
    --reps=*)
        reps=${1#--reps=}
        shift
        ;;
    --quick)
        quick=true
        shift
        ;;
    --only | --only=*)
        if [ "$1" = --only ]; then
            [ $# -ge 2 ] || die "--only needs a list of figures"
            figures=${2//,/ }
            shift 2
        else
            figures=${1#--only=}
            figures=${figures//,/ }
            shift
        fi
        for f in $figures; do
            [[ " $all_figures " == *" $f "* ]] || die "no figure $f (see --help)"
        done
        ;;
    -*) die "unknown option $1 (see --help)" ;;
    *)
        [ -z "$base" ] || die "one BASE only (see --help)"
        base=$1
        shift
        ;;
    esac
done
[ -n "$base" ] || {
    usage >&2
    exit 2
}
[[ "$reps" =~ ^[1-9][0-9]*$ ]] || die "--reps takes a whole number from 1"

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
helper=(python3 "$root/tools/bench-compare.py")
jobs=${JOBS:-2}

base_rev=$(git rev-parse --verify --quiet "$base^{commit}") || die "$base is no commit here"
base_described=$(git log -1 --format='%h (%cs) %s' "$base_rev")
new_described="working tree at $(git log -1 --format='%h (%cs) %s' HEAD)"
if [ -n "$(git status --porcelain --untracked-files=no)" ]; then
    new_described+=", with uncommitted changes"
fi
load_before=$(cat /proc/loadavg)

if $quick; then
    process_runs=5        # runs of each whole-process command per repetition
    encoding_min_time=0.1 # seconds, per conversion benchmark
    modding_args=(--benchmark_repetitions=1 --benchmark_min_time=0.1)
else
    process_runs=30
    encoding_min_time=1
    modding_args=(--benchmark_repetitions=3 --benchmark_min_time=1
        --benchmark_report_aggregates_only=true)
fi

tmp=$(mktemp -d "${TMPDIR:-/tmp}/velmo-bench-compare.XXXXXX")
cleanup() {
    if [ -d "$tmp/src" ]; then
        git -C "$root" worktree remove --force "$tmp/src" >/dev/null 2>&1 || true
    fi
    rm -rf "$tmp"
    git -C "$root" worktree prune >/dev/null 2>&1 || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

results=$tmp/results.tsv
: >"$results"
notes=()

# Configures and builds the programs the figures need, those of them that SOURCE has; a program
# that fails to build is missing from the table (n/a), not the end of the run.
build_tree() { # LABEL SOURCE BUILD
    local label=$1 source=$2 build=$3 log=$tmp/$1-build.log wanted=() available
    say "building $label in $build (log: $log)"
    if ! cmake -S "$source" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DVELMO_BUILD_BENCHMARKS=ON -DVELMO_BUILD_TESTS=OFF \
        ${ccache:+-DCMAKE_CXX_COMPILER_LAUNCHER="$ccache"} >"$log" 2>&1; then
        tail -n 20 "$log" >&2
        notes+=("$label: CMake failed, no figures")
        return 0
    fi
    available=$(ninja -C "$build" -t targets all | cut -d: -f1)
    for target in velmo-pack velmo-make-fixture velmo_bench_encoding velmo_bench_conversion \
        velmo_bench_modding velmo_bench_recordbrowser velmo_bench_tablecondition \
        velmo_bench_history velmo_bench_windowresize velmo_startup_editor velmo_startup_minimal; do
        if grep -qx -- "$target" <<<"$available"; then
            wanted+=("$target")
        fi
    done
    if [ ${#wanted[@]} -eq 0 ]; then
        notes+=("$label: none of the programs measured here")
        return 0
    fi
    if ! cmake --build "$build" -j "$jobs" --target "${wanted[@]}" -- -k 0 >>"$log" 2>&1; then
        grep -m 5 -E 'error|FAILED' "$log" >&2 || true
        notes+=("$label: some programs did not build, see the n/a figures")
    fi
}

ccache=$(command -v ccache || true)
new_build=$root/build-compare/new
base_build=$tmp/build
build_tree new "$root" "$new_build"

say "checking out $base_described"
git worktree add --detach --quiet "$tmp/src" "$base_rev"
# The base's source and build folders change name on every run: ccache sees paths relative to
# the temporary folder, so that a second run against the same base is compiled from the cache
# (its debug information may then name an earlier run's folder, which the figures do not mind).
CCACHE_BASEDIR=$tmp CCACHE_NOHASHDIR=true build_tree base "$tmp/src" "$base_build"

program() { # SIDE PATH-IN-BUILD: prints the program's path, or nothing when that side has none
    local dir=$new_build
    [ "$1" = base ] && dir=$base_build
    if [ -x "$dir/$2" ]; then echo "$dir/$2"; fi
}

# Inputs, the same bytes for both sides, written by the working tree's fixture builder (or the
# base's, when only the base has one).
fixture=$(program new tools/fixture/velmo-make-fixture)
[ -n "$fixture" ] || fixture=$(program base tools/fixture/velmo-make-fixture)
[ -n "$fixture" ] || die "no velmo-make-fixture built: no pack to measure with"
mkdir -p "$tmp/run" "$tmp/xdg"
chmod 700 "$tmp/xdg"
directory_at=120000000
"$fixture" "$tmp/locate.pak" --directory-at "$directory_at" >/dev/null
"$fixture" "$tmp/startup.pak" --settings "$tmp/startup.ini" >/dev/null
cp "$tmp/startup.ini" "$tmp/startup-base.ini"
cp "$tmp/startup.ini" "$tmp/startup-new.ini"

# The peer of `locate`: dd reading, in 64 KiB blocks as the directory scan does, the bytes locate
# reads: from the scan start to the directory name, and the directory's six (size, offset)
# pairs after it (they end 368 bytes after the name's start).
scan_start=$(sed -n 's/.*kDirectoryScanStart = \([0-9]*\);.*/\1/p' "$root/src/pack/Layout.h")
[ -n "$scan_start" ] || die "no kDirectoryScanStart in src/pack/Layout.h"
dd_count=$((directory_at + 368 - scan_start))
dd_command=$(printf '%q ' dd if="$tmp/locate.pak" of=/dev/null bs=64K \
    iflag=skip_bytes,count_bytes skip="$scan_start" count="$dd_count" status=none)

# The peer of `find`: ripgrep over the six inner files of a 30,000-record pack, extracted once
# from the offsets `velmo-pack locate` gives, decoding BIG5 as find does; one core is the last
# one this script may run on.
find_pack=$tmp/find.pak
"$fixture" "$find_pack" --records 30000 >/dev/null
mkdir -p "$tmp/inner"
locator=$(program new src/cli/velmo-pack)
[ -n "$locator" ] || locator=$(program base src/cli/velmo-pack)
if [ -n "$locator" ]; then
    while read -r inner offset size; do
        dd if="$find_pack" of="$tmp/inner/$inner" bs=1M iflag=skip_bytes,count_bytes \
            skip="$offset" count="$size" status=none
    done < <("$locator" locate "$find_pack")
fi
rg=$(command -v rg || true)
[ -n "$rg" ] || notes+=("no rg (ripgrep): the find figures have no peer")
one_core=$(taskset -pc $$ | sed 's/.*: //; s/.*[,-]//')

# Every benchmark program writes its scratch files in this run's own folder, and the windows go
# to the offscreen platform.
export TMPDIR=$tmp/run QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR=$tmp/xdg

gbench_run() { # SIDE KIND PROGRAM ARGS...
    local side=$1 kind=$2 bin
    bin=$(program "$side" "$3")
    [ -n "$bin" ] || return 0
    shift 3
    if "$bin" "$@" --benchmark_format=json >"$tmp/report.json" 2>>"$tmp/$side-run.log"; then
        "${helper[@]}" gbench "$results" "$side" "$kind" "$tmp/report.json"
    else
        say "$side: $kind benchmark failed (see $tmp/$side-run.log while this runs)"
    fi
}

measure_encoding() {
    gbench_run "$1" encoding bench/velmo_bench_encoding \
        '--benchmark_filter=^BM_(Convert_(Big5ToGbk|GbkToBig5)|Strs_(BIG5ToGBT|GBTToBIG5))$' \
        --benchmark_min_time="$encoding_min_time"
}

# velmo-pack as installed: copied into place. The file the linker wrote starts measurably slower
# (7% of a locate here) than the same bytes copied, as `cmake --install` and dpkg copy them: the
# page cache holds a freshly linked file in smaller pieces.
installed_cli() { # SIDE: prints the path of that side's velmo-pack copy, or nothing
    local bin
    bin=$(program "$1" src/cli/velmo-pack)
    [ -n "$bin" ] || return 0
    if [ ! -x "$tmp/$1-bin/velmo-pack" ]; then
        mkdir -p "$tmp/$1-bin"
        cp "$bin" "$tmp/$1-bin/velmo-pack"
    fi
    echo "$tmp/$1-bin/velmo-pack"
}

measure_locate() {
    local bin
    bin=$(installed_cli "$1")
    [ -n "$bin" ] || return 0
    local locate="velmo-pack locate, 120 MB pack (ms)" dd="dd of the bytes locate reads (ms)"
    "${helper[@]}" time "$results" "$1" "$process_runs" \
        --ratio "velmo-pack locate / dd (x)" "$locate" "$dd" \
        "$locate" "$(printf '%q ' "$bin" locate "$tmp/locate.pak")" \
        "$dd" "$dd_command"
}

measure_version() {
    local bin
    bin=$(installed_cli "$1")
    [ -n "$bin" ] || return 0
    "${helper[@]}" time "$results" "$1" "$process_runs" \
        "velmo-pack --version (ms)" "$(printf '%q ' "$bin" --version)"
}

measure_startup() {
    local editor minimal commands=()
    local editor_figure="editor start-up to first frame (ms)"
    local minimal_figure="minimal window with text start-up (ms)"
    editor=$(program "$1" bench/startup/velmo_startup_editor)
    minimal=$(program "$1" bench/startup/velmo_startup_minimal)
    if [ -n "$editor" ]; then
        commands+=("$editor_figure" "$(printf '%q ' "$editor" "$tmp/startup-$1.ini")")
    fi
    if [ -n "$minimal" ]; then
        commands+=("$minimal_figure" "$(printf '%q ' "$minimal" text)")
    fi
    [ ${#commands[@]} -gt 0 ] || return 0
    "${helper[@]}" time "$results" "$1" "$process_runs" \
        --ratio "editor / minimal window with text (x)" "$editor_figure" "$minimal_figure" \
        "${commands[@]}"
}

measure_conversion() {
    gbench_run "$1" conversion bench/velmo_bench_conversion \
        '--benchmark_filter=^BM_ConversionWindow_OpenConvertSave'
}

measure_find() {
    local bin
    bin=$(installed_cli "$1")
    [ -n "$bin" ] || return 0
    local find=("$bin" find) commands=() ratios=()
    # Every hit written, where the side's find would stop at a number of them.
    local help
    help=$("$bin" find --help 2>/dev/null || true)
    if [[ $help == *--max-hits* ]]; then
        find+=(--max-hits 0)
    fi
    local query cores figure peer
    for query in literal regex; do
        local args=("孫") rg_args=("孫")
        if [ $query = regex ]; then
            args=(-E '^NAME=.*孫')
            rg_args=('^NAME=.*孫')
        fi
        for cores in one all; do
            local pin=() jobs_arg=() label="all cores"
            if [ $cores = one ]; then
                pin=(taskset -c "$one_core")
                jobs_arg=(-j1)
                label="one core"
            fi
            figure="velmo-pack find, $query, 30,000 records, $label (ms)"
            peer="rg --encoding big5 over the inner files, $query, $label (ms)"
            local ours=("${pin[@]}" "${find[@]}" "$find_pack" "${args[@]}")
            commands+=("$figure" "$(printf '%q ' "${ours[@]}")")
            if [ -n "$rg" ]; then
                local theirs=("${pin[@]}" "$rg" "${jobs_arg[@]}" --encoding big5 "${rg_args[@]}"
                    "$tmp/inner")
                commands+=("$peer" "$(printf '%q ' "${theirs[@]}")")
                ratios+=(--ratio "velmo-pack find / rg, $query, $label (x)" "$figure" "$peer")
            fi
        done
    done
    "${helper[@]}" time "$results" "$1" "$process_runs" "${ratios[@]}" "${commands[@]}"
}

measure_modding() {
    gbench_run "$1" modding bench/velmo_bench_modding '--benchmark_filter=-^BM_PlanImportAll/' \
        "${modding_args[@]}"
}

# import-all planned and checked at 16,000 and 64,000 records: the time per record at each, and
# the exponent of time against records between them (1 when the time per record stays the same).
measure_import() {
    gbench_run "$1" import bench/velmo_bench_modding '--benchmark_filter=^BM_PlanImportAll/' \
        "${modding_args[@]}"
}

# The record browser over 64,002 records: a keystroke in the shown dock (its goal 30 ms), in the
# model alone, and the fill after the first frame (indexes read, keys folded).
measure_browser() {
    gbench_run "$1" browser bench/velmo_bench_recordbrowser \
        '--benchmark_filter=^BM_(ReadBrowsedFiles|FillOnWindowThread|FoldKeys|FilterKeystroke|FilterKeystrokeInDock|Peer_SortFilterProxy)(/|$)' \
        "${modding_args[@]}"
}


# The table's condition field over a period file of 2,600 records: a new condition once the
# rows' database is made (its goal 30 ms), the same after a cell edit (the database made again),
# and the plain filter's keystroke beside them.
measure_table() {
    gbench_run "$1" table bench/velmo_bench_tablecondition \
        '--benchmark_filter=^BM_(ConditionKeystroke|ConditionAfterCellEdit|Peer_PlainFilterKeystroke)(/|$)'
}

# The main window resized between 1280 x 900 and 1600 x 1000 with a record in the editor, its
# layouts followed and every widget painted (its goal 16 ms, one frame), beside one paint.
measure_window() {
    gbench_run "$1" window bench/velmo_bench_windowresize
}

# schema, check, sql beside table and import-table, on 64,000 records in each inner file (a
# period file is 27 MB): sql's SELECT of the six files beside table writing them, an UPDATE of
# 500 records beside import-table of a table with the same 500 changes (both dry runs, as the
# save of 500 records is the same transaction for both); and each command's peak memory (for
# mods check, of a mod changing every record of a period file).
data_pack=""
measure_data() {
    local bin
    bin=$(installed_cli "$1")
    [ -n "$bin" ] || return 0
    if [ -z "$data_pack" ]; then
        data_pack=$tmp/data.pak
        "$fixture" "$data_pack" --records 64000 --directory-at 250000000 >/dev/null
        "$bin" table "$data_pack" period 3 -o "$tmp/period3.csv"
        "${helper[@]}" bump-column "$tmp/period3.csv" "$tmp/period3-500.csv" LOYALTY 500
        # A mod that changes every record of period 3, for mods check.
        "${helper[@]}" bump-column "$tmp/period3.csv" "$tmp/period3-all.csv" LOYALTY 64000
        cp --sparse=always "$data_pack" "$tmp/data-changed.pak"
        "$bin" import-table "$tmp/data-changed.pak" period 3 "$tmp/period3-all.csv" >/dev/null
        "$bin" diff "$data_pack" "$tmp/data-changed.pak" -o "$tmp/data.vpatch" 2>/dev/null
        rm -f "$tmp/data-changed.pak"
    fi
    local p
    p=$(printf '%q' "$data_pack")
    # $f unquoted: "period 1" gives the table command its two words.
    local tables="for f in item 'period 1' 'period 2' 'period 3' 'period 4' 'period 5'; do"
    tables+=" $(printf '%q' "$bin") table $p \$f -o /dev/null || exit 1; done"
    local select=("$bin" sql "$data_pack")
    for f in item period1 period2 period3 period4 period5; do
        select+=("SELECT * FROM $f")
    done
    local update=("$bin" sql "$data_pack"
        "UPDATE period3 SET LOYALTY = LOYALTY + 1 WHERE number < 500" --dry-run)
    local import=("$bin" import-table "$data_pack" period 3 "$tmp/period3-500.csv" --dry-run)
    local sql_select="sql SELECT of the six files (ms)" table_six="table of the six files (ms)"
    local sql_update="sql UPDATE of 500 records, dry run (ms)"
    local import_500="import-table of the same 500 changes, dry run (ms)"
    "${helper[@]}" time "$results" "$1" 5 \
        --ratio "sql SELECT / table of the six files (x)" "$sql_select" "$table_six" \
        --ratio "sql UPDATE / import-table of 500 records (x)" "$sql_update" "$import_500" \
        "$table_six" "$(printf '%q ' sh -c "$tables")" \
        "$sql_select" "$(printf '%q ' "${select[@]}")" \
        "$import_500" "$(printf '%q ' "${import[@]}")" \
        "$sql_update" "$(printf '%q ' "${update[@]}")"
    # Exit 1 is an answer here: check's "values outside the schema", a dry run's refused records.
    "${helper[@]}" peak "$results" "$1" 3 \
        "table period 3, peak memory (MB)" "$(printf '%q ' "$bin" table "$data_pack" period 3 -o /dev/null)" \
        "sql UPDATE of period 3, peak memory (MB)" "$(printf '%q ' "${update[@]}")" \
        "sql SELECT of the six files, peak memory (MB)" "$(printf '%q ' "${select[@]}")" \
        "check, peak memory (MB)" "$(printf '%q ' "$bin" check "$data_pack")" \
        "mods check of a mod of every record of period 3, peak memory (MB)" "$(printf '%q ' "$bin" mods check "$data_pack" "$tmp/data.vpatch")"
}

# The pack's history: a save with and without it (one record, a 2,000-record import-all), listing
# 10,000 entries, taking back 200 records beside applying a patch of them.
measure_history() {
    gbench_run "$1" history bench/velmo_bench_history "${modding_args[@]}"
}

for rep in $(seq "$reps"); do
    for figure in $figures; do
        for side in base new; do
            say "repetition $rep/$reps: $figure, $side"
            "measure_$figure" "$side"
        done
    done
done

load_after=$(cat /proc/loadavg)
echo "base:         $base_described"
echo "              $base_rev"
echo "new:          $new_described"
echo "command:      $command_line"
echo "load average: before $load_before; after $load_after"
echo "repetitions:  $reps each side, alternating base and new$($quick && echo ', quick')"
echo
"${helper[@]}" table "$results"
echo
echo "[b/n]: repetitions behind each median, base/new. Times: median of $process_runs runs per"
echo "repetition for whole processes; dd reads bytes $scan_start to $((directory_at + 368)) of the"
echo "pack (the scanned range and the directory), locate's own reads. find: a 30,000-record pack;"
echo "rg reads its six inner files, extracted once; one core: both under taskset -c $one_core, rg -j1."
cores=$(nproc)
for load in "${load_before%% *}" "${load_after%% *}"; do
    if awk -v load="$load" -v cores="$cores" 'BEGIN { exit !(load > cores) }'; then
        notes+=("a load average above the $cores cores: other work shared the machine, the figures are noisy")
        break
    fi
done
for note in ${notes[@]+"${notes[@]}"}; do
    echo "note: $note"
done
