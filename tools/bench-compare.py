#!/usr/bin/env python3
"""The measuring and the table of tools/bench-compare.sh.

Every measurement is appended to a results file, one line each:
    figure <TAB> side <TAB> value <TAB> unit <TAB> better
where side is "base" or "new" and better is "higher" or "lower". The table takes the median of
each figure's values on each side.

    bench-compare.py time RESULTS SIDE RUNS [--ratio NAME A B]... NAME COMMAND [NAME COMMAND]...
        Runs each COMMAND (a shell-quoted string, run without a shell) once to warm the caches,
        then RUNS times in turn, and records the median wall time of each in ms. A command that
        fails on its first run is left out (its figure shows n/a). A ratio figure NAME is the
        median of A divided by the median of B.
    bench-compare.py gbench RESULTS SIDE KIND JSON
        Records the figures of a Google Benchmark JSON report (KIND: encoding, conversion,
        modding, import, browser, history, table or window).
    bench-compare.py peak RESULTS SIDE RUNS NAME COMMAND [NAME COMMAND]...
        Runs each COMMAND RUNS times and records the median of its peak resident memory in MB.
    bench-compare.py bump-column CSV OUT COLUMN ROWS
        Writes the table CSV (as `velmo-pack table` writes it) to OUT with the integer in
        COLUMN one more in its first ROWS rows: the same change as an UPDATE of those records.
    bench-compare.py table RESULTS
        Prints one line per figure: base median, new median, new/base, and a marker where new
        is more than 5 % worse.
"""

import csv
import json
import math
import os
import shlex
import statistics
import subprocess
import sys
import time

WORSE_BY = 0.05


def record(results, figure, side, value, unit, better):
    with open(results, "a", encoding="utf-8") as f:
        f.write(f"{figure}\t{side}\t{value!r}\t{unit}\t{better}\n")


def time_commands(args):
    results, side, runs = args[0], args[1], int(args[2])
    rest = args[3:]
    ratios = []
    while rest and rest[0] == "--ratio":
        ratios.append(tuple(rest[1:4]))
        rest = rest[4:]
    commands = [(rest[k], shlex.split(rest[k + 1])) for k in range(0, len(rest), 2)]

    def run_once(argv):
        start = time.perf_counter()
        done = subprocess.run(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL, check=False)
        return time.perf_counter() - start, done.returncode

    working = []
    for name, argv in commands:
        try:
            _, code = run_once(argv)
        except OSError as error:
            print(f"bench-compare: {side}: {name}: {error}", file=sys.stderr)
            continue
        if code == 0:
            working.append((name, argv))
        else:
            print(f"bench-compare: {side}: {name}: exit status {code}, left out",
                  file=sys.stderr)

    times = {name: [] for name, _ in working}
    for _ in range(runs):
        for name, argv in working:
            seconds, _ = run_once(argv)
            times[name].append(seconds * 1000.0)
    medians = {name: statistics.median(values) for name, values in times.items()}
    for name, value in medians.items():
        record(results, name, side, value, "ms", "lower")
    for name, numerator, denominator in ratios:
        if numerator in medians and denominator in medians:
            record(results, name, side, medians[numerator] / medians[denominator], "x", "lower")


def peak_memory(args):
    results, side, runs = args[0], args[1], int(args[2])
    rest = args[3:]
    for k in range(0, len(rest), 2):
        name, argv = rest[k], shlex.split(rest[k + 1])
        peaks = []
        for _ in range(runs):
            with subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                  stderr=subprocess.DEVNULL) as child:
                _, status, usage = os.wait4(child.pid, 0)
                child.returncode = os.waitstatus_to_exitcode(status)
            if child.returncode not in (0, 1):
                print(f"bench-compare: {side}: {name}: exit status {child.returncode}, left out",
                      file=sys.stderr)
                break
            peaks.append(usage.ru_maxrss / 1024.0)
        else:
            record(results, name, side, statistics.median(peaks), "MB", "lower")


def bump_column(args):
    source, out, column, rows = args[0], args[1], args[2], int(args[3])
    with open(source, encoding="utf-8-sig", newline="") as f:
        table = list(csv.reader(f))
    at = table[0].index(column)
    for row in table[1:rows + 1]:
        row[at] = str(int(row[at]) + 1)
    with open(out, "w", encoding="utf-8-sig", newline="") as f:
        csv.writer(f, lineterminator="\r\n").writerows(table)


def benchmark_values(report):
    """Each benchmark's runs (run name -> list of entries): the median aggregate when the
    report has one, else every iteration run."""
    runs = {}
    for entry in report.get("benchmarks", []):
        if entry.get("error_occurred"):
            continue
        name = entry.get("run_name", entry["name"])
        runs.setdefault(name, {"median": [], "iteration": []})
        if entry.get("run_type") == "aggregate":
            if entry.get("aggregate_name") == "median":
                runs[name]["median"].append(entry)
        else:
            runs[name]["iteration"].append(entry)
    return {name: (kinds["median"] or kinds["iteration"]) for name, kinds in runs.items()
            if kinds["median"] or kinds["iteration"]}


def in_ms(entry, key):
    scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0, "s": 1e3}[entry.get("time_unit", "ns")]
    return entry[key] * scale


def gbench(args):
    results, side, kind, path = args
    try:
        with open(path, encoding="utf-8") as f:
            report = json.load(f)
    except (OSError, ValueError) as error:
        print(f"bench-compare: {side}: {kind}: no report ({error})", file=sys.stderr)
        return
    values = benchmark_values(report)
    median = statistics.median
    if kind == "encoding":
        # (revisions before the conversions were named by what they convert: BM_Strs_*)
        for names, figure in ((("BM_Convert_Big5ToGbk", "BM_Strs_BIG5ToGBT"),
                               "BIG5->GBK conversion (MB/s)"),
                              (("BM_Convert_GbkToBig5", "BM_Strs_GBTToBIG5"),
                               "GBK->BIG5 conversion (MB/s)")):
            for name in (n for n in names if n in values):
                record(results, figure, side,
                       median(e["bytes_per_second"] for e in values[name]) / 1e6, "MB/s",
                       "higher")
    elif kind == "conversion":
        name = "BM_ConversionWindow_OpenConvertSave"
        for run_name, entries in values.items():
            if run_name.split("/")[0] == name:
                record(results, "conversion window 100 MB open+convert+save (ms)", side,
                       median(in_ms(e, "real_time") for e in entries), "ms", "lower")
    elif kind == "modding":
        times = {}
        for run_name, entries in values.items():
            case = run_name.split("/")[0].removeprefix("BM_")
            times[case] = median(in_ms(e, "real_time") for e in entries)
            record(results, f"modding {case} (ms)", side, times[case], "ms", "lower")
            if "/process_time" in run_name:
                record(results, f"modding {case} (ms process CPU)", side,
                       median(in_ms(e, "cpu_time") for e in entries), "ms", "lower")
        if "InferSchema" in times and times.get("Peer_ReadAndDecodeInnerFilesOnce"):
            record(results, "schema inference / reading and decoding once (x)", side,
                   times["InferSchema"] / times["Peer_ReadAndDecodeInnerFilesOnce"], "x",
                   "lower")
    elif kind == "browser":
        for run_name, entries in values.items():
            case = run_name.removeprefix("BM_").removesuffix("/real_time")
            record(results, f"browser {case} (ms)", side,
                   median(in_ms(e, "real_time") for e in entries), "ms", "lower")
    elif kind == "history":
        times = {}
        for run_name, entries in values.items():
            case = run_name.removeprefix("BM_")
            times[case] = median(in_ms(e, "real_time") for e in entries)
            record(results, f"history {case} (ms)", side, times[case], "ms", "lower")
        for figure, over, under in (
                ("history: one-record save with / without (x)", "SaveOneRecord/history:1",
                 "SaveOneRecord/history:0"),
                ("history: 2,000-record import-all with / without (x)", "ImportAll2000/history:1",
                 "ImportAll2000/history:0"),
                ("history: take back 200 records / apply 200 (x)", "TakeBack200",
                 "ApplyPatch200")):
            if over in times and under in times:
                record(results, figure, side, times[over] / times[under], "x", "lower")
    elif kind == "import":
        # BM_PlanImportAll/<records>: the time per record at each size (its per_record counter,
        # in seconds), and the exponent of time against records from the smallest to the largest.
        per_record = {}
        for run_name, entries in values.items():
            parts = run_name.split("/")
            if parts[0] != "BM_PlanImportAll" or len(parts) < 2 or not parts[1].isdigit():
                continue
            records = int(parts[1])
            per_record[records] = median(e["per_record"] for e in entries)
            record(results, f"import-all per record, {records:,} records (us)", side,
                   per_record[records] * 1e6, "us", "lower")
        if len(per_record) >= 2:
            small, large = min(per_record), max(per_record)
            exponent = 1 + math.log(per_record[large] / per_record[small]) / math.log(large / small)
            record(results, f"import-all exponent, {small:,} to {large:,} records", side,
                   exponent, "", "lower")
    elif kind == "table":
        for run_name, entries in values.items():
            case = run_name.removeprefix("BM_").removesuffix("/real_time")
            record(results, f"table {case}, 2,600 rows (ms)", side,
                   median(in_ms(e, "real_time") for e in entries), "ms", "lower")
    elif kind == "window":
        for run_name, entries in values.items():
            case = run_name.removeprefix("BM_").removesuffix("/real_time")
            record(results, f"main window {case} (ms)", side,
                   median(in_ms(e, "real_time") for e in entries), "ms", "lower")
    else:
        raise SystemExit(f"unknown report kind {kind}")


def shown(value):
    if value is None:
        return "n/a"
    if abs(value) >= 100:
        return f"{value:.1f}"
    if abs(value) >= 1:
        return f"{value:.2f}"
    return f"{value:.3g}"


def table(args):
    figures = {}  # figure -> {"base": [...], "new": [...], "better": ...}, in order of appearance
    with open(args[0], encoding="utf-8") as f:
        for line in f:
            figure, side, value, _unit, better = line.rstrip("\n").split("\t")
            entry = figures.setdefault(figure, {"base": [], "new": [], "better": better})
            entry[side].append(float(value))
    rows = [("figure", "base", "new", "new/base", "")]
    for figure, entry in figures.items():
        base = statistics.median(entry["base"]) if entry["base"] else None
        new = statistics.median(entry["new"]) if entry["new"] else None
        ratio = new / base if base and new is not None else None
        marker = ""
        if ratio is not None:
            worse = ratio < 1 - WORSE_BY if entry["better"] == "higher" else ratio > 1 + WORSE_BY
            marker = "<< worse" if worse else ""
        samples = f"{len(entry['base'])}/{len(entry['new'])}"
        rows.append((f"{figure} [{samples}]", shown(base), shown(new),
                     "n/a" if ratio is None else f"{ratio:.3f}", marker))
    widths = [max(len(row[k]) for row in rows) for k in range(4)]
    for row in rows:
        print(f"{row[0]:<{widths[0]}}  {row[1]:>{widths[1]}}  {row[2]:>{widths[2]}}  "
              f"{row[3]:>{widths[3]}}  {row[4]}".rstrip())


def main():
    if len(sys.argv) < 2:
        raise SystemExit(__doc__)
    command, args = sys.argv[1], sys.argv[2:]
    if command == "time":
        time_commands(args)
    elif command == "gbench":
        gbench(args)
    elif command == "table":
        table(args)
    elif command == "peak":
        peak_memory(args)
    elif command == "bump-column":
        bump_column(args)
    else:
        raise SystemExit(__doc__)


if __name__ == "__main__":
    main()
