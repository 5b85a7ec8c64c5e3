#!/usr/bin/env python3
"""Summary of a benchmark run: one row per comparison of a dari benchmark with a
baseline, read from the JSON files Google Benchmark writes (--benchmark_out=FILE
--benchmark_out_format=json).

Benchmarks are named BM_<Operation>_<Implementation>[<type>][/arguments]; an
implementation whose name starts with "Dari" is dari's, any other is a baseline.
Within one program, every dari implementation is paired with every baseline of the
same operation, type and arguments.

After the pair table, every operation that was run at three or more sizes (its
first argument, the rest of the arguments equal) gets a sweep table: one row per
size, one column per dari/baseline pair, holding the ratio, so that the growth
of the cost with size shows at a glance.

usage: summary.py BASELINES_FILE RESULT.json...
"""
import json
import os
import re
import sys

NAME = re.compile(r"^BM_([A-Za-z0-9]+)_([A-Za-z0-9]+)(.*)$")
# The part after the implementation: an optional type, an optional first
# (integer) argument and whatever follows.
REST = re.compile(r"^(<[^>]*>)?(?:/(\d+))?(.*)$")
SWEEP_MIN_SIZES = 3
TO_NS = {"ns": 1.0, "us": 1e3, "ms": 1e6, "s": 1e9}


def format_time(ns):
    for unit, scale in (("s", 1e9), ("ms", 1e6), ("us", 1e3)):
        if ns >= scale:
            return f"{ns / scale:.3g} {unit}"
    return f"{ns:.3g} ns"


def cpu_times(benchmarks):
    """CPU time per benchmark name in ns: the median aggregate when repetitions
    were asked for (the mean when no median was reported), otherwise the mean of
    the runs; failed runs are left out."""
    runs, aggregates = {}, {}
    for b in benchmarks:
        if b.get("error_occurred") or "cpu_time" not in b:
            continue
        ns = b["cpu_time"] * TO_NS.get(b.get("time_unit", "ns"), 1.0)
        name = b.get("run_name", b["name"])
        if b.get("run_type") == "aggregate":
            kind = b.get("aggregate_name")
            if kind in ("median", "mean"):
                aggregates.setdefault(name, {})[kind] = ns
        else:
            runs.setdefault(name, []).append(ns)
    times = {name: sum(v) / len(v) for name, v in runs.items()}
    for name, kinds in aggregates.items():
        times[name] = kinds.get("median", kinds.get("mean"))
    return times


def format_size(n):
    """A sweep size; powers of two from 1024 on also as 2^k."""
    if n >= 1024 and n & (n - 1) == 0:
        return f"{n} (2^{n.bit_length() - 1})"
    return str(n)


def print_table(table, right):
    """Prints rows of strings in aligned columns, a rule under the first row."""
    widths = [max(len(r[i]) for r in table) for i in range(len(table[0]))]
    for i, r in enumerate(table):
        print("  ".join(v.rjust(w) if k in right else v.ljust(w)
                        for k, (v, w) in enumerate(zip(r, widths))).rstrip())
        if i == 0:
            print("  ".join("-" * w for w in widths))


def sweeps(rows):
    """Sweep tables from the pair rows: {(program, operation, rest): (sizes,
    pairs, {(size, pair): ratio})} for every operation with results at
    SWEEP_MIN_SIZES or more sizes of its first argument."""
    groups = {}
    for program, operation, comparison, dari, base, dn, bn in rows:
        m = REST.match(comparison[len(operation):])
        if not m or m.group(2) is None:
            continue
        kind, size, tail = m.group(1) or "", int(m.group(2)), m.group(3)
        key = (program, operation + kind, tail)
        sizes, pairs, ratios = groups.setdefault(key, (set(), [], {}))
        pair = f"{dari}/{base}"
        sizes.add(size)
        if pair not in pairs:
            pairs.append(pair)
        ratios[(size, pair)] = dn / bn
    return {k: (sorted(v[0]), v[1], v[2]) for k, v in groups.items() if len(v[0]) >= SWEEP_MIN_SIZES}


def operation_of(name):
    """The operation of a benchmark name (BM_<Operation>_<Implementation>...)."""
    return NAME.match(name).group(1)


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
                    rows.append((program, operation_of(d[2]), comparison, d[0], b[0], d[1], b[1]))

    print()
    print("Summary: CPU time per iteration; ratio = dari / baseline (below 1: dari is faster).")
    print("The machine may be shared and the runs are short, so the figures are noisy.")
    if rows:
        head = ("program", "comparison", "dari", "baseline", "dari time", "baseline time", "ratio")
        print_table([head] + [(p, c, d, b, format_time(dn), format_time(bn), f"{dn / bn:.2f}")
                              for p, _, c, d, b, dn, bn in rows], {4, 5, 6})
    else:
        print("(no pair of a dari benchmark and a baseline was run)")
    for (program, operation, tail), (sizes, pairs, ratios) in sweeps(rows).items():
        print()
        print(f"Sweep of {operation}{tail} ({program}): ratio dari / baseline by size")
        table = [("size",) + tuple(pairs)]
        for size in sizes:
            table.append((format_size(size),) + tuple(
                f"{ratios[(size, p)]:.2f}" if (size, p) in ratios else "-" for p in pairs))
        print_table(table, set(range(1, len(pairs) + 1)))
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
