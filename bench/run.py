#!/usr/bin/env python3
"""`make bench`: every benchmark three times, each figure against its anchor
measured in the same run, as one table: medians of the three runs, the ratio
Corvanel / anchor with its spread (lowest and highest of the three ratios),
the target and whether the median meets it. A figure that cannot be taken
here says why in its row; the others still run.

Usage: run.py [--build DIR] [--runs N] [--only GROUP,...] [--smoke GROUP]
       run.py --table FILE
Groups: link, mail, terminal, network. --smoke runs one group once with few
iterations (for `make test`) and fails only when a benchmark does. Every
figure of every run is also kept in BUILD/bench-results.json, from which
--table prints the table again.
"""
import argparse
import concurrent.futures
import json
import os
import statistics
import subprocess
import sys

BENCH = os.path.dirname(os.path.abspath(__file__))


def program(build, name):
    return [os.path.join(build, name)]


def script(name):
    return [sys.executable, os.path.join(BENCH, name)]


# Each group is one program that prints "ROW corvanel anchor" lines. Network
# runs wait for the protocol's time-outs and use little CPU, so their three
# runs go side by side.
GROUPS = {
    "link": (lambda b: program(b, "link_bench"), False),
    "mail": (lambda b: program(b, "mail_bench"), False),
    "terminal": (lambda b: script("terminal.py") + [b], False),
    "network": (lambda b: script("network.py") + [b], True),
}

# Row: title, unit, anchor, target kind and value. Kinds: "max" (Corvanel's
# figure at most the value), "min" (at least), "ratio" (Corvanel / anchor at
# most the value), "ratio_min" (at least), "over" (Corvanel minus anchor at
# most the value), None (measured, no target).
ROWS = [
    ("framing.process", "framing 1 MB, the program's own work", "MB/s", "plain escape-and-split", "min", 100),
    ("parsing.process", "parsing 1 MB, the program's own work", "MB/s", "plain split-and-unescape", "min", 100),
    ("framing.tty", "framing 1 MB, sent over a tty", "MB/s", "plain escape-and-split", None, None),
    ("framing.rfc2217", "framing 1 MB, sent over RFC 2217", "MB/s", "plain escape-and-split", None, None),
    ("parsing.tty", "parsing 1 MB, read from a tty", "MB/s", "plain split-and-unescape", None, None),
    ("parsing.rfc2217", "parsing 1 MB, read over RFC 2217", "MB/s", "plain split-and-unescape", None, None),
    ("append.files", "mailbox append, 1000 other files", "us/packet", "empty home", "ratio", 1.25),
    ("append.records", "mailbox append, 500 records", "us/packet", "empty mailbox", "ratio", 1.25),
    ("filing.empty", "filing 50 x 1 MB, empty home", "s", "cp", None, None),
    ("filing.files", "filing 50 x 1 MB, 1000 other files", "s", "cp", None, None),
    ("writeout.empty", "write-out 50 x 1 MB, empty home", "s", "cp", "ratio", 1.5),
    ("writeout.files", "write-out 50 x 1 MB, 1000 other files", "s", "cp", "ratio", 1.5),
    ("writeout.empty.durable", "write-out 50 x 1 MB, empty home, synced", "s", "cp + sync -d", "ratio", 1.5),
    ("writeout.files.durable", "write-out 50 x 1 MB, 1000 files, synced", "s", "cp + sync -d", "ratio", 1.5),
    ("textload", "loading a 996-line text", "ms", "plain line reader", "ratio", 2.0),
    ("idle.cpu", "idle CPU in 10 s", "ticks", "nano", "ratio", 1.0),
    ("memory.rss", "resident memory, 990-line text", "KB", "nano", "ratio", 1.0),
    ("bytes.type.end", "bytes per character typed at line end", "bytes", "nano", "max", 20),
    ("bytes.type.middle", "bytes per character typed mid-line", "bytes", "nano", "max", 20),
    ("bytes.pgdn", "bytes per PgDn", "bytes", "nano", "ratio", 1.0),
    ("bytes.scroll", "bytes per one-line scroll", "bytes", "nano", "ratio", 1.0),
    ("bytes.menu", "bytes per menu open and close", "bytes", "nano (^W ^C)", None, None),
    ("start.screen", "start-up to the first complete screen", "ms", "nano", None, None),
] + [
    (f"latency.{k}.{w}.{s}", f"latency {k}, {w} byte, {s}", "ms", "nano", "ratio", 1.0)
    for k in ("letter", "pgdn", "menu") for w in ("first", "last") for s in ("median", "p99")
] + [
    ("transfer.5k", "transfer of 5 KB to the echo station", "s", "wire + protocol waits", "ratio", 1.05),
    ("transfer.50k", "transfer of 50 KB to the echo station", "s", "wire + protocol waits", "ratio", 1.05),
    ("demo.startup", "demo start to a usable editor", "s", "protocol waits", "over", 0.3),
]


def run_group(build, group, smoke):
    """One run of a group: {row: (corvanel, anchor)} and {row: reason} for skips."""
    argv = GROUPS[group][0](build) + (["--smoke"] if smoke else [])
    r = subprocess.run(argv, capture_output=True, text=True)
    figures, skips = {}, {}
    for line in r.stdout.splitlines():
        words = line.split(None, 2)
        if len(words) == 3 and words[1] == "skip":
            skips[words[0]] = words[2]
        elif len(words) == 3:
            figures[words[0]] = (float(words[1]), float(words[2]))
    if r.returncode != 0:
        reason = (r.stderr.strip().splitlines() or ["no output"])[-1]
        for row, *_ in ROWS:
            if row not in figures and row not in skips and row_group(row) == group:
                skips[row] = f"the {group} benchmark failed: {reason}"
    return figures, skips, r


def row_group(row):
    prefix = row.split(".")[0]
    return {"framing": "link", "parsing": "link", "append": "mail", "filing": "mail",
            "writeout": "mail", "textload": "mail", "transfer": "network",
            "demo": "network"}.get(prefix, "terminal")


def ratio(c, a):
    if a == 0:
        return 1.0 if c == 0 else float("inf")
    return c / a


def verdict(kind, limit, got):
    """Met or not by the median over the runs of the figure the target names
    (for ratios: the ratio of each run, both sides measured in that run)."""
    if kind is None:
        return ""
    value = statistics.median({"max": c, "min": c, "ratio": ratio(c, a), "ratio_min": ratio(c, a),
                               "over": c - a}[kind] for c, a in got)
    ok = value >= limit if kind in ("min", "ratio_min") else value <= limit
    return "ok" if ok else "NOT MET"


def target_text(kind, limit, unit):
    if kind is None:
        return "-"
    return {"max": "<= {} {}", "min": ">= {} {}", "ratio": "ratio <= {}",
            "ratio_min": "ratio >= {}", "over": "<= anchor + {} {}"}[kind].format(f"{limit:g}", unit)


def number(v):
    if v == float("inf"):
        return "inf"
    return f"{v:.3g}" if abs(v) < 1000 else f"{v:.0f}"


def table(runs, skips):
    lines = [f"{'figure':<44} {'unit':<9} {'corvanel':>9} {'anchor':>9}  {'ratio (spread)':<21} "
             f"{'target':<22} {'':<7} anchor"]
    for row, title, unit, anchor, kind, limit in ROWS:
        got = [r[row] for r in runs if row in r]
        if not got:
            reason = next((s[row] for s in skips if row in s), None)
            if reason:
                lines.append(f"{title:<44} {unit:<9} {'skipped:':>9} {reason}")
            continue
        c = statistics.median(v[0] for v in got)
        a = statistics.median(v[1] for v in got)
        ratios = [ratio(*v) for v in got]
        spread = f"{number(statistics.median(ratios))} ({number(min(ratios))}-{number(max(ratios))})"
        lines.append(f"{title:<44} {unit:<9} {number(c):>9} {number(a):>9}  {spread:<21} "
                     f"{target_text(kind, limit, unit):<22} {verdict(kind, limit, got):<7} {anchor}")
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--build", default="build")
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--only", default=",".join(GROUPS))
    ap.add_argument("--smoke")
    ap.add_argument("--table")
    args = ap.parse_args()
    build = os.path.abspath(args.build)
    if args.table:
        with open(args.table) as f:
            saved = json.load(f)
        print(table([{k: tuple(v) for k, v in r.items()} for r in saved["runs"]], saved["skips"]))
        return 0
    if args.smoke:
        figures, skips, r = run_group(build, args.smoke, True)
        sys.stdout.write(r.stdout)
        sys.stderr.write(r.stderr)
        return r.returncode
    runs = [{} for _ in range(args.runs)]
    skips = []
    for group in args.only.split(","):
        print(f"bench: {group} x {args.runs} ...", file=sys.stderr, flush=True)
        if GROUPS[group][1]:
            with concurrent.futures.ThreadPoolExecutor(args.runs) as pool:
                done = list(pool.map(lambda _: run_group(build, group, False), range(args.runs)))
        else:
            done = [run_group(build, group, False) for _ in range(args.runs)]
        for i, (figures, skipped, r) in enumerate(done):
            runs[i].update(figures)
            skips.append(skipped)
            if r.returncode != 0:
                sys.stderr.write(r.stderr)
    with open(os.path.join(build, "bench-results.json"), "w") as f:
        json.dump({"runs": runs, "skips": skips}, f, indent=1)
    print(f"{args.runs} runs; medians; ratio = corvanel / anchor, spread = its range over the runs")
    print(table(runs, skips))
    return 0


if __name__ == "__main__":
    sys.exit(main())
