#!/usr/bin/env python3
# The scale table: kylogcfg's operations on one product of N log sets and of N originators,
# for N from 10^3 to 10^6, against the floor (cat to read; a copy and fsync to write) and
# git config's nearest operation, with each run's peak RSS against the bound of the file's
# size + 16 MiB + 24 bytes a section, and each row's growth exponent fitted on log-log.
# SPDX-License-Identifier: MIT
"""The growth of kylogcfg's operations with the size of one product's file.

Usage: scale.py [--binary PATH] [--sizes N,N,...] [--small] [--large] [--runs R] [--check]

Without --binary, a Release build is made in <project root>/build-release (as compare.py
makes it). --small measures N = 1000, 3000 and 10000 only, in a few seconds (what .ci/run
runs). --large adds a file of 20,000,000 log sets (880 MB), whose runs give
the time and the peak RSS (no git, no floor). --check: exit status 1 when a row's growth
exponent is above 1.3 or a run's peak RSS above its bound. Exit status 2 when the benchmark
cannot run.
"""

import argparse
import math
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field
from pathlib import Path
from typing import Dict, List, Optional

sys.path.insert(0, str(Path(__file__).resolve().parent))
import compare  # noqa: E402  (the runners, the build and the memory cap are compare.py's)

MIB = 1024 * 1024
RSS_ALLOWANCE = 16 * MIB
RSS_PER_SECTION = 24
EXPONENT_LIMIT = 1.3          # --check: a row that grows faster than this fails
GOAL_EXPONENT = 1.15          # the goal from 10^4 on, printed beside each row
GIT_SAMPLE = 10               # git's one command per section: timed on this many, scaled to N
LARGE_SECTIONS = 20_000_000
PRODUCT_ID = 5000
PRODUCT = "alpha"

COMMENT = ("# Logging configuration of product 5000: one [originator ID] section per originator and one\n"
           "# [logset \"NAME\"] section per log set.\n")


def parse_args():
    parser = argparse.ArgumentParser(description="kylogcfg's growth with the size of one product's file.")
    parser.add_argument("--binary", type=Path, help="the kylogcfg to measure (default: a Release build in build-release)")
    parser.add_argument("--sizes", help="the numbers of sections, comma-separated (default 1000,10000,100000,1000000)")
    parser.add_argument("--small", action="store_true", help="N = 1000, 3000, 10000: the CI version")
    parser.add_argument("--large", action="store_true", help="add the file of 20,000,000 log sets (880 MB)")
    parser.add_argument("--runs", type=int, help="timed runs of each operation (default 5, 3 from 10^5 on)")
    parser.add_argument("--check", action="store_true", help="exit 1 when an exponent or a peak RSS is out of bounds")
    args = parser.parse_args()
    if args.sizes:
        args.sizes = [int(size.replace("_", "")) for size in args.sizes.split(",")]
    else:
        args.sizes = [1000, 3000, 10000] if args.small else [1000, 10_000, 100_000, 1_000_000]
    if len(args.sizes) < 2 or min(args.sizes) < 10:
        parser.error("--sizes needs at least two sizes of 10 or more")
    return args


# ---- the data -------------------------------------------------------------------------------

def name_of(kind, number):
    return f"s{number:08d}" if kind == "logset" else str(number + 1)


def write_file(path, kind, count, git, body="DebugLevel = 3"):
    """A product file of count sections of one kind, each with one setting (about 40 bytes), or
    git's form of the same."""
    with open(path, "x", encoding="ascii") as out:
        out.write(COMMENT)
        step = 100_000
        for base in range(0, count, step):
            names = (name_of(kind, number) for number in range(base, min(count, base + step)))
            if git:
                out.write("".join(f'[{kind} "{name}"]\n\t{body}\n\n' for name in names))
            elif kind == "logset":
                out.write("".join(f'[logset "{name}"]\n{body}\n\n' for name in names))
            else:
                out.write("".join(f"[originator {name}]\n{body}\n\n" for name in names))


@dataclass
class Product:
    """One product's file (and its pristine copy), in a store of its own, and git's file."""
    kind: str
    count: int
    store: str
    config: str
    pristine: str
    gitconfig: Optional[str]
    git_pristine: Optional[str]

    def restore(self):
        """Puts the pristine copies back in place, so that each run makes the same change."""
        shutil.copyfile(self.pristine, self.config)
        if self.gitconfig:
            shutil.copyfile(self.git_pristine, self.gitconfig)

    def middle(self):
        return name_of(self.kind, self.count // 2)


def make_product(work, kind, count, with_git, body="DebugLevel = 3"):
    folder = Path(work) / f"{kind}-{count}"
    os.mkdir(folder, 0o755)
    config, pristine = str(folder / "alpha.cfg"), str(folder / "alpha.cfg.pristine")
    write_file(pristine, kind, count, False, body)
    gitconfig = git_pristine = None
    if with_git:
        gitconfig, git_pristine = str(folder / "alpha.gitconfig"), str(folder / "alpha.gitconfig.pristine")
        write_file(git_pristine, kind, count, True, body)
    store = compare.write_registry(folder / "store", [(PRODUCT_ID, PRODUCT, config)])
    product = Product(kind, count, store, config, pristine, gitconfig, git_pristine)
    product.restore()
    os.sync()
    return product


# ---- the operations -------------------------------------------------------------------------

@dataclass
class Operation:
    """A row: kylogcfg's arguments after the product's, whether it changes the file (then each
    run starts from the pristine copy), the floor's kind, and git's nearest operation: one
    command, or one command for each section (timed on a sample and scaled to N)."""
    title: str
    kind: str
    args: List[str]
    writes: bool
    git: Optional[List[str]] = None
    git_each: Optional[str] = None   # "set" or "unset": git config's command for each section


def operations():
    """The rows, by the kind of section they work on; {mid} is the section in the middle, {v} the
    value a run writes (4 and 5 by turns)."""
    return [
        Operation("one edit", "logset", ["-a", "-g", "{mid}", "-s", "DebugLevel={v}"], True,
                  git=["logset.{mid}.DebugLevel", "{v}"]),
        Operation("-r -g ALL -s KEY", "logset", ["-r", "-g", "ALL", "-s", "DebugLevel"], True, git_each="unset"),
        Operation("-r -g ALL", "logset", ["-r", "-g", "ALL"], True),
        Operation("listing", "logset", ["-l"], False, git=["--list"]),
        Operation("JSON listing", "logset", ["-l", "--json"], False, git=["--list"]),
        Operation("--get", "logset", ["-l", "-g", "{mid}", "--get", "DebugLevel"], False,
                  git=["--get", "logset.{mid}.DebugLevel"]),
        Operation("report", "logset", ["-l", "-g", "{mid}"], False, git=["--get-regexp", "^logset\\.{mid}\\."]),
        Operation("one edit", "originator", ["-a", "-o", "{mid}", "-s", "DebugLevel={v}"], True,
                  git=["originator.{mid}.DebugLevel", "{v}"]),
        Operation("-a -o ALL -s KEY=V", "originator", ["-a", "-o", "ALL", "-s", "DebugLevel={v}"], True,
                  git_each="set"),
        Operation("-r -o ALL -s KEY", "originator", ["-r", "-o", "ALL", "-s", "DebugLevel"], True, git_each="unset"),
        Operation("-r -o ALL", "originator", ["-r", "-o", "ALL"], True),
        Operation("listing", "originator", ["-l"], False, git=["--list"]),
        Operation("report", "originator", ["-l", "-o", "{mid}"], False, git=["--get-regexp", "^originator\\.{mid}\\."]),
    ]


def filled(words, product, run):
    return [word.format(mid=product.middle(), v=4 + run % 2) for word in words]


@dataclass
class Measured:
    wall: float
    cpu: float
    rss: int


def median_of(samples):
    return Measured(statistics.median(s.wall for s in samples), statistics.median(s.cpu for s in samples),
                    max(s.rss for s in samples))


def timed(argv, env, product, writes, runs):
    """The median wall and CPU time of runs (each from the pristine file when it writes), and the
    peak RSS of one more run forked lean (compare.py's run_lean)."""
    samples = []
    product.restore()
    for run in range(runs + 1):
        if writes and run > 0:
            product.restore()
        words = filled(argv, product, run)
        if run == runs:
            lean = compare.run_lean(words, env)
            rss = lean.rss
        else:
            samples.append(compare.run_direct(words, env))
    result = median_of(samples)
    result.rss = rss
    return result


def kylogcfg_of(binary, product, operation, runs):
    env = compare.kylogcfg_env(product.store)
    # Files above the library's size limit (256 MiB by default) are refused before they are read.
    env["BRELLOG_MAX_FILE_SIZE"] = str(max(256 * MIB, 2 * os.path.getsize(product.pristine)))
    return timed([binary, "-p", PRODUCT, *operation.args], env, product, operation.writes, runs)


def floor_of(product, operation, runs, work):
    """cat of the file to read it; a copy of it, synced, to write it."""
    if operation.writes:
        argv = [DD, f"if={product.pristine}", f"of={Path(work) / 'floor.copy'}", "bs=1M", "conv=fsync", "status=none"]
    else:
        argv = [CAT, product.config]
    return timed(argv, dict(os.environ), product, False, runs)


def git_of(product, operation, runs):
    """git config's nearest operation: its one command, or for a change of every section one
    command for each, timed on GIT_SAMPLE sections spread over the file and scaled to N."""
    env = compare.git_env()
    base = [compare.GIT, "config", "--file", product.gitconfig]
    if operation.git:
        return timed(base + operation.git, env, product, operation.writes, runs), False
    if not operation.git_each:
        return None, False
    product.restore()
    sample = min(GIT_SAMPLE, product.count)
    walls, cpus = [], []
    for i in range(sample):
        name = name_of(product.kind, i * product.count // sample)
        key = f"{product.kind}.{name}.DebugLevel"
        argv = base + (["--unset", key] if operation.git_each == "unset" else [key, str(4 + i % 2)])
        one = compare.run_direct(argv, env)
        walls.append(one.wall)
        cpus.append(one.cpu)
    scale = product.count
    return Measured(statistics.median(walls) * scale, statistics.median(cpus) * scale, 0), True


# ---- the table ------------------------------------------------------------------------------

@dataclass
class Row:
    operation: Operation
    n: int
    size: int
    ours: Measured
    floor: Optional[Measured]
    git: Optional[Measured]
    git_scaled: bool

    def bound(self):
        return self.size + RSS_ALLOWANCE + RSS_PER_SECTION * self.n

    def within_bound(self):
        return self.ours.rss <= self.bound()


def seconds(value):
    if value is None:
        return "-"
    if value >= 86400:
        return f"{value / 86400:,.1f} days"
    if value >= 3600:
        return f"{value / 3600:.1f} h"
    if value >= 1:
        return f"{value:.2f} s"
    return f"{value * 1000:.1f} ms" if value >= 0.01 else f"{value * 1000:.2f} ms"


def ratio(ours, other):
    if not other or other <= 0:
        return "-"
    value = ours / other
    return f"{value:.2f}x" if value >= 0.01 else f"{value:.1e}x"


def exponent(points):
    """The slope of the least-squares line through (log N, log t)."""
    xs = [math.log(n) for n, _ in points]
    ys = [math.log(max(t, 1e-6)) for _, t in points]
    mean_x, mean_y = statistics.fmean(xs), statistics.fmean(ys)
    spread = sum((x - mean_x) ** 2 for x in xs)
    return sum((x - mean_x) * (y - mean_y) for x, y in zip(xs, ys)) / spread


def print_rows(rows):
    print(f"\n| rows | N | file | kylogcfg wall | CPU | peak RSS | bound | floor | ratio | git config | ratio |")
    print("|---|---|---|---|---|---|---|---|---|---|---|")
    for row in rows:
        op = row.operation
        git = seconds(row.git.wall if row.git else None)
        if row.git and row.git_scaled:
            git = f"≈ {git} ({GIT_SAMPLE} timed)"
        rss = f"{row.ours.rss / MIB:.1f} MiB" + ("" if row.within_bound() else " **over**")
        print(f"| {op.kind}s: {op.title} | {row.n:,} | {row.size / 1e6:.1f} MB | {seconds(row.ours.wall)} | "
              f"{seconds(row.ours.cpu)} | {rss} | {row.bound() / MIB:.1f} MiB | "
              f"{seconds(row.floor.wall if row.floor else None)} | "
              f"{ratio(row.ours.wall, row.floor.wall if row.floor else None)} | {git} | "
              f"{ratio(row.ours.wall, row.git.wall if row.git else None)} |")


def growth(rows, sizes):
    """Each operation's exponents: on CPU time over every N, and on CPU and wall from 10^4 on."""
    by_operation: Dict[tuple, List[Row]] = {}
    for row in rows:
        by_operation.setdefault((row.operation.kind, row.operation.title), []).append(row)
    print("\n| rows | exponent, CPU, all N | CPU from 10^4 | wall from 10^4 | goal ≤ 1.15 from 10^4 |")
    print("|---|---|---|---|---|")
    worst = 0.0
    for (kind, title), found in by_operation.items():
        all_cpu = exponent([(row.n, row.ours.cpu) for row in found])
        late = [row for row in found if row.n >= 10_000]
        late_cpu = exponent([(row.n, row.ours.cpu) for row in late]) if len(late) >= 2 else None
        late_wall = exponent([(row.n, row.ours.wall) for row in late]) if len(late) >= 2 else None
        goal = "-" if late_cpu is None else ("met" if max(late_cpu, late_wall) <= GOAL_EXPONENT else "**missed**")
        shown = [f"{value:.2f}" if value is not None else "-" for value in (all_cpu, late_cpu, late_wall)]
        print(f"| {kind}s: {title} | {' | '.join(shown)} | {goal} |")
        worst = max(worst, all_cpu)
    return worst


def machine():
    load = os.getloadavg()
    return f"{os.cpu_count()} cores (nproc), load average {load[0]:.2f} {load[1]:.2f} {load[2]:.2f}"


def measure(binary, sizes, runs, work):
    rows = []
    for n in sizes:
        count_runs = runs or (5 if n < 100_000 else 3)
        for kind in ("logset", "originator"):
            product = make_product(work, kind, n, True)
            size = os.path.getsize(product.pristine)
            compare.progress(f"N = {n:,} {kind}s ({size:,} bytes), {count_runs} runs each; {machine()}")
            for operation in operations():
                if operation.kind != kind:
                    continue
                ours = kylogcfg_of(binary, product, operation, count_runs)
                floor = floor_of(product, operation, count_runs, work)
                git, scaled = git_of(product, operation, count_runs)
                rows.append(Row(operation, n, size, ours, floor, git, scaled))
            shutil.rmtree(Path(work) / f"{kind}-{n}")
    return rows


def large_rows(binary, work):
    """The file of 20 M log sets: each read once and each change once, time and peak RSS."""
    product = make_product(work, "logset", LARGE_SECTIONS, False, "MaxLogFileSizeKB = 64")
    size = os.path.getsize(product.pristine)
    compare.progress(f"the large file: {LARGE_SECTIONS:,} log sets, {size:,} bytes; {machine()}")
    rows = []
    for operation in operations():
        if operation.kind != "logset":
            continue
        ours = kylogcfg_of(binary, product, operation, 1)
        rows.append(Row(operation, LARGE_SECTIONS, size, ours, None, None, False))
    shutil.rmtree(Path(work) / f"logset-{LARGE_SECTIONS}")
    return rows


def main():
    args = parse_args()
    sys.stdout.reconfigure(line_buffering=True)
    started = time.perf_counter()
    os.umask(0o022)
    try:
        binary = str((args.binary or compare.release_binary("build-release")).resolve())
        compare.prepare_runs(compare.GIT, compare.SETSID, CAT, DD)
        work = tempfile.mkdtemp(prefix="kylogcfg-scale-")
        try:
            os.chdir(work)
            print(f"kylogcfg: {binary}\nmachine: {machine()}\n"
                  f"peak RSS bound: file + {RSS_ALLOWANCE // MIB} MiB + {RSS_PER_SECTION} bytes a section")
            rows = measure(binary, args.sizes, args.runs, work)
            large = large_rows(binary, work) if args.large else []
        finally:
            os.chdir("/")
            shutil.rmtree(work)
    except compare.BenchError as error:
        print(f"scale.py: {error}", file=sys.stderr)
        return 2
    print_rows(rows)
    worst = growth(rows, args.sizes)
    if large:
        print(f"\nThe file of {LARGE_SECTIONS:,} log sets:")
        print_rows(large)
    print(f"\nmachine at the end: {machine()}; total time {time.perf_counter() - started:.0f} s")
    over = [row for row in rows + large if not row.within_bound()]
    failed = worst > EXPONENT_LIMIT or over
    if failed:
        print(f"scale.py: the steepest row grows as N^{worst:.2f} (limit {EXPONENT_LIMIT}); "
              f"{len(over)} runs above their peak RSS bound")
    return 1 if args.check and failed else 0


CAT = compare.program("cat")
DD = compare.program("dd")

if __name__ == "__main__":
    sys.exit(main())
