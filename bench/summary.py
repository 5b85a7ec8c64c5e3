#!/usr/bin/env python3
"""Summary of a benchmark run: one row per comparison of a dari benchmark with a
baseline, read from the JSON files Google Benchmark writes (--benchmark_out=FILE
--benchmark_out_format=json).

Benchmarks are named BM_<Operation>_<Implementation>[<type>][/arguments]; an
implementation whose name starts with "Dari" is dari's, any other is a baseline.
Within one program, every dari implementation is paired with every baseline of the
same operation, type and arguments.

usage: summary.py BASELINES_FILE RESULT.json...
"""
import json
import os
import re
import sys

NAME = re.compile(r"^BM_([A-Za-z0-9]+)_([A-Za-z0-9]+)(.*)$")
TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def format_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def cpu_times(benchmarks):
    """CPU time per benchmark name in ns: the mean aggregate when repetitions were
    asked for, otherwise the mean of the runs; failed runs are left out."""
    runs, means = {}, {}
    for b in benchmarks:
        if b.get("error_occurred") or "cpu_time" not in b:
            continue
        ns = b["cpu_time"] * TO_NS.get(b.get("time_unit", "ns"), 1.0)
        name = b.get("run_name", b["name"])
        if b.get("run_type") == "aggregate":
            if b.get("aggregate_name") == "mean":
                means[name] = ns
        else:
            runs.setdefault(name, []).append(ns)
    times = {name: sum(v) / len(v) for name, v in runs.items()}
    times.update(means)
    return times


def main(argv):
    if len(argv) < 2:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    rows, unpaired, debug_library = [], [], False
    for path in argv[2:]:
        try:
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
        except (OSError, ValueError) as e:
            print(f"summary: {path}: not read ({e})", file=sys.stderr)
            continue
        if data.get("context", {}).get("library_build_type") == "debug":
            debug_library = True
        program = os.path.basename(path).removesuffix(".json").removeprefix("dari_bench_")
        groups = {}
        for name, ns in cpu_times(data.get("benchmarks", [])).items():
            m = NAME.match(name)
            if not m:
                unpaired.append(name)
                continue
            operation, implementation, rest = m.groups()
            groups.setdefault(operation + rest, []).append((implementation, ns, name))
        for comparison, members in groups.items():
            ours = sorted((m for m in members if m[0].startswith("Dari")),
                          key=lambda m: (m[0] != "Dari", m[0]))
            theirs = [m for m in members if not m[0].startswith("Dari")]
            if not ours or not theirs:
                unpaired.extend(m[2] for m in members)
                continue
            for d in ours:
                for b in theirs:
                    rows.append((program, comparison, d[0], b[0], d[1], b[1]))

    print()
    print("Summary: CPU time per iteration; ratio = dari / baseline (below 1: dari is faster).")
    print("The machine may be shared and the runs are short, so the figures are noisy.")
    if rows:
        head = ("program", "comparison", "dari", "baseline", "dari time", "baseline time", "ratio")
        table = [head] + [(p, c, d, b, format_time(dn), format_time(bn), f"{dn / bn:.2f}")
                          for p, c, d, b, dn, bn in rows]
        widths = [max(len(r[i]) for r in table) for i in range(len(head))]
        right = {4, 5, 6}
        for i, r in enumerate(table):
            print("  ".join(v.rjust(w) if k in right else v.ljust(w)
                            for k, (v, w) in enumerate(zip(r, widths))).rstrip())
            if i == 0:
                print("  ".join("-" * w for w in widths))
    else:
        print("(no pair of a dari benchmark and a baseline was run)")
    if unpaired:
        print(f"Run without a partner, not in the table: {', '.join(sorted(unpaired))}")
    try:
        with open(argv[1], encoding="utf-8") as f:
            baselines = [line.strip() for line in f if line.strip()]
        print("Optional baselines:")
        for line in baselines:
            print("  " + line)
    except OSError:
        print("Optional baselines: unknown (no list at " + argv[1] + ")")
    if debug_library:
        print("'Library was built as DEBUG' above refers to Debian's build of the Google Benchmark")
        print("library, not to dari or the baselines, which are built in Release. The timed loop is")
        print("compiled into the benchmark programs with their Release flags; the library's own code")
        print("runs between batches of iterations, so it does not change the figures beyond noise.")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
